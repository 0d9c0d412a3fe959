// Row walking shared by the colour primitives. Steps are signed byte counts for
// every element type, so rows are reached through byte pointers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "primitives/core/types.h"

namespace prim::color_detail {

template <class T>
inline T* OffsetBytes(T* p, ptrdiff_t bytes) {
  using Byte = std::conditional_t<std::is_const_v<T>, const uint8_t, uint8_t>;
  return reinterpret_cast<T*>(reinterpret_cast<Byte*>(p) + bytes);
}

// The 16-bit forms move rows by whole elements: the byte step halved with an
// arithmetic shift, so an odd step loses its last byte.
inline ptrdiff_t WholeElementStep16(int32_t stepBytes) {
  return static_cast<ptrdiff_t>(stepBytes >> 1) * 2;
}

// Calls row(srcRow, dstRow) for each row from top to bottom.
template <class S, class D, class Row>
inline void ForEachRow(S* src, ptrdiff_t srcStepBytes, D* dst, ptrdiff_t dstStepBytes,
                       int32_t height, Row row) {
  for (int32_t y = 0; y < height; ++y) {
    row(src, dst);
    src = OffsetBytes(src, srcStepBytes);
    dst = OffsetBytes(dst, dstStepBytes);
  }
}

// The argument checks shared by the conversions: pointers, then width, then height.
inline Status CheckImages(const void* src, const void* dst, ImageSize size) {
  if (!src || !dst) return StatusNullPointer;
  if (size.width <= 0 || size.height <= 0) return StatusSizeError;
  return StatusOk;
}

// A conversion of whole rows: the shared checks, then row(src, dst, width) for
// each row.
template <class S, class D>
inline Status RunRows(const S* src, ptrdiff_t srcStep, D* dst, ptrdiff_t dstStep, ImageSize size,
                      void (*row)(const S*, D*, int32_t)) {
  if (const Status status = CheckImages(src, dst, size)) return status;
  ForEachRow(src, srcStep, dst, dstStep, size.height,
             [&](const S* s, D* d) { row(s, d, size.width); });
  return StatusOk;
}

}  // namespace prim::color_detail
