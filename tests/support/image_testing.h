// Test images and build-column helpers shared by the primitive tests.
#pragma once
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "primitives/core/dispatch.h"

namespace prim::testing {

// An image with `channels` elements of T per pixel, a padded row step and a
// margin around the region, so that tests can check nothing outside the region
// is written and can hand primitives unaligned region pointers.
template <class T>
class TestImage {
 public:
  TestImage(int width, int height, int channels, int margin = 2, int extraStepBytes = 12,
            int misalignBytes = 0)
      : width_(width), height_(height), channels_(channels), margin_(margin) {
    const int rowBytes = (width + 2 * margin) * channels * static_cast<int>(sizeof(T));
    step_ = rowBytes + extraStepBytes;
    offset_ = misalignBytes;
    bytes_.assign(static_cast<size_t>(step_) * (height + 2 * margin) + offset_ + 64, 0);
  }

  int width() const { return width_; }
  int height() const { return height_; }
  int channels() const { return channels_; }
  int32_t step() const { return step_; }
  ImageSize size() const { return {width_, height_}; }

  // First element of the region's top-left pixel.
  T* data() { return At(0, 0); }
  const T* data() const { return const_cast<TestImage*>(this)->At(0, 0); }

  // Element pointer of pixel (x, y), which may lie in the margin.
  T* At(int x, int y) {
    uint8_t* row = bytes_.data() + offset_ + static_cast<size_t>(step_) * (y + margin_);
    return reinterpret_cast<T*>(row) + (x + margin_) * channels_;
  }
  const T* At(int x, int y) const { return const_cast<TestImage*>(this)->At(x, y); }
  T& operator()(int x, int y, int c) { return At(x, y)[c]; }
  T operator()(int x, int y, int c) const { return At(x, y)[c]; }

  // Fills every byte, margins included, with random values from `seed`.
  void FillRandomBytes(uint32_t seed) {
    std::mt19937 rng(seed);
    for (auto& b : bytes_) b = static_cast<uint8_t>(rng());
  }

  // Fills every element of the region and margins from `generate(rng)`.
  template <class Generator>
  void FillElements(uint32_t seed, Generator generate) {
    std::mt19937 rng(seed);
    for (int y = -margin_; y < height_ + margin_; ++y)
      for (int x = -margin_; x < width_ + margin_; ++x)
        for (int c = 0; c < channels_; ++c) At(x, y)[c] = generate(rng);
  }

  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  int width_, height_, channels_, margin_;
  int32_t step_;
  int offset_;
  std::vector<uint8_t> bytes_;
};

// Selects a build column for the life of the object, then returns to column 0.
class ScopedBuildColumn {
 public:
  explicit ScopedBuildColumn(int column) { ForceBuildColumn(column); }
  ~ScopedBuildColumn() { ForceBuildColumn(0); }
  ScopedBuildColumn(const ScopedBuildColumn&) = delete;
  ScopedBuildColumn& operator=(const ScopedBuildColumn&) = delete;
};

constexpr int kAllColumns[] = {0, 1, 2, 3, 4, 5};

}  // namespace prim::testing
