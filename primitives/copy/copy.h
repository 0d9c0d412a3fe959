// Copies, channel moves and conversions between pixel types.
//
// Images are (pointer to the region's first element, signed row step in bytes)
// followed by the region size; sources come before destinations. The 32s copies
// move 32-bit words unchanged, so they serve float images as well. The channel
// copies select their channel by the pointer (image base plus channel offset).
#pragma once
#include <cstdint>

#include "primitives/core/dispatch.h"

namespace prim {

// Plane and layout copies. Checks: null pointers, then width, then height; row
// steps are not checked (negative steps address bottom-up images).
PRIM_DISPATCHED(Copy_8u_C1,
                (const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, ImageSize size));
PRIM_FORWARDED(Copy_8u_C4,
               (const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, ImageSize size));
PRIM_DISPATCHED(Copy_32s_C1,
                (const int32_t* src, int32_t srcStep, int32_t* dst, int32_t dstStep, ImageSize size));
PRIM_DISPATCHED(Copy_32s_C4,
                (const int32_t* src, int32_t srcStep, int32_t* dst, int32_t dstStep, ImageSize size));
// Channels 0..2; channel 3 of the destination keeps what it held.
PRIM_DISPATCHED(Copy_8u_C3AC4,
                (const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, ImageSize size));
// Channels 0..2; channel 3 of the source is ignored.
PRIM_DISPATCHED(Copy_8u_AC4C3,
                (const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, ImageSize size));

// One channel of a four-channel image into the same channel of another; the
// other destination channels are untouched.
PRIM_DISPATCHED(CopyChannel_8u_C4,
                (const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, ImageSize size));
PRIM_DISPATCHED(CopyChannel_32s_C4,
                (const int32_t* src, int32_t srcStep, int32_t* dst, int32_t dstStep, ImageSize size));
// One channel of a four-channel image into a one-channel image.
PRIM_FORWARDED(CopyChannel_8u_C4C1,
               (const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, ImageSize size));
PRIM_DISPATCHED(CopyChannel_32s_C4C1,
                (const int32_t* src, int32_t srcStep, int32_t* dst, int32_t dstStep, ImageSize size));
// A one-channel image into one channel of a four- or three-channel image.
PRIM_FORWARDED(CopyToChannel_8u_C1C4,
               (const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, ImageSize size));
PRIM_DISPATCHED(CopyToChannel_8u_C1C3,
                (const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, ImageSize size));
PRIM_DISPATCHED(CopyToChannel_32s_C1C4,
                (const int32_t* src, int32_t srcStep, int32_t* dst, int32_t dstStep, ImageSize size));

// Copies the source into the destination at column `left`, row `top`, and fills
// the rest of the destination by repeating the source's edge pixels (corners
// from the corner pixels). Checks: null pointers, row steps, then sizes.
PRIM_FORWARDED(CopyWithEdgePadding_8u_C1,
               (const uint8_t* src, int32_t srcStep, ImageSize srcSize, uint8_t* dst,
                int32_t dstStep, ImageSize dstSize, int32_t top, int32_t left));
PRIM_DISPATCHED(CopyWithEdgePadding_8u_C3,
                (const uint8_t* src, int32_t srcStep, ImageSize srcSize, uint8_t* dst,
                 int32_t dstStep, ImageSize dstSize, int32_t top, int32_t left));
PRIM_FORWARDED(CopyWithEdgePadding_8u_C4,
               (const uint8_t* src, int32_t srcStep, ImageSize srcSize, uint8_t* dst,
                int32_t dstStep, ImageSize dstSize, int32_t top, int32_t left));

// Destination channel k of every pixel takes the pixel's old channel order[k].
// Checks: null pointers, step, size, then each index.
PRIM_DISPATCHED(SwapChannels_8u_C4_InPlace,
                (uint8_t* image, int32_t step, ImageSize size, const int32_t* order));

// Conversions. Checks: null pointers, width, height, source step, destination step.
// Values above 255 become 255.
PRIM_DISPATCHED(Convert_16u8u_C4,
                (const uint16_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, ImageSize size));
// Zero extension.
PRIM_DISPATCHED(Convert_8u16s_C4,
                (const uint8_t* src, int32_t srcStep, int16_t* dst, int32_t dstStep, ImageSize size));
// Channels 0..2, exactly; channel 3 of the destination is untouched.
PRIM_DISPATCHED(Convert_16u32f_AC4,
                (const uint16_t* src, int32_t srcStep, float* dst, int32_t dstStep, ImageSize size));
// Channels 0..2, saturated to 0..65535; within range mode 0 truncates, mode 1
// rounds to nearest with ties to even, any other mode rounds ties away from zero.
PRIM_DISPATCHED(Convert_32f16u_AC4, (const float* src, int32_t srcStep, uint16_t* dst,
                                     int32_t dstStep, ImageSize size, int32_t roundMode));

// Processor builds.
PRIM_BUILD(sse2, Copy_8u_C4)
PRIM_BUILD(sse2, CopyChannel_8u_C4)
PRIM_BUILD(sse2, CopyChannel_8u_C4C1)
PRIM_BUILD(sse2, CopyToChannel_8u_C1C4)
PRIM_BUILD(sse2, CopyWithEdgePadding_8u_C1)
PRIM_BUILD(sse2, CopyWithEdgePadding_8u_C3)
PRIM_BUILD(sse2, CopyWithEdgePadding_8u_C4)
PRIM_BUILD(ssse3, SwapChannels_8u_C4_InPlace)
PRIM_BUILD(ssse3, Copy_8u_C3AC4)
PRIM_BUILD(ssse3, Copy_8u_AC4C3)

}  // namespace prim
