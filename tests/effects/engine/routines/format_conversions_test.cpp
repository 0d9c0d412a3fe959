/*
 * Checks pixel conversions between four-byte and four-float images, and the channel-reversal
 * routines, against rules worked out in the test itself. A byte becomes the byte times the
 * byte-to-unit float, multiplied in double and rounded once to float. A float becomes a byte by
 * sending NaN to 0, clamping to 0..1 and rounding half up. Pairs marked reversed swap the channel
 * order, so component k reads source component 3 - k. Only the rectangle both images share is
 * written, and a pair the routine does not support returns false with the destination untouched.
 */
#include "effects/engine/routines/format_conversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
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
  // Expected units are byte / 255 as floats: 1 gives 0.003921569 and 128 gives 0.50196081, and
  // each byte must survive the round trip back unchanged.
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
  // EXPECT_EQ rather than EXPECT_FLOAT_EQ: 255 times the byte-to-unit factor must round to exactly
  // 1.0f, not merely within a few units in the last place.
  bytes.data[0] = 255;
  ASSERT_TRUE(ConvertImage(&bytes, &floats));
  EXPECT_EQ(*Float(floats, 0, 0, 0), 1.0f);  // exactly
}

TEST(ConvertImage, FloatsClampAndRoundHalfUp) {
  struct Case {
    float unit;
    uint8_t byte;
  };
  // Worked: 0.5 gives 127.5 + 0.5 = 128, truncated to 128; 0.498 gives 126.99 + 0.5 = 127.49,
  // truncated to 127. 1.7 and infinity clamp to 255, -0.2 clamps to 0, and NaN maps to 0.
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

// Bit for bit the scalar rules, each way and in both orders: every byte in
// every channel, and floats on and beside every rounding boundary of the
// bytes ((2k - 1) / 510 and k / 255, a few steps either side) with the
// special values (signed zeros, subnormals, infinities, NaNs).
TEST(ConvertImage, MatchesTheScalarRulesOnEveryByteAndEveryBoundary) {
  const auto toUnit = [](uint8_t x) { return static_cast<float>(static_cast<double>(x) * double(kByteToUnit)); };
  const auto toByte = [](float v) -> uint8_t {
    // A NaN is the only float unequal to itself, and it must be caught here because both
    // comparisons below are false for NaN and would let it through the clamp.
    if (v != v) return 0;
    const double clamped = v < 0.0f ? 0.0 : (v > 1.0f ? 1.0 : static_cast<double>(v));
    // Adding 0.5 and truncating rounds half up, so the byte steps from k - 1 to k at (2k - 1) /
    // 510, the boundaries gathered below.
    return static_cast<uint8_t>(static_cast<int32_t>(clamped * 255 + 0.5));
  };
  const auto bits = [](const float& f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
  };
  std::vector<float> floats = {0.0f, -0.0f, 1.0f, std::nextafter(1.0f, 2.0f), 1e30f, -1e-30f,
                               std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::denorm_min(),
                               std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                               std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN()};
  // k runs to 256 so the last boundaries lie above 1 and exercise the clamp, while k = 0 gives
  // -1/510, just below zero.
  for (int k = 0; k <= 256; ++k)
    for (const double boundary : {(2.0 * k - 1) / 510, k / 255.0}) {
      float f = static_cast<float>(boundary);
      // Start three floats below the boundary and take seven consecutive floats, so the boundary
      // sits in the middle with three neighbours on each side.
      for (int step = 0; step < 3; ++step) f = std::nextafter(f, -1.0f);
      for (int step = 0; step < 7; ++step, f = std::nextafter(f, 2.0f)) floats.push_back(f);
    }
  // Four floats a pixel and 64 pixels a row, plus one row for the remainder: 3610 floats fill 903
  // pixels, so 15 rows. Entries past the list keep what the image was made with and are checked by
  // the same rule.
  const int32_t width = 64, height = 1 + static_cast<int32_t>(floats.size() / 4 / width);
  struct Pair {
    int32_t bytes, units;
    bool reversed;
  };
  // The third pair crosses channel orders, so component k of the float image comes from byte
  // component 3 - k.
  for (const Pair p : {Pair{kFormatBgra8, kFormatBgraFloat, false}, Pair{kFormatArgb8, kFormatArgbFloat, false},
                       Pair{kFormatBgra8, kFormatArgbFloat, true}}) {
    SCOPED_TRACE(::testing::Message() << p.bytes << " <-> " << p.units);
    ImageBuffer bytes, units;
    MakeImage(&bytes, 64, 4, 4, p.bytes);
    MakeFloatImage(&units, 64, 4, p.units);
    // Channel k of pixel p holds p + 64 k: every byte in every channel.
    for (int32_t i = 0; i < 64 * 4 * 4; ++i)
      Byte(bytes, (i / 4) % 64, i / 256, 0)[i % 4] = static_cast<uint8_t>(i / 4 + 64 * (i % 4));
    ASSERT_TRUE(ConvertImage(&bytes, &units));
    for (int32_t i = 0; i < 64 * 4 * 4; ++i) {
      const int32_t x = (i / 4) % 64, y = i / 256, k = i % 4;
      ASSERT_EQ(bits(*Float(units, x, y, k)), bits(toUnit(*Byte(bytes, x, y, p.reversed ? 3 - k : k))));
    }
    // Floats back to bytes, the reversed pair read the other way round.
    const int32_t from = p.reversed ? kFormatArgbFloat : p.units, to = p.reversed ? kFormatBgra8 : p.bytes;
    ImageBuffer source, result;
    MakeFloatImage(&source, width, height, from);
    MakeImage(&result, width, height, 4, to);
    for (size_t i = 0; i < floats.size(); ++i)
      *Float(source, static_cast<int32_t>(i / 4 % width), static_cast<int32_t>(i / 4 / width),
             static_cast<int32_t>(i % 4)) = floats[i];
    ASSERT_TRUE(ConvertImage(&source, &result));
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x)
        for (int32_t k = 0; k < 4; ++k)
          ASSERT_EQ(*Byte(result, x, y, k), toByte(*Float(source, x, y, p.reversed ? 3 - k : k)))
              << "float " << *Float(source, x, y, p.reversed ? 3 - k : k);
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
    // Each image is made with the float or the byte helper according to its format, so every
    // pairing in the table gets a valid buffer.
    if (IsQuadFloat(c.from)) {
      MakeFloatImage(&src, 6, 4, c.from, 1);
    } else {
      MakeImage(&src, 6, 4, 4, c.from, 1);
    }
    if (IsQuadFloat(c.to)) {
      // The destination is 5 x 5 and the source 6 x 4: only the shared 5 x 4 rectangle is
      // converted, leaving destination row 4 as it was and source column 5 unread.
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
            // The same once-rounded product as the toUnit rule in the previous test, written here
            // with the factor as a literal.
            ASSERT_EQ(*Float(dst, x, y, k), static_cast<float>(*Byte(src, x, y, s) * double(0.003921569f)));
          } else if (IsQuadFloat(c.from)) {
            const double v = std::fmin(1.0, std::fmax(0.0, *Float(src, x, y, s)));
            // After the clamp the value is never negative, so floor(v * 255 + 0.5) agrees with the
            // truncating round-half-up rule used above.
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
  // Same-format pairs, byte and float pairs with different channel orders, and one-byte or
  // single-float formats have no conversion. Each must return false and leave every destination
  // byte as it was.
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
  // A 2 x 2 view at the origin that shares image's pixels. ReverseChannels8 is expected to reverse
  // all 7 x 5 destination pixels, not just the extent of the source.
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
  // In place on floats, channel 0 must end up in channel 3 and channel 1 in channel 2.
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
  // empty was never allocated, so it is refused like a null image. The last two checks confirm
  // that each sized variant rejects the other's pixel size.
  EXPECT_FALSE(ReverseChannels(&empty, &image));
  EXPECT_FALSE(ReverseChannels(&grey, &grey));
  EXPECT_FALSE(ReverseChannels8(&grey, &image));
  EXPECT_FALSE(ReverseChannelsFloat(&image, &image));
}

}  // namespace
}  // namespace tw
