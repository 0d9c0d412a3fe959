// An input presented at the transform's common input area, from the origin:
// the input centred, transparent black around it where it is smaller. Only the
// transform's own work calls lock it, for reading, and they read it through
// UnpackRect, because it reports no native sample format.
#pragma once
#include "adapters/vegas/render/dx_interfaces.h"

namespace tw::vegas {

// A surface of `width` by `height` showing `input` (whose bounds are
// `inputBounds`) at ((width - its width) / 2, (height - its height) / 2).
// E_OUTOFMEMORY when it cannot be made.
HRESULT CreateCentredInput(IDXSurface* input, const DXBounds& inputBounds, int32_t width, int32_t height,
                           IDXSurface** out);

}  // namespace tw::vegas
