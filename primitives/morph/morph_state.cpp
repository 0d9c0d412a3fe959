// The morphology state: mask analysis, state building and release.
#include <algorithm>

#include "primitives/core/memory.h"
#include "primitives/morph/morph.h"
#include "primitives/morph/work_layout.h"

namespace prim {

using morph::RectWorkBytes;
using morph::RunsWorkBytes;

// One pass over the rows keeps each row's first column, run length and anchor offset; a second run
// in any row returns general at once. Checks run in this order: empty, then rectangle (even with
// an outside anchor), then general if the anchor misses a run or the row span, else row runs.
int32_t MorphMaskClassify(const uint8_t* mask, int32_t maskWidth, int32_t maskHeight,
                          int32_t anchorX, int32_t anchorY, int32_t* scratch,
                          MorphDecomposition* result) {
  const int64_t total = static_cast<int64_t>(maskWidth) * maskHeight;
  uint8_t any = 0;
  // The OR of every byte is zero only when no element is set, and in that case scratch and result
  // are never written.
  for (int64_t i = 0; i < total; ++i) any |= mask[i];
  if (!any) return MorphClassEmpty;

  // These are six lists of maskHeight entries each; at most maskHeight rows carry a run, so none
  // can overflow.
  int32_t* rowIndex = scratch;
  int32_t* runLength = scratch + maskHeight;
  int32_t* anchorOffset = scratch + 2 * maskHeight;
  int32_t* lengths = scratch + 3 * maskHeight;
  int32_t* offsets = scratch + 4 * maskHeight;
  int32_t* lengthIndex = scratch + 5 * maskHeight;

  int32_t rows = 0, smallestStart = maskWidth, largestEnd = 0, outside = 0;
  for (int32_t r = 0; r < maskHeight; ++r) {
    const uint8_t* row = mask + static_cast<int64_t>(r) * maskWidth;
    int32_t k = 0;
    while (k < maskWidth && !row[k]) ++k;
    if (k == maskWidth) continue;
    int32_t l = k;
    while (l < maskWidth && row[l]) ++l;
    for (int32_t c = l; c < maskWidth; ++c)
      if (row[c]) return MorphClassGeneral;  // two runs in one row
    rowIndex[rows] = r;
    runLength[rows] = l - k;
    // The offset is negative, or at least the run length, when the anchor column lies outside this
    // row's run.
    anchorOffset[rows] = anchorX - k;
    ++rows;
    smallestStart = std::min(smallestStart, k);
    largestEnd = std::max(largestEnd, l);
    // This counts rows whose run misses the anchor column; one more is added below when the anchor
    // row lies outside the span of rows with elements.
    if (anchorX < k || anchorX >= l) ++outside;
  }
  const int32_t first = rowIndex[0], last = rowIndex[rows - 1];
  if (anchorY < first || anchorY > last) ++outside;

  *result = MorphDecomposition{};
  result->boxWidth = largestEnd - smallestStart;
  result->boxHeight = last - first + 1;
  result->anchorX = anchorX - smallestStart;
  result->anchorY = anchorY - first;

  // A rectangle: consecutive rows with one and the same run. Its anchor may lie
  // anywhere; the dilation shifts the region for an anchor outside it.
  bool sameRuns = true;
  for (int32_t i = 1; i < rows; ++i)
    sameRuns = sameRuns && runLength[i] == runLength[0] && anchorOffset[i] == anchorOffset[0];
  // rows equals the span only if no empty row lies between first and last, and equal lengths with
  // equal offsets mean equal start columns. For example, rows 1-3 set in columns 2-4 with anchor
  // (0, 0) give a 3 x 3 box with anchor (-2, -1).
  if (rows == last - first + 1 && sameRuns) return MorphClassRectangle;

  if (outside) return MorphClassGeneral;

  // Row runs: distinct lengths longest first, each with one anchor offset.
  int32_t count = 0;
  for (int32_t i = 0; i < rows; ++i) {
    int32_t j = 0;
    while (j < count && lengths[j] > runLength[i]) ++j;
    if (j < count && lengths[j] == runLength[i]) {
      if (offsets[j] != anchorOffset[i]) return MorphClassGeneral;
      continue;
    }
    for (int32_t m = count; m > j; --m) {
      lengths[m] = lengths[m - 1];
      offsets[m] = offsets[m - 1];
    }
    lengths[j] = runLength[i];
    offsets[j] = anchorOffset[i];
    ++count;
  }
  for (int32_t i = 0; i < rows; ++i) {
    int32_t j = 0;
    while (lengths[j] != runLength[i]) ++j;
    lengthIndex[i] = j;
  }

  result->rowCount = rows;
  result->lengthCount = count;
  // The four lists hold 2 * rows + 2 * count entries, which matches TotalBytes and stays within 16
  // * maskHeight + 48 bytes because both counts are at most maskHeight.
  const int32_t header = static_cast<int32_t>(sizeof(MorphDecomposition));
  result->rowsOffset = header;
  result->lengthIndexOffset = header + 4 * rows;
  result->lengthsOffset = header + 8 * rows;
  result->anchorOffsetsOffset = header + 8 * rows + 4 * count;
  int32_t* lists = reinterpret_cast<int32_t*>(result + 1);
  for (int32_t i = 0; i < rows; ++i) {
    lists[i] = rowIndex[i] - first;
    lists[rows + i] = lengthIndex[i];
  }
  for (int32_t j = 0; j < count; ++j) {
    lists[2 * rows + j] = lengths[j];
    lists[2 * rows + count + j] = offsets[j];
  }
  return MorphClassRowRuns;
}

namespace {

// Hands an int64 size to an allocator that takes int32 counts: null when it
// cannot fit.
void* AllocateBytes(int64_t bytes) {
  return bytes <= kMaxAllocationBytes ? AlignedMalloc(static_cast<int32_t>(bytes)) : nullptr;
}

// This rounds up to a multiple of 16, so 25 gives 32 and 32 stays 32.
int64_t RoundUp16(int64_t v) { return (v + 15) & ~int64_t{15}; }

Status StoreSize(int64_t bytes, int32_t* size) {
  if (bytes > kMaxAllocationBytes) return StatusSizeError;
  *size = static_cast<int32_t>(bytes);
  return StatusOk;
}

Status RectWorkSize(int32_t roiWidth, int32_t rectWidth, int32_t rectHeight, int64_t elementBytes,
                    int32_t* size) {
  if (!size) return StatusNullPointer;
  if (roiWidth < 1) return StatusSizeError;
  if (rectHeight < 1 || rectWidth < 1) return StatusMaskSizeError;
  // rectWidth is only range-checked; the size depends on the region width, the rectangle height
  // and the element size.
  return StoreSize(RectWorkBytes(roiWidth, rectHeight, elementBytes), size);
}

}  // namespace

Status RectWorkSize_8u_C4(int32_t roiWidth, int32_t rectWidth, int32_t rectHeight, int32_t* size) {
  return RectWorkSize(roiWidth, rectWidth, rectHeight, 1, size);
}

Status RectWorkSize_32f_C4(int32_t roiWidth, int32_t rectWidth, int32_t rectHeight, int32_t* size) {
  return RectWorkSize(roiWidth, rectWidth, rectHeight, 4, size);
}

Status RunsWorkSize(int32_t roiWidth, int32_t boxWidth, int32_t boxHeight, int32_t lengthCount,
                    int32_t elementType, int32_t channels, int32_t* size) {
  // Any type code other than kMorphType32f counts as one byte per element.
  const int64_t elementBytes = elementType == kMorphType32f ? 4 : 1;
  return StoreSize(RunsWorkBytes(roiWidth, boxHeight, lengthCount, elementBytes, channels), size);
}

Status MorphStateBuild(int32_t typeCode, int32_t channels, int32_t roiWidth, const uint8_t* mask,
                       int32_t maskWidth, int32_t maskHeight, int32_t anchorX, int32_t anchorY,
                       MorphState** state) {
  if (!mask) return StatusNullPointer;
  if (roiWidth < 1 || maskWidth < 1 || maskHeight < 1) return StatusSizeError;
  if (anchorX < 0 || anchorX >= maskWidth || anchorY < 0 || anchorY >= maskHeight)
    return StatusAnchorError;

  const int64_t scratchCount = 6 * static_cast<int64_t>(maskHeight);
  // The six lists of int32 entries are taken as four-byte floats, and the count check keeps the
  // byte size within the allocator's limit.
  int32_t* scratch = scratchCount <= kMaxAllocationBytes / 4
                         ? reinterpret_cast<int32_t*>(AlignedMallocFloats(static_cast<int32_t>(scratchCount)))
                         : nullptr;
  auto* analysis = static_cast<MorphDecomposition*>(AllocateBytes(16 * int64_t{maskHeight} + 48));
  // Releases the analysis memory on every way out.
  auto finish = [&](Status status) {
    AlignedFree(scratch);
    AlignedFree(analysis);
    return status;
  };
  // finish frees both buffers, so the failure of either allocation also releases the other.
  if (!scratch || !analysis) return finish(StatusNoMemory);

  const int32_t cls = MorphMaskClassify(mask, maskWidth, maskHeight, anchorX, anchorY, scratch, analysis);

  const int64_t elementBytes = typeCode == kMorphType32f ? 4 : 1;
  const int64_t maskBytes = static_cast<int64_t>(maskWidth) * maskHeight;
  int64_t decompositionBytes = 0, workBytes = 0, paddedRowLength = 0;
  switch (cls) {
    case MorphClassGeneral:
      // Each class-0 row is padded by the mask width and rounded up to 16 bytes. With region width
      // 100 and mask width 5, 8-bit pixels give 420 bytes, padded to 432; float pixels give 1680,
      // already a multiple of 16.
      paddedRowLength =
          ((static_cast<int64_t>(roiWidth) + maskWidth) * channels * elementBytes + 15) & ~int64_t{15};
      workBytes = std::max(2 * int64_t{maskHeight} * paddedRowLength, 4 * elementBytes * maskHeight);
      break;
    case MorphClassRectangle:
      decompositionBytes = sizeof(MorphDecomposition);
      workBytes = RectWorkBytes(roiWidth, analysis->boxHeight, elementBytes);
      break;
    case MorphClassRowRuns:
      decompositionBytes = analysis->TotalBytes();
      workBytes = RunsWorkBytes(roiWidth, analysis->boxHeight, analysis->lengthCount, elementBytes,
                                channels);
      break;
    // An empty mask needs neither a decomposition nor a work buffer, so its block is just the
    // header plus the mask copy.
    default:
      break;
  }
  const int64_t header = sizeof(MorphState);
  const int64_t maskAt = header + decompositionBytes;
  const int64_t workAt = maskAt + RoundUp16(maskBytes);
  // For example, a 5 x 5 rectangle mask puts the record at 72, the mask copy at 112 and the work
  // buffer at 112 + 32 = 144.
  const int64_t total = workAt + workBytes;

  if (!state) return finish(StatusNullPointer);
  auto* s = static_cast<MorphState*>(TakeWorkMemory(total));
  if (!s) return finish(StatusNoMemory);

  *s = MorphState{};
  auto* base = reinterpret_cast<uint8_t*>(s);
  s->mask = static_cast<int32_t>(maskAt);
  s->totalSize = static_cast<int32_t>(total);
  s->elementType = typeCode;
  s->channels = channels;
  s->roiWidth = roiWidth;
  s->reserved = -1;
  s->maskClass = cls;
  if (cls == MorphClassEmpty) {
    // An empty mask keeps a zeroed copy instead of the caller's bytes, and decomposition points at
    // that copy.
    ZeroBuffer(base + maskAt, static_cast<int32_t>(maskBytes));
    s->decomposition = s->mask;
    s->width = maskWidth;
    s->height = maskHeight;
    *state = s;
    return finish(StatusOk);
  }
  CopyVectorChecked(mask, base + maskAt, static_cast<int32_t>(maskBytes));
  s->work = static_cast<int32_t>(workAt);
  if (cls == MorphClassGeneral) {
    s->maskSecond = s->mask;
    s->maskThird = s->mask;
    s->width = maskWidth;
    s->height = maskHeight;
    s->anchorX = anchorX;
    s->anchorY = anchorY;
    // These count the elements right of and below the anchor; a 5 x 3 mask anchored at (1, 1) has
    // right 3 and bottom 1.
    s->right = maskWidth - anchorX - 1;
    s->bottom = maskHeight - anchorY - 1;
    s->paddedRowLength = static_cast<int32_t>(paddedRowLength);
  } else {
    // The record refers to its lists by offsets, so a byte copy keeps them right.
    CopyBytes(analysis, base + header, static_cast<int32_t>(decompositionBytes));
    s->decomposition = static_cast<int32_t>(header);
    s->width = analysis->boxWidth;
    s->height = analysis->boxHeight;
    s->anchorX = analysis->anchorX;
    s->anchorY = analysis->anchorY;
  }
  *state = s;
  // Success also goes through finish, since the scratch and analysis buffers are only needed while
  // the state is being built.
  return finish(StatusOk);
}

namespace generic {

Status MorphStateInit_8u_C4(int32_t roiWidth, const uint8_t* mask, ImageSize maskSize,
                            ImagePoint anchor, MorphState** state) {
  return MorphStateBuild(kMorphType8u, 4, roiWidth, mask, maskSize.width, maskSize.height, anchor.x,
                         anchor.y, state);
}

Status MorphStateInit_32f_C4(int32_t roiWidth, const uint8_t* mask, ImageSize maskSize,
                             ImagePoint anchor, MorphState** state) {
  return MorphStateBuild(kMorphType32f, 4, roiWidth, mask, maskSize.width, maskSize.height,
                         anchor.x, anchor.y, state);
}

Status MorphStateFree(MorphState* state) {
  if (!state) return StatusNullPointer;
  // The state is one block from TakeWorkMemory, so a single release frees the header, mask copy
  // and work buffer together.
  GiveWorkMemory(state);
  return StatusOk;
}

}  // namespace generic
}  // namespace prim
