/*
 * Converts four-channel pictures to and from an HSV form and applies a saturation curve through
 * that form. ConvertToHsv and ConvertFromHsv choose a path by format. The kFormatBgra8 format goes
 * through the primitives' 8-bit conversions. The ARGB byte format and both float formats go
 * through the per-pixel routines here, with a Roles table saying where each component sits in
 * memory. SaturationCurve converts src into dst and remaps dst's saturation bytes through a table.
 * It then converts dst back onto itself, so dst holds the HSV form in between.
 */
#include "effects/engine/routines/hsv_conversions.h"

#include <algorithm>
#include <cmath>

#include "effects/engine/routines/image_area.h"
#include "effects/engine/routines/pixel_copies.h"
#include "primitives/color/color_conversion.h"

namespace tw {

namespace {

// A pixel as the conversions see it: three colour components in hue-formula
// order and alpha.
struct Components {
  float c0, c1, c2, alpha;
};

// Where a format keeps c0, c1, c2 and alpha: the reversed formats hold them at
// 3, 2, 1 and 0.
struct Roles {
  int c0, c1, c2, alpha;
};
constexpr Roles kForwardRoles = {0, 1, 2, 3};
// Used for the ARGB-order formats, so that c0 comes from the last memory slot and alpha from the
// first.
constexpr Roles kReversedRoles = {3, 2, 1, 0};

// Worked example: (1, 0.5, 0) gives mx 1, mn 0 and q 1, so dr 0, dg 0.5 and db 1. The first branch
// gives u = 0.5, so hue is 30 degrees (0.0833), saturation is 1 and value is 1.
Components RgbToHsvPixel(const Components& in) {
  const float r = in.c0, g = in.c1, b = in.c2;
  const float mx = std::max({r, g, b});
  const float mn = std::min({r, g, b});
  Components out = {0.0f, 0.0f, mx, in.alpha};
  // Black and grey pixels, where range or mx is zero, keep hue and saturation 0; this also keeps 1
  // / range and the division by mx away from zero.
  if (mx > 0 && mx > mn) {
    const double range = static_cast<double>(mx) - mn;
    const float q = static_cast<float>(1.0 / range);
    const float dr = static_cast<float>(static_cast<double>(q) * (static_cast<double>(mx) - r));
    const float dg = static_cast<float>(static_cast<double>(q) * (static_cast<double>(mx) - g));
    const float db = static_cast<float>(static_cast<double>(q) * (static_cast<double>(mx) - b));
    float u;
    // On ties the first component wins, then the second, so the order of these tests fixes the hue
    // of two-way maxima.
    if (mx == r) {
      u = db - dg;
    } else if (mx == g) {
      u = dr + 2.0f - db;
    } else {
      u = dg + 4.0f - dr;
    }
    float h = static_cast<float>(static_cast<double>(u) * 60.0);
    // Only the first branch can go negative (third component above the second); adding 360 brings
    // it back into 0..360.
    if (h < 0) h += 360.0f;
    out.c0 = h / 360.0f;
    out.c1 = (mx - mn) / mx;
  }
  return out;
}

// Saturation 0 or below gives the grey (v, v, v).
Components HsvToRgbPixel(const Components& in) {
  const float s = in.c1, v = in.c2;
  Components out = {v, v, v, in.alpha};
  if (s <= 0) return out;
  float e = static_cast<float>(static_cast<double>(in.c0) * 360.0);
  // Hues of 300 degrees or more become negative, so the first sector covers -60..60 degrees around
  // c0.
  if (e >= 300.0f) e = static_cast<float>(static_cast<double>(e) - 360.0);
  e = static_cast<float>(static_cast<double>(e) / 60.0);  // -1..5
  // mn is the smallest component and c = v - mn is the spread, so each branch puts v at its
  // maximum component, mn at its minimum and mn + |t| at the third.
  const float mn = static_cast<float>(static_cast<double>(v) * (1.0 - s));
  const float c = static_cast<float>(static_cast<double>(v) - mn);
  auto minus = [](float a, float t) { return static_cast<float>(static_cast<double>(a) - t); };
  auto plus = [](float a, float t) { return static_cast<float>(static_cast<double>(a) + t); };
  auto times = [](float a, double b) { return static_cast<float>(a * b); };
  if (e >= -1.0f && e <= 1.0f) {
    const float t = times(e, c);
    // Tracing back 30 degrees at s = 1, v = 1: e = 0.5, mn = 0, c = 1 and t = 0.5, which gives (1,
    // 0.5, 0) again.
    out = t < 0 ? Components{v, mn, minus(mn, t), in.alpha} : Components{v, plus(mn, t), mn, in.alpha};
  } else if (e > 1.0f && e <= 3.0f) {
    const float t = times(c, static_cast<double>(e) - 2.0);
    out = t < 0 ? Components{minus(mn, t), v, mn, in.alpha} : Components{mn, v, plus(mn, t), in.alpha};
  } else if (e > 3.0f && e < 5.0f) {
    const float t = times(c, static_cast<double>(e) - 4.0);
    out = t < 0 ? Components{mn, minus(mn, t), v, in.alpha} : Components{plus(mn, t), mn, v, in.alpha};
  } else {
    out = {0.0f, 0.0f, 0.0f, in.alpha};  // not a number
  }
  return out;
}

float ByteToUnit(uint8_t value) { return static_cast<float>(value * static_cast<double>(kByteToUnit)); }

// trunc(x * 255) of a component in 0..1.
uint8_t UnitToByte(float value) { return static_cast<uint8_t>(static_cast<int32_t>(value * 255.0)); }

// Runs `convert` over every pixel of the common rectangle, reading through the
// `from` roles and writing through the `to` roles one pixel at a time, so the
// images may be one.
template <class Convert>
void ConvertFloats(const ImageBuffer& src, const ImageBuffer& dst, Roles from, Roles to,
                   Convert convert) {
  const prim::ImageSize size = CommonSize(src, dst);
  for (int32_t y = 0; y < size.height; ++y) {
    const float* in = RowOf<float>(src, y);
    float* out = RowOf<float>(dst, y);
    for (int32_t x = 0; x < size.width; ++x, in += 4, out += 4) {
      const Components c = convert(Components{in[from.c0], in[from.c1], in[from.c2], in[from.alpha]});
      out[to.c0] = c.c0;
      out[to.c1] = c.c1;
      out[to.c2] = c.c2;
      out[to.alpha] = c.alpha;
    }
  }
}

// The same over bytes scaled to 0..1 and truncated back; alpha passes through
// as the byte it was.
template <class Convert>
void ConvertBytes(const ImageBuffer& src, const ImageBuffer& dst, Roles from, Roles to,
                  Convert convert) {
  const prim::ImageSize size = CommonSize(src, dst);
  for (int32_t y = 0; y < size.height; ++y) {
    const uint8_t* in = RowOf(src, y);
    uint8_t* out = RowOf(dst, y);
    for (int32_t x = 0; x < size.width; ++x, in += 4, out += 4) {
      // Alpha is saved before anything is written, because in and out can be the same pixel.
      const uint8_t alpha = in[from.alpha];
      const Components c = convert(Components{ByteToUnit(in[from.c0]), ByteToUnit(in[from.c1]),
                                              ByteToUnit(in[from.c2]), 0.0f});
      out[to.c0] = UnitToByte(c.c0);
      out[to.c1] = UnitToByte(c.c1);
      out[to.c2] = UnitToByte(c.c2);
      out[to.alpha] = alpha;
    }
  }
}

// Both images hold 16-byte pixels of four floats.
bool FloatPair(const ImageBuffer* a, const ImageBuffer* b) {
  return HasPixelsOf(a, 16) && HasPixelsOf(b, 16);
}

bool BytePair(const ImageBuffer* a, const ImageBuffer* b) {
  return HasPixelsOf(a, 4) && HasPixelsOf(b, 4);
}

}  // namespace

bool ConvertToHsv(const ImageBuffer* src, ImageBuffer* dst) {
  if (!src || !dst) return false;
  switch (src->format) {
    case kFormatBgra8:
      // src is copied into dst first; when they are one image, CopyImage returns without copying.
      if (!BytePair(src, dst) || !CopyImage(src, dst)) return false;
      return prim::RgbToHsv_8u_AC4(src->data, src->rowBytes, dst->data, dst->rowBytes,
                                   CommonSize(*src, *dst)) == prim::StatusOk;
    case kFormatArgb8:
      if (!BytePair(src, dst)) return false;
      // Reads the reversed byte order and writes forward order, so the HSV form keeps hue,
      // saturation, value and alpha in memory order.
      ConvertBytes(*src, *dst, kReversedRoles, kForwardRoles, RgbToHsvPixel);
      return true;
    case kFormatBgraFloat:
    case kFormatArgbFloat:
      if (!FloatPair(src, dst)) return false;
      ConvertFloats(*src, *dst, src->format == kFormatArgbFloat ? kReversedRoles : kForwardRoles,
                    kForwardRoles, RgbToHsvPixel);
      return true;
    default:
      return false;
  }
}

bool ConvertFromHsv(const ImageBuffer* hsv, ImageBuffer* dst) {
  if (!hsv || !dst) return false;
  switch (dst->format) {
    case kFormatBgra8:
      if (!BytePair(hsv, dst)) return false;
      // Unlike ConvertToHsv, nothing is copied into dst first.
      return prim::HsvToRgb_8u_AC4(hsv->data, hsv->rowBytes, dst->data, dst->rowBytes,
                                   CommonSize(*hsv, *dst)) == prim::StatusOk;
    case kFormatArgb8:
      if (!BytePair(hsv, dst)) return false;
      ConvertBytes(*hsv, *dst, kForwardRoles, kReversedRoles, HsvToRgbPixel);
      return true;
    case kFormatBgraFloat:
    case kFormatArgbFloat:
      if (!FloatPair(hsv, dst)) return false;
      ConvertFloats(*hsv, *dst, kForwardRoles,
                    dst->format == kFormatArgbFloat ? kReversedRoles : kForwardRoles, HsvToRgbPixel);
      return true;
    default:
      return false;
  }
}

bool SaturationCurve(const ImageBuffer* src, ImageBuffer* dst, float amount) {
  if (!HasPixels(src) || !HasPixels(dst)) return false;
  const double a = std::isnan(amount) ? 0.0 : std::clamp(static_cast<double>(amount), -1.0, 1.0);
  // The copy comes before the format check, so an amount of 0 copies any pair CopyImage accepts.
  if (a == 0) return CopyImage(src, dst);
  if (!IsQuad8(src->format) || !IsQuad8(dst->format)) return false;

  uint8_t table[256];
  const float kept = static_cast<float>(a + 1.0);
  for (int i = 0; i < 256; ++i) {
    // Negative amounts scale toward 0: a = -0.5 maps 100 to trunc(0.5 x 100 + 0.5) = 50. Positive
    // amounts move toward 255: a = 0.5 maps 100 to 100 + trunc(0.5 x 155 + 0.5) = 178. An amount
    // of -1 sends every entry to 0, and 1 sends every entry to 255.
    const double moved = a < 0 ? kept * static_cast<double>(i) + 0.5 : a * (255 - i) + 0.5;
    table[i] = static_cast<uint8_t>((a < 0 ? 0 : i) + static_cast<int32_t>(moved));
  }

  // dst serves as the work image, so src is left untouched.
  if (!ConvertToHsv(src, dst)) return false;
  const prim::ImageSize size = CommonSize(*src, *dst);
  for (int32_t y = 0; y < size.height; ++y) {
    // Byte 1 of each 8-bit HSV pixel is the saturation.
    uint8_t* saturation = RowOf(*dst, y) + 1;
    for (int32_t x = 0; x < size.width; ++x, saturation += 4) *saturation = table[*saturation];
  }
  // Converts back in place, by dst's format.
  return ConvertFromHsv(dst, dst);
}

}  // namespace tw
