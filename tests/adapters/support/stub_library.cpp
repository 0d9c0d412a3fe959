// StubTintwell.dll: the stub effects library (stub_library.h).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "effects/engine/frame_processor.h"
#include "tests/adapters/support/stub_library.h"
#include "tests/adapters/support/stub_object.h"

namespace tw::testing {
namespace {

// The stub library's one state block, which the test scripts and reads through the
// StubLibraryState export.
StubLibraryState g_state;

// A null source gives an empty string. snprintf and swprintf cut the text to N-1 characters and
// always end it with a terminator.
template <size_t N>
void CopyText(char (&to)[N], const char* from) {
  std::snprintf(to, N, "%s", from != nullptr ? from : "");
}
template <size_t N>
void CopyText(wchar_t (&to)[N], const wchar_t* from) {
  std::swprintf(to, N, L"%ls", from != nullptr ? from : L"");
}

// One static services object serves every library. Its counts are fixed and it never deletes
// itself, and QueryInterface clears `out` and fails for every interface.
class StubServices final : public IProductServices {
 public:
  HResult TW_COMCALL QueryInterface(const Guid&, void** out) override {
    if (out != nullptr) *out = nullptr;
    return kFail;
  }
  uint32_t TW_COMCALL AddRef() override { return 2; }
  uint32_t TW_COMCALL Release() override { return 1; }
  bool AlwaysTrue(void*) override { return true; }
  void Reserved4() override {}
  void Reserved5() override {}
  bool RefreshSettings(float) override { return true; }
  void Reserved7() override {}
  bool Init(HINSTANCE, IEffectLibrary*, int32_t) override { return true; }
  void Reserved9() override {}
  void ShowAbout(HWND, bool) override {}
  bool GetKnobsDragVertical() override { return false; }
  void OpenHelp(HWND, int32_t, bool) override {}
  void DoNothing() override {}
  bool GetCropOverscan() override { return false; }
  void SetAboutOptions(uint32_t, bool) override {}
  void Reserved16() override {}
  // Counts the calls and copies both strings into fixed buffers, since the host's pointers need
  // not outlive the call. The two word fields are kept as given.
  bool SetHostInfo(HostInfo info) override {
    ++g_state.hostInfoCalls;
    CopyText(g_state.hostTag, info.hostTag);
    CopyText(g_state.helpFile, info.helpFile);
    g_state.hostInfoWords[0] = info.fromHostObject;
    g_state.hostInfoWords[1] = info.reserved;
    return true;
  }
};

StubServices g_services;

class StubEffect final : public StubObject<StubEffect, IVideoEffect, kIidIVideoEffect> {
 public:
  explicit StubEffect(int32_t index)
      : StubObject(g_state.effectsMade, g_state.effectsAlive), index_(index) {
    std::snprintf(name_, sizeof(name_), "Stub Effect %d", static_cast<int>(index));
  }

  const char* GetName() override { return name_; }
  // A zero effectFlags in the state means the common flags.
  int32_t GetFlags() override { return g_state.effectFlags != 0 ? g_state.effectFlags : kEffectFlagsCommon; }
  bool GetParamInfo(int32_t index, ParamDescriptor* out) override {
    // This tracks the largest index asked, even one past the list. moreParams picks the longer
    // list.
    g_state.highestParamAsked = std::max(g_state.highestParamAsked, index);
    return DescribeParam(kStubParams, g_state.moreParams ? kStubMoreParamCount : kStubParamCount, index, out);
  }
  bool Render(IVideoHost* host, const FrameDescriptor* from, const FrameDescriptor* to,
              FrameDescriptor* out, const TimeRecord* time) override {
    // renderCount keeps rising past kMaxRenders, so the test sees the true count. Renders past
    // that limit are not recorded but still answer by failRender.
    const int32_t slot = g_state.renderCount++;
    if (slot >= StubLibraryState::kMaxRenders) return !g_state.failRender;
    StubRender& render = g_state.renders[slot];
    render.effectIndex = index_;
    render.from = *from;
    // A null second frame is recorded as a zeroed descriptor.
    render.to = to != nullptr ? *to : FrameDescriptor{};
    render.out = *out;
    render.time = *time;
    // Every stub parameter is read back through the host with its written kind. paramRead holds
    // whether the host answered.
    for (int32_t i = 0; i < kStubParamCount; ++i) {
      render.params[i] = ParamEntry{};
      render.paramRead[i] = host->GetParam(i, &render.params[i], kStubParams[i].kind);
    }
    render.neighbourLent = false;
    // A nonzero neighbourSecondsBack asks the host for the frame that many seconds earlier; for
    // example, position 2.0 with 0.5 back asks for 1.5. The bytes are copied before the frame is
    // handed back through ReleaseNeighbourFrame.
    if (g_state.neighbourSecondsBack != 0.0) {
      TimeRecord when = *time;
      when.position -= g_state.neighbourSecondsBack;
      when.flags = kTimePositionValid;
      FrameDescriptor neighbour{};
      if (uint8_t* pixels = host->GetNeighbourFrame(&when, &neighbour)) {
        render.neighbourLent = true;
        std::memcpy(render.neighbourBytes, pixels, sizeof render.neighbourBytes);
        host->ReleaseNeighbourFrame(pixels, &neighbour);
      }
    }
    return !g_state.failRender;
  }
  const char* GetPresetName(int32_t) override { return nullptr; }
  bool GetPresetValue(int32_t, int32_t, ParamValue*) override { return false; }

 private:
  int32_t index_;
  char name_[32];
};

class StubPresetSaver final : public StubObject<StubPresetSaver, IPresetSaver, kIidIPresetSaver> {
 public:
  // Savers count into counters of their own class rather than into g_state.
  StubPresetSaver() : StubObject(saversMade_, saversAlive_) {}
  // Hands the scripted presetToLoad to the caller and answers presetLoadResult.
  int32_t Load(HWND, IEffectLibrary*, int32_t, PresetRecord* record, const char*) override {
    *record = g_state.presetToLoad;
    return g_state.presetLoadResult;
  }
  int32_t Save(HWND, IEffectLibrary*, int32_t, PresetRecord* record, const char*) override {
    ++g_state.presetSaves;
    g_state.presetSaved = *record;
    return 0;
  }
  // The object deletes itself only when bit 0 of `flags` is set, and the pointer is returned
  // either way.
  void* DeleteThis(uint32_t flags) override {
    if (flags & 1) delete this;
    return this;
  }

 private:
  static inline int32_t saversMade_ = 0, saversAlive_ = 0;
};

class StubLibrary final : public StubObject<StubLibrary, IEffectLibrary, kIidIEffectLibrary> {
 public:
  StubLibrary()
      : StubObject(g_state.librariesMade, g_state.librariesAlive, &g_state.events,
                   StubEvent::LibraryReleased) {}
  const char* GetName() override { return "Stub Library"; }
  IVideoEffect* CreateEffect(int32_t index) override {
    // The unsigned comparison also rejects negative indices: -1 becomes 0xFFFFFFFF, which is never
    // below kEffectCount.
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(kEffectCount)) return nullptr;
    return new StubEffect(index);
  }
  void ShowHelp(HWND, int32_t topic) override {
    ++g_state.helpCalls;
    g_state.helpTopic = topic;
  }
  IProductServices* GetProductServices() override { return &g_services; }
  // Each of the two factories is switched by its own flag in the state. When the flag is off, it
  // answers null.
  IFrameProcessor* NewFrameProcessor() override {
    return g_state.offersFrameProcessor ? new FrameProcessor() : nullptr;
  }
  IPresetSaver* NewPresetSaver() override {
    return g_state.offersPresetSaver ? new StubPresetSaver() : nullptr;
  }
};

}  // namespace
}  // namespace tw::testing

using tw::testing::g_state;

// On attach this records the library's folder. On detach it logs LibraryUnloaded when the test has
// set an event log.
extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  tw::testing::NoteAttachOrDetach(module, reason, g_state.loadedFrom, g_state.events,
                                  tw::testing::StubEvent::LibraryUnloaded);
  return TRUE;
}

extern "C" tw::IEffectLibrary* GetEffectsLibrary() {
  // nullLibrary lets a test see how a null library from this export is handled.
  if (g_state.nullLibrary) return nullptr;
  return new tw::testing::StubLibrary();
}

extern "C" bool CanUnloadDLLNow() {
  // Always and Never force the answer. Any other setting answers true only when no library object
  // is still alive.
  switch (g_state.canUnload) {
    case tw::testing::StubCanUnload::Always:
      return true;
    case tw::testing::StubCanUnload::Never:
      return false;
    default:
      return g_state.librariesAlive == 0;
  }
}

// Gives the test the address of this module's state, which stays valid while the module is loaded.
extern "C" tw::testing::StubLibraryState* StubLibraryState() { return &g_state; }
