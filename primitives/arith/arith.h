// Point operations on whole images: sets, inversion, scaled additions,
// multiplications by constants, float arithmetic and alpha compositing.
//
// Images are (pointer to the region's first element, signed row step in bytes)
// followed by the region size. Constants come first for operations that work in
// place or only write, between source and destination otherwise; per-channel
// constants are arrays of 4 (C4) or 3 (AC4) values. AC4 forms leave channel 3 of
// the destination as it was. Each operation's checks are listed with it; the
// first failure is returned with nothing written.
#pragma once
#include <cstdint>

#include "primitives/core/dispatch.h"

namespace prim {

// Sets. Checks: null, width, height. The set-channel forms take the address of
// the channel in the first pixel and write one element in every four.
PRIM_FORWARDED(Set_8u_C1, (uint8_t value, uint8_t* dst, int32_t step, ImageSize size));
PRIM_FORWARDED(Set_8u_C4, (const uint8_t* values, uint8_t* dst, int32_t step, ImageSize size));
PRIM_FORWARDED(SetChannel_8u_C4, (uint8_t value, uint8_t* dst, int32_t step, ImageSize size));
PRIM_DISPATCHED(Set_32s_C1, (int32_t value, int32_t* dst, int32_t step, ImageSize size));
PRIM_DISPATCHED(Set_32s_C4, (const int32_t* values, int32_t* dst, int32_t step, ImageSize size));
PRIM_DISPATCHED(SetChannel_32s_C4, (int32_t value, int32_t* dst, int32_t step, ImageSize size));

// Every byte becomes 255 - x. Checks: null, step, width, height.
PRIM_DISPATCHED(Invert_8u_C1_InPlace, (uint8_t* image, int32_t step, ImageSize size));

// image = (src + image) scaled by 2^-scale, rounded to nearest with ties to even
// and saturated at 255. Checks: null, height, width; the four-channel form first
// checks the width, then runs as the one-channel form over width x 4 bytes.
PRIM_DISPATCHED(AddScale_8u_C1_InPlace, (const uint8_t* src, int32_t srcStep, uint8_t* image,
                                         int32_t imageStep, ImageSize size, int32_t scale));
PRIM_FORWARDED(AddScale_8u_C4_InPlace, (const uint8_t* src, int32_t srcStep, uint8_t* image,
                                        int32_t imageStep, ImageSize size, int32_t scale));

// x = floor(x * c / 255) per channel. Checks: null, step, width, height.
PRIM_DISPATCHED(MulConstDiv255_8u_C1_InPlace,
                (uint8_t value, uint8_t* image, int32_t step, ImageSize size));
PRIM_FORWARDED(MulConstDiv255_8u_C4_InPlace,
               (const uint8_t* values, uint8_t* image, int32_t step, ImageSize size));

// Channels 0..2: x * c scaled by 2^-scale, rounded to nearest with ties to even
// and saturated at 65535. Checks: null, width, height.
PRIM_DISPATCHED(MulConstScale_16u_AC4_InPlace, (const uint16_t* values, uint16_t* image,
                                                int32_t step, ImageSize size, int32_t scale));

// Float products and sums, each rounded once to float, never clamped.
// Checks: null, width, height.
PRIM_DISPATCHED(MulConst_32f_AC4_InPlace,
                (const float* values, float* image, int32_t step, ImageSize size));
PRIM_DISPATCHED(MulConst_32f_C4_InPlace,
                (const float* values, float* image, int32_t step, ImageSize size));
PRIM_DISPATCHED(MulConst_32f_AC4, (const float* src, int32_t srcStep, const float* values,
                                   float* dst, int32_t dstStep, ImageSize size));
PRIM_DISPATCHED(AddConst_32f_AC4_InPlace,
                (const float* values, float* image, int32_t step, ImageSize size));
PRIM_DISPATCHED(AddConst_32f_AC4, (const float* src, int32_t srcStep, const float* values,
                                   float* dst, int32_t dstStep, ImageSize size));
// image += src over all four channels. Checks: width, null, height.
PRIM_DISPATCHED(Add_32f_C4_InPlace, (const float* src, int32_t srcStep, float* image,
                                     int32_t imageStep, ImageSize size));

// Porter-Duff compositing of A with B into the destination, which may be A or B.
// Types 0..5 (over, in, out, atop, xor, plus) take straight colours, 6..11 the
// same operators on premultiplied colours; every type writes premultiplied
// colours and alpha. Checks: null, width, height, type.
PRIM_FORWARDED(AlphaComposite_8u_AC4,
               (const uint8_t* a, int32_t stepA, const uint8_t* b, int32_t stepB, uint8_t* dst,
                int32_t dstStep, ImageSize size, int32_t type));

// Processor builds.
PRIM_BUILD(sse2, Set_8u_C1)
PRIM_BUILD(sse2, Set_8u_C4)
PRIM_BUILD(sse2, SetChannel_8u_C4)
PRIM_BUILD(sse2, Set_32s_C1)
PRIM_BUILD(sse2, Set_32s_C4)
PRIM_BUILD(sse2, AddScale_8u_C1_InPlace)
PRIM_BUILD(sse2, AddScale_8u_C4_InPlace)
PRIM_BUILD(sse2, MulConstDiv255_8u_C4_InPlace)
PRIM_BUILD(sse2, AlphaComposite_8u_AC4)

}  // namespace prim
