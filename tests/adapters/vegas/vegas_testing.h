// The Vegas adapter's test client: a transition object in miniature (its own
// IUnknown as the controller of a parameter state, the IVideoHost face and
// a transform base whose work procedure renders the transition), COM streams
// on global memory, a notify window and a listener that notes what it sees.
#pragma once
#include <windows.h>
#include <objidl.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "adapters/vegas/render/render_transition.h"
#include "adapters/vegas/transition/param_state.h"
#include "adapters/vegas/transition/video_host_face.h"
#include "tests/adapters/support/adapter_testing.h"

namespace tw::testing {

inline constexpr CLSID kTestClassId = {0x1B6D2F41, 0x0C4E, 0x4B8A, {0x9E, 0x51, 0x77, 0x2D, 0x16, 0xA0, 0x3C, 0x58}};

class TestTransition final : public vegas::DXTransformBase {
 public:
  // `params` and `presets` outlive the object.
  TestTransition(const vegas::EffectParams& params, int32_t bound, const vegas::ParamRecord* presets,
                 int32_t presetCount, IEffectLibrary* library = nullptr, int32_t effectIndex = 0);

  HRESULT TW_COMCALL QueryInterface(REFIID iid, void** out) override;
  ULONG TW_COMCALL AddRef() override { return static_cast<ULONG>(++references); }
  ULONG TW_COMCALL Release() override { return static_cast<ULONG>(--references); }

  // The object's own IUnknown.
  ::IUnknown* unknown() { return static_cast<vegas::IDXTransform*>(this); }

  // A face through QueryInterface, with the reference it took given back
  // (the object lives on the test's stack).
  template <class Face>
  Face* Get(REFIID iid) {
    void* face = nullptr;
    if (FAILED(QueryInterface(iid, &face))) return nullptr;
    Release();
    return static_cast<Face*>(face);
  }

  int32_t references = 0;
  vegas::ParamState state;
  vegas::VideoHostFace host;
  IEffectLibrary* library;
  int32_t effectIndex;

 protected:
  HRESULT WorkProc(const vegas::DXWorkInfo& work, BOOL* continueProcessing) override;
};

// Streams on global memory.
IStream* NewStream();
IStream* StreamOf(const void* bytes, size_t size);
std::vector<uint8_t> StreamBytes(IStream* stream);
void Rewind(IStream* stream);

// A stream whose every Read answers `result` and delivers at most
// `deliver` bytes of `bytes`.
class ScriptedStream final : public IStream {
 public:
  ScriptedStream(std::vector<uint8_t> bytes, HRESULT result, ULONG deliver)
      : bytes_(std::move(bytes)), result_(result), deliver_(deliver) {}

  HRESULT TW_COMCALL QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG TW_COMCALL AddRef() override { return 1; }
  ULONG TW_COMCALL Release() override { return 1; }
  HRESULT TW_COMCALL Read(void* out, ULONG size, ULONG* read) override;
  HRESULT TW_COMCALL Write(const void*, ULONG, ULONG*) override { return E_NOTIMPL; }
  HRESULT TW_COMCALL Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_NOTIMPL; }
  HRESULT TW_COMCALL SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
  HRESULT TW_COMCALL CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
    return E_NOTIMPL;
  }
  HRESULT TW_COMCALL Commit(DWORD) override { return E_NOTIMPL; }
  HRESULT TW_COMCALL Revert() override { return E_NOTIMPL; }
  HRESULT TW_COMCALL LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
  HRESULT TW_COMCALL UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
  HRESULT TW_COMCALL Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
  HRESULT TW_COMCALL Clone(IStream**) override { return E_NOTIMPL; }

  int32_t reads = 0;

 private:
  std::vector<uint8_t> bytes_;
  HRESULT result_;
  ULONG deliver_;
};

// A message-only window of the test's thread that the state posts to.
class TestNotifyWindow {
 public:
  static constexpr int32_t kCommand = 0x7F00;
  TestNotifyWindow();
  ~TestNotifyWindow();
  TestNotifyWindow(const TestNotifyWindow&) = delete;
  TestNotifyWindow& operator=(const TestNotifyWindow&) = delete;

  HWND handle() const { return window_; }
  // Whether a WM_COMMAND is waiting, left in the queue.
  bool Pending() const;
  // The WM_COMMAND parameters waiting, taken from the queue.
  std::vector<WPARAM> Take();

 private:
  HWND window_;
};

// Whether another thread would have to wait for `lock` now.
bool HeldElsewhere(CRITICAL_SECTION& lock);

// A host listener that notes, at each call, whether the notify command was
// already posted and whether the state's lock was held.
class TestListener final : public vegas::IParamListener {
 public:

  HRESULT TW_COMCALL QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG TW_COMCALL AddRef() override { return static_cast<ULONG>(++references); }
  ULONG TW_COMCALL Release() override { return static_cast<ULONG>(--references); }
  HRESULT TW_COMCALL Changed() override;

  int32_t references = 0;
  int32_t calls = 0;
  bool observe = true;  // off when called from another thread than the window's
  bool postedBefore = false;
  bool lockHeld = false;
  TestNotifyWindow* window = nullptr;
  CRITICAL_SECTION* lock = nullptr;
};

// An outer object that counts the references its aggregated object takes.
struct Outer final : public ::IUnknown {
  HRESULT TW_COMCALL QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG TW_COMCALL AddRef() override { return static_cast<ULONG>(++count); }
  ULONG TW_COMCALL Release() override { return static_cast<ULONG>(--count); }
  int32_t count = 1;
};

// A library identifier as the system's IID.
IID AsIid(const Guid& guid);

// The COM server as the build leaves it beside the tests.
inline constexpr wchar_t kServerFile[] = L"TintwellVegasHost.dll";

// The server loaded from a folder of its own with the stub library beside
// it (and no install path), so its transitions render through the stub.
struct StubbedServer {
  StubbedServer();
  ~StubbedServer();
  StubbedServer(const StubbedServer&) = delete;
  StubbedServer& operator=(const StubbedServer&) = delete;

  StubLibraryState* state() const;
  // A new object of class `clsid` through the server's class factory, with
  // the caller's reference on `iid`; null on failure.
  void* NewObject(const wchar_t* clsid, REFIID iid) const;

  InstallPathKey key{kProductKey};
  TempFolder folder;
  std::wstring stub;
  HMODULE module;
};

// regsvr32's exit code for the server at `path`.
DWORD RegSvr32(const std::wstring& path, bool unregister);

CLSID ClassId(const wchar_t* text);

// COM on this thread for the test.
struct ComScope {
  ComScope() : result(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
  ~ComScope() {
    CoFreeUnusedLibrariesEx(0, 0);
    if (SUCCEEDED(result)) CoUninitialize();
  }
  HRESULT result;
};

}  // namespace tw::testing
