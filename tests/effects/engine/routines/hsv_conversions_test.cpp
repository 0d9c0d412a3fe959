/*
 * Tests ConvertToHsv, ConvertFromHsv and SaturationCurve on float and 8-bit pixels in both
 * component orders. The HSV form sits as hue, saturation, value and alpha in components 0 to 3,
 * whatever the order of the source, with hue stored as a fraction of a full turn. Float results
 * are compared with a double-precision reference, and 8-bit results with worked bytes and round
 * trips. The saturation curve is checked against the same conversions with its table applied by
 * hand. Each routine must return false for pixel sizes or formats it does not take.
 */
#include "effects/engine/routines/hsv_conversions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "tests/effects/engine/engine_testing.h"

namespace tw {
namespace {

using testing::Byte;
using testing::Bytes;
using testing::Float;
using testing::MakeFloatImage;
using testing::MakeImage;

// Textbook HSV of (c0, c1, c2), c0 in the place of red, in double.
void ReferenceHsv(double r, double g, double b, double* h, double* s, double* v) {
  // The largest component picks the sector and the spread of the other two sets the offset within
  // it. For example, (0, 0, 1) lands in sector 4, giving 240 degrees and h = 2/3.
  const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
  *v = mx;
  *s = mx > 0 ? (mx - mn) / mx : 0;
  *h = 0;
  // Equal components leave hue at 0, and this check also keeps the division by mx - mn from being
  // reached.
  if (mx > mn) {
    double degrees = mx == r ? 60 * (g - b) / (mx - mn)
                     : mx == g ? 60 * (2 + (b - r) / (mx - mn))
                               : 60 * (4 + (r - g) / (mx - mn));
    // A largest c0 with c2 above c1 gives a negative angle, which is brought into 0..360 before it
    // is scaled to a fraction.
    if (degrees < 0) degrees += 360;
    *h = degrees / 360;
  }
}

// Float pixels: c0..c2 and alpha sit at these components of the format.
struct FloatLayout {
  int32_t format;
  int c0, c1, c2, alpha;
};
// Blue-first keeps c0..c2 and alpha in components 0..3; alpha-first stores them backwards, with
// alpha at 0 and c0 at 3.
constexpr FloatLayout kFloatLayouts[] = {{kFormatBgraFloat, 0, 1, 2, 3}, {kFormatArgbFloat, 3, 2, 1, 0}};

// One-pixel worked cases, run in both float orders, must convert exactly and come back exactly.
// Alpha 0.25 passes to component 3 of the HSV form and back to its own place.
TEST(ConvertToHsv, FloatPixelsWorkedNumbers) {
  struct Case {
    float c0, c1, c2;
    float h, s, v;
  };
  const Case cases[] = {
      {1, 0, 0, 0, 1, 1},
      {0, 0, 1, 240.0f / 360.0f, 1, 1},  // u = dg + 4 - dr = 4
      {0, 1, 0, 120.0f / 360.0f, 1, 1},
      {0.5f, 0.5f, 0.5f, 0, 0, 0.5f},    // grey
      {0, 0, 0, 0, 0, 0},
  };
  for (const FloatLayout& layout : kFloatLayouts) {
    for (const Case& c : cases) {
      ImageBuffer rgb, hsv, back;
      MakeFloatImage(&rgb, 1, 1, layout.format);
      MakeFloatImage(&hsv, 1, 1, layout.format);
      MakeFloatImage(&back, 1, 1, layout.format);
      *Float(rgb, 0, 0, layout.c0) = c.c0;
      *Float(rgb, 0, 0, layout.c1) = c.c1;
      *Float(rgb, 0, 0, layout.c2) = c.c2;
      *Float(rgb, 0, 0, layout.alpha) = 0.25f;
      ASSERT_TRUE(ConvertToHsv(&rgb, &hsv));
      // The HSV components are read at the fixed indices 0..2, not through the layout.
      EXPECT_EQ(*Float(hsv, 0, 0, 0), c.h) << layout.format;
      EXPECT_EQ(*Float(hsv, 0, 0, 1), c.s) << layout.format;
      EXPECT_EQ(*Float(hsv, 0, 0, 2), c.v) << layout.format;
      EXPECT_EQ(*Float(hsv, 0, 0, 3), 0.25f) << layout.format;
      ASSERT_TRUE(ConvertFromHsv(&hsv, &back));
      EXPECT_EQ(*Float(back, 0, 0, layout.c0), c.c0) << layout.format;
      EXPECT_EQ(*Float(back, 0, 0, layout.c1), c.c1) << layout.format;
      EXPECT_EQ(*Float(back, 0, 0, layout.c2), c.c2) << layout.format;
      EXPECT_EQ(*Float(back, 0, 0, layout.alpha), 0.25f) << layout.format;
    }
  }
}

// Float pictures may hold components below 0. A colour whose largest
// component is not above 0 has no hue and no saturation (which would come
// out negative), only its value.
TEST(ConvertToHsv, FloatColoursWithoutAPositiveComponentAreGrey) {
  for (const FloatLayout& layout : kFloatLayouts) {
    ImageBuffer rgb, hsv;
    MakeFloatImage(&rgb, 2, 1, layout.format);
    MakeFloatImage(&hsv, 2, 1, layout.format);
    // In the first colour c0 = -0.5 is the largest component, in the second c0 = 0. Each must come
    // out as hue 0, saturation 0 and value c0.
    const float colours[2][3] = {{-0.5f, -1.0f, -1.0f}, {0.0f, -0.25f, -2.0f}};
    for (int32_t x = 0; x < 2; ++x) {
      *Float(rgb, x, 0, layout.c0) = colours[x][0];
      *Float(rgb, x, 0, layout.c1) = colours[x][1];
      *Float(rgb, x, 0, layout.c2) = colours[x][2];
    }
    ASSERT_TRUE(ConvertToHsv(&rgb, &hsv));
    for (int32_t x = 0; x < 2; ++x) {
      EXPECT_EQ(*Float(hsv, x, 0, 0), 0.0f) << layout.format << " x " << x;
      EXPECT_EQ(*Float(hsv, x, 0, 1), 0.0f) << layout.format << " x " << x;
      EXPECT_EQ(*Float(hsv, x, 0, 2), colours[x][0]) << layout.format << " x " << x;
    }
  }
}

// A colour without saturation (0 or below) is the grey of its value,
// whatever its hue says, even a hue that is not a number.
TEST(ConvertFromHsv, FloatColoursWithoutSaturationAreTheGreyOfTheirValue) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A NaN hue with zero or negative saturation, and ordinary hues with the same, must all give c0
  // = c1 = c2 = value.
  const float hsvs[][3] = {{nan, 0.0f, 0.5f}, {nan, -0.5f, 0.75f}, {0.3f, 0.0f, 0.25f}, {0.9f, -1.0f, 1.0f}};
  for (const FloatLayout& layout : kFloatLayouts) {
    ImageBuffer hsv, rgb;
    MakeFloatImage(&hsv, 4, 1, layout.format);
    MakeFloatImage(&rgb, 4, 1, layout.format);
    for (int32_t x = 0; x < 4; ++x)
      for (int k = 0; k < 3; ++k) *Float(hsv, x, 0, k) = hsvs[x][k];
    ASSERT_TRUE(ConvertFromHsv(&hsv, &rgb));
    for (int32_t x = 0; x < 4; ++x)
      for (const int c : {layout.c0, layout.c1, layout.c2})
        EXPECT_EQ(*Float(rgb, x, 0, c), hsvs[x][2]) << layout.format << " x " << x << " component " << c;
  }
}

// A seeded 13 × 7 picture must match the double reference to 2e-6 in hue and saturation and
// exactly in value and alpha. It must also survive the round trip to 2e-6.
TEST(ConvertToHsv, FloatPicturesFollowTheTextbookFormulaBothWays) {
  for (const FloatLayout& layout : kFloatLayouts) {
    ImageBuffer rgb, hsv, back;
    MakeFloatImage(&rgb, 13, 7, layout.format, 5);
    MakeFloatImage(&hsv, 13, 7, layout.format);
    MakeFloatImage(&back, 13, 7, layout.format);
    for (int32_t y = 0; y < 7; ++y) {
      for (int32_t x = 0; x < 13; ++x) {
        // All four components, alpha included, are clamped to 0..1 so the inputs stay within the
        // reference's range; negative components are covered by their own test.
        for (int k = 0; k < 4; ++k) *Float(rgb, x, y, k) = std::clamp(*Float(rgb, x, y, k), 0.0f, 1.0f);
      }
    }
    ASSERT_TRUE(ConvertToHsv(&rgb, &hsv));
    ASSERT_TRUE(ConvertFromHsv(&hsv, &back));
    for (int32_t y = 0; y < 7; ++y) {
      for (int32_t x = 0; x < 13; ++x) {
        double h, s, v;
        ReferenceHsv(*Float(rgb, x, y, layout.c0), *Float(rgb, x, y, layout.c1),
                     *Float(rgb, x, y, layout.c2), &h, &s, &v);
        EXPECT_NEAR(*Float(hsv, x, y, 0), h, 2e-6) << x << "," << y;
        EXPECT_NEAR(*Float(hsv, x, y, 1), s, 2e-6) << x << "," << y;
        // Value is a plain maximum, so no rounding is allowed in it.
        EXPECT_EQ(*Float(hsv, x, y, 2), v);
        EXPECT_EQ(*Float(hsv, x, y, 3), *Float(rgb, x, y, layout.alpha));
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(*Float(back, x, y, k), *Float(rgb, x, y, k), 2e-6);
      }
    }
  }
}

TEST(ConvertToHsv, EightBitPixelsOfBothOrders) {
  // Format 0 holds c0, c1, c2, alpha; format 1 alpha, c2, c1, c0. The HSV
  // form is H, S, V, alpha in both.
  struct Case {
    int32_t format;
    uint8_t rgb[4];
    uint8_t hsv[4];
  };
  // The hue byte is the turn fraction scaled to 255: 240 degrees gives 2/3 × 255 = 170.
  const Case cases[] = {
      {kFormatArgb8, {77, 0, 0, 255}, {0, 255, 255, 77}},     // c0 full: hue 0
      {kFormatArgb8, {77, 255, 0, 0}, {170, 255, 255, 77}},   // c2 full: hue 240
      {kFormatArgb8, {9, 60, 60, 60}, {0, 0, 60, 9}},         // grey
      {kFormatBgra8, {255, 0, 0, 77}, {0, 255, 255, 77}},
      {kFormatBgra8, {60, 60, 60, 9}, {0, 0, 60, 9}},
  };
  for (const Case& c : cases) {
    ImageBuffer rgb, hsv, back;
    MakeImage(&rgb, 1, 1, 4, c.format);
    MakeImage(&hsv, 1, 1, 4, c.format);
    MakeImage(&back, 1, 1, 4, c.format);
    std::copy(c.rgb, c.rgb + 4, rgb.data);
    ASSERT_TRUE(ConvertToHsv(&rgb, &hsv));
    for (int k = 0; k < 4; ++k) EXPECT_EQ(hsv.data[k], c.hsv[k]) << c.format << " byte " << k;
    std::copy(c.rgb, c.rgb + 4, back.data);
    ASSERT_TRUE(ConvertFromHsv(&hsv, &back));
    // Converting back must restore the source bytes exactly, alpha included.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(back.data[k], c.rgb[k]) << c.format << " byte " << k;
  }
}

// All 256 grey levels, each with alpha equal to its level, go to HSV and then back in place into
// the source picture. Each must have saturation byte 0, and the bytes must match those saved
// before.
TEST(ConvertToHsv, EveryGreyByteSurvivesTheRoundTrip) {
  for (int32_t format : {kFormatBgra8, kFormatArgb8}) {
    ImageBuffer grey, hsv;
    MakeImage(&grey, 256, 1, 4, format);
    MakeImage(&hsv, 256, 1, 4, format);
    for (int32_t x = 0; x < 256; ++x) std::fill_n(Byte(grey, x, 0, 0), 4, static_cast<uint8_t>(x));
    const auto before = Bytes(grey);
    ASSERT_TRUE(ConvertToHsv(&grey, &hsv));
    for (int32_t x = 0; x < 256; ++x) EXPECT_EQ(*Byte(hsv, x, 0, 1), 0) << x;  // no saturation
    ASSERT_TRUE(ConvertFromHsv(&hsv, &grey));  // back into the picture
    EXPECT_EQ(Bytes(grey), before) << format;
  }
}

// Each of these pairs is refused: four-byte into one-byte, floats mixed with 8-bit, the single-32
// format despite its four bytes, one-byte into one-byte, and images that have a format but no
// pixels.
TEST(ConvertToHsv, RefusesOtherFormatsAndPixelSizes) {
  ImageBuffer quad, single, floats, grey;
  MakeImage(&quad, 4, 4, 4, kFormatBgra8);
  MakeImage(&single, 4, 4, 4, kFormatSingle32);
  MakeFloatImage(&floats, 4, 4, kFormatBgraFloat);
  MakeImage(&grey, 4, 4, 1, kFormatGray8);
  EXPECT_FALSE(ConvertToHsv(&quad, &grey));    // would step a one-byte image by four
  EXPECT_FALSE(ConvertFromHsv(&quad, &grey));
  EXPECT_FALSE(ConvertToHsv(&quad, &floats));
  EXPECT_FALSE(ConvertToHsv(&floats, &quad));
  EXPECT_FALSE(ConvertFromHsv(&floats, &quad));
  EXPECT_FALSE(ConvertToHsv(&single, &quad));
  EXPECT_FALSE(ConvertFromHsv(&quad, &single));
  EXPECT_FALSE(ConvertToHsv(&grey, &grey));
  ImageBuffer empty;
  empty.format = kFormatArgb8;
  EXPECT_FALSE(ConvertToHsv(&empty, &quad));
  EXPECT_FALSE(ConvertFromHsv(&quad, &empty));
}

// The colour components of pixel x of an 8-bit picture in c0, c1, c2 order.
void ColourOf(const ImageBuffer& image, int32_t x, uint8_t out[3]) {
  // Alpha-first pictures hold c0 at byte 3, so c0..c2 are read from bytes 3, 2 and 1.
  const bool reversed = image.format == kFormatArgb8;
  for (int k = 0; k < 3; ++k) out[k] = *Byte(image, x, 0, reversed ? 3 - k : k);
}

// Amounts of -1 and below take every saturation to 0, so each pixel becomes the grey of its
// largest component, whatever its alpha.
TEST(SaturationCurve, MinusOneGivesGreyOfEachPixelsValue) {
  for (int32_t format : {kFormatBgra8, kFormatArgb8}) {
    for (float amount : {-1.0f, -7.0f}) {
      ImageBuffer src, dst;
      MakeImage(&src, 40, 1, 4, format, 3);
      MakeImage(&dst, 40, 1, 4, format);
      ASSERT_TRUE(SaturationCurve(&src, &dst, amount));
      for (int32_t x = 0; x < 40; ++x) {
        uint8_t in[3], out[3];
        ColourOf(src, x, in);
        ColourOf(dst, x, out);
        const uint8_t value = std::max({in[0], in[1], in[2]});
        EXPECT_EQ(out[0], value) << format << " x " << x;
        EXPECT_EQ(out[1], value) << format << " x " << x;
        EXPECT_EQ(out[2], value) << format << " x " << x;
      }
    }
  }
}

// Amount 3 must give the same bytes as 1. At 1, each pixel's smallest component is 0, which means
// full saturation.
TEST(SaturationCurve, PlusOneSaturatesEveryPixel) {
  for (int32_t format : {kFormatBgra8, kFormatArgb8}) {
    ImageBuffer src, one, three;
    MakeImage(&src, 40, 1, 4, format, 4);
    MakeImage(&one, 40, 1, 4, format);
    MakeImage(&three, 40, 1, 4, format);
    ASSERT_TRUE(SaturationCurve(&src, &one, 1.0f));
    ASSERT_TRUE(SaturationCurve(&src, &three, 3.0f));  // limited to 1
    EXPECT_EQ(Bytes(one), Bytes(three));
    for (int32_t x = 0; x < 40; ++x) {
      uint8_t out[3];
      ColourOf(one, x, out);
      EXPECT_EQ(std::min({out[0], out[1], out[2]}), 0) << format << " x " << x;
    }
  }
}

TEST(SaturationCurve, HalfwayLiftsGreyToSaturation128) {
  // L[0] = 128: white becomes c0 = 255 and the other two 255 (1 - 128/255).
  ImageBuffer src, dst;
  MakeImage(&src, 1, 1, 4, kFormatArgb8);
  MakeImage(&dst, 1, 1, 4, kFormatArgb8);
  const uint8_t white[4] = {40, 255, 255, 255};
  std::copy(white, white + 4, src.data);
  ASSERT_TRUE(SaturationCurve(&src, &dst, 0.5f));
  // Alpha 40 at byte 0 passes through, and c0 at byte 3 stays at the value 255.
  EXPECT_EQ(dst.data[0], 40);
  EXPECT_EQ(dst.data[3], 255);
  EXPECT_EQ(dst.data[1], 126);  // trunc(255 * float(1 * (1 - 0.50196))) = trunc(126.99998)
  EXPECT_EQ(dst.data[2], 126);
}

// Below 0 the table keeps a share of each saturation, rounded to nearest:
// L[i] = trunc(float(a + 1) i + 0.5). The share is rounded to single
// precision first: at a = -0.0125 that makes L[40] 40 where the share in
// double would give 39. A pixel of every saturation byte goes through the
// routine's own conversions and the table as written here.
TEST(SaturationCurve, BelowZeroKeepsARoundedShareOfEachSaturation) {
  for (const float amount : {-0.3f, -0.0125f, -0.77f}) {
    SCOPED_TRACE(amount);
    ImageBuffer src, dst, expected;
    MakeImage(&src, 256, 1, 4, kFormatBgra8);
    for (int32_t x = 0; x < 256; ++x) {
      uint8_t* p = Byte(src, x, 0, 0);
      // With c2 at 255 and c0 = c1 = 255 - x, the spread is x over a value of 255, so column x
      // carries saturation x / 255; alpha x varies along the row too.
      p[0] = p[1] = static_cast<uint8_t>(255 - x);  // saturation x of a red
      p[2] = 255;
      p[3] = static_cast<uint8_t>(x);
    }
    MakeImage(&dst, 256, 1, 4, kFormatBgra8);
    MakeImage(&expected, 256, 1, 4, kFormatBgra8);
    ASSERT_TRUE(ConvertToHsv(&src, &expected));
    // Worked: at -0.3, kept is the float nearest 0.7, just below it, so a saturation byte of 100
    // gives trunc(69.999999 + 0.5) = 70.
    const float kept = static_cast<float>(static_cast<double>(amount) + 1.0);
    for (int32_t x = 0; x < 256; ++x) {
      uint8_t* saturation = Byte(expected, x, 0, 1);
      *saturation = static_cast<uint8_t>(std::trunc(kept * static_cast<double>(*saturation) + 0.5));
    }
    // Converting back in place makes the expected picture ToHsv, then the table, then FromHsv,
    // which SaturationCurve must match byte for byte.
    ASSERT_TRUE(ConvertFromHsv(&expected, &expected));
    ASSERT_TRUE(SaturationCurve(&src, &dst, amount));
    EXPECT_EQ(Bytes(dst), Bytes(expected));
  }
}

// Amount 0 and NaN leave each pixel as it was, alpha included. Rows are compared one at a time, so
// row padding is not part of the check.
TEST(SaturationCurve, ZeroOrNaNCopiesThePicture) {
  for (float amount : {0.0f, std::numeric_limits<float>::quiet_NaN()}) {
    ImageBuffer src, dst;
    MakeImage(&src, 9, 5, 4, kFormatBgra8, 6);
    MakeImage(&dst, 9, 5, 4, kFormatBgra8);
    ASSERT_TRUE(SaturationCurve(&src, &dst, amount));
    for (int32_t y = 0; y < 5; ++y) {
      EXPECT_TRUE(std::equal(Byte(src, 0, y, 0), Byte(src, 9, y, 0), Byte(dst, 0, y, 0)));
    }
  }
}

// Float pictures, an 8-bit source with a one-byte destination, and an empty source or destination
// are refused. Amount 0, which otherwise copies, does not skip these checks.
TEST(SaturationCurve, RefusesPicturesWithoutEightBitPixels) {
  ImageBuffer floats, floatsOut, quad, grey, empty;
  MakeFloatImage(&floats, 4, 4, kFormatBgraFloat);
  MakeFloatImage(&floatsOut, 4, 4, kFormatBgraFloat);
  MakeImage(&quad, 4, 4, 4, kFormatBgra8);
  MakeImage(&grey, 4, 4, 1, kFormatGray8);
  EXPECT_FALSE(SaturationCurve(&floats, &floatsOut, 0.5f));
  EXPECT_FALSE(SaturationCurve(&quad, &grey, 0.5f));
  EXPECT_FALSE(SaturationCurve(&empty, &quad, 0.5f));
  EXPECT_FALSE(SaturationCurve(&quad, &empty, 0.0f));
}

}  // namespace
}  // namespace tw
