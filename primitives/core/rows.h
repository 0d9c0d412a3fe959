// Row addressing of image arguments. Row steps are signed byte counts for every
// element type, so rows are reached through byte pointers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "primitives/core/types.h"

namespace prim {

// The element `rows` rows below `p` (above it for a negative step).
template <class T>
inline T* AdvanceRows(T* p, int32_t step, int32_t rows = 1) {
  using Byte = std::conditional_t<std::is_const_v<T>, const uint8_t, uint8_t>;
  return reinterpret_cast<T*>(reinterpret_cast<Byte*>(p) +
                              static_cast<ptrdiff_t>(step) * static_cast<ptrdiff_t>(rows));
}

// Operations that may treat contiguous rows as one: when both steps equal their
// row's length in bytes, the region as a single row of width x height pixels
// (when that count fits), else the region unchanged. The result is the same
// either way; one long row just runs faster.
inline ImageSize AsOneRowWhenContiguous(ImageSize size, int32_t srcStep, int32_t srcPixelBytes,
                                        int32_t dstStep, int32_t dstPixelBytes) {
  const int64_t pixels = static_cast<int64_t>(size.width) * size.height;
  if (size.height > 1 && static_cast<int64_t>(size.width) * srcPixelBytes == srcStep &&
      static_cast<int64_t>(size.width) * dstPixelBytes == dstStep && pixels <= INT32_MAX)
    return {static_cast<int32_t>(pixels), 1};
  return size;
}

}  // namespace prim
