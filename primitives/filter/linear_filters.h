// Convolution with a caller's kernel. Every kernel is applied flipped, as a true
// convolution: dst(x, y) = sum of K(i, j) x src(x + anchor.x - j, y + anchor.y - i),
// so the source area read reaches from anchor - (size - 1) to anchor around each
// destination pixel. Anchors are not checked; borders are the caller's: the
// source pointer lies inside a larger image or an edge-padded copy. Filtering in
// place is not supported. Float images are addressed in whole floats (step / 4).
#pragma once
#include <cstdint>

#include "primitives/core/dispatch.h"

namespace prim {

// Two-dimensional float kernels (width x height floats, row 0 first); every
// channel is written. 8-bit results are rounded to nearest with ties to even
// and saturated; float results are rounded to the nearest float.
PRIM_DISPATCHED(FilterFloat_8u_C1, (const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                                    ImageSize roi, const float* kernel, ImageSize kernelSize,
                                    ImagePoint anchor));
PRIM_DISPATCHED(FilterFloat_8u_C3, (const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                                    ImageSize roi, const float* kernel, ImageSize kernelSize,
                                    ImagePoint anchor));
PRIM_FORWARDED(FilterFloat_8u_C4, (const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                                   ImageSize roi, const float* kernel, ImageSize kernelSize,
                                   ImagePoint anchor));
PRIM_DISPATCHED(FilterFloat_32f_C4, (const float* src, int32_t srcStep, float* dst, int32_t dstStep,
                                     ImageSize roi, const float* kernel, ImageSize kernelSize,
                                     ImagePoint anchor));

// One-dimensional integer kernels with a divisor (not 0): the sum over the
// kernel divided by it, rounded to nearest with ties to even and saturated. The
// four-channel forms filter channels 0..2 and leave channel 3 alone.
PRIM_DISPATCHED(FilterRowInt_8u_C1, (const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                                     ImageSize roi, const int32_t* kernel, int32_t kernelSize,
                                     int32_t anchor, int32_t divisor));
PRIM_DISPATCHED(FilterRowInt_8u_C4, (const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                                     ImageSize roi, const int32_t* kernel, int32_t kernelSize,
                                     int32_t anchor, int32_t divisor));
PRIM_DISPATCHED(FilterColumnInt_8u_C1, (const uint8_t* src, int32_t srcStep, uint8_t* dst,
                                        int32_t dstStep, ImageSize roi, const int32_t* kernel,
                                        int32_t kernelSize, int32_t anchor, int32_t divisor));
PRIM_DISPATCHED(FilterColumnInt_8u_C4, (const uint8_t* src, int32_t srcStep, uint8_t* dst,
                                        int32_t dstStep, ImageSize roi, const int32_t* kernel,
                                        int32_t kernelSize, int32_t anchor, int32_t divisor));

// One-dimensional float kernels on float images; channels 0..2 only.
PRIM_DISPATCHED(FilterRowFloat_32f_AC4, (const float* src, int32_t srcStep, float* dst, int32_t dstStep,
                                         ImageSize roi, const float* kernel, int32_t kernelSize,
                                         int32_t anchor));
PRIM_DISPATCHED(FilterColumnFloat_32f_C4, (const float* src, int32_t srcStep, float* dst,
                                           int32_t dstStep, ImageSize roi, const float* kernel,
                                           int32_t kernelSize, int32_t anchor));

}  // namespace prim
