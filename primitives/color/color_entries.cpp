// Entries of the colour family. The SSE2 builds serve the SSE2 column and every
// column above it; the SSE column keeps the generic build.
#include "primitives/color/color_builds.h"
#include "primitives/color/color_conversion.h"
#include "primitives/color/color_matrix.h"
#include "primitives/color/quantize.h"

namespace prim {

PRIM_FORWARD_SLOT(RgbToHsv_8u_AC4);
PRIM_FORWARD_SLOT(HsvToRgb_8u_AC4);
PRIM_SSE2_TABLE(RgbToHsv_16u_AC4);
PRIM_SSE2_TABLE(HsvToRgb_16u_AC4);
PRIM_GENERIC_TABLE(RgbToGray_8u_C3C1);
PRIM_GENERIC_TABLE(RgbToGray_8u_AC4C1);
PRIM_GENERIC_TABLE(ColorToGray_8u_AC4C1);
PRIM_GENERIC_TABLE(RgbToYCbCr422_8u_C3C2);
PRIM_GENERIC_TABLE(YCbCr422ToRgb_8u_C2C3);

PRIM_SSE2_TABLE(ColorMatrix_8u_AC4);
PRIM_SSE2_TABLE(ColorMatrix_32f_AC4_InPlace);
PRIM_SSE2_TABLE(ColorMatrix_32f_AC4);

PRIM_GENERIC_TABLE(QuantizeLevels_16u_AC4);
PRIM_GENERIC_TABLE(QuantizeLevels_8u_AC4);

}  // namespace prim
