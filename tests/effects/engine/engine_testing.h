// Image records filled with known bytes, for the engine routine tests.
#pragma once
#include <cstdint>
#include <cstring>
#include <random>

#include "effects/engine/image_buffer.h"

namespace tw::testing {

// An owning record from the library's own allocators, every byte of its rows
// (padding included) set from `seed`.
inline void MakeImage(ImageBuffer* image, int32_t width, int32_t height, int32_t bytesPerPixel,
                      int32_t format, uint32_t seed = 1) {
  image->Allocate(width, height, bytesPerPixel, nullptr, format, false);
  std::mt19937 rng(seed);
  for (int32_t i = 0; i < image->rowBytes * height; ++i) image->data[i] = static_cast<uint8_t>(rng());
}

// An owning float record with components drawn from 0..1 (and a few outside).
inline void MakeFloatImage(ImageBuffer* image, int32_t width, int32_t height, int32_t format,
                           uint32_t seed = 1) {
  image->Allocate(width, height, 16, nullptr, format, false);
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> unit(-0.1f, 1.1f);
  for (int32_t y = 0; y < height; ++y) {
    float* row = reinterpret_cast<float*>(image->data + y * image->rowBytes);
    for (int32_t i = 0; i < image->rowPixels * 4; ++i) row[i] = unit(rng);
  }
}

inline uint8_t* Byte(const ImageBuffer& image, int32_t x, int32_t y, int32_t k) {
  return image.data + y * image.rowBytes + x * image.bytesPerPixel + k;
}

inline float* Float(const ImageBuffer& image, int32_t x, int32_t y, int32_t k) {
  return reinterpret_cast<float*>(image.data + y * image.rowBytes + x * 16) + k;
}

// All bytes of the image's rows, padding included, for before/after checks.
inline std::vector<uint8_t> Bytes(const ImageBuffer& image) {
  return std::vector<uint8_t>(image.data, image.data + image.rowBytes * image.height);
}

}  // namespace tw::testing
