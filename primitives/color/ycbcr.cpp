// Generic builds of the conversions between 24-bit RGB and packed YCbCr 4:2:2
// (video range, fixed point with 16- and 17-bit shifts).
#include <algorithm>

#include "primitives/color/color_conversion.h"
#include "primitives/color/color_rows.h"

namespace prim {

namespace {

int32_t Luma(int32_t r, int32_t g, int32_t b, int32_t rounding) {
  return (16843 * r + 33030 * g + 6423 * b + rounding) >> 16;
}

// The first luma of a pair is rounded half up, the second truncated.
constexpr int32_t kLumaRounded = 0x108000;
constexpr int32_t kLumaTruncated = 0x100000;

void PackRow(const uint8_t* s, uint8_t* d, int32_t width) {
  int32_t x = 0;
  for (; x + 2 <= width; x += 2, s += 6, d += 4) {
    const int32_t sr = s[0] + s[3], sg = s[1] + s[4], sb = s[2] + s[5];
    d[0] = static_cast<uint8_t>(Luma(s[0], s[1], s[2], kLumaRounded));
    d[1] = static_cast<uint8_t>((-9699 * sr - 19071 * sg + 28770 * sb + (128 << 17) + (1 << 16)) >> 17);
    d[2] = static_cast<uint8_t>(Luma(s[3], s[4], s[5], kLumaTruncated));
    d[3] = static_cast<uint8_t>((28770 * sr - 24117 * sg - 4653 * sb + (128 << 17) + (1 << 16)) >> 17);
  }
  if (x < width) {
    d[0] = static_cast<uint8_t>(Luma(s[0], s[1], s[2], kLumaRounded));
    d[1] = static_cast<uint8_t>((-9699 * s[0] - 19071 * s[1] + 28770 * s[2] + (128 << 16) + (1 << 15)) >> 16);
  }
}

// Sums may be negative: the shift keeps the sign (rounds toward minus
// infinity), then the result is clipped to 0..255.
uint8_t Clip(int32_t sum) { return static_cast<uint8_t>(std::clamp(sum >> 16, 0, 255)); }

void UnpackPixel(int32_t y, int32_t cb, int32_t cr, uint8_t* d) {
  d[0] = Clip(76284 * y + 104595 * cr - 14608761);
  d[1] = Clip(76284 * y - 53281 * cr - 25690 * cb + 8887730);
  d[2] = Clip(76284 * y + 132186 * cb - 18140365);
}

void UnpackRow(const uint8_t* s, uint8_t* d, int32_t width) {
  if (width == 1) {  // one luma and one chroma byte that serves as both
    UnpackPixel(s[0], s[1], s[1], d);
    return;
  }
  int32_t x = 0;
  for (; x + 2 <= width; x += 2, s += 4, d += 6) {
    UnpackPixel(s[0], s[1], s[3], d);
    UnpackPixel(s[2], s[1], s[3], d + 3);
  }
  if (x < width) UnpackPixel(s[0], s[1], s[-1], d);  // Cr of the pair before
}

}  // namespace

namespace generic {

Status RgbToYCbCr422_8u_C3C2(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                             ImageSize size) {
  return color_detail::RunRows(src, srcStep, dst, dstStep, size, PackRow);
}

Status YCbCr422ToRgb_8u_C2C3(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                             ImageSize size) {
  return color_detail::RunRows(src, srcStep, dst, dstStep, size, UnpackRow);
}

}  // namespace generic
}  // namespace prim
