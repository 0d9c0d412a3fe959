// Cubic resize kernels: the four-point Lagrange cubic, along rows into float
// buffers, then down columns into the destination.
#include "resample/output_rounding.h"
#include "resample/resize_kernels.h"
#include "resample/row_cache.h"

namespace prim {

namespace {

using resample_detail::RotateWindow;
using resample_detail::RowWindow;
using resample_detail::StoreSum;

// Newton forward-difference weights for samples at -1, 0, 1, 2 and position t.
struct CubicWeights {
  double c1, c2, c3;
  explicit CubicWeights(double t) : c1(t + 1), c2(t * (t + 1) * 0.5), c3(c2 * (t - 1) / 3) {}
};

// The cubic through s0..s3, anchored at s0; exact at t = -1, 0, 1 and 2.
inline double Cubic(const CubicWeights& w, double s0, double s1, double s2, double s3) {
  const double d1 = s1 - s0;
  const double d2 = (s2 - s1) - d1;
  const double d3 = (s1 - 2 * s2 + s3) - d2;
  return ((s0 + w.c3 * d3) + w.c2 * d2) + w.c1 * d1;
}

template <class T>
void CubicRowPass(const T* row, int32_t width, const int32_t* columnIndex,
                  const float* columnFractions, float* out) {
  for (int32_t j = 0; j < width; ++j) {
    const CubicWeights w(columnFractions[j]);
    const T* s = row + columnIndex[j];
    for (int k = 0; k < 4; ++k)
      out[4 * j + k] = static_cast<float>(Cubic(w, s[k - 4], s[k], s[k + 4], s[k + 8]));
  }
}

template <class T>
void CubicColumnPass(T* destination, int32_t count, float t, float* const rows[4]) {
  CubicWeights w(t);
  w.c3 = static_cast<float>(w.c3);  // the vertical pass uses c3 in single precision
  for (int32_t e = 0; e < count; ++e)
    destination[e] = StoreSum<T>(Cubic(w, rows[0][e], rows[1][e], rows[2][e], rows[3][e]));
}

template <class T>
void ResizeCubic(const T* source, T* destination, int32_t sourceStep, int32_t destinationStep,
                 int32_t width, int32_t height, const int32_t* rowIndex,
                 const int32_t* columnIndex, const float* rowFractions,
                 const float* columnFractions, float* const buffers[4]) {
  const ptrdiff_t step = sourceStep;
  const auto filter = [&](ptrdiff_t row, float* out) {
    CubicRowPass(source + row, width, columnIndex, columnFractions, out);
  };
  // The window holds rows y - step .. y + 2 step of the last destination row y.
  // It starts as if placed one row above the first, its first buffer free.
  float* window[4] = {buffers[0], buffers[1], buffers[2], buffers[3]};
  const ptrdiff_t y0 = rowIndex[0];
  filter(y0 - step, window[1]);
  filter(y0, window[2]);
  filter(y0 + step, window[3]);
  RowWindow cache(sourceStep, rowIndex[0]);
  for (int32_t i = 0; i < height; ++i, destination += destinationStep) {
    const ptrdiff_t y = rowIndex[i];
    const int fresh = cache.Advance(y, 4);
    if (fresh > 0) {
      RotateWindow(window, fresh);
      for (int p = 4 - fresh; p < 4; ++p) filter(y + (p - 1) * step, window[p]);
    }
    CubicColumnPass(destination, 4 * width, rowFractions[i], window);
  }
}

}  // namespace

void ResizeCubic_8u_C4(const uint8_t* source, uint8_t* destination, int32_t sourceStep,
                       int32_t destinationStep, int32_t width, int32_t height,
                       const int32_t* rowIndex, const int32_t* columnIndex,
                       const float* rowFractions, const float* columnFractions,
                       float* const buffers[4]) {
  ResizeCubic(source, destination, sourceStep, destinationStep, width, height, rowIndex,
              columnIndex, rowFractions, columnFractions, buffers);
}

void ResizeCubic_32f_C4(const float* source, float* destination, int32_t sourceStep,
                        int32_t destinationStep, int32_t width, int32_t height,
                        const int32_t* rowIndex, const int32_t* columnIndex,
                        const float* rowFractions, const float* columnFractions,
                        float* const buffers[4]) {
  ResizeCubic(source, destination, sourceStep, destinationStep, width, height, rowIndex,
              columnIndex, rowFractions, columnFractions, buffers);
}

}  // namespace prim
