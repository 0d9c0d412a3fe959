// Median of channels 0..2 over any odd mask in constant time per pixel.
#pragma once
#include <cstddef>
#include <cstdint>

#include "primitives/core/types.h"

namespace prim::filter_detail {

// Masks up to this size on both sides are filtered by selection networks,
// larger ones by column histograms.
constexpr int32_t kLargestNetworkMask = 5;

// `origin` addresses the top-left pixel of the first destination pixel's window.
// Returns StatusNoMemory when the column histograms cannot be allocated.
Status MedianByHistogram(const uint8_t* origin, ptrdiff_t srcStep, uint8_t* dst,
                         ptrdiff_t dstStep, ImageSize roi, ImageSize mask);

// The same over the (2 radiusX + 1) x (2 radiusY + 1) window centred on each
// pixel of roi (at most srcSize), srcSize's edges replicated, reading nothing
// outside it; dst may be src itself with the same step. Returns
// StatusNoMemory, having written nothing, when its working memory cannot be
// had.
Status MedianWithReplicatedEdges(const uint8_t* src, ptrdiff_t srcStep, ImageSize srcSize, uint8_t* dst,
                                 ptrdiff_t dstStep, ImageSize roi, int32_t radiusX, int32_t radiusY);

}  // namespace prim::filter_detail
