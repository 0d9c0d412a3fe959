// StubAdapter.dll: a module that tests copy into a folder to stand for an
// adapter there, so that "beside the adapter" names that folder.
extern "C" __declspec(dllexport) int StubAdapterMarker() { return 1; }
