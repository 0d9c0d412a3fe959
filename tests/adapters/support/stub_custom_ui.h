// The stub custom-parameter-dialog library (StubVtCustomUI.dll), a test
// double for the maker's "VtCustomUI.dll" that tests copy into folders of
// their own under that name. It exports "GetCustomUIInterface", which gives a
// new ICustomUI object, and "StubCustomUIState", through which a test scripts
// the dialog and reads what it saw.
//
// RunDialog records its arguments, then plays the script against the host
// object it received, one step at a time (GetParam, SetParam, Request,
// GetHostInfo), keeps each step's outcome, and returns `answer`.
#pragma once
#include <windows.h>

#include <cstdint>

#include "adapters/link/custom_ui.h"
#include "adapters/link/host_request.h"
#include "effects/engine/contracts.h"
#include "tests/adapters/support/stub_common.h"

namespace tw::testing {

enum class StubDialogCall : int32_t { GetParam, SetParam, Request, GetHostInfo };

struct StubDialogStep {
  StubDialogCall call;
  int32_t index;        // GetParam, SetParam
  int32_t kind;         // GetParam, SetParam
  ParamEntry entry;     // SetParam: the entry stored
  HostRequest request;  // Request: the message sent
};

struct StubDialogOutcome {
  bool ok;              // GetParam, SetParam
  ParamEntry entry;     // GetParam: the entry read
  int32_t result;       // Request
  HostRequest request;  // Request: the message after the call
  HostInfo hostInfo;    // GetHostInfo
};

struct StubCustomUIState {
  // Switches and the script.
  bool answer;  // what RunDialog returns
  static constexpr int kMaxSteps = 16;
  int32_t stepCount;
  StubDialogStep steps[kMaxSteps];
  StubEventLog* events;  // null: no events recorded

  // What the stub saw.
  wchar_t loadedFrom[MAX_PATH];  // the stub's folder, with a trailing backslash
  int32_t objectsMade;
  int32_t objectsAlive;
  int32_t dialogs;  // RunDialog calls; the fields below are of the last one
  HWND owner;
  IVideoEffect* effect;
  IVideoHost* host;
  IEffectLibrary* library;
  char effectName[64];  // the effect's GetName during the call
  bool infoGiven;       // the info pointer was not null
  CustomUIInfo info{0};
  CustomUILayout layout;
  StubDialogOutcome outcomes[kMaxSteps];
};

// The export's signature.
using StubCustomUIStateProc = StubCustomUIState* (*)();

}  // namespace tw::testing
