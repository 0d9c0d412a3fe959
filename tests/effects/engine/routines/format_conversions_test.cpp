#include "effects/engine/routines/format_conversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "effects/engine/pixel_formats.h"
#include "tests/effects/engine/engine_testing.h"

namespace tw {
namespace {

using testing::Byte;
using testing::Bytes;
using testing::Float;
using testing::MakeFloatImage;
using testing::MakeImage;

TEST(ConvertImage, BytesToFloatsAndBack) {
  // 1/255 as a float, times the byte, rounded once.
  struct Case {
    uint8_t byte;
    float unit;
  };
  const Case cases[] = {{255, 1.0f}, {1, 0.003921569f}, {0, 0.0f}, {128, 0.50196081f}};
  for (const Case& c : cases) {
    ImageBuffer bytes, floats, back;
    MakeImage(&bytes, 1, 1, 4, kFormatBgra8);
    MakeFloatImage(&floats, 1, 1, kFormatBgraFloat);
    MakeImage(&back, 1, 1, 4, kFormatBgra8);
    std::memset(bytes.data, c.byte, 4);
    ASSERT_TRUE(ConvertImage(&bytes, &floats));
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(*Float(floats, 0, 0, k), c.unit) << int(c.byte);
    ASSERT_TRUE(ConvertImage(&floats, &back));
    for (int k = 0; k < 4; ++k) EXPECT_EQ(back.data[k], c.byte);
  }
  ImageBuffer bytes, floats;
  MakeImage(&bytes, 1, 1, 4, kFormatBgra8);
  MakeFloatImage(&floats, 1, 1, kFormatBgraFloat);
  bytes.data[0] = 255;
  ASSERT_TRUE(ConvertImage(&bytes, &floats));
  EXPECT_EQ(*Float(floats, 0, 0, 0), 1.0f);  // exactly
}

TEST(ConvertImage, FloatsClampAndRoundHalfUp) {
  struct Case {
    float unit;
    uint8_t byte;
  };
  const Case cases[] = {{1.7f, 255},  {-0.2f, 0},  {0.5f, 128},
                        {0.498f, 127}, {1.0f, 255}, {std::numeric_limits<float>::quiet_NaN(), 0},
                        {std::numeric_limits<float>::infinity(), 255}};
  for (const Case& c : cases) {
    ImageBuffer floats, bytes;
    MakeFloatImage(&floats, 1, 1, kFormatBgraFloat);
    MakeImage(&bytes, 1, 1, 4, kFormatBgra8);
    for (int k = 0; k < 4; ++k) *Float(floats, 0, 0, k) = c.unit;
    ASSERT_TRUE(ConvertImage(&floats, &bytes));
    for (int k = 0; k < 4; ++k) EXPECT_EQ(bytes.data[k], c.byte) << c.unit;
  }
}

// Component k of dst against the source component it comes from, for every
// supported pair.
TEST(ConvertImage, EveryPairMapsItsComponents) {
  struct Case {
    int32_t from, to;
    bool reversed;
  };
  const Case cases[] = {
      {kFormatBgra8, kFormatBgraFloat, false},      {kFormatArgb8, kFormatArgbFloat, false},
      {kFormatBgra8, kFormatArgbFloat, true},       {kFormatBgraFloat, kFormatBgra8, false},
      {kFormatArgbFloat, kFormatArgb8, false},      {kFormatArgbFloat, kFormatBgra8, true},
      {kFormatBgra8, kFormatArgb8, true},           {kFormatArgb8, kFormatBgra8, true},
      {kFormatBgraFloat, kFormatArgbFloat, true},   {kFormatArgbFloat, kFormatBgraFloat, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.from << " -> " << c.to);
    ImageBuffer src, dst;
    if (IsQuadFloat(c.from)) {
      MakeFloatImage(&src, 6, 4, c.from, 1);
    } else {
      MakeImage(&src, 6, 4, 4, c.from, 1);
    }
    if (IsQuadFloat(c.to)) {
      MakeFloatImage(&dst, 5, 5, c.to, 2);
    } else {
      MakeImage(&dst, 5, 5, 4, c.to, 2);
    }
    const std::vector<uint8_t> before = Bytes(dst);
    ASSERT_TRUE(ConvertImage(&src, &dst));
    for (int32_t y = 0; y < 5; ++y)
      for (int32_t x = 0; x < 5; ++x)
        for (int32_t k = 0; k < 4; ++k) {
          const int32_t s = c.reversed ? 3 - k : k;
          if (y == 4) {  // outside the common rectangle
            ASSERT_EQ(std::memcmp(Byte(dst, x, y, 0), &before[y * dst.rowBytes + x * dst.bytesPerPixel],
                                  static_cast<size_t>(dst.bytesPerPixel)), 0);
          } else if (IsQuadFloat(c.from) && IsQuadFloat(c.to)) {
            ASSERT_EQ(*Float(dst, x, y, k), *Float(src, x, y, s));
          } else if (IsQuadFloat(c.to)) {
            ASSERT_EQ(*Float(dst, x, y, k), static_cast<float>(*Byte(src, x, y, s) * double(0.003921569f)));
          } else if (IsQuadFloat(c.from)) {
            const double v = std::fmin(1.0, std::fmax(0.0, *Float(src, x, y, s)));
            ASSERT_EQ(*Byte(dst, x, y, k), static_cast<int>(std::floor(v * 255 + 0.5)));
          } else {
            ASSERT_EQ(*Byte(dst, x, y, k), *Byte(src, x, y, s));
          }
        }
  }
}

TEST(ConvertImage, UnpairedFormatsWriteNothing) {
  struct Case {
    int32_t from, fromBytes, to, toBytes;
  };
  const Case cases[] = {
      {kFormatBgra8, 4, kFormatBgra8, 4},         {kFormatBgraFloat, 16, kFormatBgraFloat, 16},
      {kFormatArgb8, 4, kFormatBgraFloat, 16},    {kFormatBgraFloat, 16, kFormatArgb8, 4},
      {kFormatGray8, 1, kFormatBgra8, 4},         {kFormatBgra8, 4, kFormatSingle32, 4},
  };
  for (const Case& c : cases) {
    ImageBuffer src, dst;
    MakeImage(&src, 3, 3, c.fromBytes, c.from, 1);
    MakeImage(&dst, 3, 3, c.toBytes, c.to, 2);
    const std::vector<uint8_t> before = Bytes(dst);
    EXPECT_FALSE(ConvertImage(&src, &dst)) << c.from << " -> " << c.to;
    EXPECT_EQ(Bytes(dst), before);
  }
}

TEST(ReverseChannels, InPlaceCoversTheWholeImage) {
  ImageBuffer image;
  MakeImage(&image, 7, 5, 4, kFormatArgb8, 3);
  const std::vector<uint8_t> before = Bytes(image);
  ImageBuffer smaller;  // a view of the same pixels, smaller
  smaller.SubRect(image, 0, 0, 2, 2);
  smaller.format = kFormatArgb8;
  ASSERT_TRUE(ReverseChannels8(&smaller, &image));
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 7; ++x)
      for (int32_t k = 0; k < 4; ++k)
        ASSERT_EQ(*Byte(image, x, y, k), before[y * image.rowBytes + x * 4 + 3 - k]);

  ImageBuffer floats;
  MakeFloatImage(&floats, 3, 2, kFormatBgraFloat, 4);
  const float first = *Float(floats, 2, 1, 0);
  const float second = *Float(floats, 2, 1, 1);
  ASSERT_TRUE(ReverseChannels(&floats, &floats));
  EXPECT_EQ(*Float(floats, 2, 1, 3), first);
  EXPECT_EQ(*Float(floats, 2, 1, 2), second);
}

TEST(ReverseChannels, RefusesMissingImagesAndOtherFormats) {
  ImageBuffer image, grey, empty;
  MakeImage(&image, 2, 2, 4, kFormatBgra8);
  MakeImage(&grey, 2, 2, 1, kFormatGray8);
  EXPECT_FALSE(ReverseChannels(&image, nullptr));
  EXPECT_FALSE(ReverseChannels(nullptr, &image));
  EXPECT_FALSE(ReverseChannels(&empty, &image));
  EXPECT_FALSE(ReverseChannels(&grey, &grey));
  EXPECT_FALSE(ReverseChannels8(&grey, &image));
  EXPECT_FALSE(ReverseChannelsFloat(&image, &image));
}

}  // namespace
}  // namespace tw
