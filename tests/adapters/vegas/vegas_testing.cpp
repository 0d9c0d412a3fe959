/*
 * Supplies the objects the parameter-state and render tests share. A miniature transition answers
 * QueryInterface from its parameter state's faces, then from its transform base, and renders
 * through RenderTransition. COM streams on global memory and a stream with scripted reads feed the
 * loads. A message-only window collects posted commands, and a listener probes that window and the
 * state's lock. Last come helpers that run regsvr32 and that load the server beside a stub library
 * to create objects through its class factory.
 */
#include "tests/adapters/vegas/vegas_testing.h"

#include <cstring>
#include <thread>

#include "adapters/link/lib_link.h"

namespace tw::testing {

using namespace vegas;

// The state gets the object's own IUnknown as controller plus the class id. The host face is bound
// to that same state, so it is declared and built after it.
TestTransition::TestTransition(const EffectParams& params, int32_t bound, const ParamRecord* presets,
                               int32_t presetCount, IEffectLibrary* library, int32_t effectIndex)
    : DXTransformBase(2, sizeof(TestTransition)),
      state(unknown(), params, bound, presets, &kTestClassId),
      host(unknown(), params, state),
      library(library),
      effectIndex(effectIndex) {
  // The preset count and info record are set after construction, since the state's constructor
  // takes neither.
  state.SetPresetCount(presetCount);
  state.SetInfoRecord(kTransitionInfoRecord);
}

HRESULT TestTransition::QueryInterface(REFIID iid, void** out) {
  // IUnknown resolves to the object itself; any other IID goes to the state's faces first, then to
  // the transform base.
  void* face = IsEqualIID(iid, IID_IUnknown) ? unknown() : state.Face(iid);
  if (face == nullptr) face = BaseFace(iid);
  *out = face;
  if (face == nullptr) return E_NOINTERFACE;
  // AddRef only raises `references`, which Get's Release lowers again.
  AddRef();
  return S_OK;
}

HRESULT TestTransition::WorkProc(const DXWorkInfo& work, BOOL* continueProcessing) {
  // Each work call builds a fresh TransitionRender from the object, its state, host face, library
  // and effect index.
  return RenderTransition(work, continueProcessing, TransitionRender{*this, state, &host, library, effectIndex});
}

IStream* NewStream() {
  IStream* stream = nullptr;
  // With TRUE, the global memory is freed when the stream is released. If creation fails, the
  // function returns null.
  CreateStreamOnHGlobal(nullptr, TRUE, &stream);
  return stream;
}

IStream* StreamOf(const void* bytes, size_t size) {
  IStream* stream = NewStream();
  stream->Write(bytes, static_cast<ULONG>(size), nullptr);
  // Rewound so that a reader starts at byte 0.
  Rewind(stream);
  return stream;
}

std::vector<uint8_t> StreamBytes(IStream* stream) {
  STATSTG stat{};
  // Stat gives the whole size. The current position is saved and restored, so a caller's position
  // is unchanged, for example at the end after Save.
  stream->Stat(&stat, STATFLAG_NONAME);
  std::vector<uint8_t> bytes(static_cast<size_t>(stat.cbSize.QuadPart));
  LARGE_INTEGER start{};
  ULARGE_INTEGER was{};
  LARGE_INTEGER none{};
  stream->Seek(none, STREAM_SEEK_CUR, &was);
  stream->Seek(start, STREAM_SEEK_SET, nullptr);
  ULONG read = 0;
  if (!bytes.empty()) stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
  LARGE_INTEGER back;
  back.QuadPart = static_cast<LONGLONG>(was.QuadPart);
  stream->Seek(back, STREAM_SEEK_SET, nullptr);
  return bytes;
}

void Rewind(IStream* stream) {
  LARGE_INTEGER start{};
  stream->Seek(start, STREAM_SEEK_SET, nullptr);
}

HRESULT ScriptedStream::Read(void* out, ULONG size, ULONG* read) {
  ++reads;
  // n is the least of size, deliver and the bytes held. For a 72-byte request with deliver 64, it
  // copies 64 bytes and still returns the scripted result, and every call counts as a read.
  ULONG n = size < deliver_ ? size : deliver_;
  if (n > bytes_.size()) n = static_cast<ULONG>(bytes_.size());
  std::memcpy(out, bytes_.data(), n);
  if (read != nullptr) *read = n;
  return result_;
}

namespace {

constexpr wchar_t kWindowClass[] = L"TintwellVegasTestNotify";

}  // namespace

TestNotifyWindow::TestNotifyWindow() {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = kWindowClass;
  RegisterClassW(&windowClass);  // fails harmlessly once registered
  // A message-only window: it is never shown, and messages posted to it queue on the creating
  // thread.
  window_ = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
}

TestNotifyWindow::~TestNotifyWindow() {
  // Pending commands are drained before the window goes.
  Take();
  DestroyWindow(window_);
}

bool TestNotifyWindow::Pending() const {
  MSG message;
  return PeekMessageW(&message, window_, WM_COMMAND, WM_COMMAND, PM_NOREMOVE) != FALSE;
}

std::vector<WPARAM> TestNotifyWindow::Take() {
  std::vector<WPARAM> commands;
  MSG message;
  while (PeekMessageW(&message, window_, WM_COMMAND, WM_COMMAND, PM_REMOVE)) commands.push_back(message.wParam);
  return commands;
}

bool HeldElsewhere(CRITICAL_SECTION& lock) {
  bool entered = false;
  std::thread probe([&] {
    // A critical section is re-entrant for its owner, so the probe runs on a new thread. There,
    // TryEnter fails only while some other thread holds the lock.
    entered = TryEnterCriticalSection(&lock) != FALSE;
    if (entered) LeaveCriticalSection(&lock);
  });
  probe.join();
  return !entered;
}

HRESULT TestListener::Changed() {
  ++calls;
  if (observe) {
    // The window and lock are only probed when `observe` is set; calls are counted either way.
    postedBefore = window != nullptr && window->Pending();
    lockHeld = lock != nullptr && HeldElsewhere(*lock);
  }
  return S_OK;
}

IID AsIid(const Guid& guid) {
  IID iid;
  std::memcpy(&iid, &guid, sizeof(iid));
  return iid;
}

DWORD RegSvr32(const std::wstring& path, bool unregister) {
  std::wstring command = std::wstring(L"regsvr32.exe /s ") + (unregister ? L"/u " : L"") + L"\"" + path + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command-line buffer, hence the mutable data().
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    return ~0u;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  // ~0u stands both for a launch that failed and for an exit code that could not be read.
  DWORD code = ~0u;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return code;
}

// Members are built in declaration order, so the folder exists before both copies, and the server
// is loaded from its copy with the stub beside it.
StubbedServer::StubbedServer()
    : stub(folder.Copy(kStubLibraryFile, L"Tintwell.dll")),
      module(LoadLibraryW(folder.Copy(kServerFile, kServerFile).c_str())) {}

StubbedServer::~StubbedServer() {
  if (module != nullptr) FreeLibrary(module);
}

StubLibraryState* StubbedServer::state() const { return StubLibraryStateOf(LoadedModule(stub)); }

void* StubbedServer::NewObject(const wchar_t* clsid, REFIID iid) const {
  using DllGetClassObjectProc = HRESULT(TW_COMCALL*)(REFCLSID, REFIID, void**);
  const auto getClassObject = FindExport<DllGetClassObjectProc>(module, "DllGetClassObject");
  IClassFactory* factory = nullptr;
  // Null if the export is missing or no class factory is returned.
  if (getClassObject == nullptr ||
      FAILED(getClassObject(ClassId(clsid), IID_IClassFactory, reinterpret_cast<void**>(&factory)))) {
    return nullptr;
  }
  void* object = nullptr;
  // No outer object. The result is whatever CreateInstance left in the null-initialised pointer.
  factory->CreateInstance(nullptr, iid, &object);
  factory->Release();
  return object;
}

CLSID ClassId(const wchar_t* text) {
  // Zero-initialised before CLSIDFromString parses the text.
  CLSID id{};
  CLSIDFromString(text, &id);
  return id;
}

}  // namespace tw::testing
