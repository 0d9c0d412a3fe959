// Processor builds of the colour family (SSE2), bit-identical to the generic
// builds: the colour matrices and the HSV conversions, which effects run on
// every frame.
#pragma once
#include "primitives/color/color_conversion.h"
#include "primitives/color/color_matrix.h"

namespace prim {

PRIM_BUILD(sse2, RgbToHsv_8u_AC4)
PRIM_BUILD(sse2, HsvToRgb_8u_AC4)
PRIM_BUILD(sse2, RgbToHsv_16u_AC4)
PRIM_BUILD(sse2, HsvToRgb_16u_AC4)
PRIM_BUILD(sse2, ColorMatrix_8u_AC4)
PRIM_BUILD(sse2, ColorMatrix_32f_AC4_InPlace)
PRIM_BUILD(sse2, ColorMatrix_32f_AC4)

}  // namespace prim
