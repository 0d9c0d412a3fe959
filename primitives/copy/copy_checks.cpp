/*
 * Validators for the copy family; each returns the first failing Status in its own fixed order, or
 * StatusOk, and callers return any other value at once (`if (Status s = ...)`), so a call with
 * several bad arguments reports only the first. The orders differ: PlaneCopy never looks at steps,
 * Conversion checks sizes before steps, while EdgePadding and SwapChannels check steps before
 * sizes.
 */
#include "primitives/copy/copy_checks.h"

namespace prim::copy_checks {

// No step is checked, so negative (bottom-up) steps pass; a zero width or height is an error, not
// an empty copy.
Status PlaneCopy(const void* src, const void* dst, ImageSize size) {
  if (!src || !dst) return StatusNullPointer;
  if (size.width <= 0 || size.height <= 0) return StatusSizeError;
  return StatusOk;
}

Status Conversion(const void* src, int32_t srcStep, const void* dst, int32_t dstStep,
                  ImageSize size) {
  if (!src || !dst) return StatusNullPointer;
  if (size.width <= 0 || size.height <= 0) return StatusSizeError;
  // Unlike plane copies, conversions need positive steps.
  if (srcStep <= 0 || dstStep <= 0) return StatusStepError;
  return StatusOk;
}

Status EdgePadding(const void* src, int32_t srcStep, ImageSize srcSize, const void* dst,
                   int32_t dstStep, ImageSize dstSize, int32_t top, int32_t left) {
  if (!src || !dst) return StatusNullPointer;
  if (srcStep <= 0 || dstStep <= 0) return StatusStepError;
  if (srcSize.width <= 0 || srcSize.height <= 0 || dstSize.width <= 0 || dstSize.height <= 0)
    return StatusSizeError;
  // Offsets that place the source above or left of the destination are size errors too.
  if (top < 0 || left < 0) return StatusSizeError;
  // In 64 bits: a huge offset must not wrap around and pass as a fitting one.
  if (dstSize.width < static_cast<int64_t>(srcSize.width) + left ||
      dstSize.height < static_cast<int64_t>(srcSize.height) + top)
    return StatusSizeError;
  return StatusOk;
}

Status SwapChannels(const void* image, int32_t step, ImageSize size, const int32_t* order) {
  if (!image || !order) return StatusNullPointer;
  if (step <= 0) return StatusStepError;
  if (size.width <= 0 || size.height <= 0) return StatusSizeError;
  // Only the range is checked, so indices may repeat: {0,0,0,0} copies channel 0 into all four.
  for (int k = 0; k < 4; ++k)
    if (order[k] < 0 || order[k] > 3) return StatusChannelOrder;
  return StatusOk;
}

}  // namespace prim::copy_checks
