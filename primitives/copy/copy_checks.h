// Argument checks of the copy family, shared by the generic and processor
// builds so that every build reports the same first failure. Defined out of line
// so that no processor-specific file compiles a copy of them.
#pragma once
#include <cstdint>

#include "primitives/core/types.h"

namespace prim::copy_checks {

// Plane copies, channel moves and layout changes: null, width, height.
Status PlaneCopy(const void* src, const void* dst, ImageSize size);

// Conversions: null, width, height, source step, destination step.
Status Conversion(const void* src, int32_t srcStep, const void* dst, int32_t dstStep,
                  ImageSize size);

// Edge padding: null, steps, then every size and the placement of the source.
Status EdgePadding(const void* src, int32_t srcStep, ImageSize srcSize, const void* dst,
                   int32_t dstStep, ImageSize dstSize, int32_t top, int32_t left);

// Channel swap: null, step, width, height, then each order index.
Status SwapChannels(const void* image, int32_t step, ImageSize size, const int32_t* order);

}  // namespace prim::copy_checks
