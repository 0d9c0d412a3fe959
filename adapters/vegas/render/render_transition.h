// The transition classes' work procedure: one frame of the effect from the
// two locked inputs into the locked output.
#pragma once
#include <windows.h>

#include <cstdint>

#include "adapters/vegas/render/dx_transform.h"
#include "adapters/vegas/transition/param_state.h"
#include "effects/engine/contracts.h"

namespace tw::vegas {

// What the work procedure needs of its transition object.
struct TransitionRender {
  const DXTransformBase& base;  // inputs, output and progress
  ParamState& state;
  IVideoHost* host;             // the object's IVideoHost face
  IEffectLibrary* library;      // null when none was linked
  int32_t effectIndex;
};

// Renders the output bounds of `work` from the inputs' "do" bounds, which
// must be as large: the render record is prepared, the output and then both
// inputs are locked (premultiplied samples), and a fresh effect object
// renders the frame, or a hard cut is copied while the preview bypass is set.
// The locks are released in reverse order, the output packed back.
//
// Results: a lock's failure; E_INVALIDARG for bounds that do not fit; E_FAIL
// when the effect could not render (no library, no effect, a failed render),
// after the output received the input a hard cut would show; else S_OK.
HRESULT RenderTransition(const DXWorkInfo& work, BOOL* continueProcessing, const TransitionRender& transition);

}  // namespace tw::vegas
