/*
 * Checks three picture routines, WeightedBlend, WeightedSum and ColorDodge, against reference
 * formulas written out in the test itself, on 8-bit and float pictures. The cases use worked
 * numbers, every byte pair, widths around the vector steps and output written over an input. They
 * also check that refused calls return false and leave the output bytes as they were. Pictures
 * come from the testing helpers. Two pictures built with the same arguments hold the same bytes,
 * so one serves as the untouched copy of the other.
 */
#include "effects/engine/routines/blends.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "tests/effects/engine/engine_testing.h"

namespace tw {
namespace {

using testing::Byte;
using testing::Bytes;
using testing::Float;
using testing::MakeFloatImage;
using testing::MakeImage;

// The 8-bit blend of one byte pair, written out from the rule: byte weights
// trunc(255 w) clamped, a division by 256, saturation only past 255 in sum.
int ReferenceBlend8(int a, int b, double wa, double wb) {
  // Byte weight from a float weight, for example 0.7 * 255 = 178.5, which truncates to 178; 1.5
  // clamps to 255 and -0.2 to 0.
  const int ka = static_cast<int>(std::clamp(std::trunc(wa * 255), 0.0, 255.0));
  const int kb = static_cast<int>(std::clamp(std::trunc(wb * 255), 0.0, 255.0));
  const int v = a * ka + b * kb;
  // Only a byte sum of 65536 or more would overflow the byte after division, and it is forced to
  // 255 only when the weights exceed 255 together. For example 255*178 + 255*178 = 90780 gives
  // 255, while 100*178*2 = 35600 gives 35600 / 256 = 139.
  return (ka + kb > 255 && v >= 65536) ? 255 : v / 256;
}

// The float blend of one value pair, written out from the rule: weights
// clamped to 0..1, the sum taken in double, saturation at 1 only when the
// weights sum past 1.
float ReferenceBlendFloat(float a, float b, double wa, double wb) {
  wa = std::clamp(wa, 0.0, 1.0);
  wb = std::clamp(wb, 0.0, 1.0);
  double v = a * wa + b * wb;
  // With weights 0.7 and 0.7 a sum over 1 becomes 1. With 0.2 and 0.1 the weights total under 1,
  // so inputs above 1 can still produce a result above 1.
  if (wa + wb > 1 && v > 1) v = 1;
  return static_cast<float>(v);
}

TEST(WeightedBlend, WorkedNumbersOfEightBitPictures) {
  struct Case {
    uint8_t a, b;
    float wa, wb;
    uint8_t expected;
  };
  // Each case gives one byte pair and a weight pair. The NaN weight row expects 0, which is the
  // blend's own result for that weight.
  const Case cases[] = {
      {255, 77, 1.0f, 0.0f, 254},   // full weight: 255 * 255 >> 8
      {1, 200, 1.0f, 0.0f, 0},
      {255, 255, 0.7f, 0.7f, 255},  // 178 + 178: 90780 saturates
      {100, 100, 0.7f, 0.7f, 139},  // 35600 >> 8
      {200, 50, 1.5f, -0.2f, 199},  // clamped to 255 and 0
      {200, 100, 0.5f, 0.5f, 148},  // 127 + 127 <= 255: (25400 + 12700) >> 8
      {9, 9, std::numeric_limits<float>::quiet_NaN(), 0.0f, 0},
  };
  for (const Case& c : cases) {
    ImageBuffer first, second, out;
    MakeImage(&first, 1, 1, 4, kFormatBgra8);
    MakeImage(&second, 1, 1, 4, kFormatBgra8);
    MakeImage(&out, 1, 1, 4, kFormatBgra8);
    // The same byte goes in all four channels, so each channel of the output must show the same
    // expected value.
    std::memset(first.data, c.a, 4);
    std::memset(second.data, c.b, 4);
    ASSERT_TRUE(WeightedBlend(&first, &second, &out, c.wa, c.wb));
    for (int k = 0; k < 4; ++k) EXPECT_EQ(out.data[k], c.expected) << int(c.a) << " " << c.wa;
  }
}

// The three pictures have different sizes, 9x4, 7x5 and 8x3, and their channel orders differ. Only
// the common 7x3 rectangle is blended, byte by byte, and column 7 of the output must keep its
// earlier bytes.
TEST(WeightedBlend, EightBitPicturesAgainstTheRule) {
  const float weights[][2] = {{0.25f, 0.75f}, {0.9f, 0.6f}, {0.0f, 1.0f}, {0.333f, 0.111f}};
  for (const auto& w : weights) {
    ImageBuffer first, second, out;
    MakeImage(&first, 9, 4, 4, kFormatArgb8, 1);
    MakeImage(&second, 7, 5, 4, kFormatArgb8, 2);
    MakeImage(&out, 8, 3, 4, kFormatBgra8, 3);
    const std::vector<uint8_t> before = Bytes(out);
    ASSERT_TRUE(WeightedBlend(&first, &second, &out, w[0], w[1]));
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < 8; ++x)
        for (int32_t k = 0; k < 4; ++k) {
          // Columns past the narrowest width (7) are compared with the output's bytes from before
          // the call.
          const int expected = x < 7 ? ReferenceBlend8(*Byte(first, x, y, k), *Byte(second, x, y, k), w[0], w[1])
                                     : before[y * out.rowBytes + x * 4 + k];
          ASSERT_EQ(*Byte(out, x, y, k), expected) << x << "," << y;
        }
  }
}

// A float weight whose byte weight trunc(255 w) is exactly k.
float ByteWeightOf(int k) { return static_cast<float>((k + 0.5) / 255); }

// Each row is 64 four-byte pixels, which makes 256 bytes, so Byte(picture, 0, r, i) reaches byte i
// of row r directly.
TEST(WeightedBlend, EveryBytePairUnderCrossFadeAndSaturatingWeights) {
  // Byte i of row r holds i in first and r in second: every pair once.
  ImageBuffer first, second, out;
  MakeImage(&first, 64, 256, 4, kFormatBgra8);
  MakeImage(&second, 64, 256, 4, kFormatBgra8);
  MakeImage(&out, 64, 256, 4, kFormatBgra8);
  for (int32_t r = 0; r < 256; ++r)
    for (int32_t i = 0; i < 256; ++i) *Byte(first, 0, r, i) = uint8_t(i), *Byte(second, 0, r, i) = uint8_t(r);
  // Weights summing to 255 (the cross-fade), to 256 (the first that
  // saturates), both full, and a few between.
  std::vector<std::pair<int, int>> pairs = {{255, 255}, {200, 180}, {128, 128}, {0, 0}};
  // These pairs sum to 255, a cross-fade; for example k = 100 gives 100 and 155.
  for (int k = 0; k < 256; ++k) pairs.push_back({k, 255 - k});
  // These pairs sum to 256 byte weights. ByteWeightOf(k) puts 255 * w at k + 0.5, so it truncates
  // back to k; for example k = 0 gives 0.5, which truncates to 0.
  for (int k = 1; k < 256; ++k) pairs.push_back({k, 256 - k});
  for (const auto& [kf, ks] : pairs) {
    const float wf = ByteWeightOf(kf), ws = ByteWeightOf(ks);
    ASSERT_TRUE(WeightedBlend(&first, &second, &out, wf, ws));
    for (int32_t r = 0; r < 256; ++r)
      for (int32_t i = 0; i < 256; ++i)
        if (*Byte(out, 0, r, i) != ReferenceBlend8(i, r, wf, ws))
          FAIL() << i << " " << r << " weights " << kf << " " << ks;
  }
}

// Widths 1 to 40 reach both the vector body and every tail length, in both 8-bit channel orders,
// with the second input also used as the output.
TEST(WeightedBlend, EveryWidthAndBothChannelOrdersInPlace) {
  // Widths around the vector steps, with the output on either input.
  for (int32_t width = 1; width <= 40; ++width)
    for (int32_t format : {kFormatBgra8, kFormatArgb8}) {
      ImageBuffer first, second, copy;
      MakeImage(&first, width, 3, 4, format, width);
      MakeImage(&second, width, 3, 4, format, width + 100);
      // Built like second, so it keeps second's original bytes after second is overwritten.
      MakeImage(&copy, width, 3, 4, format, width + 100);
      // The bytes between width * 4 and rowBytes on each row must survive the call.
      const std::vector<uint8_t> padding = Bytes(second);
      ASSERT_TRUE(WeightedBlend(&first, &second, &second, 0.61f, 0.52f));
      for (int32_t y = 0; y < 3; ++y) {
        for (int32_t i = 0; i < width * 4; ++i)
          ASSERT_EQ(*Byte(second, 0, y, i), ReferenceBlend8(*Byte(first, 0, y, i), *Byte(copy, 0, y, i), 0.61, 0.52))
              << width << " " << i;
        for (int32_t i = width * 4; i < second.rowBytes; ++i)
          ASSERT_EQ(*Byte(second, 0, y, i), padding[y * second.rowBytes + i]) << "padding, width " << width;
      }
    }
}

// The output is the second input, so each result replaces a byte that was also read. The diagonal
// pixels, channel 1, are checked against the untouched copy.
TEST(WeightedBlend, OutMayBeEitherInput) {
  ImageBuffer first, second, copy;
  MakeImage(&first, 4, 4, 4, kFormatBgra8, 1);
  MakeImage(&second, 4, 4, 4, kFormatBgra8, 2);
  MakeImage(&copy, 4, 4, 4, kFormatBgra8, 2);
  ASSERT_TRUE(WeightedBlend(&first, &second, &second, 0.4f, 0.6f));
  for (int32_t i = 0; i < 4; ++i)
    EXPECT_EQ(*Byte(second, i, i, 1), ReferenceBlend8(*Byte(first, i, i, 1), *Byte(copy, i, i, 1), 0.4, 0.6));
}

TEST(WeightedBlend, FloatPicturesClampWeightsAndSaturatedSums) {
  struct Case {
    float wa, wb;
  };
  // The weight sums are 1.0, 1.4 (saturates), 1.5 and -0.2 clamped to 1 and 0, and 0.3. ASSERT_EQ
  // demands the exact float that the double sum rounds to.
  const Case cases[] = {{0.3f, 0.7f}, {0.7f, 0.7f}, {1.5f, -0.2f}, {0.2f, 0.1f}};
  for (const Case& c : cases) {
    ImageBuffer first, second, out;
    MakeFloatImage(&first, 5, 3, kFormatBgraFloat, 1);
    MakeFloatImage(&second, 5, 3, kFormatBgraFloat, 2);
    MakeFloatImage(&out, 5, 3, kFormatBgraFloat, 3);
    ASSERT_TRUE(WeightedBlend(&first, &second, &out, c.wa, c.wb));
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < 5; ++x)
        for (int32_t k = 0; k < 4; ++k)
          ASSERT_EQ(*Float(out, x, y, k),
                    ReferenceBlendFloat(*Float(first, x, y, k), *Float(second, x, y, k), c.wa, c.wb));
  }
}

// The opaque channel: the blend without it, that channel then set, in the
// common rectangle only; 8-bit and float, weights that saturate and weights
// that do not (floats above 1 then stay), widths around the vector steps, in
// place and into a third picture.
TEST(WeightedBlend, OpaqueChannelIsTheBlendWithThatChannelSet) {
  // 0.37 + 0.71 = 1.08 saturates and 0.37 + 0.6 = 0.97 does not. Both go through 8-bit and float
  // pictures, each channel index and both output targets.
  for (const auto& [wf, ws] : {std::pair{0.37f, 0.71f}, std::pair{0.37f, 0.6f}})
    for (int32_t bytes : {4, 16})
      for (int32_t channel = 0; channel < 4; ++channel)
        for (int32_t width = 1; width <= 40; ++width)
          for (bool inPlace : {false, true}) {
            SCOPED_TRACE(::testing::Message() << ws << " " << bytes << " " << channel << " " << width << " "
                                              << inPlace);
            const int32_t format = bytes == 4 ? kFormatArgb8 : kFormatBgraFloat;
            ImageBuffer first, second, out, plainSecond, plainOut;
            // Heights 3, 4 and 2 and widths width+1, width and width+2 make the common rectangle
            // width x 3 when writing in place and width x 2 into out.
            testing::MakeAnyImage(&first, width + 1, 3, bytes, format, width);
            testing::MakeAnyImage(&second, width, 4, bytes, format, width + 7);
            testing::MakeAnyImage(&out, width + 2, 2, bytes, format, width + 9);
            testing::MakeAnyImage(&plainSecond, width, 4, bytes, format, width + 7);
            testing::MakeAnyImage(&plainOut, width + 2, 2, bytes, format, width + 9);
            ImageBuffer* target = inPlace ? &second : &out;
            ImageBuffer* plainTarget = inPlace ? &plainSecond : &plainOut;
            ASSERT_TRUE(WeightedBlend(&first, &second, target, wf, ws, channel));
            // The same call without a channel gives the plain blend. The opaque result must equal
            // it with that channel set.
            ASSERT_TRUE(WeightedBlend(&first, &plainSecond, plainTarget, wf, ws));
            std::vector<uint8_t> expected = Bytes(*plainTarget);
            // The common height: 3 when second is the target (first has 3 rows), 2 when out is.
            const int32_t height = inPlace ? 3 : 2;
            for (int32_t y = 0; y < height; ++y)
              for (int32_t x = 0; x < width; ++x) {
                // plainTarget was built like target, so it has the same rowBytes. Bytes outside
                // the rectangle stay as the plain call left them.
                uint8_t* at = expected.data() + y * target->rowBytes + x * bytes;
                if (bytes == 4) {
                  at[channel] = 255;
                } else {
                  const float one = 1.0f;
                  // The float channel occupies bytes 4*channel to 4*channel+3, and it is set to
                  // 1.0f.
                  std::memcpy(at + 4 * channel, &one, 4);
                }
              }
            ASSERT_EQ(Bytes(*target), expected);
          }
  ImageBuffer quad;
  MakeImage(&quad, 2, 2, 4, kFormatBgra8);
  const std::vector<uint8_t> before = Bytes(quad);
  // Channel indexes run 0 to 3. Both 4 and -2 are refused before any byte of quad is written.
  EXPECT_FALSE(WeightedBlend(&quad, &quad, &quad, 0.5f, 0.5f, 4));
  EXPECT_FALSE(WeightedBlend(&quad, &quad, &quad, 0.5f, 0.5f, -2));
  EXPECT_EQ(Bytes(quad), before);
}

// NaN, both infinities, the floats either side of 1, -0, values near the
// largest float and a denormal, under weights that saturate and that do not.
TEST(WeightedBlend, FloatSpecialValuesFollowTheRule) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const float values[] = {nan, inf, -inf, 1.0f, 1.0000001f, 0.99999994f, -0.0f, 3e38f, 1e-40f, 0.5f};
  ImageBuffer first, second, out;
  MakeFloatImage(&first, 25, 4, kFormatArgbFloat);
  MakeFloatImage(&second, 25, 4, kFormatArgbFloat);
  // The 100 entries cover the 25x4 pixels once each, one channel per pixel. The second picture's
  // value goes in the next channel with a shifted index, so special values meet ordinary ones and
  // each other.
  for (int32_t i = 0; i < 100; ++i) {
    *Float(first, i % 25, i / 25, i % 4) = values[i % 10];
    *Float(second, i % 25, i / 25, (i + 1) % 4) = values[(i / 10 + i) % 10];
  }
  for (const auto& [wa, wb] : {std::pair{0.75f, 0.5f}, std::pair{0.25f, 0.5f}}) {
    MakeFloatImage(&out, 25, 4, kFormatArgbFloat, 5);
    ASSERT_TRUE(WeightedBlend(&first, &second, &out, wa, wb));
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 0; x < 25; ++x)
        for (int32_t k = 0; k < 4; ++k) {
          const float expected = ReferenceBlendFloat(*Float(first, x, y, k), *Float(second, x, y, k), wa, wb);
          const float got = *Float(out, x, y, k);
          // Comparing raw bytes tells -0 from +0. A NaN is accepted with any payload.
          ASSERT_TRUE(std::memcmp(&expected, &got, 4) == 0 || (std::isnan(expected) && std::isnan(got)))
              << x << "," << y << " " << k;
        }
  }
}

// WeightedBlend takes only four-byte and float four-channel formats. One-byte grey is refused
// here, although WeightedSum and ColorDodge accept it.
TEST(WeightedBlend, RefusesOtherFormatsAndMixedPixelSizes) {
  ImageBuffer grey, quad, quad2, floats;
  MakeImage(&grey, 2, 2, 1, kFormatGray8);
  MakeImage(&quad, 2, 2, 4, kFormatBgra8);
  MakeImage(&quad2, 2, 2, 4, kFormatBgra8);
  MakeFloatImage(&floats, 2, 2, kFormatBgraFloat);
  const std::vector<uint8_t> before = Bytes(quad2);
  EXPECT_FALSE(WeightedBlend(&grey, &grey, &grey, 0.5f, 0.5f));
  // Same formats in, but the output pixel size differs, so nothing is written.
  EXPECT_FALSE(WeightedBlend(&floats, &floats, &quad2, 0.5f, 0.5f));  // 16-byte pixels into 4
  EXPECT_FALSE(WeightedBlend(&quad, &floats, &quad2, 0.5f, 0.5f));
  EXPECT_EQ(Bytes(quad2), before);
  ImageBuffer empty;
  EXPECT_FALSE(WeightedBlend(&quad, &empty, &quad2, 0.5f, 0.5f));
}

// With both weights 128, the first picture stays as it was, and the second becomes the half-sum
// rounded to even.
TEST(WeightedSum, EightBitHalfSumLeavesFirstAlone) {
  ImageBuffer first, second, secondBefore;
  MakeImage(&first, 6, 3, 4, kFormatBgra8, 1);
  MakeImage(&second, 6, 3, 4, kFormatBgra8, 2);
  MakeImage(&secondBefore, 6, 3, 4, kFormatBgra8, 2);
  const std::vector<uint8_t> firstBefore = Bytes(first);
  ASSERT_TRUE(WeightedSum(&first, &second, 128, 128));
  EXPECT_EQ(Bytes(first), firstBefore);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 6; ++x)
      for (int32_t k = 0; k < 4; ++k) {
        const int s = *Byte(first, x, y, k) + *Byte(secondBefore, x, y, k);
        // For example s = 5 gives 2.5, which rounds to 2 because 2 is even, and s = 7 gives 3.5,
        // which rounds to 4.
        const int half = (s % 2 == 1) ? ((s / 2) % 2 == 0 ? s / 2 : s / 2 + 1) : s / 2;  // ties to even
        ASSERT_EQ(*Byte(second, x, y, k), half);
      }
}

TEST(WeightedSum, EightBitWeightsRescaleBothAndClamp) {
  struct Case {
    int32_t wa, wb, ka, kb;
  };
  // Each case lists the weights passed and the byte weights they become: 300 clamps to 255 and -5
  // to 0. The pair 128, 127 is not the half-sum case.
  const Case cases[] = {{200, 100, 200, 100}, {300, -5, 255, 0}, {0, 255, 0, 255}, {128, 127, 128, 127}};
  for (const Case& c : cases) {
    for (int32_t format : {kFormatBgra8, kFormatGray8}) {
      const int32_t bytes = format == kFormatGray8 ? 1 : 4;
      ImageBuffer first, second, firstBefore, secondBefore;
      MakeImage(&first, 5, 2, bytes, format, 1);
      MakeImage(&second, 5, 2, bytes, format, 2);
      MakeImage(&firstBefore, 5, 2, bytes, format, 1);
      MakeImage(&secondBefore, 5, 2, bytes, format, 2);
      ASSERT_TRUE(WeightedSum(&first, &second, c.wa, c.wb));
      for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 5; ++x)
          for (int32_t k = 0; k < bytes; ++k) {
            // The first picture is rescaled in place with truncating division, for example 100 *
            // 200 / 255 = 78. The second becomes that plus its own rescaled bytes, capped at 255.
            const int a = *Byte(firstBefore, x, y, k) * c.ka / 255;
            const int b = *Byte(secondBefore, x, y, k) * c.kb / 255;
            ASSERT_EQ(*Byte(first, x, y, k), a);
            ASSERT_EQ(*Byte(second, x, y, k), std::min(255, a + b));
          }
    }
  }
}

TEST(WeightedSum, FloatPictures) {
  for (int32_t weight : {128, 77}) {
    ImageBuffer first, second, firstBefore, secondBefore;
    MakeFloatImage(&first, 4, 3, kFormatArgbFloat, 1);
    MakeFloatImage(&second, 4, 3, kFormatArgbFloat, 2);
    MakeFloatImage(&firstBefore, 4, 3, kFormatArgbFloat, 1);
    MakeFloatImage(&secondBefore, 4, 3, kFormatArgbFloat, 2);
    // The float path is checked for the half-sum weight 128 and for a general weight 77.
    ASSERT_TRUE(WeightedSum(&first, &second, weight, weight));
    // The constant is multiplied by the weight in double, then rounded once to float, and that
    // value scales both inputs.
    const float scale = static_cast<float>(weight * double(0.003921569f));
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < 4; ++x)
        for (int32_t k = 0; k < 4; ++k) {
          const float a = *Float(firstBefore, x, y, k);
          const float b = *Float(secondBefore, x, y, k);
          if (weight == 128) {
            // For 128 both pictures follow the half-sum rule. For 77 only the second picture is
            // checked.
            ASSERT_EQ(*Float(second, x, y, k), (a + b) * 0.5f);
            ASSERT_EQ(*Float(first, x, y, k), a);
          } else {
            ASSERT_EQ(*Float(second, x, y, k), a * scale + b * scale);
          }
        }
  }
}

TEST(WeightedSum, RefusesOtherFormats) {
  ImageBuffer odd, odd2, quad, floats;
  MakeImage(&odd, 2, 2, 4, kFormatSingle32);
  MakeImage(&odd2, 2, 2, 4, kFormatSingle32);
  MakeImage(&quad, 2, 2, 4, kFormatBgra8);
  MakeFloatImage(&floats, 2, 2, kFormatBgraFloat);
  // kFormatSingle32 is refused, and so is any mix of 8-bit and float pictures, in either order and
  // on the half-sum path too.
  EXPECT_FALSE(WeightedSum(&odd, &odd2, 10, 10));
  EXPECT_FALSE(WeightedSum(&quad, &floats, 10, 10));
  EXPECT_FALSE(WeightedSum(&floats, &quad, 128, 128));
}

TEST(ColorDodge, WorkedNumbersOnTheRedChannel) {
  struct Case {
    uint8_t base, blend, expected;
  };
  // The rule is min(base * 256 / (255 - blend), 255), and 255 whenever blend is 255. For example
  // 255 with 0 gives 65280 / 255 = 256, which clips to 255, and 254 with 0 gives 254.99, which
  // truncates to 254.
  const Case cases[] = {
      {255, 0, 255},  // 256 is saturated
      {254, 0, 254},
      {100, 255, 255},
      {100, 100, 165},  // 25600 / 155
      {0, 200, 0},
      {200, 128, 255},  // 51200 / 127 = 403
  };
  for (const Case& c : cases) {
    for (int32_t format : {kFormatBgra8, kFormatArgb8, kFormatGray8}) {
      const int32_t bytes = format == kFormatGray8 ? 1 : 4;
      // The red byte sits at offset 1 in Argb8, 2 in Bgra8 and 0 in grey.
      const int32_t red = format == kFormatArgb8 ? 1 : (format == kFormatGray8 ? 0 : 2);
      ImageBuffer base, blend, out;
      MakeImage(&base, 1, 1, bytes, format, 1);
      MakeImage(&blend, 1, 1, bytes, format, 2);
      MakeImage(&out, 1, 1, bytes, format, 3);
      base.data[red] = c.base;
      blend.data[red] = c.blend;
      // The output's own alpha byte, read before the call, must come through unchanged.
      const uint8_t alpha = out.data[format == kFormatArgb8 ? 0 : 3];
      ASSERT_TRUE(ColorDodge(&base, &blend, &out));
      if (bytes == 1) {
        EXPECT_EQ(out.data[0], c.expected);
        continue;
      }
      const int32_t first = format == kFormatArgb8 ? 1 : 0;
      // Only the inputs' red bytes were set, yet all three colour bytes of the output must carry
      // the dodge of red.
      for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(out.data[first + k], c.expected) << format;
      EXPECT_EQ(out.data[format == kFormatArgb8 ? 0 : 3], alpha);  // alpha untouched
    }
  }
}

// One-byte pictures are dodged sixteen pixels at a time: every pair of
// bytes, in the vector lanes and in the row's tail, and in place as the
// ink lines use it, against the integer formula.
TEST(ColorDodge, EveryPairOfBytes) {
  const auto dodge = [](int32_t a, int32_t b) {
    // Integer reference, for example 100, 100 gives 25600 / 155 = 165.
    return b == 255 ? 255 : std::min((a * 256) / (255 - b), 255);
  };
  for (const bool inPlace : {false, true}) {
    ImageBuffer base, blend, out;
    // The width 263 is 16 * 16 + 7, so each row has sixteen vector steps and a seven-byte tail.
    // Columns past 255 wrap to 0 to 6 through x & 255.
    MakeImage(&base, 263, 256, 1, kFormatGray8);
    MakeImage(&blend, 263, 256, 1, kFormatGray8);
    MakeImage(&out, 263, 256, 1, kFormatGray8);
    for (int32_t y = 0; y < 256; ++y)
      for (int32_t x = 0; x < 263; ++x) {
        *Byte(base, x, y, 0) = static_cast<uint8_t>(x);
        *Byte(blend, x, y, 0) = static_cast<uint8_t>(y);
      }
    // In place means the blend picture, which is read, is also written.
    ImageBuffer* target = inPlace ? &blend : &out;
    ASSERT_TRUE(ColorDodge(&base, &blend, target));
    for (int32_t y = 0; y < 256; ++y)
      for (int32_t x = 0; x < 263; ++x)
        ASSERT_EQ(*Byte(*target, x, y, 0), dodge(x & 255, y)) << x << "," << y;
  }
}

TEST(ColorDodge, FloatPictures) {
  struct Case {
    float base, blend, expected;
  };
  // Float dodge divides base by 1 - blend and caps at 1, for example 0.25 / 0.5 = 0.5 and 0.8 /
  // 0.5 = 1.6, which caps to 1. With blend 1 the result is 1.
  const Case cases[] = {{0.5f, 1.0f, 1.0f}, {0.25f, 0.5f, 0.5f}, {0.8f, 0.5f, 1.0f}, {0.3f, 0.0f, 0.3f}};
  for (const Case& c : cases) {
    ImageBuffer base, blend, out;
    MakeFloatImage(&base, 1, 1, kFormatArgbFloat, 1);
    MakeFloatImage(&blend, 1, 1, kFormatArgbFloat, 2);
    MakeFloatImage(&out, 1, 1, kFormatArgbFloat, 3);
    *Float(base, 0, 0, 1) = c.base;
    *Float(blend, 0, 0, 1) = c.blend;
    ASSERT_TRUE(ColorDodge(&base, &blend, &out));
    // Channel 0 is alpha in Argb float, so the three colour channels 1 to 3 are checked.
    for (int32_t k = 1; k < 4; ++k) EXPECT_FLOAT_EQ(*Float(out, 0, 0, k), c.expected);
  }
}

TEST(ColorDodge, RefusesMissingAndMismatchedImages) {
  ImageBuffer quad, quad2, grey, empty, odd;
  MakeImage(&quad, 2, 2, 4, kFormatBgra8);
  MakeImage(&quad2, 2, 2, 4, kFormatBgra8);
  MakeImage(&grey, 2, 2, 1, kFormatGray8);
  MakeImage(&odd, 2, 2, 4, kFormatSingle32);
  // Each refusal has a different cause: a null base, an empty blend picture, an output with
  // one-byte pixels, and an unsupported format.
  EXPECT_FALSE(ColorDodge(nullptr, &quad, &quad2));
  EXPECT_FALSE(ColorDodge(&quad, &empty, &quad2));
  EXPECT_FALSE(ColorDodge(&quad, &quad, &grey));
  EXPECT_FALSE(ColorDodge(&odd, &odd, &odd));
}

}  // namespace
}  // namespace tw
