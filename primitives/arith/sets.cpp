// Filling an image, or one channel of it, with constants: generic build.
#include <cstddef>
#include <cstring>

#include "primitives/arith/arith.h"
#include "primitives/arith/arith_checks.h"
#include "primitives/core/rows.h"

namespace prim::generic {

namespace {

// Writes Channels values to every Stride-th element of each row, from `dst` on.
template <class T, int Channels, int Stride>
Status Fill(const T* values, T* dst, int32_t step, ImageSize size) {
  // The values pointer is checked but the step is not; Stride is counted in elements of T, not
  // bytes.
  if (Status s = arith_checks::NullThenSize(values, dst, size)) return s;
  for (int32_t y = 0; y < size.height; ++y, dst = AdvanceRows(dst, step))
    for (ptrdiff_t x = 0; x < size.width; ++x)
      for (int c = 0; c < Channels; ++c) dst[x * Stride + c] = values[c];
  return StatusOk;
}

}  // namespace

Status Set_8u_C1(uint8_t value, uint8_t* dst, int32_t step, ImageSize size) {
  // dst is passed as both pointers because the value comes by copy; only dst can be null.
  if (Status s = arith_checks::NullThenSize(dst, dst, size)) return s;
  for (int32_t y = 0; y < size.height; ++y, dst = AdvanceRows(dst, step))
    std::memset(dst, value, static_cast<size_t>(size.width));
  return StatusOk;
}

Status Set_8u_C4(const uint8_t* values, uint8_t* dst, int32_t step, ImageSize size) {
  return Fill<uint8_t, 4, 4>(values, dst, step, size);
}

Status SetChannel_8u_C4(uint8_t value, uint8_t* dst, int32_t step, ImageSize size) {
  // The address of the local value always passes the null check, so only dst can fail it.
  return Fill<uint8_t, 1, 4>(&value, dst, step, size);
}

Status Set_32s_C1(int32_t value, int32_t* dst, int32_t step, ImageSize size) {
  // Stride 1 fills every element of the row.
  return Fill<int32_t, 1, 1>(&value, dst, step, size);
}

Status Set_32s_C4(const int32_t* values, int32_t* dst, int32_t step, ImageSize size) {
  return Fill<int32_t, 4, 4>(values, dst, step, size);
}

Status SetChannel_32s_C4(int32_t value, int32_t* dst, int32_t step, ImageSize size) {
  return Fill<int32_t, 1, 4>(&value, dst, step, size);
}

}  // namespace prim::generic
