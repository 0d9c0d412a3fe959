// Generic builds of the RGB/HSV conversions, 8- and 16-bit.
#include <algorithm>

#include "primitives/color/color_conversion.h"
#include "primitives/color/color_rows.h"
#include "primitives/color/hsv_rows.h"
#include "primitives/core/memory.h"

namespace prim {

namespace color_detail {
namespace {

// Promoted once from the single-precision constant, so every kernel here adds the same double,
// slightly below 0.5.
constexpr double kHalf = kHsvHalf;

// Nearest integer to x >= 0, exact halves to the even neighbour, whatever the
// processor's rounding mode.
int32_t RoundHalfEven(double x) {
  // Truncation is the floor only because x >= 0; the fraction then decides, e.g. 2.5 stays 2 and
  // 3.5 becomes 4.
  int32_t n = TruncToInt(x);
  const double rest = x - n;
  if (rest > 0.5 || (rest == 0.5 && (n & 1))) ++n;
  return n;
}

// Converts one pixel's first three channels to hue, saturation and value on the scale 0..M. At M =
// 255, (255, 128, 0) gives v = d = 255, saturation trunc(255 + 0.499999) = 255, red sector h =
// 128/255 and hue trunc(21.33 + 0.499999) = 21.
template <int32_t M, class T>
void RgbToHsvPixel(const T* in, T* out) {
  const int32_t c0 = in[0], c1 = in[1], c2 = in[2];
  const int32_t v = std::max(std::max(c0, c1), c2);
  const int32_t d = v - std::min(std::min(c0, c1), c2);
  int32_t hue = 0, saturation = 0;
  // Greys keep hue and saturation 0; d != 0 also implies v != 0, so neither division is by zero.
  if (v != 0 && d != 0) {
    saturation = TruncToInt(static_cast<double>(d) / v * M + kHalf);
    const double r = 1.0 / d;
    const double a = (v - c0) * r, b = (v - c1) * r, c = (v - c2) * r;
    // The last matching channel wins: blue over green over red.
    double h = 0.0;
    // For M = 255 the red sector takes (c1 - c2) / d directly; the 16-bit form reaches the same
    // quotient as c - b through other double operations.
    if (c0 == v) h = M == 255 ? (c1 - c2) * r : c - b;
    if (c1 == v) h = (2.0 + a) - c;
    if (c2 == v) h = b + (4.0 - a);
    if (M == 255) {
      double x = (h * 255.0) / 6.0;
      // The 8-bit form wraps after scaling, the 16-bit form before: (255, 0, 51) gives h = -0.2, x
      // = -8.5 + 255 = 246.5, and the rounding constant makes it 246.
      if (x < 0.0) x += 255.0;
      hue = TruncToInt(x + kHalf);
    } else {
      if (h < 0.0) h += 6.0;
      hue = TruncToInt((h * M) / 6.0 + kHalf);
    }
  }
  // Only three channels are written; the fourth of each destination pixel is left as it was.
  out[0] = static_cast<T>(hue);
  out[1] = static_cast<T>(saturation);
  out[2] = static_cast<T>(v);
}

template <int32_t M, class T>
void HsvToRgbPixel(const T* in, T* out) {
  const int32_t hue = in[0], saturation = in[1], value = in[2];
  if (saturation == 0) {
    out[0] = out[1] = out[2] = static_cast<T>(value);
    return;
  }
  // The top hue is the same as 0.
  const double h = hue == M ? 0.0 : ((hue * 360.0) / M) / 60.0;
  // Decrementing when rounding went up yields floor(h), 0..5 since the top hue maps to 0: 2.7
  // rounds to 3 and drops to 2.
  int32_t i = RoundHalfEven(h);
  if (i > h) --i;
  const double f = h - i;
  const double s = static_cast<double>(saturation) / M;
  const double v = value;
  // p and q pass through single precision, t does not.
  const double p = static_cast<float>(v * (1.0 - s));
  const double q = static_cast<float>(v * (1.0 - s * f));
  const double t = v * (1.0 - s * (1.0 - f));
  double rgb[3];
  switch (i) {
    case 0: rgb[0] = v, rgb[1] = t, rgb[2] = p; break;
    case 1: rgb[0] = q, rgb[1] = v, rgb[2] = p; break;
    case 2: rgb[0] = p, rgb[1] = v, rgb[2] = t; break;
    case 3: rgb[0] = p, rgb[1] = q, rgb[2] = v; break;
    case 4: rgb[0] = t, rgb[1] = p, rgb[2] = v; break;
    default: rgb[0] = v, rgb[1] = p, rgb[2] = q; break;
  }
  for (int k = 0; k < 3; ++k) out[k] = static_cast<T>(TruncToInt(rgb[k] + kHalf));
}

// Pixels lie four elements apart; the fourth element is neither read nor written.
template <class T, void (*Pixel)(const T*, T*)>
void Row(const T* src, T* dst, int32_t width) {
  for (int32_t x = 0; x < width; ++x, src += 4, dst += 4) Pixel(src, dst);
}

}  // namespace

// These wrappers have external linkage so the SSE2 build reuses the exact per-pixel arithmetic for
// row tails and its tables.
void RgbToHsvRow_8u(const uint8_t* src, uint8_t* dst, int32_t width) {
  Row<uint8_t, RgbToHsvPixel<255, uint8_t>>(src, dst, width);
}
void HsvToRgbRow_8u(const uint8_t* src, uint8_t* dst, int32_t width) {
  Row<uint8_t, HsvToRgbPixel<255, uint8_t>>(src, dst, width);
}
void RgbToHsvRow_16u(const uint16_t* src, uint16_t* dst, int32_t width) {
  Row<uint16_t, RgbToHsvPixel<65535, uint16_t>>(src, dst, width);
}
void HsvToRgbRow_16u(const uint16_t* src, uint16_t* dst, int32_t width) {
  Row<uint16_t, HsvToRgbPixel<65535, uint16_t>>(src, dst, width);
}

}  // namespace color_detail

namespace {

using color_detail::RunRows;
using color_detail::WholeElementStep16;

}  // namespace

namespace generic {

Status RgbToHsv_8u_AC4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                       ImageSize size) {
  return RunRows(src, srcStep, dst, dstStep, size, color_detail::RgbToHsvRow_8u);
}

Status HsvToRgb_8u_AC4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                       ImageSize size) {
  return RunRows(src, srcStep, dst, dstStep, size, color_detail::HsvToRgbRow_8u);
}

Status RgbToHsv_16u_AC4(const uint16_t* src, int32_t srcStep, uint16_t* dst, int32_t dstStep,
                        ImageSize size) {
  // Byte steps become whole element steps, e.g. 13 becomes 12, before rows are advanced.
  return RunRows(src, WholeElementStep16(srcStep), dst, WholeElementStep16(dstStep), size,
                 color_detail::RgbToHsvRow_16u);
}

Status HsvToRgb_16u_AC4(const uint16_t* src, int32_t srcStep, uint16_t* dst, int32_t dstStep,
                        ImageSize size) {
  return RunRows(src, WholeElementStep16(srcStep), dst, WholeElementStep16(dstStep), size,
                 color_detail::HsvToRgbRow_16u);
}

}  // namespace generic
}  // namespace prim
