// Neighbourhood filters of 8-bit images whose result is not a weighted sum:
// median, 3x3 sharpen and box low-pass. None of them treats borders: the caller
// passes a source pointer inside a larger image (or an edge-padded copy) so that
// every pixel a mask covers around the region is readable. Filtering in place is
// not supported.
#pragma once
#include <cstdint>

#include "primitives/core/dispatch.h"

namespace prim {

// Median of channels 0..2 over an odd mask; channel 3 of the destination keeps
// what it held. The window of destination pixel (x, y) covers source columns
// x - anchor.x .. x - anchor.x + mask.width - 1 and rows likewise.
PRIM_DISPATCHED(FilterMedian_8u_C4, (const uint8_t* src, int32_t srcStep, uint8_t* dst,
                                     int32_t dstStep, ImageSize roi, ImageSize mask,
                                     ImagePoint anchor));

// 3x3 sharpening of channels 0..2: 16 x centre minus the eight neighbours,
// divided by 8 with ties to even and saturated. Channel 3 is left alone.
PRIM_DISPATCHED(FilterSharpen_8u_AC4, (const uint8_t* src, int32_t srcStep, uint8_t* dst,
                                       int32_t dstStep, ImageSize roi));

// Rounded mean of the 3x3 (mask code 33) or 5x5 (mask code 55) neighbourhood.
constexpr int32_t kLowpassMask3x3 = 33;
constexpr int32_t kLowpassMask5x5 = 55;
PRIM_DISPATCHED(FilterLowpass_8u_C1, (const uint8_t* src, int32_t srcStep, uint8_t* dst,
                                      int32_t dstStep, ImageSize roi, int32_t maskCode));

}  // namespace prim
