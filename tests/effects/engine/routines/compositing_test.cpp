/*
 * Tests CompositeImages and CompositeColourOver. CompositeImages picks its path from the top
 * picture's format. Alpha-first bytes go through an integer loop checked against ReferenceArgb8,
 * other 4-byte codes go to prim::AlphaComposite_8u_AC4, and the two float formats go through
 * straight or premultiplied formulas. Every path is expected to write only the rectangle common to
 * the three pictures. CompositeColourOver is checked against a sheet filled with the colour, given
 * the mask as its alpha and composited by CompositeImages. The refusal tests require false and an
 * unchanged destination.
 */
#include "effects/engine/routines/compositing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "primitives/arith/arith.h"
#include "tests/effects/engine/engine_testing.h"

namespace tw {
namespace {

using testing::Byte;
using testing::Bytes;
using testing::Float;
using testing::MakeFloatImage;
using testing::MakeImage;
using testing::Pixels;

// One format-1 pixel composited by the rule written out (alpha in byte 0).
void ReferenceArgb8(const uint8_t* t, const uint8_t* b, bool premultiplied, int out[4]) {
  // Premultiplied: each byte is the top plus bottom·(255 − top alpha) >> 8. Straight: a = ab·(255
  // − at) >> 8, the alpha is at + a, and each colour is (t·at + b·a) >> 8. Both saturate at 255.
  const int at = t[0], ab = b[0];
  if (premultiplied) {
    const int k = 255 - at;
    out[0] = std::min(255, at + ((ab * k) >> 8));
    for (int c = 1; c < 4; ++c) out[c] = std::min(255, t[c] + ((b[c] * k) >> 8));
  } else {
    const int a = (ab * (255 - at)) >> 8;
    out[0] = std::min(255, at + a);
    // The shift divides by 256 rather than 255. An opaque white top therefore gives (255·255) >> 8
    // = 254, not 255.
    for (int c = 1; c < 4; ++c) out[c] = std::min(255, (t[c] * at + b[c] * a) >> 8);
  }
}

TEST(CompositeImages, WorkedPixelsOfTheAlphaFirstByteLoop) {
  struct Case {
    uint8_t top[4], bottom[4];
    bool premultiplied;
    uint8_t expected[4];
  };
  // In the last case, a = 200·127 >> 8 = 99, so the alpha is 128 + 99 = 227 and the first colour
  // is (200·128 + 40·99) >> 8 = 29560 >> 8 = 115.
  const Case cases[] = {
      {{255, 255, 255, 255}, {0, 9, 99, 200}, false, {255, 254, 254, 254}},  // 255 becomes 254
      {{255, 10, 20, 30}, {255, 200, 200, 200}, false, {255, 9, 19, 29}},
      {{0, 50, 60, 70}, {255, 255, 128, 0}, false, {254, 253, 127, 0}},      // a = 254
      {{0, 50, 60, 70}, {255, 255, 128, 0}, true, {254, 255, 187, 70}},      // 50 + 254 saturates
      {{0, 0, 0, 0}, {255, 255, 128, 1}, true, {254, 254, 127, 0}},          // (b * 255) >> 8
      {{128, 200, 100, 0}, {200, 40, 80, 120}, false, {227, 115, 80, 46}},
  };
  for (const Case& c : cases) {
    ImageBuffer top, bottom, dst;
    MakeImage(&top, 1, 1, 4, kFormatArgb8);
    MakeImage(&bottom, 1, 1, 4, kFormatArgb8);
    MakeImage(&dst, 1, 1, 4, kFormatArgb8);
    std::memcpy(top.data, c.top, 4);
    std::memcpy(bottom.data, c.bottom, 4);
    ASSERT_TRUE(CompositeImages(&dst, &top, &bottom, c.premultiplied));
    int expected[4];
    ReferenceArgb8(c.top, c.bottom, c.premultiplied, expected);
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(dst.data[k], c.expected[k]) << "channel " << k;
      // Both the routine and the written rule must reproduce the hand-worked bytes.
      EXPECT_EQ(expected[k], c.expected[k]) << "channel " << k;
    }
  }
}

TEST(CompositeImages, AlphaFirstBytesOverTheCommonRectangleOnly) {
  for (bool premultiplied : {false, true}) {
    ImageBuffer top, bottom, dst;
    // The top is 7x5, the bottom 9x4 and the destination 6x6, so only the 6x4 rectangle is
    // composited. Rows 4 and 5 must keep their old bytes.
    MakeImage(&top, 7, 5, 4, kFormatArgb8, 1);
    MakeImage(&bottom, 9, 4, 4, kFormatBgra8, 2);  // only top's format chooses
    MakeImage(&dst, 6, 6, 4, kFormatArgb8, 3);
    const std::vector<uint8_t> before = Bytes(dst);
    ASSERT_TRUE(CompositeImages(&dst, &top, &bottom, premultiplied));
    for (int32_t y = 0; y < 6; ++y)
      for (int32_t x = 0; x < 6; ++x) {
        int expected[4] = {};
        if (y < 4) ReferenceArgb8(Byte(top, x, y, 0), Byte(bottom, x, y, 0), premultiplied, expected);
        for (int32_t k = 0; k < 4; ++k) {
          const int want = y < 4 ? expected[k] : before[y * dst.rowBytes + x * 4 + k];
          ASSERT_EQ(*Byte(dst, x, y, k), want) << x << "," << y;
        }
      }
  }
}

TEST(CompositeImages, DestinationMayBeTheBottomOrTheTop) {
  for (bool intoBottom : {true, false}) {
    ImageBuffer top, bottom, reference;
    MakeImage(&top, 5, 3, 4, kFormatArgb8, 1);
    MakeImage(&bottom, 5, 3, 4, kFormatArgb8, 2);
    MakeImage(&reference, 5, 3, 4, kFormatArgb8);
    // Composited into a separate image first, so the aliased runs below have an answer to match.
    ASSERT_TRUE(CompositeImages(&reference, &top, &bottom, false));
    ImageBuffer* dst = intoBottom ? &bottom : &top;
    ASSERT_TRUE(CompositeImages(dst, &top, &bottom, false));
    for (int32_t y = 0; y < 3; ++y)
      EXPECT_EQ(0, std::memcmp(Byte(*dst, 0, y, 0), Byte(reference, 0, y, 0), 20)) << y;
  }
}

// Format 0 and every other code with 4-byte pixels (the one-channel 32-bit
// format, a code no format has) take the primitive's path.
TEST(CompositeImages, AlphaLastBytesGoToTheCompositingPrimitive) {
  // An opaque white top stays 255 here, unlike the alpha-first loop.
  ImageBuffer white, bottom, dst;
  MakeImage(&white, 2, 2, 4, kFormatBgra8);
  MakeImage(&bottom, 2, 2, 4, kFormatBgra8, 2);
  MakeImage(&dst, 2, 2, 4, kFormatBgra8);
  std::memset(white.data, 255, white.rowBytes * 2);
  // The same white, opaque top that the alpha-first loop turns into 254 stays at 255 on the
  // primitive's path.
  ASSERT_TRUE(CompositeImages(&dst, &white, &bottom, false));
  for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(*Byte(dst, 1, 1, k), 255);

  for (const int32_t format : {int32_t{kFormatBgra8}, int32_t{kFormatSingle32}, int32_t{99}}) {
    for (bool premultiplied : {false, true}) {
      ImageBuffer top, under, out, expected;
      MakeImage(&top, 6, 4, 4, format, 4);
      MakeImage(&under, 5, 5, 4, kFormatBgra8, 5);
      MakeImage(&out, 6, 5, 4, kFormatBgra8, 6);
      MakeImage(&expected, 6, 5, 4, kFormatBgra8, 6);
      // The expected picture comes straight from the primitive over the common 5x4 rectangle.
      // Pixels outside it keep the fill that out and expected share.
      ASSERT_EQ(prim::AlphaComposite_8u_AC4(top.data, top.rowBytes, under.data, under.rowBytes,
                                            expected.data, expected.rowBytes, {5, 4},
                                            premultiplied ? 6 : 0),
                prim::StatusOk);
      ASSERT_TRUE(CompositeImages(&out, &top, &under, premultiplied)) << format;
      EXPECT_EQ(Bytes(out), Bytes(expected)) << format << (premultiplied ? " premultiplied" : " straight");
    }
  }
}

// Premultiplied: b·(1 − at) + t, with (1 − at) rounded to float first. Straight: h = (1 − at)·ab
// rounded to float, the alpha is h + at, and each colour is at·t + h·b. The top is 4x3 and the
// bottom 3x4, so the common rectangle is 3x3.
TEST(CompositeImages, FloatPathsFollowTheirFormulas) {
  for (int32_t format : {kFormatBgraFloat, kFormatArgbFloat}) {
    const int32_t alpha = format == kFormatArgbFloat ? 0 : 3;
    for (bool premultiplied : {false, true}) {
      ImageBuffer top, bottom, dst;
      MakeFloatImage(&top, 4, 3, format, 1);
      MakeFloatImage(&bottom, 3, 4, format, 2);
      MakeFloatImage(&dst, 4, 4, format, 3);
      const std::vector<uint8_t> before = Bytes(dst);
      ASSERT_TRUE(CompositeImages(&dst, &top, &bottom, premultiplied));
      for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 3; ++x) {
          const double at = *Float(top, x, y, alpha), ab = *Float(bottom, x, y, alpha);
          for (int32_t k = 0; k < 4; ++k) {
            const double t = *Float(top, x, y, k), b = *Float(bottom, x, y, k);
            float want;
            if (premultiplied) {
              want = static_cast<float>(b * static_cast<float>(1 - at) + t);
            } else {
              const double h = static_cast<float>((1 - at) * ab);
              want = static_cast<float>(k == alpha ? h + at : at * t + h * b);
            }
            ASSERT_EQ(*Float(dst, x, y, k), want) << format << " " << x << "," << y << "," << k;
          }
        }
      // Column 3 and row 3 lie outside the common rectangle.
      for (int32_t y = 0; y < 4; ++y)
        EXPECT_EQ(0, std::memcmp(Float(dst, 3, y, 0), before.data() + y * dst.rowBytes + 48, 16));
      // 48 bytes is three 16-byte float pixels, the part of row 3 inside the destination's width.
      EXPECT_EQ(0, std::memcmp(Float(dst, 0, 3, 0), before.data() + 3 * dst.rowBytes, 48));
    }
  }
}

// A top alpha of 1 makes h = 0, so the result is exactly the top. A top alpha of 0 under a bottom
// alpha of 1 makes h = 1, so the result is exactly the bottom.
TEST(CompositeImages, FloatStraightEnds) {
  ImageBuffer top, bottom, dst;
  MakeFloatImage(&top, 1, 1, kFormatBgraFloat, 1);
  MakeFloatImage(&bottom, 1, 1, kFormatBgraFloat, 2);
  MakeFloatImage(&dst, 1, 1, kFormatBgraFloat, 3);
  float* t = Float(top, 0, 0, 0);
  float* b = Float(bottom, 0, 0, 0);
  t[3] = 1.0f;
  ASSERT_TRUE(CompositeImages(&dst, &top, &bottom, false));
  for (int k = 0; k < 4; ++k) EXPECT_EQ(*Float(dst, 0, 0, k), t[k]);
  t[3] = 0.0f;
  b[3] = 1.0f;
  ASSERT_TRUE(CompositeImages(&dst, &top, &bottom, false));
  for (int k = 0; k < 4; ++k) EXPECT_EQ(*Float(dst, 0, 0, k), b[k]);
}

TEST(CompositeImages, RefusesPicturesWithoutTheirPathsPixelSize) {
  ImageBuffer quad, quad2, floats, grey, single, dst, empty;
  MakeImage(&quad, 3, 3, 4, kFormatArgb8, 1);
  MakeImage(&quad2, 3, 3, 4, kFormatBgra8, 2);
  MakeFloatImage(&floats, 3, 3, kFormatBgraFloat, 3);
  MakeImage(&grey, 3, 3, 1, kFormatGray8, 4);
  MakeImage(&single, 3, 3, 4, kFormatSingle32, 5);
  MakeImage(&dst, 3, 3, 4, kFormatBgra8, 6);
  // Claims format 0, but its 3-byte pixels do not match the size that path needs.
  ImageBuffer wrongSize;  // says format 0 but holds 3-byte pixels
  wrongSize.Allocate(3, 3, 3, nullptr, kFormatBgra8, false);
  const std::vector<uint8_t> before = Bytes(dst);
  struct Case {
    const ImageBuffer* top;
    const ImageBuffer* bottom;
  };
  const Case cases[] = {
      {&grey, &quad},       // one-channel top
      {&single, &grey},     // 4-byte top over one-byte pixels
      {&single, &floats},
      {&quad, &floats},     // alpha-first bytes over floats
      {&quad2, &floats},    // primitive path with a 16-byte bottom
      {&quad2, &grey},
      {&wrongSize, &quad},
      {&quad, &empty},
  };
  for (const Case& c : cases) {
    for (bool premultiplied : {false, true}) {
      EXPECT_FALSE(CompositeImages(&dst, c.top, c.bottom, premultiplied));
    }
  }
  EXPECT_FALSE(CompositeImages(&dst, &floats, &floats, false));  // float path into 4-byte pixels
  EXPECT_FALSE(CompositeImages(&empty, &quad, &quad2, false));
  // None of the refused calls may have written to dst.
  EXPECT_EQ(Bytes(dst), before);
}

// The sheet laid over a bottom picture against the long way: an image filled
// with the colour, the mask copied into its alpha, composited by the
// primitive. Every sheet alpha against every bottom byte, for every fifth
// bottom alpha and those next to the ends and the middle (with a colour that
// changes with it), at widths that leave vector tails.
TEST(CompositeColourOver, MatchesAFilledSheetCompositedOverTheBottom) {
  // Every fifth bottom alpha is checked, plus those beside the ends and the middle. Widths of 256
  // to 259 leave a tail beyond any whole vector, and mask bytes past 255 wrap when cast.
  for (int32_t e = 0; e < 256; ++e) {
    if (e % 5 != 0 && e != 1 && e != 2 && e != 127 && e != 128 && e != 254) continue;
    const int32_t width = 256 + e % 4;
    const uint32_t colour = static_cast<uint32_t>((e * 7 + 1) & 0xFF) | ((e * 13 + 5) & 0xFF) << 8 |
                            ((e * 29 + 11) & 0xFF) << 16;
    ImageBuffer mask, bottom, expected, sheet;
    ASSERT_TRUE(mask.Allocate(width, 256, 1, nullptr, kFormatGray8, false));
    ASSERT_TRUE(bottom.Allocate(width, 256, 4, nullptr, kFormatBgra8, false));
    ASSERT_TRUE(expected.Allocate(width, 256, 4, nullptr, kFormatBgra8, false));
    ASSERT_TRUE(sheet.Allocate(width, 256, 4, nullptr, kFormatBgra8, false));
    for (int32_t y = 0; y < 256; ++y)
      for (int32_t x = 0; x < width; ++x) {
        *Byte(mask, x, y, 0) = static_cast<uint8_t>(x);
        for (int32_t c = 0; c < 3; ++c) *Byte(bottom, x, y, c) = static_cast<uint8_t>(y + 85 * c);
        *Byte(bottom, x, y, 3) = static_cast<uint8_t>(e);
        for (int32_t c = 0; c < 3; ++c) *Byte(sheet, x, y, c) = static_cast<uint8_t>(colour >> (8 * c));
        *Byte(sheet, x, y, 3) = static_cast<uint8_t>(x);
      }
    // The long way: a straight composite of a sheet whose alpha equals the mask.
    ASSERT_TRUE(CompositeImages(&expected, &sheet, &bottom, false));
    ASSERT_TRUE(CompositeColourOver(&bottom, colour, &mask));
    ASSERT_EQ(Pixels(bottom), Pixels(expected)) << "bottom alpha " << e;
  }
}

TEST(CompositeColourOver, CommonRectangleAndRefusals) {
  ImageBuffer dst, before, mask, grey, argb;
  MakeImage(&dst, 7, 5, 4, kFormatBgra8, 3);
  MakeImage(&before, 7, 5, 4, kFormatBgra8, 3);
  MakeImage(&mask, 5, 6, 1, kFormatGray8, 4);
  // The mask is 5x6 and the destination 7x5, so the common rectangle is 5x5. Columns 5 and 6 must
  // keep their bytes.
  ASSERT_TRUE(CompositeColourOver(&dst, 0x123456, &mask));
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 7; ++x)
      for (int32_t c = 0; c < 4; ++c)
        if (x >= 5) {
          ASSERT_EQ(*Byte(dst, x, y, c), *Byte(before, x, y, c)) << x << "," << y;
        }
  MakeImage(&grey, 5, 5, 1, kFormatGray8, 5);
  MakeImage(&argb, 5, 5, 4, kFormatArgb8, 6);
  // Only format 0 is accepted as the destination. The grey and alpha-first pictures are refused,
  // and so is a 4-byte picture used as the mask.
  EXPECT_FALSE(CompositeColourOver(&grey, 0, &mask));
  EXPECT_FALSE(CompositeColourOver(&argb, 0, &mask));
  EXPECT_FALSE(CompositeColourOver(&dst, 0, &dst));
}

}  // namespace
}  // namespace tw
