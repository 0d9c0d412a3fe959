// Images and helpers shared by the resampling tests.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "resample/resize.h"

namespace prim::testing {

// A four-channel image stored with no margin and a step of exactly one row, so
// that a read past any edge leaves the heap block (caught under ASan).
template <class T>
struct Frame {
  Frame(int w, int h, T fill = T{}) : width(w), height(h), pixels(static_cast<size_t>(w) * h * 4, fill) {}

  T& operator()(int x, int y, int c) { return pixels[(static_cast<size_t>(y) * width + x) * 4 + c]; }
  T operator()(int x, int y, int c) const { return pixels[(static_cast<size_t>(y) * width + x) * 4 + c]; }
  int32_t step() const { return width * 4 * static_cast<int32_t>(sizeof(T)); }
  ImageSize size() const { return {width, height}; }
  const T* data() const { return pixels.data(); }
  T* data() { return pixels.data(); }

  // Sets every channel of every pixel from value(x, y, c).
  void Fill(const std::function<T(int, int, int)>& value) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        for (int c = 0; c < 4; ++c) (*this)(x, y, c) = value(x, y, c);
  }

  int width, height;
  std::vector<T> pixels;
};

inline Status Resize(const uint8_t* source, ImageSize sourceSize, int32_t sourceStep,
                     ImageRect region, uint8_t* destination, int32_t destinationStep,
                     ImageSize destinationSize, double xFactor, double yFactor,
                     int32_t interpolation) {
  return Resize_8u_C4(source, sourceSize, sourceStep, region, destination, destinationStep,
                      destinationSize, xFactor, yFactor, interpolation);
}
inline Status Resize(const float* source, ImageSize sourceSize, int32_t sourceStep,
                     ImageRect region, float* destination, int32_t destinationStep,
                     ImageSize destinationSize, double xFactor, double yFactor,
                     int32_t interpolation) {
  return Resize_32f_C4(source, sourceSize, sourceStep, region, destination, destinationStep,
                       destinationSize, xFactor, yFactor, interpolation);
}

// Resizes a region of `source` into `destination` from its top-left pixel.
template <class T>
Status Resize(const Frame<T>& source, ImageRect region, Frame<T>& destination, double xFactor,
              double yFactor, int32_t interpolation) {
  return Resize(source.data(), source.size(), source.step(), region, destination.data(),
                destination.step(), destination.size(), xFactor, yFactor, interpolation);
}

// The whole image as a region.
template <class T>
ImageRect Whole(const Frame<T>& image) {
  return {0, 0, image.width, image.height};
}

// Where the filtering methods sample destination pixel j of a region `length`
// pixels long: evenly spaced from its first pixel so that the last sample of a
// whole-numbered scaled length falls on its last pixel.
inline double SamplePosition(int j, int length, double factor) {
  const double scaled = length * factor;
  return scaled > 1 ? j * (length - 1) / (scaled - 1) : 0.0;
}

}  // namespace prim::testing
