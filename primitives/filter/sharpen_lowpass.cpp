// The 3x3 sharpen of four-channel images and the box low-pass of one-channel
// images, both built on running neighbourhood sums.
#include <cstddef>

#include "primitives/filter/box_sums.h"
#include "primitives/filter/neighbourhood_filters.h"

namespace prim::generic {

Status FilterSharpen_8u_AC4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                            ImageSize roi) {
  if (!src || !dst) return StatusNullPointer;
  if (roi.width < 1 || roi.height < 1) return StatusSizeError;
  if (srcStep < 1 || dstStep < 1) return StatusStepError;

  return filter_detail::ForEachBoxSum(
      src, srcStep, roi.width, roi.height, 4, 1, [&](int32_t y, const int32_t* sums) {
        const uint8_t* s = src + static_cast<ptrdiff_t>(y) * srcStep;
        uint8_t* d = dst + static_cast<ptrdiff_t>(y) * dstStep;
        for (int64_t x = 0; x < roi.width; ++x)
          for (int c = 0; c < 3; ++c) {
            const int64_t i = x * 4 + c;
            // 16 x centre minus the eight neighbours, over 8 with ties to even.
            const int32_t a = 17 * s[i] - sums[i];
            const int32_t b = (a + ((a >> 3) & 1) + 3) >> 3;
            d[i] = static_cast<uint8_t>(a <= 0 ? 0 : b > 255 ? 255 : b);
          }
      });
}

Status FilterLowpass_8u_C1(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                           ImageSize roi, int32_t maskCode) {
  if (!src || !dst) return StatusNullPointer;
  if (roi.width < 1 || roi.height < 1) return StatusSizeError;
  if (srcStep < 1 || dstStep < 1) return StatusStepError;
  if (maskCode != kLowpassMask3x3 && maskCode != kLowpassMask5x5) return StatusMaskSizeError;

  // Division by 9 and 25 with rounding, as a multiply and shift that is exact
  // for every sum the window can hold.
  const bool small = maskCode == kLowpassMask3x3;
  const uint32_t bias = small ? 5 : 13, factor = small ? 455 : 10485;
  const int shift = small ? 12 : 18;
  return filter_detail::ForEachBoxSum(
      src, srcStep, roi.width, roi.height, 1, small ? 1 : 2, [&](int32_t y, const int32_t* sums) {
        uint8_t* d = dst + static_cast<ptrdiff_t>(y) * dstStep;
        for (int64_t x = 0; x < roi.width; ++x)
          d[x] = static_cast<uint8_t>(((static_cast<uint32_t>(sums[x]) + bias) * factor) >> shift);
      });
}

}  // namespace prim::generic
