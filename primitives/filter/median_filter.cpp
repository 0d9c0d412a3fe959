// Median filter of four-channel 8-bit images: argument checks and the choice of
// method by mask. Masks of at most 5 x 5 use selection networks on sixteen byte
// lanes (four pixels) at once; larger masks use the constant-time column
// histograms. Both give the exact median, so the choice is invisible.
#include <cstddef>

#include "primitives/filter/byte_lanes.h"
#include "primitives/filter/median_histogram.h"
#include "primitives/filter/median_network.h"
#include "primitives/filter/neighbourhood_filters.h"

namespace prim {
namespace {

using filter_detail::Bytes16;
using filter_detail::Load16;
using filter_detail::SelectMedian;
using filter_detail::StoreColour16;

// A 1x1 mask: channels 0..2 of every pixel, channel 3 left as it was.
void CopyColour(const uint8_t* src, ptrdiff_t srcStep, uint8_t* dst, ptrdiff_t dstStep,
                ImageSize roi) {
  for (int32_t y = 0; y < roi.height; ++y) {
    const uint8_t* s = src + y * srcStep;
    uint8_t* d = dst + y * dstStep;
    int32_t x = 0;
    for (; x + 4 <= roi.width; x += 4) StoreColour16(d + x * 4, Load16(s + x * 4));
    for (; x < roi.width; ++x)
      for (int c = 0; c < 3; ++c) d[x * 4 + c] = s[x * 4 + c];
  }
}

// Mask W x H (both odd, at most 5); `origin` is the top-left of the first window.
template <int W, int H>
void MedianByNetwork(const uint8_t* origin, ptrdiff_t srcStep, uint8_t* dst, ptrdiff_t dstStep,
                     ImageSize roi) {
  constexpr int N = W * H;
  for (int32_t y = 0; y < roi.height; ++y) {
    const uint8_t* rows[H];
    for (int r = 0; r < H; ++r) rows[r] = origin + (static_cast<ptrdiff_t>(y) + r) * srcStep;
    uint8_t* d = dst + y * dstStep;
    int32_t x = 0;
    for (; x + 4 <= roi.width; x += 4) {
      Bytes16 v[N];
      for (int r = 0; r < H; ++r)
        for (int q = 0; q < W; ++q) v[r * W + q] = Load16(rows[r] + (x + q) * 4);
      StoreColour16(d + x * 4, SelectMedian<N>(v));
    }
    for (; x < roi.width; ++x)
      for (int c = 0; c < 3; ++c) {
        uint8_t v[N];
        for (int r = 0; r < H; ++r)
          for (int q = 0; q < W; ++q) v[r * W + q] = rows[r][(x + q) * 4 + c];
        d[x * 4 + c] = SelectMedian<N>(v);
      }
  }
}

using NetworkFilter = void (*)(const uint8_t*, ptrdiff_t, uint8_t*, ptrdiff_t, ImageSize);

// Indexed by mask width / 2 and mask height / 2 (masks 1, 3 and 5 wide or high).
constexpr NetworkFilter kNetworks[3][3] = {
    {nullptr, MedianByNetwork<1, 3>, MedianByNetwork<1, 5>},
    {MedianByNetwork<3, 1>, MedianByNetwork<3, 3>, MedianByNetwork<3, 5>},
    {MedianByNetwork<5, 1>, MedianByNetwork<5, 3>, MedianByNetwork<5, 5>},
};
static_assert(filter_detail::kLargestNetworkMask / 2 < 3, "a network for every mask up to the largest");

}  // namespace

namespace generic {

Status FilterMedian_8u_C4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                          ImageSize roi, ImageSize mask, ImagePoint anchor) {
  if (!src || !dst) return StatusNullPointer;
  if (roi.width < 1 || roi.height < 1) return StatusSizeError;
  if (srcStep < 1 || dstStep < 1) return StatusStepError;
  if (mask.width < 1 || mask.height < 1 || mask.width % 2 == 0 || mask.height % 2 == 0)
    return StatusMaskSizeError;
  if (anchor.x < 0 || anchor.x >= mask.width || anchor.y < 0 || anchor.y >= mask.height)
    return StatusAnchorError;

  const uint8_t* origin =
      src - static_cast<ptrdiff_t>(anchor.y) * srcStep - static_cast<ptrdiff_t>(anchor.x) * 4;
  if (mask.width == 1 && mask.height == 1) {
    CopyColour(src, srcStep, dst, dstStep, roi);
    return StatusOk;
  }
  if (mask.width <= filter_detail::kLargestNetworkMask && mask.height <= filter_detail::kLargestNetworkMask) {
    kNetworks[mask.width / 2][mask.height / 2](origin, srcStep, dst, dstStep, roi);
    return StatusOk;
  }
  return filter_detail::MedianByHistogram(origin, srcStep, dst, dstStep, roi, mask);
}

}  // namespace generic
}  // namespace prim
