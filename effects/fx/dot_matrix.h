// "Dot Matrix"'s own clock and grid, shared with its tests and benchmarks.
#pragma once
#include <cstdint>

namespace tw {

// The look's strength at a progress already held to 0..1: sin(3.1415 p),
// and exactly 0 at both ends.
float DotMatrixAmount(float progress);

// The grid of cells over a width x height picture, centred on it.
struct DotGrid {
  float cellWidth, cellHeight;  // at least 1
  float originX, originY;       // top-left corner of cell (0, 0), at or left of / above 0
  int64_t columns, rows;

  // Top-left corner of column i and row j.
  float Left(int64_t i) const;
  float Top(int64_t j) const;
};

// The grid at look strength `amount` for "Size" `size`; `field` 1 for one
// field of an interlaced frame.
DotGrid DotMatrixGrid(int32_t width, int32_t height, int32_t field, float amount, float size);

}  // namespace tw
