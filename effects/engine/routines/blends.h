// Per-pixel combinations of two images: the weighted blend that cross-fades
// the clips and mixes the plain picture back, the weighted sum of the glow,
// and the colour dodge of the pencil lines. Each works on the common
// top-left rectangle of its images, which must share the pixel size of the
// image whose format selects the path.
#pragma once
#include <cstdint>

#include "effects/engine/image_buffer.h"

namespace tw {

// out = first * weightFirst + second * weightSecond; out may be first or
// second. 8-bit pictures use byte weights trunc(255 w) and a division by 256,
// saturating only when the weights sum above 255; float pictures clamp the
// weights to 0..1 and clamp results to 1 only when the weights sum above 1.
// An opaque channel 0..3 is written as 255 (float: 1) in every pixel of the
// common rectangle instead, in the same pass: the mix-back and the alpha of
// a delivered render. -1 blends all four channels; other values are refused.
bool WeightedBlend(const ImageBuffer* first, const ImageBuffer* second, ImageBuffer* out,
                   float weightFirst, float weightSecond, int32_t opaqueChannel = -1);

// second = first * weightFirst / 255 + second * weightSecond / 255 with the
// weights clamped to 0..255 (8-bit: saturated; both 128: the rounded
// half-sum). first is rescaled in place too, except in the half-sum case.
bool WeightedSum(ImageBuffer* first, ImageBuffer* second, int32_t weightFirst,
                 int32_t weightSecond);

// out = base / (1 - blend) on one channel of each pixel (the red channel of
// four-channel pictures), written to out's three colour channels.
bool ColorDodge(const ImageBuffer* base, const ImageBuffer* blend, ImageBuffer* out);

}  // namespace tw
