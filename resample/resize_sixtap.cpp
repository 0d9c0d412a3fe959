// Six-tap resize kernels: a weighted sum over 6 x 6 source pixels, along rows
// into float buffers, then down columns. Taps beyond the source image read its
// nearest edge pixel.
#include <algorithm>

#include "primitives/core/memory.h"
#include "resample/output_rounding.h"
#include "resample/resize_kernels.h"
#include "resample/row_cache.h"

namespace prim {

namespace {

using resample_detail::RotateWindow;
using resample_detail::RowWindow;
using resample_detail::StoreSum;

// c[m] * s(x - 2 + m) for taps m = first..last, added in tap order; `pixel`
// points at channel k of pixel x.
template <class T>
double Products(const T* pixel, const float* c, int first, int last) {
  double sum = static_cast<double>(c[first]) * pixel[(first - 2) * 4];
  for (int m = first + 1; m <= last; ++m) sum += static_cast<double>(c[m]) * pixel[(m - 2) * 4];
  return sum;
}

// Taps first..last all read one edge pixel: their weights are added first and
// the edge pixel is multiplied once.
template <class T>
double Merged(T edge, const float* c, int first, int last) {
  double weight = c[first];
  for (int m = first + 1; m <= last; ++m) weight += c[m];
  return weight * edge;
}

// Writes the four channels of column j; `sum(k)` forms channel k.
template <class Sum>
void StoreColumn(float* out, int32_t j, Sum sum) {
  for (int k = 0; k < 4; ++k) out[4 * j + k] = static_cast<float>(sum(k));
}

// Filters one source row. `row` is the region's first column in that row;
// columns run from -regionX to columnsToEdge - 1. Column indices never decrease,
// so the left edge cases, the interior and each right edge case are separate
// runs of columns and the interior loop tests nothing. A source image at least
// 8 wide keeps the two edges apart.
template <class T>
void SixTapRowPass(const T* row, const int32_t* columnIndex, const float* coefficients,
                   float* out, int32_t width, int32_t regionX, int32_t columnsToEdge) {
  int32_t j = 0;
  const auto column = [&](int32_t j) { return columnIndex[j] / 4; };
  if (regionX == 0) {
    for (; j < width && column(j) == 0; ++j) {
      const float* c = coefficients + 6 * j;
      StoreColumn(out, j, [&](int k) { return Products(row + k, c, 3, 5) + Merged(row[k], c, 0, 2); });
    }
    for (; j < width && column(j) == 1; ++j) {
      const float* c = coefficients + 6 * j;
      const T* p = row + 4;
      StoreColumn(out, j, [&](int k) { return Products(p + k, c, 2, 5) + Merged(row[k], c, 0, 1); });
    }
  } else if (regionX == 1) {
    for (; j < width && column(j) == 0; ++j) {
      const float* c = coefficients + 6 * j;
      StoreColumn(out, j, [&](int k) { return Products(row + k, c, 2, 5) + Merged(row[k - 4], c, 0, 1); });
    }
  }
  for (; j < width && column(j) <= columnsToEdge - 4; ++j) {
    const float* c = coefficients + 6 * j;
    const T* p = row + columnIndex[j];
    StoreColumn(out, j, [&](int k) { return Products(p + k, c, 0, 5); });
  }
  const T* last = row + 4 * (columnsToEdge - 1);
  // The last column takes the weights of every tap beyond it.
  for (int merged = 2; merged <= 4; ++merged) {
    const int firstMerged = 6 - merged;
    for (; j < width && column(j) == columnsToEdge + merged - 5; ++j) {
      const float* c = coefficients + 6 * j;
      const T* p = row + columnIndex[j];
      StoreColumn(out, j, [&](int k) {
        return Products(p + k, c, 0, firstMerged - 1) + Merged(last[k], c, firstMerged, 5);
      });
    }
  }
}

template <class T>
void SixTapColumnPass(T* destination, int32_t count, const float* r, float* const b[6]) {
  const double r0 = r[0], r1 = r[1], r2 = r[2], r3 = r[3], r4 = r[4], r5 = r[5];
  for (int32_t e = 0; e < count; ++e) {
    const double v = b[0][e] * r0 + b[1][e] * r1 + b[2][e] * r2 + b[3][e] * r3 + b[4][e] * r4 +
                     b[5][e] * r5;
    destination[e] = StoreSum<T>(v);
  }
}

template <class T>
void ResizeSixTap(const T* source, T* destination, int32_t sourceStep, int32_t destinationStep,
                  int32_t width, int32_t height, const int32_t* rowIndex,
                  const int32_t* columnIndex, const float* rowCoefficients,
                  const float* columnCoefficients, float* const buffers[6], int32_t regionX,
                  int32_t regionY, int32_t columnsToEdge, int32_t rowsToEdge, int32_t enlarging) {
  const ptrdiff_t step = sourceStep;
  const int32_t count = 4 * width;
  // Rows are numbered from the region's first row; a step of 0 makes every row
  // the same row.
  const auto rowNumber = [&](ptrdiff_t offset) { return step != 0 ? offset / step : 0; };
  const auto filter = [&](ptrdiff_t r, float* out) {
    SixTapRowPass(source + r * step, columnIndex, columnCoefficients, out, width, regionX,
                  columnsToEdge);
  };
  const auto copy = [&](const float* from, float* to) {
    CopyDwords(reinterpret_cast<const int32_t*>(from), reinterpret_cast<int32_t*>(to), count);
  };
  const ptrdiff_t top = -regionY, bottom = rowsToEdge - 1;

  // The window holds rows y - 2 .. y + 3 of the last destination row y. It
  // starts as if placed one row above the first, its first buffer free; rows
  // beyond the image repeat the edge row.
  float* window[6] = {buffers[0], buffers[1], buffers[2], buffers[3], buffers[4], buffers[5]};
  const ptrdiff_t r0 = rowNumber(rowIndex[0]);
  filter(r0, window[3]);
  for (int p = 4; p <= 5; ++p) {
    if (r0 + p - 3 <= bottom) filter(r0 + p - 3, window[p]);
    else copy(window[p - 1], window[p]);
  }
  for (int p = 2; p >= 1; --p) {
    if (r0 + p - 3 >= top) filter(r0 + p - 3, window[p]);
    else copy(window[p + 1], window[p]);
  }

  RowWindow cache(sourceStep, rowIndex[0]);
  for (int32_t i = 0; i < height; ++i, destination += destinationStep) {
    const ptrdiff_t y = rowIndex[i];
    const int fresh = cache.Advance(y, 6);
    if (fresh > 0) {
      RotateWindow(window, fresh);
      const ptrdiff_t r = rowNumber(y);
      for (int p = 6 - fresh; p < 6; ++p) {
        const ptrdiff_t wanted = r + p - 2;
        // Enlarging, each source row is filtered once: a row below the image
        // copies the one above it. Reducing, the edge row is filtered again.
        if (enlarging && wanted > bottom && p > 0) copy(window[p - 1], window[p]);
        else filter(std::clamp(wanted, top, bottom), window[p]);
      }
    }
    SixTapColumnPass(destination, count, rowCoefficients + 6 * i, window);
  }
}

}  // namespace

void ResizeSixTap_8u_C4(const uint8_t* source, uint8_t* destination, int32_t sourceStep,
                        int32_t destinationStep, int32_t width, int32_t height,
                        const int32_t* rowIndex, const int32_t* columnIndex,
                        const float* rowCoefficients, const float* columnCoefficients,
                        float* const buffers[6], int32_t regionX, int32_t regionY,
                        int32_t columnsToEdge, int32_t rowsToEdge, int32_t enlarging) {
  ResizeSixTap(source, destination, sourceStep, destinationStep, width, height, rowIndex,
               columnIndex, rowCoefficients, columnCoefficients, buffers, regionX, regionY,
               columnsToEdge, rowsToEdge, enlarging);
}

void ResizeSixTap_32f_C4(const float* source, float* destination, int32_t sourceStep,
                         int32_t destinationStep, int32_t width, int32_t height,
                         const int32_t* rowIndex, const int32_t* columnIndex,
                         const float* rowCoefficients, const float* columnCoefficients,
                         float* const buffers[6], int32_t regionX, int32_t regionY,
                         int32_t columnsToEdge, int32_t rowsToEdge, int32_t enlarging) {
  ResizeSixTap(source, destination, sourceStep, destinationStep, width, height, rowIndex,
               columnIndex, rowCoefficients, columnCoefficients, buffers, regionX, regionY,
               columnsToEdge, rowsToEdge, enlarging);
}

}  // namespace prim
