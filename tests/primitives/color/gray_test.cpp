// RGB to gray: worked values, the Rec. 601 luma as a closed form, and the
// scaling of caller weights (truncated, wrapping, unsaturated).
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "primitives/color/color_conversion.h"
#include "tests/support/image_testing.h"

namespace prim {
namespace {

using testing::TestImage;

// One pixel through the four-channel gray conversion with optional weights.
int Gray(int c0, int c1, int c2, const float* weights) {
  TestImage<uint8_t> src(1, 1, 4), dst(1, 1, 1);
  src(0, 0, 0) = static_cast<uint8_t>(c0);
  src(0, 0, 1) = static_cast<uint8_t>(c1);
  src(0, 0, 2) = static_cast<uint8_t>(c2);
  src(0, 0, 3) = 99;
  EXPECT_EQ(ColorToGray_8u_AC4C1(src.data(), src.step(), dst.data(), dst.step(), {1, 1}, weights),
            StatusOk);
  return dst(0, 0, 0);
}

TEST(Gray, WorkedValues) {
  struct Case {
    int c0, c1, c2;
    std::array<float, 3> weights;
    bool fixed;
    int expected;
  };
  const Case cases[] = {
      {255, 255, 255, {}, true, 255},
      {255, 0, 0, {}, true, 76},
      {0, 0, 0, {}, true, 0},
      {255, 255, 0, {1, 1, 0}, false, 254},  // low byte of 510
      // -0.25 scales to trunc(-1023.5) = -1023, not -1024: (1040 - 1023) * 255 >> 12 = 1.
      {255, 255, 0, {-0.25f, 0.25390625f, 0}, false, 1},
      // A negative sum is shifted as an unsigned value: -4095 gives 0xFFFFF, low byte 255.
      {1, 0, 0, {-1, 0, 0}, false, 255},
      {10, 20, 30, {0, 0, 0.5f}, false, 15},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Gray(c.c0, c.c1, c.c2, c.fixed ? nullptr : c.weights.data()), c.expected)
        << c.c0 << "," << c.c1 << "," << c.c2;
}

// Every form on random images: within one step of the Rec. 601 luma, never
// above it (the sum is truncated), and the caller weights 0.299/0.587/0.114 and
// null weights give exactly the fixed-weight result.
TEST(Gray, AllFormsFollowRec601Luma) {
  const ImageSize size = {37, 5};
  TestImage<uint8_t> rgb(size.width, size.height, 3), rgba(size.width, size.height, 4);
  rgb.FillRandomBytes(11);
  for (int y = 0; y < size.height; ++y)
    for (int x = 0; x < size.width; ++x)
      for (int c = 0; c < 3; ++c) rgba(x, y, c) = rgb(x, y, c);
  TestImage<uint8_t> fromRgb(size.width, size.height, 1), fromRgba(size.width, size.height, 1),
      weighted(size.width, size.height, 1), unweighted(size.width, size.height, 1);
  const float weights[3] = {0.299f, 0.587f, 0.114f};
  ASSERT_EQ(RgbToGray_8u_C3C1(rgb.data(), rgb.step(), fromRgb.data(), fromRgb.step(), size), StatusOk);
  ASSERT_EQ(RgbToGray_8u_AC4C1(rgba.data(), rgba.step(), fromRgba.data(), fromRgba.step(), size),
            StatusOk);
  ASSERT_EQ(ColorToGray_8u_AC4C1(rgba.data(), rgba.step(), weighted.data(), weighted.step(), size,
                                 weights),
            StatusOk);
  ASSERT_EQ(ColorToGray_8u_AC4C1(rgba.data(), rgba.step(), unweighted.data(), unweighted.step(),
                                 size, nullptr),
            StatusOk);
  for (int y = 0; y < size.height; ++y)
    for (int x = 0; x < size.width; ++x) {
      const double luma = 0.299 * rgb(x, y, 0) + 0.587 * rgb(x, y, 1) + 0.114 * rgb(x, y, 2);
      const int g = fromRgb(x, y, 0);
      EXPECT_LE(g, luma + 1e-9);
      EXPECT_GT(g, luma - 1.5);
      EXPECT_EQ(fromRgba(x, y, 0), g);
      EXPECT_EQ(weighted(x, y, 0), g);
      EXPECT_EQ(unweighted(x, y, 0), g);
    }
  // Nothing beside the region was written.
  TestImage<uint8_t> untouched(size.width, size.height, 1);
  for (int x = -1; x <= size.width; ++x) EXPECT_EQ(fromRgb(x, -1, 0), untouched(x, -1, 0));
}

}  // namespace
}  // namespace prim
