/*
 * Checks SwapChannels_8u_C4_InPlace, which rewrites each four-byte pixel so channel k takes the
 * old value of channel order[k], and the order in which it rejects bad arguments. Results are
 * compared with a per-pixel loop over a copy, margins included, and rejected calls must leave
 * every byte unchanged.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "primitives/copy/copy.h"
#include "tests/support/image_testing.h"

namespace prim {
namespace {

using testing::TestImage;

TEST(SwapChannels, DestinationChannelKTakesOldChannelOrderK) {
  // {2,1,0,3} swaps channels 0 and 2, {1,2,3,0} rotates them, {3,3,3,3} spreads channel 3 over the
  // pixel, and {0,1,2,3} changes nothing.
  const int32_t orders[][4] = {
      {2, 1, 0, 3}, {3, 2, 1, 0}, {0, 1, 2, 3}, {2, 2, 2, 3}, {1, 2, 3, 0}, {3, 3, 3, 3},
  };
  for (const auto& order : orders) {
    TestImage<uint8_t> image(7, 3, 4, 2, 9, 1);
    image.FillRandomBytes(order[0] * 4 + order[1]);
    TestImage<uint8_t> expected = image;
    // expected reads image before the call, so duplicated indices take old values, not ones just
    // written.
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 7; ++x)
        for (int k = 0; k < 4; ++k) expected(x, y, k) = image(x, y, order[k]);
    ASSERT_EQ(SwapChannels_8u_C4_InPlace(image.data(), image.step(), image.size(), order), StatusOk);
    EXPECT_EQ(image.bytes(), expected.bytes())
        << order[0] << order[1] << order[2] << order[3];
  }
}

TEST(SwapChannels, ChecksPointersStepSizeThenEachIndex) {
  uint8_t pixels[32];
  const int32_t good[4] = {3, 2, 1, 0};
  struct Check {
    const char* what;
    bool imageNull, orderNull;
    int32_t step;
    ImageSize size;
    int32_t order[4];
    Status expected;
  };
  // Null pointers win over a zero step and size, a zero step over a zero width, and a zero width
  // over a bad index. The index check covers every position, including the last.
  const Check checks[] = {
      {"null image", true, false, 16, {2, 2}, {0, 1, 2, 3}, StatusNullPointer},
      {"null order", false, true, 0, {0, 0}, {0, 1, 2, 3}, StatusNullPointer},
      {"zero step before zero size", false, false, 0, {0, 2}, {0, 1, 2, 3}, StatusStepError},
      {"negative step", false, false, -16, {2, 2}, {0, 1, 2, 3}, StatusStepError},
      {"zero width before bad order", false, false, 16, {0, 2}, {4, 1, 2, 3}, StatusSizeError},
      {"zero height", false, false, 16, {2, 0}, {0, 1, 2, 3}, StatusSizeError},
      {"index 4 first", false, false, 16, {2, 2}, {4, 1, 2, 3}, StatusChannelOrder},
      {"index -1", false, false, 16, {2, 2}, {0, -1, 2, 3}, StatusChannelOrder},
      {"index 4 after three valid", false, false, 16, {2, 2}, {0, 1, 2, 4}, StatusChannelOrder},
  };
  for (const Check& c : checks) {
    for (int i = 0; i < 32; ++i) pixels[i] = static_cast<uint8_t>(i);
    EXPECT_EQ(SwapChannels_8u_C4_InPlace(c.imageNull ? nullptr : pixels, c.step, c.size,
                                         c.orderNull ? nullptr : c.order),
              c.expected)
        << c.what;
    for (int i = 0; i < 32; ++i) ASSERT_EQ(pixels[i], i) << c.what << ": image untouched";
  }
  // With order {3,2,1,0}, the first pixel's channel 0 takes old byte 3, which is 3.
  EXPECT_EQ(SwapChannels_8u_C4_InPlace(pixels, 16, {4, 2}, good), StatusOk);
  EXPECT_EQ(pixels[0], 3);
}

}  // namespace
}  // namespace prim
