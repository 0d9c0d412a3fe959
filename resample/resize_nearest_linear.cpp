// Nearest-neighbour and linear resize kernels.
#include <cstring>
#include <utility>

#include "resample/resize_kernels.h"
#include "resample/row_cache.h"

namespace prim {

namespace {

using resample_detail::RowWindow;

template <class T>
void Nearest(const T* source, T* destination, int32_t destinationStep, int32_t width,
             int32_t height, const int32_t* rowIndex, const int32_t* columnIndex) {
  for (int32_t i = 0; i < height; ++i, destination += destinationStep) {
    const T* row = source + rowIndex[i];
    // Copied as bytes, so float NaN payloads and signed zeros survive.
    for (int32_t j = 0; j < width; ++j) std::memcpy(destination + 4 * j, row + columnIndex[j], 4 * sizeof(T));
  }
}

// The two-row cache of both linear kernels: each source row is filtered once,
// as the lower row of a pair, or as the upper row after a jump of more than one
// row; `filter(row, buffer)` and `blend(destinationRow, i, upper, lower)` do the
// arithmetic of the pixel format.
template <class T, class B, class Filter, class Blend>
void LinearRows(const T* source, T* destination, int32_t sourceStep, int32_t destinationStep,
                int32_t height, const int32_t* rowIndex, B* upper, B* lower, Filter filter,
                Blend blend) {
  // Filled into the buffer that the first row's swap makes the upper one.
  filter(source + rowIndex[0], lower);
  RowWindow window(sourceStep, rowIndex[0]);
  for (int32_t i = 0; i < height; ++i, destination += destinationStep) {
    const ptrdiff_t y = rowIndex[i];
    const int fresh = window.Advance(y, 2);
    if (fresh > 0) {
      std::swap(upper, lower);
      filter(source + y + sourceStep, lower);
      if (fresh > 1) filter(source + y, upper);
    }
    blend(destination, i, upper, lower);
  }
}

}  // namespace

void ResizeNearest_8u_C4(const uint8_t* source, uint8_t* destination, int32_t destinationStep,
                         int32_t width, int32_t height, const int32_t* rowIndex,
                         const int32_t* columnIndex) {
  Nearest(source, destination, destinationStep, width, height, rowIndex, columnIndex);
}

void ResizeNearest_32f_C4(const float* source, float* destination, int32_t destinationStep,
                          int32_t width, int32_t height, const int32_t* rowIndex,
                          const int32_t* columnIndex) {
  Nearest(source, destination, destinationStep, width, height, rowIndex, columnIndex);
}

// 8-bit: 14-bit weights; the row buffers hold samples times 64, and each pass
// rounds halves up.
void ResizeLinear_8u_C4(const uint8_t* source, uint8_t* destination, int32_t sourceStep,
                        int32_t destinationStep, int32_t width, int32_t height,
                        const int32_t* rowIndex, const int32_t* columnIndex,
                        const uint16_t* rowWeights, const uint16_t* columnWeights,
                        uint16_t* buffer1, uint16_t* buffer2) {
  const auto filter = [&](const uint8_t* row, uint16_t* out) {
    for (int32_t j = 0; j < width; ++j) {
      const uint8_t* s = row + columnIndex[j];
      const uint32_t left = columnWeights[2 * j], right = columnWeights[2 * j + 1];
      for (int k = 0; k < 4; ++k)
        out[4 * j + k] = static_cast<uint16_t>((s[k] * left + s[4 + k] * right + 128) >> 8);
    }
  };
  const int32_t count = 4 * width;
  const auto blend = [&](uint8_t* out, int32_t i, const uint16_t* upper, const uint16_t* lower) {
    const uint32_t lowerWeight = rowWeights[i], upperWeight = 16384 - lowerWeight;
    for (int32_t e = 0; e < count; ++e)
      out[e] = static_cast<uint8_t>((upper[e] * upperWeight + lower[e] * lowerWeight + 524288) >> 20);
  };
  LinearRows(source, destination, sourceStep, destinationStep, height, rowIndex, buffer1, buffer2,
             filter, blend);
}

void ResizeLinear_32f_C4(const float* source, float* destination, int32_t sourceStep,
                         int32_t destinationStep, int32_t width, int32_t height,
                         const int32_t* rowIndex, const int32_t* columnIndex,
                         const float* rowWeights, const float* columnWeights, float* buffer1,
                         float* buffer2) {
  const auto filter = [&](const float* row, float* out) {
    for (int32_t j = 0; j < width; ++j) {
      const float* s = row + columnIndex[j];
      const double w = columnWeights[j];
      for (int k = 0; k < 4; ++k) {
        const double a = s[k], b = s[4 + k];
        out[4 * j + k] = static_cast<float>(a + (b - a) * w);
      }
    }
  };
  const int32_t count = 4 * width;
  const auto blend = [&](float* out, int32_t i, const float* upper, const float* lower) {
    const double lowerWeight = rowWeights[i], upperWeight = 1.0 - lowerWeight;
    for (int32_t e = 0; e < count; ++e)
      out[e] = static_cast<float>(lower[e] * lowerWeight + upper[e] * upperWeight);
  };
  LinearRows(source, destination, sourceStep, destinationStep, height, rowIndex, buffer1, buffer2,
             filter, blend);
}

}  // namespace prim
