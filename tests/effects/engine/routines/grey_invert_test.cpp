/*
 * Checks GreyImage and InvertImage on small 8-bit and float pictures against worked numbers and
 * per-pixel formulas. GreyImage is expected to weight red, green and blue by 0.298, 0.586 and
 * 0.113 and write that grey to all three colour places. In 8-bit pictures it should put 0 in the
 * alpha place, and in float ones grey / 255. InvertImage subtracts every component, alpha
 * included, from 255 or from 1. Both must return false and leave the destination untouched when
 * pixel sizes or formats do not match.
 */
#include "effects/engine/routines/grey_invert.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/effects/engine/engine_testing.h"

namespace tw {
namespace {

using testing::Byte;
using testing::Bytes;
using testing::Float;
using testing::MakeFloatImage;
using testing::MakeImage;

// Each case is a one-pixel picture, run first in the blue-first order and then in the alpha-first
// order. The cases pin down truncation rather than rounding: 21.79 comes out as 21 and 58.6 as 58.
TEST(GreyImage, WorkedNumbersOfEightBitPictures) {
  struct Case {
    uint8_t b, g, r;
    uint8_t grey;
  };
  const Case cases[] = {
      {255, 255, 255, 254},  // s = 254.235: the weights sum to 0.997
      {0, 0, 0, 0},
      {0, 0, 100, 29},       // 29.8
      {0, 100, 0, 58},       // 58.6
      {100, 0, 0, 11},       // 11.3
      {10, 20, 30, 21},      // 8.94 + 11.72 + 1.13 = 21.79
  };
  for (const Case& c : cases) {
    ImageBuffer src, dst;
    MakeImage(&src, 1, 1, 4, kFormatBgra8);
    MakeImage(&dst, 1, 1, 4, kFormatBgra8);
    src.data[0] = c.b;
    src.data[1] = c.g;
    src.data[2] = c.r;
    ASSERT_TRUE(GreyImage(&src, &dst));
    EXPECT_EQ(dst.data[0], c.grey);
    EXPECT_EQ(dst.data[1], c.grey);
    EXPECT_EQ(dst.data[2], c.grey);
    // Byte 3 of the destination is cleared, not copied from the source.
    EXPECT_EQ(dst.data[3], 0);

    // The reversed order reads red, green, blue from bytes 1, 2, 3 and
    // writes the grey there.
    src.format = dst.format = kFormatArgb8;
    // The 99 in the alpha place must not reach the grey, and the destination's alpha still comes
    // out 0.
    src.data[0] = 99;
    src.data[1] = c.r;
    src.data[2] = c.g;
    src.data[3] = c.b;
    ASSERT_TRUE(GreyImage(&src, &dst));
    EXPECT_EQ(dst.data[0], 0);
    EXPECT_EQ(dst.data[1], c.grey);
    EXPECT_EQ(dst.data[3], c.grey);
  }
}

TEST(GreyImage, FloatPicturesClampAboveOne) {
  // Both float orders run over a seeded 6 × 3 picture whose first two pixels are overwritten to
  // show clamping: 0.997 × 2 = 1.994 and 0.997 × 1.01 ≈ 1.007 both become 1.
  for (int32_t format : {kFormatBgraFloat, kFormatArgbFloat}) {
    ImageBuffer src, dst;
    MakeFloatImage(&src, 6, 3, format, 5);
    MakeFloatImage(&dst, 6, 3, format, 6);
    *Float(src, 0, 0, 0) = *Float(src, 0, 0, 1) = *Float(src, 0, 0, 2) = *Float(src, 0, 0, 3) = 2.0f;
    // Just above 1 is held too.
    *Float(src, 1, 0, 0) = *Float(src, 1, 0, 1) = *Float(src, 1, 0, 2) = *Float(src, 1, 0, 3) = 1.01f;
    ASSERT_TRUE(GreyImage(&src, &dst));
    const bool reversed = format == kFormatArgbFloat;
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < 6; ++x) {
        const float r = *Float(src, x, y, reversed ? 1 : 2);
        const float g = *Float(src, x, y, reversed ? 2 : 1);
        const float b = *Float(src, x, y, reversed ? 3 : 0);
        // The expected grey is summed in double, narrowed to float and capped at 1, so EXPECT_EQ
        // demands exactly that rounding from the routine.
        const float grey = std::fmin(1.0f, static_cast<float>(0.298 * r + 0.586 * g + 0.113 * b));
        const int32_t first = reversed ? 1 : 0;
        for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(*Float(dst, x, y, first + k), grey);
        // The alpha place must hold the clamped grey divided by 255, compared to within a few
        // float steps.
        EXPECT_FLOAT_EQ(*Float(dst, x, y, reversed ? 0 : 3), grey / 255.0f);
      }
  }
}

// A one-byte source, a float source and a one-byte destination are each refused. quad2, the
// destination of the first two calls, must keep every byte.
TEST(GreyImage, RefusesOtherFormatsAndMismatchedPixels) {
  ImageBuffer grey, quad, quad2, floats;
  MakeImage(&grey, 2, 2, 1, kFormatGray8);
  MakeImage(&quad, 2, 2, 4, kFormatBgra8);
  MakeImage(&quad2, 2, 2, 4, kFormatBgra8);
  MakeFloatImage(&floats, 2, 2, kFormatBgraFloat);
  const std::vector<uint8_t> before = Bytes(quad2);
  EXPECT_FALSE(GreyImage(&grey, &quad2));
  EXPECT_FALSE(GreyImage(&floats, &quad2));
  EXPECT_FALSE(GreyImage(&quad, &grey));
  EXPECT_EQ(Bytes(quad2), before);
}

// Each of the three pixel sizes is inverted into its own destination, prefilled from a different
// seed so that unwritten bytes would show.
TEST(InvertImage, NegativesOfEachPixelSize) {
  ImageBuffer quad, quadOut, grey, greyOut, floats, floatsOut;
  MakeImage(&quad, 3, 2, 4, kFormatBgra8, 1);
  MakeImage(&quadOut, 3, 2, 4, kFormatBgra8, 2);
  MakeImage(&grey, 3, 2, 1, kFormatGray8, 3);
  MakeImage(&greyOut, 3, 2, 1, kFormatGray8, 4);
  MakeFloatImage(&floats, 3, 2, kFormatArgbFloat, 5);
  MakeFloatImage(&floatsOut, 3, 2, kFormatArgbFloat, 6);
  ASSERT_TRUE(InvertImage(&quad, &quadOut));
  ASSERT_TRUE(InvertImage(&grey, &greyOut));
  ASSERT_TRUE(InvertImage(&floats, &floatsOut));
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x) {
      EXPECT_EQ(*Byte(greyOut, x, y, 0), 255 - *Byte(grey, x, y, 0));
      for (int32_t k = 0; k < 4; ++k) {
        EXPECT_EQ(*Byte(quadOut, x, y, k), 255 - *Byte(quad, x, y, k));
        EXPECT_EQ(*Float(floatsOut, x, y, k), 1.0f - *Float(floats, x, y, k));
      }
    }
  // In place works too.
  ASSERT_TRUE(InvertImage(&quadOut, &quadOut));
  // Inverting the inverted picture again restores the source; the alpha byte of the last pixel is
  // the one checked.
  EXPECT_EQ(*Byte(quadOut, 2, 1, 3), *Byte(quad, 2, 1, 3));
  // A one-byte source never feeds a four-byte destination, and no other
  // pixel size is inverted.
  EXPECT_FALSE(InvertImage(&grey, &quadOut));
  EXPECT_FALSE(InvertImage(&quad, &floatsOut));
  ImageBuffer triple, tripleOut;
  // Three-byte pixels are refused even when the format is blue-first 8-bit, and their destination
  // keeps its bytes.
  MakeImage(&triple, 3, 2, 3, kFormatBgra8, 7);
  MakeImage(&tripleOut, 3, 2, 3, kFormatBgra8, 8);
  const std::vector<uint8_t> untouched = Bytes(tripleOut);
  EXPECT_FALSE(InvertImage(&triple, &tripleOut));
  EXPECT_EQ(Bytes(tripleOut), untouched);
}

}  // namespace
}  // namespace tw
