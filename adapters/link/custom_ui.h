// The contract with the maker's custom-parameter-dialog library "VtCustomUI",
// which is not part of this system: the RTFx and Premiere adapters load it
// through CUILibLink, call its one object's RunDialog, and hand it their
// IVideoHost object, through which the dialog reads and changes parameters
// (GetParam, SetParam), backs them up and restores them, and asks for preview
// frames and timing (Request, host_request.h). Both adapters pass the same
// records; what the dialog makes of them is its own business.
#pragma once
#include <cstddef>
#include <cstdint>

#include "effects/engine/contracts.h"

namespace tw {

// Passed by pointer to RunDialog.
struct CustomUIInfo {
  explicit CustomUIInfo(int32_t effectIndex);  // {115, 1, effectIndex}, padding zeroed

  int32_t code;         // 115
  uint8_t enabled;      // 1
  int32_t effectIndex;  // the plug-in's EffectIndex
};

// Passed by value to RunDialog. The names are ours; the dialog library
// gives the values their meaning.
struct CustomUILayout {
  CustomUILayout();  // the fixed values below; the first 16 bytes and padding zeroed

  uint8_t unused[16];
  int32_t baseSize;      // 64
  uint8_t compact;       // 0
  float scaleX;          // 1.0
  float scaleY;          // 1.0
  int32_t columns;       // 1
  float spacing;         // 1.5
  int32_t labelWidth;    // 70
  int32_t controlWidth;  // 80
  int32_t rowHeight;     // 28
  int32_t panelWidth;    // 164
};

// The object that the export "GetCustomUIInterface" (no arguments) returns.
// Every slot uses the COM calling convention; slots 0 and 1 are never called.
class ICustomUI : public IUnknown {
 public:
  // Runs the modal parameter dialog for `effect` (created by the adapter for
  // the call); true when the user accepted changed parameters.
  virtual bool TW_COMCALL RunDialog(HWND owner, IVideoEffect* effect, IVideoHost* host,
                                    const CustomUIInfo* info, IEffectLibrary* library,
                                    CustomUILayout layout) = 0;

 protected:
  ~ICustomUI() = default;
};

// The export's signature.
using GetCustomUIInterfaceProc = ICustomUI* (*)();

static_assert(sizeof(CustomUIInfo) == 12 && offsetof(CustomUIInfo, enabled) == 4 &&
              offsetof(CustomUIInfo, effectIndex) == 8);
static_assert(sizeof(CustomUILayout) == 56 && offsetof(CustomUILayout, baseSize) == 16 &&
              offsetof(CustomUILayout, compact) == 20 && offsetof(CustomUILayout, scaleX) == 24 &&
              offsetof(CustomUILayout, scaleY) == 28 && offsetof(CustomUILayout, columns) == 32 &&
              offsetof(CustomUILayout, spacing) == 36 && offsetof(CustomUILayout, labelWidth) == 40 &&
              offsetof(CustomUILayout, controlWidth) == 44 &&
              offsetof(CustomUILayout, rowHeight) == 48 && offsetof(CustomUILayout, panelWidth) == 52);

}  // namespace tw
