// StubVtCustomUI.dll: the stub custom-parameter-dialog library
// (stub_custom_ui.h).
#include <windows.h>

#include <cstdio>

#include "tests/adapters/support/stub_custom_ui.h"
#include "tests/adapters/support/stub_object.h"

namespace tw::testing {
namespace {

// The one state block of the loaded stub: the test reaches it through the StubCustomUIState export
// to write the script and switches, and RunDialog both reads the script from it and records into
// it.
StubCustomUIState g_state;

// The outcome is cleared first, so fields that this kind of step does not set read as zero. For
// Request, the message is copied into the outcome before the call, so the host may rewrite it in
// place while step.request keeps what was sent.
void Play(const StubDialogStep& step, IVideoHost& host, StubDialogOutcome& outcome) {
  outcome = StubDialogOutcome{};
  switch (step.call) {
    case StubDialogCall::GetParam:
      outcome.ok = host.GetParam(step.index, &outcome.entry, step.kind);
      break;
    case StubDialogCall::SetParam:
      outcome.ok = host.SetParam(step.index, &step.entry, step.kind);
      break;
    case StubDialogCall::Request:
      outcome.request = step.request;
      outcome.result = host.Request(&outcome.request);
      break;
    case StubDialogCall::GetHostInfo:
      host.GetHostInfo(&outcome.hostInfo);
      break;
  }
}

class StubCustomUI final : public StubObject<StubCustomUI, ICustomUI, kIidIUnknown> {
 public:
  StubCustomUI()
      : StubObject(g_state.objectsMade, g_state.objectsAlive, &g_state.events,
                   StubEvent::CustomUIReleased) {}
  bool TW_COMCALL RunDialog(HWND owner, IVideoEffect* effect, IVideoHost* host,
                            const CustomUIInfo* info, IEffectLibrary* library,
                            CustomUILayout layout) override {
    ++g_state.dialogs;
    g_state.owner = owner;
    g_state.effect = effect;
    g_state.host = host;
    g_state.library = library;
    // A null effect gives an empty name, and snprintf cuts a longer name to 63 characters.
    std::snprintf(g_state.effectName, sizeof(g_state.effectName), "%s",
                  effect != nullptr ? effect->GetName() : "");
    g_state.infoGiven = info != nullptr;
    if (info != nullptr) g_state.info = *info;
    g_state.layout = layout;
    // Steps past kMaxSteps are skipped even when stepCount is larger. With a null host no step is
    // played, and the outcomes keep their earlier values.
    for (int32_t i = 0; i < g_state.stepCount && i < StubCustomUIState::kMaxSteps; ++i) {
      if (host != nullptr) Play(g_state.steps[i], *host, g_state.outcomes[i]);
    }
    return g_state.answer;
  }
};

}  // namespace
}  // namespace tw::testing

using tw::testing::g_state;

// On attach this records the stub's folder in loadedFrom. On detach it logs CustomUIUnloaded, but
// only when the test has set g_state.events.
extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  tw::testing::NoteAttachOrDetach(module, reason, g_state.loadedFrom, g_state.events,
                                  tw::testing::StubEvent::CustomUIUnloaded);
  return TRUE;
}

// Each call makes a new object; its counters and release event are handed to the StubObject base.
extern "C" tw::ICustomUI* GetCustomUIInterface() { return new tw::testing::StubCustomUI(); }

extern "C" tw::testing::StubCustomUIState* StubCustomUIState() { return &g_state; }
