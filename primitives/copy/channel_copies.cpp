// Single-channel extraction and insertion. The pointers select the channel;
// the multi-channel side steps by its whole pixel.
#include <cstddef>

#include "primitives/copy/copy.h"
#include "primitives/copy/copy_checks.h"
#include "primitives/core/rows.h"

namespace prim::generic {

namespace {

// Element x * SrcPixel of each source row to element x * DstPixel of the
// destination row. `OneRow` lets contiguous images run as a single row.
template <class T, int SrcPixel, int DstPixel, bool OneRow>
Status CopyElements(const T* src, int32_t srcStep, T* dst, int32_t dstStep, ImageSize size) {
  // A nonzero status from the shared plane checks is returned before anything is read or written.
  if (Status s = copy_checks::PlaneCopy(src, dst, size)) return s;
  // When both images are contiguous, the whole image is treated as one long row, so the inner loop
  // runs once over every pixel.
  if (OneRow)
    size = AsOneRowWhenContiguous(size, srcStep, SrcPixel * sizeof(T), dstStep,
                                  DstPixel * sizeof(T));
  for (int32_t y = 0; y < size.height; ++y) {
    // x is ptrdiff_t because a flattened image can make x * 4 exceed int32. For example, with C4C1
    // at x = 2 the code reads src[8] (channel of pixel 2) and writes dst[2].
    for (ptrdiff_t x = 0; x < size.width; ++x) dst[x * DstPixel] = src[x * SrcPixel];
    // The pointers are not moved inside the row, so the byte step is applied from each row's
    // start.
    src = AdvanceRows(src, srcStep);
    dst = AdvanceRows(dst, dstStep);
  }
  return StatusOk;
}

}  // namespace

// Copies the selected channel between two four-channel images; the other three channels of dst
// keep their bytes.
Status CopyChannel_8u_C4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                         ImageSize size) {
  return CopyElements<uint8_t, 4, 4, false>(src, srcStep, dst, dstStep, size);
}

Status CopyChannel_32s_C4(const int32_t* src, int32_t srcStep, int32_t* dst, int32_t dstStep,
                          ImageSize size) {
  return CopyElements<int32_t, 4, 4, false>(src, srcStep, dst, dstStep, size);
}

Status CopyChannel_8u_C4C1(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                           ImageSize size) {
  return CopyElements<uint8_t, 4, 1, true>(src, srcStep, dst, dstStep, size);
}

Status CopyChannel_32s_C4C1(const int32_t* src, int32_t srcStep, int32_t* dst, int32_t dstStep,
                            ImageSize size) {
  return CopyElements<int32_t, 4, 1, true>(src, srcStep, dst, dstStep, size);
}

Status CopyToChannel_8u_C1C4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                             ImageSize size) {
  return CopyElements<uint8_t, 1, 4, true>(src, srcStep, dst, dstStep, size);
}

// Inserts into a three-channel image; OneRow is false here, so rows always run one at a time.
Status CopyToChannel_8u_C1C3(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                             ImageSize size) {
  return CopyElements<uint8_t, 1, 3, false>(src, srcStep, dst, dstStep, size);
}

Status CopyToChannel_32s_C1C4(const int32_t* src, int32_t srcStep, int32_t* dst,
                              int32_t dstStep, ImageSize size) {
  return CopyElements<int32_t, 1, 4, true>(src, srcStep, dst, dstStep, size);
}

}  // namespace prim::generic
