// Colour space conversions: RGB and HSV (8- and 16-bit), RGB to gray, and RGB
// to packed YCbCr 4:2:2 and back.
//
// Channel 0 is red, 1 green, 2 blue; HSV pixels hold hue, saturation and value
// in channels 0, 1, 2. AC4 forms neither read nor write channel 3. Steps are
// not checked; the 16-bit forms take byte steps and advance rows by whole
// elements (the step halved, rounding down).
#pragma once
#include <cstdint>

#include "primitives/core/dispatch.h"

namespace prim {

PRIM_FORWARDED(RgbToHsv_8u_AC4, (const uint8_t* src, int32_t srcStep, uint8_t* dst,
                                 int32_t dstStep, ImageSize size));
PRIM_FORWARDED(HsvToRgb_8u_AC4, (const uint8_t* src, int32_t srcStep, uint8_t* dst,
                                 int32_t dstStep, ImageSize size));
PRIM_DISPATCHED(RgbToHsv_16u_AC4, (const uint16_t* src, int32_t srcStep, uint16_t* dst,
                                   int32_t dstStep, ImageSize size));
PRIM_DISPATCHED(HsvToRgb_16u_AC4, (const uint16_t* src, int32_t srcStep, uint16_t* dst,
                                   int32_t dstStep, ImageSize size));

// Gray = (1225 c0 + 2404 c1 + 467 c2) >> 12, low byte kept.
PRIM_DISPATCHED(RgbToGray_8u_C3C1, (const uint8_t* src, int32_t srcStep, uint8_t* dst,
                                    int32_t dstStep, ImageSize size));
PRIM_DISPATCHED(RgbToGray_8u_AC4C1, (const uint8_t* src, int32_t srcStep, uint8_t* dst,
                                     int32_t dstStep, ImageSize size));
// With caller weights for channels 0, 1, 2 (null: the fixed weights). Nothing
// saturates: weights that do not sum to 1 wrap the low byte.
PRIM_DISPATCHED(ColorToGray_8u_AC4C1, (const uint8_t* src, int32_t srcStep, uint8_t* dst,
                                       int32_t dstStep, ImageSize size, const float* weights));

// Packed 4:2:2 rows: Y0 Cb Y1 Cr per pixel pair; an odd last pixel is Y Cb.
PRIM_DISPATCHED(RgbToYCbCr422_8u_C3C2, (const uint8_t* src, int32_t srcStep, uint8_t* dst,
                                        int32_t dstStep, ImageSize size));
PRIM_DISPATCHED(YCbCr422ToRgb_8u_C2C3, (const uint8_t* src, int32_t srcStep, uint8_t* dst,
                                        int32_t dstStep, ImageSize size));

}  // namespace prim
