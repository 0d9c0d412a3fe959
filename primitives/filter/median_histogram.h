// Median of channels 0..2 over any odd mask in constant time per pixel.
#pragma once
#include <cstddef>
#include <cstdint>

#include "primitives/core/types.h"

namespace prim::filter_detail {

// `origin` addresses the top-left pixel of the first destination pixel's window.
// Returns StatusNoMemory when the column histograms cannot be allocated.
Status MedianByHistogram(const uint8_t* origin, ptrdiff_t srcStep, uint8_t* dst,
                         ptrdiff_t dstStep, ImageSize roi, ImageSize mask);

}  // namespace prim::filter_detail
