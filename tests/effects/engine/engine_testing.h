// Image records filled with known bytes, for the engine routine tests.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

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

// An owning record of any pixel size: random bytes, or components from
// MakeFloatImage for 16-byte pixels.
inline void MakeAnyImage(ImageBuffer* image, int32_t width, int32_t height, int32_t bytesPerPixel,
                         int32_t format, uint32_t seed = 1) {
  if (bytesPerPixel == 16)
    MakeFloatImage(image, width, height, format, seed);
  else
    MakeImage(image, width, height, bytesPerPixel, format, seed);
}

// The pixels of every row, without the rows' padding.
inline std::vector<uint8_t> Pixels(const ImageBuffer& image) {
  std::vector<uint8_t> pixels;
  for (int32_t y = 0; y < image.height; ++y)
    pixels.insert(pixels.end(), Byte(image, 0, y, 0), Byte(image, image.width, y, 0));
  return pixels;
}

// A sum stored as the primitives store 8-bit filter results: 255 and above
// saturate, 0.5 and below (or NaN) give 0, the rest round to nearest with
// ties to even.
inline uint8_t FilterByte(double v) {
  if (v >= 255) return 255;
  if (!(v > 0.5)) return 0;
  return static_cast<uint8_t>(std::nearbyint(v));
}

// Channel c of the pixel at (x, y) of a four-byte image, edges replicated.
inline uint8_t ReplicatedAt(const ImageBuffer& image, int32_t x, int32_t y, int c) {
  x = std::clamp(x, 0, image.width - 1);
  y = std::clamp(y, 0, image.height - 1);
  return image.data[y * image.rowBytes + x * 4 + c];
}

// The (2 rx + 1) x (2 ry + 1) window's median with the edges replicated, written plainly.
inline uint8_t BruteMedian(const ImageBuffer& image, int32_t x, int32_t y, int c, int32_t rx, int32_t ry) {
  std::vector<uint8_t> values;
  for (int32_t dy = -ry; dy <= ry; ++dy)
    for (int32_t dx = -rx; dx <= rx; ++dx) values.push_back(ReplicatedAt(image, x + dx, y + dy, c));
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

// The 3 x 3 sharpen: (17 centre - the nine) / 8 to nearest, ties to even, saturated.
inline uint8_t BruteSharpen(const ImageBuffer& image, int32_t x, int32_t y, int c) {
  int sum = 0;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) sum += ReplicatedAt(image, x + dx, y + dy, c);
  const int a = 17 * ReplicatedAt(image, x, y, c) - sum;
  const int r = static_cast<int>(std::nearbyint(a / 8.0));
  return static_cast<uint8_t>(std::clamp(r, 0, 255));
}

}  // namespace tw::testing
