// Float products and sums with constants or a second image: generic build.
// Each result is computed in double and stored in single precision, one
// rounding; nothing is clamped.
#include <cstddef>

#include "primitives/arith/arith.h"
#include "primitives/arith/arith_checks.h"
#include "primitives/core/rows.h"

namespace prim::generic {

namespace {

// Both floats widen to double, whose 53-bit significand holds any product of two 24-bit
// significands exactly, so the only rounding is the final narrowing to float.
inline float Product(float a, float b) {
  return static_cast<float>(static_cast<double>(a) * static_cast<double>(b));
}
inline float Sum(float a, float b) {
  return static_cast<float>(static_cast<double>(a) + static_cast<double>(b));
}

// dst channel c = op(src channel c, values[c]) for the first Channels of every
// four-float pixel; src and dst may be the same image.
template <int Channels, class Op>
void ApplyConstants(const float* src, int32_t srcStep, const float* values, float* dst,
                    int32_t dstStep, ImageSize size, Op op) {
  // Each row holds width pixels of four floats, so channel c of pixel x sits at index 4x + c; with
  // Channels = 3, channel 3 is neither read nor written.
  for (int32_t y = 0; y < size.height; ++y) {
    // x is a ptrdiff_t, so 4 * x is formed in pointer width and cannot overflow int32 on very wide
    // rows.
    for (ptrdiff_t x = 0; x < size.width; ++x)
      for (int c = 0; c < Channels; ++c) dst[4 * x + c] = op(src[4 * x + c], values[c]);
    // Both pointers move before the next row is read, so with src == dst the in-place forms walk
    // one image with one step.
    src = AdvanceRows(src, srcStep);
    dst = AdvanceRows(dst, dstStep);
  }
}

}  // namespace

Status MulConst_32f_AC4_InPlace(const float* values, float* image, int32_t step, ImageSize size) {
  // Steps are not checked here, so a zero or negative step is used as given.
  if (Status s = arith_checks::NullThenSize(values, image, size)) return s;
  ApplyConstants<3>(image, step, values, image, step, size, Product);
  return StatusOk;
}

Status MulConst_32f_C4_InPlace(const float* values, float* image, int32_t step, ImageSize size) {
  if (Status s = arith_checks::NullThenSize(values, image, size)) return s;
  ApplyConstants<4>(image, step, values, image, step, size, Product);
  return StatusOk;
}

Status MulConst_32f_AC4(const float* src, int32_t srcStep, const float* values, float* dst,
                        int32_t dstStep, ImageSize size) {
  // src is tested before the shared checks, so a null src is reported as a null pointer even when
  // the size is also bad.
  if (!src) return StatusNullPointer;
  if (Status s = arith_checks::NullThenSize(values, dst, size)) return s;
  ApplyConstants<3>(src, srcStep, values, dst, dstStep, size, Product);
  return StatusOk;
}

Status AddConst_32f_AC4_InPlace(const float* values, float* image, int32_t step, ImageSize size) {
  if (Status s = arith_checks::NullThenSize(values, image, size)) return s;
  ApplyConstants<3>(image, step, values, image, step, size, Sum);
  return StatusOk;
}

Status AddConst_32f_AC4(const float* src, int32_t srcStep, const float* values, float* dst,
                        int32_t dstStep, ImageSize size) {
  if (!src) return StatusNullPointer;
  if (Status s = arith_checks::NullThenSize(values, dst, size)) return s;
  ApplyConstants<3>(src, srcStep, values, dst, dstStep, size, Sum);
  return StatusOk;
}

Status Add_32f_C4_InPlace(const float* src, int32_t srcStep, float* image, int32_t imageStep,
                          ImageSize size) {
  // Width is tested before the pointers and height after them: width 0 with a null src gives
  // StatusSizeError, while width 4, height 0 and a null src gives StatusNullPointer.
  if (size.width <= 0) return StatusSizeError;
  if (!src || !image) return StatusNullPointer;
  if (size.height <= 0) return StatusSizeError;
  for (int32_t y = 0; y < size.height; ++y) {
    // A row is treated as width * 4 contiguous floats, widened before the multiply so it cannot
    // overflow int32.
    for (ptrdiff_t i = 0; i < static_cast<ptrdiff_t>(size.width) * 4; ++i)
      image[i] = Sum(src[i], image[i]);
    src = AdvanceRows(src, srcStep);
    image = AdvanceRows(image, imageStep);
  }
  return StatusOk;
}

}  // namespace prim::generic
