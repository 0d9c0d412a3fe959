// Whole-plane copy of four-byte pixels: SSE2 build.
#include "primitives/copy/copy.h"
#include "primitives/copy/copy_checks.h"
#include "primitives/copy/rows_sse2.h"
#include "primitives/core/rows.h"

namespace prim::sse2 {

Status Copy_8u_C4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                  ImageSize size) {
  if (Status s = copy_checks::PlaneCopy(src, dst, size)) return s;
  // For a width of 20 (80 bytes), CopyRow moves one 64-byte block and then one 16-byte block.
  const size_t rowBytes = static_cast<size_t>(size.width) * 4;
  for (int32_t y = 0; y < size.height; ++y) {
    // Rows go forward with unaligned SSE2 loads and stores, so no alignment of either image is
    // required.
    sse2_rows::CopyRow(src, dst, rowBytes);
    src = AdvanceRows(src, srcStep);
    dst = AdvanceRows(dst, dstStep);
  }
  return StatusOk;
}

}  // namespace prim::sse2
