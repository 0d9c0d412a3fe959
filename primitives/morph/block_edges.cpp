// Border filling by edge replication: completing a region around a computed
// block, and the float copy into a larger image with replicated borders.
#include "primitives/core/memory.h"
#include "primitives/morph/morph_drivers.h"
#include "primitives/morph/running_max_impl.h"

namespace prim {
namespace {

using morph::CopyPixel;
using morph::kPixel;
using morph::RowAt;

// Sets the `left` pixels before `row` to its first pixel and the `right`
// pixels after its `width` pixels to its last one.
template <class T>
void ExtendRow(T* row, int32_t width, int32_t left, int32_t right) {
  // The caller must leave room for `left` pixels before `row` and `right` pixels after its last
  // pixel.
  for (int32_t i = 1; i <= left; ++i) CopyPixel(row, row - kPixel * i);
  T* last = row + kPixel * (width - 1);
  for (int32_t i = 1; i <= right; ++i) CopyPixel(last, last + kPixel * i);
}

// Fills the roiWidth x roiHeight region around a computed block that sits rowsAbove rows down and
// colsLeft columns in. Every border pixel takes the nearest block pixel. For example, roiWidth 10,
// blockWidth 6 and colsLeft 2 leave 2 columns to fill on the right.
template <class T>
Status ReplicateBlockEdges(T* block, int32_t step, int32_t blockWidth, int32_t blockHeight,
                           int32_t roiWidth, int32_t roiHeight, int32_t rowsAbove, int32_t colsLeft) {
  if (!block) return StatusNullPointer;
  if (step < 1) return StatusStepError;
  // The sums are formed in 64 bits so that a large colsLeft or rowsAbove cannot overflow and pass
  // the check.
  if (blockWidth < 1 || blockHeight < 1 || roiWidth < 1 || roiHeight < 1 || rowsAbove < 0 ||
      colsLeft < 0 || roiWidth < static_cast<int64_t>(blockWidth) + colsLeft ||
      roiHeight < static_cast<int64_t>(blockHeight) + rowsAbove)
    return StatusSizeError;
  const int32_t right = roiWidth - blockWidth - colsLeft;
  const int32_t rowBytes = roiWidth * kPixel * static_cast<int32_t>(sizeof(T));
  auto regionRow = [&](int32_t r) { return RowAt(block, step, r) - kPixel * colsLeft; };

  // Row 0 is widened first because the rows above copy it across the full region width, borders
  // included.
  ExtendRow(block, blockWidth, colsLeft, right);
  // regionRow steps back colsLeft pixels, so each copy covers the whole region row, not only the
  // block's columns.
  for (int32_t r = 1; r <= rowsAbove; ++r) CopyBytes(regionRow(0), regionRow(-r), rowBytes);
  for (int32_t r = 1; r < blockHeight; ++r) ExtendRow(RowAt(block, step, r), blockWidth, colsLeft, right);
  const int32_t below = roiHeight - blockHeight - rowsAbove;
  for (int32_t r = 1; r <= below; ++r) CopyBytes(regionRow(blockHeight - 1), regionRow(blockHeight - 1 + r), rowBytes);
  return StatusOk;
}

}  // namespace

Status ReplicateBlockEdges_8u_C4(uint8_t* block, int32_t step, int32_t blockWidth,
                                 int32_t blockHeight, int32_t roiWidth, int32_t roiHeight,
                                 int32_t rowsAbove, int32_t colsLeft) {
  return ReplicateBlockEdges(block, step, blockWidth, blockHeight, roiWidth, roiHeight, rowsAbove, colsLeft);
}

Status ReplicateBlockEdges_32f_C4(float* block, int32_t step, int32_t blockWidth,
                                  int32_t blockHeight, int32_t roiWidth, int32_t roiHeight,
                                  int32_t rowsAbove, int32_t colsLeft) {
  return ReplicateBlockEdges(block, step, blockWidth, blockHeight, roiWidth, roiHeight, rowsAbove, colsLeft);
}

// Places src at row rowsAbove and column colsLeft of dst and widens each row as it is copied. It
// then fills the rows below and above from the finished last and first rows.
Status CopyWithEdgePadding_32f_C4(const float* src, int32_t srcStep, int32_t width, int32_t height,
                                  float* dst, int32_t dstStep, int32_t dstWidth, int32_t dstHeight,
                                  int32_t rowsAbove, int32_t colsLeft) {
  if (!src || !dst) return StatusNullPointer;
  if (srcStep < 1 || dstStep < 1) return StatusStepError;
  if (width < 1 || height < 1 || dstWidth < 1 || dstHeight < 1 || rowsAbove < 0 || colsLeft < 0 ||
      dstWidth < static_cast<int64_t>(colsLeft) + width || dstHeight < static_cast<int64_t>(rowsAbove) + height)
    return StatusSizeError;
  const int32_t right = dstWidth - width - colsLeft;
  // The 4 is the byte size of a float, so rowBytes covers all dstWidth four-channel pixels.
  const int32_t rowBytes = dstWidth * kPixel * 4;
  for (int32_t r = 0; r < height; ++r) {
    float* row = RowAt(dst, dstStep, rowsAbove + r) + kPixel * colsLeft;
    CopyBytes(RowAt(src, srcStep, r), row, width * kPixel * 4);
    ExtendRow(row, width, colsLeft, right);
  }
  const float* last = RowAt(dst, dstStep, rowsAbove + height - 1);
  for (int32_t r = rowsAbove + height; r < dstHeight; ++r) CopyBytes(last, RowAt(dst, dstStep, r), rowBytes);
  const float* first = RowAt(dst, dstStep, rowsAbove);
  for (int32_t r = 0; r < rowsAbove; ++r) CopyBytes(first, RowAt(dst, dstStep, r), rowBytes);
  return StatusOk;
}

}  // namespace prim
