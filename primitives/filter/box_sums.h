// Sums of square neighbourhoods, row by row, for the sharpen filter. Each
// source row's horizontal sums are formed once and kept in a ring of rows; the
// column totals drop the row that leaves and add the one that enters as the
// window moves down.
#pragma once
#include <cstddef>
#include <cstdint>

#include "primitives/core/memory.h"

namespace prim::filter_detail {

// Lane i of a row is its byte i; its neighbours lie at i +- pixelBytes.
inline void HorizontalSums(const uint8_t* row, int64_t lanes, int pixelBytes, int radius,
                           int32_t* sums) {
  for (int64_t i = 0; i < lanes; ++i) {
    int32_t s = 0;
    for (int d = -radius; d <= radius; ++d) s += row[i + d * pixelBytes];
    sums[i] = s;
  }
}

// Calls emit(y, totals) for every region row y, where totals[i] is the sum of
// lane i over the (2 radius + 1) square around it. The work rows come from the
// aligned allocator; StatusNoMemory when it has none.
template <class Emit>
Status ForEachBoxSum(const uint8_t* src, ptrdiff_t step, int32_t width, int32_t height,
                     int pixelBytes, int radius, Emit emit) {
  constexpr int kMaxRows = 5;
  const int rows = 2 * radius + 1;
  const int64_t lanes = static_cast<int64_t>(width) * pixelBytes;
  const int64_t count = lanes * (rows + 1);
  if (count * 4 > kMaxAllocationBytes) return StatusNoMemory;
  int32_t* memory = reinterpret_cast<int32_t*>(AlignedMallocFloats(static_cast<int32_t>(count)));
  if (!memory) return StatusNoMemory;

  int32_t* ring[kMaxRows];
  for (int r = 0; r < rows; ++r) ring[r] = memory + r * lanes;
  int32_t* totals = memory + rows * lanes;
  for (int64_t i = 0; i < lanes; ++i) totals[i] = 0;
  for (int r = 0; r < rows; ++r) {
    HorizontalSums(src + (r - radius) * step, lanes, pixelBytes, radius, ring[r]);
    for (int64_t i = 0; i < lanes; ++i) totals[i] += ring[r][i];
  }
  for (int32_t y = 0; y < height; ++y) {
    if (y > 0) {
      int32_t* slot = ring[(y - 1) % rows];
      for (int64_t i = 0; i < lanes; ++i) totals[i] -= slot[i];
      HorizontalSums(src + (static_cast<ptrdiff_t>(y) + radius) * step, lanes, pixelBytes, radius, slot);
      for (int64_t i = 0; i < lanes; ++i) totals[i] += slot[i];
    }
    emit(y, static_cast<const int32_t*>(totals));
  }
  AlignedFree(memory);
  return StatusOk;
}

}  // namespace prim::filter_detail
