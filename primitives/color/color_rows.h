// Row walking shared by the colour primitives.
#pragma once
#include <cstdint>

#include "primitives/core/rows.h"
#include "primitives/core/types.h"

namespace prim::color_detail {

// The 16-bit forms move rows by whole elements: the byte step halved with an
// arithmetic shift, so an odd step loses its last byte.
inline int32_t WholeElementStep16(int32_t stepBytes) { return (stepBytes >> 1) * 2; }

// Calls row(srcRow, dstRow) for each row from top to bottom; steps in bytes.
template <class S, class D, class Row>
inline void ForEachRow(S* src, int32_t srcStep, D* dst, int32_t dstStep, int32_t height, Row row) {
  for (int32_t y = 0; y < height; ++y) {
    row(src, dst);
    src = AdvanceRows(src, srcStep);
    dst = AdvanceRows(dst, dstStep);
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
inline Status RunRows(const S* src, int32_t srcStep, D* dst, int32_t dstStep, ImageSize size,
                      void (*row)(const S*, D*, int32_t)) {
  if (const Status status = CheckImages(src, dst, size)) return status;
  ForEachRow(src, srcStep, dst, dstStep, size.height,
             [&](const S* s, D* d) { row(s, d, size.width); });
  return StatusOk;
}

}  // namespace prim::color_detail
