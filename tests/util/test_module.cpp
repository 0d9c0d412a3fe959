// A small library the module path tests load from a folder of their own.
extern "C" __declspec(dllexport) int UtilTestModuleMarker() { return 1; }
