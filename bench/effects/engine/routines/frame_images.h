// 1080p work images for the routine benchmarks.
#pragma once
#include <cstdint>
#include <random>

#include "effects/engine/image_buffer.h"
#include "effects/engine/pixel_formats.h"

namespace tw::bench {

constexpr int32_t kFrameWidth = 1920, kFrameHeight = 1080;

// A 1920x1080 image of the format's pixel size from the library's own
// allocators, filled with small random bytes (as floats: small values, never
// NaN).
inline void MakeFrameImage(ImageBuffer* image, int32_t format) {
  image->Allocate(kFrameWidth, kFrameHeight, FormatPixelBytes(format), nullptr, format, false);
  std::mt19937 rng(1);
  for (int64_t i = 0; i < static_cast<int64_t>(image->rowBytes) * image->height; ++i)
    image->data[i] = static_cast<uint8_t>(rng() & 0x3f);
}

}  // namespace tw::bench
