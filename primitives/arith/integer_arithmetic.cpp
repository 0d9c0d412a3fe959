// Inversion, scaled additions and multiplications by constants of 8- and
// 16-bit images: generic build.
#include <cstddef>

#include "primitives/arith/arith.h"
#include "primitives/arith/arith_checks.h"
#include "primitives/arith/div255.h"
#include "primitives/core/rows.h"

namespace prim::generic {

namespace {

// s = a + b (0..510) scaled by 2^-scale: ties to even for right shifts,
// saturation at 255.
uint8_t ScaledSum(uint32_t s, int32_t scale) {
  uint32_t r;
  if (scale == 0) {
    r = s;
  } else if (scale > 0) {  // 1..9; larger scales never get here
    // Adding 2^(scale-1) - 1 plus the lowest kept bit rounds halves to even. With scale 1, s = 5
    // gives (5 + 0 + 0) >> 1 = 2 and s = 3 gives (3 + 0 + 1) >> 1 = 2, so 2.5 goes down and 1.5
    // goes up.
    r = (s + (1u << (scale - 1)) - 1 + ((s >> scale) & 1)) >> scale;
  } else if (scale >= -7) {
    // At most 510 << 7 = 65280, which fits; the clamp below then saturates, so s = 100 at scale -2
    // gives 400 and then 255.
    r = s << -scale;
  } else {
    // Below -7, any nonzero sum times at least 256 exceeds 255, so only zero stays zero; this also
    // keeps shift counts in range.
    r = s > 0 ? 255 : 0;
  }
  return static_cast<uint8_t>(r > 255 ? 255 : r);
}

// P = x * c (at most 65535 * 65535) scaled by 2^-scale, formed in 64 bits:
// ties to even for right shifts, saturation at 65535.
uint16_t ScaledProduct(uint32_t p, int32_t scale) {
  // The product fits in 32 bits, but adding the bias can exceed 2^32, and a shift by 32 needs a
  // 64-bit operand.
  uint64_t r;
  if (scale == 0) {
    r = p;
  } else if (scale > 0) {  // 1..32; larger scales never get here
    r = (p + (uint64_t{1} << (scale - 1)) - 1 + ((static_cast<uint64_t>(p) >> scale) & 1)) >> scale;
  } else if (scale >= -15) {
    // p < 2^32 shifted by at most 15 stays below 2^47, so nothing is lost before the clamp.
    r = static_cast<uint64_t>(p) << -scale;
  } else {
    // Below -15, any nonzero product times at least 65536 exceeds 65535.
    r = p > 0 ? 65535 : 0;
  }
  return static_cast<uint16_t>(r > 65535 ? 65535 : r);
}

}  // namespace

Status Invert_8u_C1_InPlace(uint8_t* image, int32_t step, ImageSize size) {
  if (Status s = arith_checks::NullStepSize(image, image, step, size)) return s;
  // XOR with 255 equals 255 - v for every byte.
  for (int32_t y = 0; y < size.height; ++y, image = AdvanceRows(image, step))
    for (ptrdiff_t x = 0; x < size.width; ++x) image[x] = static_cast<uint8_t>(image[x] ^ 255);
  return StatusOk;
}

Status AddScale_8u_C1_InPlace(const uint8_t* src, int32_t srcStep, uint8_t* image,
                              int32_t imageStep, ImageSize size, int32_t scale) {
  if (Status s = arith_checks::NullHeightWidth(src, image, size)) return s;
  // At scale 10, the largest sum of 510 is 510 / 1024, which is below one half, so every byte
  // rounds to 0. At scale 9, 510 / 512 still rounds to 1, so 9 stays in the loop.
  if (scale > 9) return Set_8u_C1(0, image, imageStep, size);  // every sum shifts out
  for (int32_t y = 0; y < size.height; ++y) {
    // Widening to 32 bits before the add keeps the sum in the range 0..510 instead of wrapping at
    // 256.
    for (ptrdiff_t x = 0; x < size.width; ++x) image[x] = ScaledSum(uint32_t{src[x]} + image[x], scale);
    src = AdvanceRows(src, srcStep);
    image = AdvanceRows(image, imageStep);
  }
  return StatusOk;
}

Status AddScale_8u_C4_InPlace(const uint8_t* src, int32_t srcStep, uint8_t* image,
                              int32_t imageStep, ImageSize size, int32_t scale) {
  if (Status s = arith_checks::FourChannelWidth(size)) return s;
  // The steps pass through unchanged; only the row width is counted in bytes.
  return AddScale_8u_C1_InPlace(src, srcStep, image, imageStep, {size.width * 4, size.height},
                                scale);
}

Status MulConstDiv255_8u_C1_InPlace(uint8_t value, uint8_t* image, int32_t step, ImageSize size) {
  if (Status s = arith_checks::NullStepSize(image, image, step, size)) return s;
  for (int32_t y = 0; y < size.height; ++y, image = AdvanceRows(image, step))
    for (ptrdiff_t x = 0; x < size.width; ++x)
      image[x] = static_cast<uint8_t>(Div255(uint32_t{image[x]} * value));
  return StatusOk;
}

Status MulConstDiv255_8u_C4_InPlace(const uint8_t* values, uint8_t* image, int32_t step,
                                    ImageSize size) {
  if (Status s = arith_checks::NullStepSize(values, image, step, size)) return s;
  for (int32_t y = 0; y < size.height; ++y, image = AdvanceRows(image, step))
    for (ptrdiff_t x = 0; x < size.width; ++x)
      for (int c = 0; c < 4; ++c)
        image[4 * x + c] = static_cast<uint8_t>(Div255(uint32_t{image[4 * x + c]} * values[c]));
  return StatusOk;
}

Status MulConstScale_16u_AC4_InPlace(const uint16_t* values, uint16_t* image, int32_t step,
                                     ImageSize size, int32_t scale) {
  // Only the pointers and the size are checked; the step is used as given, and channel 3 of every
  // pixel is left unchanged.
  if (Status s = arith_checks::NullThenSize(values, image, size)) return s;
  for (int32_t y = 0; y < size.height; ++y, image = AdvanceRows(image, step))
    for (ptrdiff_t x = 0; x < size.width; ++x)
      for (int c = 0; c < 3; ++c)
        image[4 * x + c] =
            scale > 32 ? 0 : ScaledProduct(uint32_t{image[4 * x + c]} * values[c], scale);
  return StatusOk;
}

}  // namespace prim::generic
