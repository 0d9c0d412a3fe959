/*
 * Checks the routines that write a packed 32-bit value into pixels. FillImage spreads the value's
 * four bytes, low byte first, over every pixel. 8-bit pixels take the bytes as they are, float
 * pixels take each byte scaled to the 0 to 1 range, and alpha-first float pixels take them in
 * reverse order. SetChannel writes one byte value, scaled the same way for floats, into one
 * channel of every pixel and leaves the other channels alone.
 */
#include "effects/engine/routines/pixel_fills.h"

#include <gtest/gtest.h>

#include "tests/effects/engine/engine_testing.h"

namespace tw {
namespace {

using testing::Byte;
using testing::Bytes;
using testing::Float;
using testing::MakeFloatImage;
using testing::MakeImage;

TEST(FillImage, SpreadsTheValueByFormat) {
  const uint32_t value = 0xFF402010;  // b0 0x10, b1 0x20, b2 0x40, b3 0xFF
  struct Case {
    int32_t bytes, format;
    float expected[4];  // components as bytes or floats
  };
  // Bytes scale by 1/255 as a float constant, and 255 comes out as exactly 1.
  const double unit = 0.003921569f;
  // Each expected float is the byte times the constant, multiplied in double and then rounded to
  // float, so the routine must round the same way for the exact comparisons to hold.
  const float u10 = static_cast<float>(0x10 * unit);
  const float u20 = static_cast<float>(0x20 * unit);
  const float u40 = static_cast<float>(0x40 * unit);
  const float uFF = 1.0f;
  // Both four-byte 8-bit formats hold b0 to b3 in memory order, while ArgbFloat reverses them so
  // its first float comes from the top byte. A four-byte pixel under any format but Bgra8 or Argb8
  // holds one float made from the low byte, and Gray8 holds the low byte itself.
  const Case cases[] = {
      {4, kFormatBgra8, {0x10, 0x20, 0x40, 0xFF}},
      {4, kFormatArgb8, {0x10, 0x20, 0x40, 0xFF}},
      {16, kFormatBgraFloat, {u10, u20, u40, uFF}},
      {16, kFormatArgbFloat, {uFF, u40, u20, u10}},
      {4, kFormatSingle32, {u10}},
      {4, kFormatBgraFloat, {u10}},  // one float a pixel under a four-float format
      {4, kFormatArgbFloat, {u10}},
      {1, kFormatGray8, {0x10}},
  };
  for (const Case& c : cases) {
    ImageBuffer image;
    MakeImage(&image, 5, 3, c.bytes, c.format);
    ASSERT_TRUE(FillImage(&image, value)) << c.format;
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < 5; ++x) {
        if (c.bytes == 4 && c.format != kFormatBgra8 && c.format != kFormatArgb8) {  // one float
          EXPECT_EQ(*reinterpret_cast<float*>(Byte(image, x, y, 0)), c.expected[0]);
        } else if (c.bytes == 16) {
          for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(*Float(image, x, y, k), c.expected[k]);
        } else {
          for (int32_t k = 0; k < c.bytes; ++k) EXPECT_EQ(*Byte(image, x, y, k), c.expected[k]);
        }
      }
  }
}

TEST(FillImage, OpaqueBlackAndUnknownLayouts) {
  ImageBuffer floats;
  MakeFloatImage(&floats, 2, 2, kFormatArgbFloat);
  // Under ArgbFloat the top byte 0xFF fills float 0 with 1.0, and the zero bytes fill the rest
  // with 0.
  ASSERT_TRUE(FillImage(&floats, 0xFF000000));
  EXPECT_EQ(*Float(floats, 1, 1, 0), 1.0f);
  EXPECT_EQ(*Float(floats, 1, 1, 1), 0.0f);
  EXPECT_EQ(*Float(floats, 1, 1, 3), 0.0f);

  ImageBuffer odd;
  // Two bytes per pixel matches no layout, so the fill is refused and no byte changes.
  MakeImage(&odd, 2, 2, 2, kFormatBgra8);
  const std::vector<uint8_t> before = Bytes(odd);
  EXPECT_FALSE(FillImage(&odd, 0x12345678));
  EXPECT_EQ(Bytes(odd), before);
  ImageBuffer empty;
  EXPECT_FALSE(FillImage(&empty, 0));
}

TEST(SetChannel, WritesOneChannelOfTheWholeImage) {
  ImageBuffer quad;
  MakeImage(&quad, 4, 3, 4, kFormatArgb8);
  const std::vector<uint8_t> before = Bytes(quad);
  // The arguments are the image, a byte value and a channel. Channel 0 of Argb8 is byte 0, and the
  // other three bytes keep their values.
  ASSERT_TRUE(SetChannel(&quad, 255, 0));
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 4; ++x) {
      EXPECT_EQ(*Byte(quad, x, y, 0), 255);
      for (int32_t k = 1; k < 4; ++k)
        EXPECT_EQ(*Byte(quad, x, y, k), before[y * quad.rowBytes + x * 4 + k]);
    }

  ImageBuffer floats;
  MakeFloatImage(&floats, 4, 3, kFormatBgraFloat);
  const float kept = *Float(floats, 3, 2, 2);
  ASSERT_TRUE(SetChannel(&floats, 255, 3));
  EXPECT_EQ(*Float(floats, 3, 2, 3), 1.0f);
  EXPECT_EQ(*Float(floats, 3, 2, 2), kept);
  // 51 is scaled by the same float constant in double, then rounded to float.
  ASSERT_TRUE(SetChannel(&floats, 51, 1));
  EXPECT_EQ(*Float(floats, 0, 0, 1), static_cast<float>(51 * double(0.003921569f)));

  ImageBuffer grey;
  MakeImage(&grey, 4, 3, 1, kFormatGray8);
  // Refused: a one-byte pixel, channel 4, and an image that has a format and pixel size but no
  // pixels.
  EXPECT_FALSE(SetChannel(&grey, 255, 0));
  EXPECT_FALSE(SetChannel(&quad, 255, 4));
  ImageBuffer empty;
  empty.format = kFormatBgra8;
  empty.bytesPerPixel = 4;
  EXPECT_FALSE(SetChannel(&empty, 255, 3));
}

}  // namespace
}  // namespace tw
