// Reduction of channels 0..2 of four-channel images to evenly spaced levels,
// with optional dithering and threshold noise. Channel 3 of the destination is
// never written. The result depends on the input alone.
#pragma once
#include <cstdint>

#include "primitives/core/dispatch.h"

namespace prim {

enum DitherType : uint32_t {
  DitherNone = 0,            // nearest level
  DitherFloydSteinberg = 1,  // error diffusion
  DitherJarvisJudiceNinke = 2,
  DitherStucki = 3,
  DitherOrdered = 4,  // 4x4 Bayer matrix
};

// noise: 0..100, a percentage of the level spacing that perturbs the
// thresholds; levels: 2..256 (8-bit) or 2..65536 (16-bit). A dither type above
// 4 succeeds without writing anything.
PRIM_DISPATCHED(QuantizeLevels_8u_AC4, (const uint8_t* src, int32_t srcStep, uint8_t* dst,
                                        int32_t dstStep, ImageSize size, int32_t noise,
                                        uint32_t ditherType, int32_t levels));
PRIM_DISPATCHED(QuantizeLevels_16u_AC4, (const uint16_t* src, int32_t srcStep, uint16_t* dst,
                                         int32_t dstStep, ImageSize size, int32_t noise,
                                         uint32_t ditherType, int32_t levels));

}  // namespace prim
