// Generic builds of the colour matrices.
#include "primitives/color/color_matrix.h"

#include "primitives/color/color_matrix_rows.h"
#include "primitives/color/color_rows.h"
#include "primitives/core/memory.h"

namespace prim {

namespace color_detail {
namespace {

// One output channel in double precision, the offset added right after the
// first product.
double Channel(const float* m, double c0, double c1, double c2) {
  // The float weights widen to double. Adding the offset right after the first product follows the
  // same order as the SSE2 build's MatrixRow::Apply, so both builds give the same bits. For
  // example, m = {1, 0, 0, 10} and c0 = 100 give 110.
  return ((m[0] * c0 + m[3]) + m[1] * c1) + m[2] * c2;
}

// Saturates to 0..255 and rounds to nearest with ties to even; not-a-number
// gives 0.
uint8_t SaturateToByte(double r) {
  // Values of 255 and above, including positive infinity, saturate before any conversion.
  if (r >= 255.0) return 255;
  // The negated test sends both non-positive values and not-a-number to 0.
  if (!(r > 0.0)) return 0;
  const double t = r + 0.5;
  int32_t n = TruncToInt(t);
  // n is the integer part of t, and t == n only when r was exactly halfway. For r = 2.5, t = 3 is
  // odd and steps down to 2, while r = 3.5 gives t = 4, which stays.
  if ((n & 1) && t == n) --n;
  return static_cast<uint8_t>(n);
}

}  // namespace

void ColorMatrixRow_8u(const uint8_t* src, uint8_t* dst, int32_t width, const float* m) {
  for (int32_t x = 0; x < width; ++x, src += 4, dst += 4) {
    // All three inputs are read before any output is written, so src and dst may be the same
    // pixel.
    const double c0 = src[0], c1 = src[1], c2 = src[2];
    dst[0] = SaturateToByte(Channel(m, c0, c1, c2));
    dst[1] = SaturateToByte(Channel(m + 4, c0, c1, c2));
    dst[2] = SaturateToByte(Channel(m + 8, c0, c1, c2));
  }
}

void ColorMatrixRow_32f(const float* src, float* dst, int32_t width, const float* m) {
  for (int32_t x = 0; x < width; ++x, src += 4, dst += 4) {
    const double c0 = src[0], c1 = src[1], c2 = src[2];
    // The double result rounds once, to float, and nothing is clamped.
    dst[0] = static_cast<float>(Channel(m, c0, c1, c2));
    dst[1] = static_cast<float>(Channel(m + 4, c0, c1, c2));
    dst[2] = static_cast<float>(Channel(m + 8, c0, c1, c2));
  }
}

}  // namespace color_detail

namespace generic {

using color_detail::CheckColorMatrix;
using color_detail::ForEachRow;

Status ColorMatrix_8u_AC4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                          ImageSize size, const float* matrix) {
  // The order is pointers, then size, then steps, so a null matrix is reported before a zero
  // width.
  if (const Status status = CheckColorMatrix(src, srcStep, dst, dstStep, size, matrix))
    return status;
  // Each call gets one source row and one destination row; the width is passed in pixels of four
  // elements.
  ForEachRow(src, srcStep, dst, dstStep, size.height, [&](const uint8_t* s, uint8_t* d) {
    color_detail::ColorMatrixRow_8u(s, d, size.width, matrix);
  });
  return StatusOk;
}

Status ColorMatrix_32f_AC4(const float* src, int32_t srcStep, float* dst, int32_t dstStep,
                           ImageSize size, const float* matrix) {
  if (const Status status = CheckColorMatrix(src, srcStep, dst, dstStep, size, matrix))
    return status;
  ForEachRow(src, srcStep, dst, dstStep, size.height, [&](const float* s, float* d) {
    color_detail::ColorMatrixRow_32f(s, d, size.width, matrix);
  });
  return StatusOk;
}

Status ColorMatrix_32f_AC4_InPlace(float* image, int32_t step, ImageSize size,
                                   const float* matrix) {
  // The same pointer and step serve as source and destination, which works because each pixel is
  // read in full before it is written.
  return ColorMatrix_32f_AC4(image, step, image, step, size, matrix);
}

}  // namespace generic
}  // namespace prim
