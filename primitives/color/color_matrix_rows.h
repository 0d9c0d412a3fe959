// Per-row colour matrix kernels of the generic build; the processor builds
// finish each row's tail with them.
#pragma once
#include <cstdint>

#include "primitives/core/types.h"

namespace prim::color_detail {

void ColorMatrixRow_8u(const uint8_t* src, uint8_t* dst, int32_t width, const float* matrix);
void ColorMatrixRow_32f(const float* src, float* dst, int32_t width, const float* matrix);

// Checks of the source-to-destination forms: pointers, sizes, then steps.
inline Status CheckColorMatrix(const void* src, int32_t srcStep, const void* dst, int32_t dstStep,
                               ImageSize size, const float* matrix) {
  if (!src || !dst || !matrix) return StatusNullPointer;
  if (size.width <= 0 || size.height <= 0) return StatusSizeError;
  if (srcStep <= 0 || dstStep <= 0) return StatusStepError;
  return StatusOk;
}

}  // namespace prim::color_detail
