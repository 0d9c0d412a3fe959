// Pixel-type conversions against worked values and exact closed forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "primitives/copy/copy.h"
#include "tests/support/image_testing.h"

namespace prim {
namespace {

using testing::TestImage;

// Converts one value in channel 0..2 of a one-pixel image.
uint16_t FloatTo16u(float v, int32_t mode) {
  // All four channels hold v so channels 0..2 can be compared with each other; the 16-byte source
  // step is one row of four floats and the 8-byte destination step one row of four uint16 values.
  const float src[4] = {v, v, v, v};
  // 0xAAAA marks unwritten elements, and channel 3 must still hold it after the call.
  uint16_t dst[4] = {0xAAAA, 0xAAAA, 0xAAAA, 0xAAAA};
  EXPECT_EQ(Convert_32f16u_AC4(src, 16, dst, 8, {1, 1}, mode), StatusOk);
  EXPECT_EQ(dst[0], dst[1]);
  EXPECT_EQ(dst[0], dst[2]);
  EXPECT_EQ(dst[3], 0xAAAA) << "channel 3 is not written";
  return dst[0];
}

// Each row gives the results of mode 0 (drop the fraction), mode 1 (half to even) and mode 2 (half
// away from zero). Values below zero, NaN and tiny values give 0, and values from 65535 up,
// infinity included, saturate to 65535. For 2.5, mode 0 gives 2, mode 1 the even 2 and mode 2
// gives 3.
TEST(Convert32f16u, RoundsByMode) {
  struct Row {
    float v;
    uint16_t truncated, halfEven, halfAway;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Row rows[] = {
      {-1.0f, 0, 0, 0},         {0.4f, 0, 0, 0},          {0.5f, 0, 0, 1},
      {1.5f, 1, 2, 2},          {2.5f, 2, 2, 3},          {3.5f, 3, 4, 4},
      {2.49f, 2, 2, 2},         {2.51f, 2, 3, 3},         {0.0f, 0, 0, 0},
      {-0.0f, 0, 0, 0},         {65534.5f, 65534, 65534, 65535},
      {65533.5f, 65533, 65534, 65534},
      {65535.0f, 65535, 65535, 65535},                    {70000.0f, 65535, 65535, 65535},
      {1e30f, 65535, 65535, 65535},                       {-1e30f, 0, 0, 0},
      {std::numeric_limits<float>::infinity(), 65535, 65535, 65535},
      {nan, 0, 0, 0},           {1e-30f, 0, 0, 0},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(FloatTo16u(r.v, 0), r.truncated) << r.v;
    EXPECT_EQ(FloatTo16u(r.v, 1), r.halfEven) << r.v;
    EXPECT_EQ(FloatTo16u(r.v, 2), r.halfAway) << r.v;
    // Modes outside 0..2, here 7 and -1, must round like mode 2.
    EXPECT_EQ(FloatTo16u(r.v, 7), r.halfAway) << "any other mode rounds half away: " << r.v;
    EXPECT_EQ(FloatTo16u(r.v, -1), r.halfAway) << r.v;
  }
}

TEST(Convert32f16u, EveryHalfwayPointOfTheRangeRoundsToEven) {
  // n + 0.5 for every n: mode 1 gives the even neighbour, mode 2 the upper one.
  for (int n = 0; n < 65535; ++n) {
    // n + 0.5 is exact in float for every n here, since it needs at most 17 significant bits. For
    // n = 3, both modes give 4; for n = 65534, mode 1 gives 65534 and mode 2 gives 65535.
    const float v = static_cast<float>(n) + 0.5f;
    const float src[4] = {v, v, v, 0};
    uint16_t even[4] = {}, away[4] = {};
    ASSERT_EQ(Convert_32f16u_AC4(src, 16, even, 8, {1, 1}, 1), StatusOk);
    ASSERT_EQ(Convert_32f16u_AC4(src, 16, away, 8, {1, 1}, 2), StatusOk);
    ASSERT_EQ(even[0], n % 2 == 0 ? n : n + 1) << n;
    ASSERT_EQ(away[0], n + 1) << n;
  }
}

// Chains four conversions over one 9x3 region: 16u to 8u saturates, 8u to 16s widens, 16u to 32f
// converts channels 0..2, and 32f back to 16u must restore the original values in each rounding
// mode.
TEST(Conversions, SaturateExtendAndConvertEveryChannelTheyOwn) {
  const int w = 9, h = 3;
  TestImage<uint16_t> wide(w, h, 4, 2, 6, 2);
  // About half the elements come from values at and around the 255 saturation edge and the 65535
  // maximum; the rest are random.
  wide.FillElements(5, [](auto& rng) {
    const uint16_t picks[] = {0, 1, 200, 255, 256, 65535};
    return rng() % 2 ? picks[rng() % 6] : static_cast<uint16_t>(rng());
  });
  TestImage<uint8_t> narrow(w, h, 4, 2, 10, 1);
  narrow.FillRandomBytes(6);
  TestImage<uint8_t> narrowExpected = narrow;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 4; ++c)
        narrowExpected(x, y, c) = static_cast<uint8_t>(std::min<int>(wide(x, y, c), 255));
  ASSERT_EQ(Convert_16u8u_C4(wide.data(), wide.step(), narrow.data(), narrow.step(), {w, h}),
            StatusOk);
  EXPECT_EQ(narrow.bytes(), narrowExpected.bytes());

  TestImage<int16_t> signedWide(w, h, 4, 2, 4, 2);
  signedWide.FillRandomBytes(7);
  TestImage<int16_t> signedExpected = signedWide;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 4; ++c) signedExpected(x, y, c) = narrow(x, y, c);
  ASSERT_EQ(Convert_8u16s_C4(narrow.data(), narrow.step(), signedWide.data(), signedWide.step(),
                             {w, h}),
            StatusOk);
  EXPECT_EQ(signedWide.bytes(), signedExpected.bytes());

  TestImage<float> floats(w, h, 4, 2, 8, 0);
  floats.FillRandomBytes(8);
  TestImage<float> floatsExpected = floats;
  // Channel 3 keeps its random bytes in the expected image, because the AC4 conversion writes only
  // channels 0..2.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) floatsExpected(x, y, c) = wide(x, y, c);
  ASSERT_EQ(Convert_16u32f_AC4(wide.data(), wide.step(), floats.data(), floats.step(), {w, h}),
            StatusOk);
  EXPECT_EQ(floats.bytes(), floatsExpected.bytes()) << "channel 3 keeps what it held";

  // And back: exact floats of integers come back unchanged in every mode.
  TestImage<uint16_t> back = wide;
  // Channel 3 gets a marker that the expected image keeps. Channels 0..2 are cleared afterwards,
  // so the conversion must write them for the bytes to match.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) back(x, y, 3) = 0x1234;
  TestImage<uint16_t> backExpected = back;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) back(x, y, c) = 0;
  // Every float here is an integer from 0 to 65535, so no mode has a fraction to resolve.
  for (int mode = 0; mode < 3; ++mode) {
    ASSERT_EQ(Convert_32f16u_AC4(floats.data(), floats.step(), back.data(), back.step(), {w, h},
                                 mode),
              StatusOk);
    EXPECT_EQ(back.bytes(), backExpected.bytes()) << mode;
  }
}

// Both 2x2 images have steps of exactly one row: 16 bytes of source and 8 of destination. 256,
// 300, 1000 and 65535 become 255, while 254 and 255 pass through.
TEST(Conversions, ContiguousImagesConvertAsOneRow) {
  const uint16_t src[2][8] = {{1, 256, 300, 65535, 7, 8, 9, 10}, {255, 254, 0, 1000, 5, 6, 7, 8}};
  uint8_t dst[2][8] = {};
  ASSERT_EQ(Convert_16u8u_C4(&src[0][0], 16, &dst[0][0], 8, {2, 2}), StatusOk);
  const uint8_t expected[2][8] = {{1, 255, 255, 255, 7, 8, 9, 10}, {255, 254, 0, 255, 5, 6, 7, 8}};
  EXPECT_EQ(std::memcmp(dst, expected, sizeof dst), 0);
}

// The four entries are wrapped behind one void-pointer signature so one table checks them all. The
// table fixes the check order: a null pointer wins over a zero size, a zero size wins over zero
// steps, and then a zero or negative step on either side is a step error.
TEST(Conversions, CheckPointersSizesThenSourceAndDestinationSteps) {
  std::vector<uint8_t> a(256, 1), b(256, 2);
  using Run = Status (*)(const void*, int32_t, void*, int32_t, ImageSize);
  const Run runs[] = {
      [](const void* s, int32_t ss, void* d, int32_t ds, ImageSize z) {
        return Convert_16u8u_C4(static_cast<const uint16_t*>(s), ss, static_cast<uint8_t*>(d), ds, z);
      },
      [](const void* s, int32_t ss, void* d, int32_t ds, ImageSize z) {
        return Convert_8u16s_C4(static_cast<const uint8_t*>(s), ss, static_cast<int16_t*>(d), ds, z);
      },
      [](const void* s, int32_t ss, void* d, int32_t ds, ImageSize z) {
        return Convert_16u32f_AC4(static_cast<const uint16_t*>(s), ss, static_cast<float*>(d), ds, z);
      },
      [](const void* s, int32_t ss, void* d, int32_t ds, ImageSize z) {
        return Convert_32f16u_AC4(static_cast<const float*>(s), ss, static_cast<uint16_t*>(d), ds,
                                  z, 1);
      },
  };
  struct Check {
    bool srcNull, dstNull;
    int32_t srcStep, dstStep;
    ImageSize size;
    Status expected;
  };
  const Check checks[] = {
      {true, false, 64, 64, {2, 2}, StatusNullPointer}, {false, true, 0, 0, {0, 0}, StatusNullPointer},
      {false, false, 0, 0, {0, 2}, StatusSizeError},    {false, false, 0, 0, {2, 0}, StatusSizeError},
      {false, false, 0, 64, {2, 2}, StatusStepError},   {false, false, 64, -64, {2, 2}, StatusStepError},
      {false, false, -64, 64, {2, 2}, StatusStepError}, {false, false, 64, 64, {2, 2}, StatusOk},
  };
  for (Run run : runs)
    for (const Check& c : checks) {
      std::fill(b.begin(), b.end(), 2);
      EXPECT_EQ(run(c.srcNull ? nullptr : a.data(), c.srcStep, c.dstNull ? nullptr : b.data(),
                    c.dstStep, c.size),
                c.expected);
      // After a failure the first destination byte must still hold the fill value 2, showing
      // nothing was written.
      if (c.expected != StatusOk) {
        EXPECT_EQ(b[0], 2);
      }
    }
}

}  // namespace
}  // namespace prim
