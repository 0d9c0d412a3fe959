// RGB to packed YCbCr 4:2:2 and back: worked values of the fixed-point
// conversion and the Rec. 601 video-range closed forms.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "primitives/color/color_conversion.h"
#include "tests/support/image_testing.h"

namespace prim {
namespace {

using testing::TestImage;
using Bytes = std::vector<int>;

// Packs one row of RGB pixels (three values each).
Bytes Pack(const Bytes& rgb) {
  const int width = static_cast<int>(rgb.size() / 3);
  TestImage<uint8_t> src(width, 1, 3), dst(width, 1, 2);
  dst.FillRandomBytes(3);
  for (int i = 0; i < width * 3; ++i) src.data()[i] = static_cast<uint8_t>(rgb[i]);
  EXPECT_EQ(RgbToYCbCr422_8u_C3C2(src.data(), src.step(), dst.data(), dst.step(), {width, 1}),
            StatusOk);
  return Bytes(dst.data(), dst.data() + 2 * width);
}

Bytes Unpack(const Bytes& packed) {
  const int width = static_cast<int>(packed.size() / 2);
  TestImage<uint8_t> src(width, 1, 2), dst(width, 1, 3);
  for (int i = 0; i < width * 2; ++i) src.data()[i] = static_cast<uint8_t>(packed[i]);
  EXPECT_EQ(YCbCr422ToRgb_8u_C2C3(src.data(), src.step(), dst.data(), dst.step(), {width, 1}),
            StatusOk);
  return Bytes(dst.data(), dst.data() + 3 * width);
}

TEST(YCbCr422, PackingWorkedValues) {
  struct Case {
    Bytes rgb, packed;
  };
  const Case cases[] = {
      {{255, 255, 255, 255, 255, 255}, {235, 128, 235, 128}},
      // The second luma of a pair is truncated, the first rounded.
      {{1, 1, 1, 1, 1, 1}, {17, 128, 16, 128}},
      {{0, 0, 0, 0, 0, 0}, {16, 128, 16, 128}},
      // Width 3: a pair, then Y and Cb of the last pixel.
      {{255, 255, 255, 255, 255, 255, 0, 0, 0}, {235, 128, 235, 128, 16, 128}},
      {{0, 0, 0}, {16, 128}},
      {{0, 0, 255}, {41, 240}},
      {{255, 0, 0}, {82, 90}},
  };
  for (const Case& c : cases) EXPECT_EQ(Pack(c.rgb), c.packed);
}

TEST(YCbCr422, UnpackingWorkedValues) {
  struct Case {
    Bytes packed, rgb;
  };
  const Case cases[] = {
      {{16, 128, 16, 128}, {0, 0, 0, 0, 0, 0}},  // clipped from small negative sums
      {{235, 128, 235, 128}, {254, 254, 254, 254, 254, 254}},
      {{255, 128, 255, 128}, {255, 255, 255, 255, 255, 255}},
      // Width 1: the one chroma byte is Cb and Cr.
      {{128, 128}, {130, 130, 130}},
      // Width 3: the last pixel takes the Cb after it and the Cr of the pair before.
      {{128, 128, 128, 240, 128, 16}, {255, 39, 130, 255, 39, 130, 255, 83, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(Unpack(c.packed), c.rgb);
}

// Rec. 601 video range: Y = 16 + 219 L, Cb/Cr = 128 + 224 (B - L, R - L) scaled.
TEST(YCbCr422, FollowsRec601AndRoundTripsClosely) {
  for (int r = 0; r < 256; r += 15)
    for (int g = 0; g < 256; g += 17)
      for (int b = 0; b < 256; b += 51) {
        const Bytes packed = Pack({r, g, b, r, g, b});
        const double luma = 0.299 * r + 0.587 * g + 0.114 * b;
        const double y = 16 + 219 * luma / 255;
        const double cb = 128 + 224 * (b - luma) / (1.772 * 255);
        const double cr = 128 + 224 * (r - luma) / (1.402 * 255);
        EXPECT_NEAR(packed[0], y, 0.6) << r << "," << g << "," << b;
        EXPECT_NEAR(packed[2], y, 1.0);
        EXPECT_LE(packed[2], packed[0]);
        EXPECT_NEAR(packed[1], cb, 0.6);
        EXPECT_NEAR(packed[3], cr, 0.6);
        const Bytes back = Unpack(packed);
        EXPECT_NEAR(back[0], r, 3);
        EXPECT_NEAR(back[1], g, 3);
        EXPECT_NEAR(back[2], b, 3);
      }
}

// Chroma is shared: a pair's Cb and Cr are those of the pair's mean colour.
TEST(YCbCr422, PairChromaIsTheChromaOfTheMean) {
  const Bytes pair = Pack({200, 10, 60, 100, 30, 20});
  const Bytes mean = Pack({150, 20, 40, 150, 20, 40});
  EXPECT_EQ(pair[1], mean[1]);
  EXPECT_EQ(pair[3], mean[3]);
}

TEST(YCbCr422, RowsFollowTheirSteps) {
  const ImageSize size = {5, 3};
  TestImage<uint8_t> rgb(size.width, size.height, 3), packed(size.width, size.height, 2),
      back(size.width, size.height, 3);
  rgb.FillRandomBytes(9);
  packed.FillRandomBytes(1);
  const TestImage<uint8_t> packedBefore = packed;
  ASSERT_EQ(RgbToYCbCr422_8u_C3C2(rgb.data(), rgb.step(), packed.data(), packed.step(), size),
            StatusOk);
  ASSERT_EQ(YCbCr422ToRgb_8u_C2C3(packed.data(), packed.step(), back.data(), back.step(), size),
            StatusOk);
  for (int y = 0; y < size.height; ++y) {
    Bytes row(rgb.At(0, y), rgb.At(0, y) + 3 * size.width);
    EXPECT_EQ(Bytes(packed.At(0, y), packed.At(0, y) + 2 * size.width), Pack(row));
    EXPECT_EQ(packed(size.width, y, 0), packedBefore(size.width, y, 0));  // margin untouched
  }
}

}  // namespace
}  // namespace prim
