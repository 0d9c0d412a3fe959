// Bookkeeping shared by the separable resize kernels: which source rows the
// filtered row buffers hold as the destination rows move down the source.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace prim::resample_detail {

// The rows of a window of n filtered source rows, as row offsets in elements.
// The marker is the offset of the row that the window was last placed on;
// "beyond" means further along the source step (greater for a positive step,
// less for a zero or negative one).
class RowWindow {
 public:
  // Before the first destination row the marker lies one element before the
  // first row offset, so the first row always moves the window.
  RowWindow(int32_t sourceStep, int32_t firstRow)
      : step_(sourceStep),
        stride_(sourceStep < 0 ? -static_cast<ptrdiff_t>(sourceStep) : sourceStep),
        marker_(sourceStep > 0 ? firstRow - ptrdiff_t{1} : firstRow + ptrdiff_t{1}) {}

  // How many of the window's last rows a move to `row` brings in: 0 when the
  // row is not beyond the marker, else 1 plus one for each further whole row of
  // distance, at most `rows`. Sets the marker to `row` when it moves.
  int Advance(ptrdiff_t row, int rows) {
    const ptrdiff_t distance = step_ > 0 ? row - marker_ : marker_ - row;
    if (distance <= 0) return 0;
    int fresh = 1;
    while (fresh < rows && distance >= (fresh + 1) * stride_) ++fresh;
    marker_ = row;
    return fresh;
  }

 private:
  ptrdiff_t step_;
  ptrdiff_t stride_;
  ptrdiff_t marker_;
};

// Moves the first `count` buffers of a window to its end, keeping the order of
// the rest: the rows that fall out become the buffers for the rows coming in.
template <class B, size_t N>
void RotateWindow(B* (&buffers)[N], int count) {
  std::rotate(buffers, buffers + count, buffers + N);
}

}  // namespace prim::resample_detail
