// Affine colour transforms of channels 0..2 of four-channel pixels by a 3x4
// matrix of floats (row k gives channel k; column 3 is an additive offset).
// Channel 3 is neither read nor written. Source and destination may be the
// same image.
#pragma once
#include <cstdint>

#include "primitives/core/dispatch.h"

namespace prim {

// Twelve floats in row order: m[k * 4 + j] weighs input channel j (j < 3) or is
// the offset (j == 3) of output channel k.
using ColorMatrix3x4 = float[12];

// 8-bit: saturated to 0..255 and rounded to nearest with ties to even.
PRIM_DISPATCHED(ColorMatrix_8u_AC4, (const uint8_t* src, int32_t srcStep, uint8_t* dst,
                                     int32_t dstStep, ImageSize size, const float* matrix));
PRIM_DISPATCHED(ColorMatrix_32f_AC4_InPlace, (float* image, int32_t step, ImageSize size,
                                              const float* matrix));
PRIM_DISPATCHED(ColorMatrix_32f_AC4, (const float* src, int32_t srcStep, float* dst,
                                      int32_t dstStep, ImageSize size, const float* matrix));

}  // namespace prim
