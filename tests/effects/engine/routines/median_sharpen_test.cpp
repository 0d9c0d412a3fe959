#include "effects/engine/routines/median_sharpen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/effects/engine/engine_testing.h"

namespace tw {
namespace {

using testing::BruteMedian;
using testing::BruteSharpen;
using testing::MakeImage;
using testing::ReplicatedAt;

TEST(MedianFilter, MatchesTheReplicatedBorderMedianInPlaceAndApart) {
  const struct { int32_t w, h, rx, ry; } cases[] = {{9, 7, 1, 1}, {13, 5, 3, 2}, {6, 11, 0, 4}, {1, 1, 3, 3}, {4, 3, 5, 1}};
  for (const auto& c : cases) {
    ImageBuffer src;
    MakeImage(&src, c.w, c.h, 4, kFormatBgra8, 17u * c.w + c.rx);
    ImageBuffer apart, inPlace;
    MakeImage(&apart, c.w, c.h, 4, kFormatBgra8, 99);
    MakeImage(&inPlace, c.w, c.h, 4, kFormatBgra8, 17u * c.w + c.rx);
    ASSERT_TRUE(MedianFilter(&src, &apart, c.rx, c.ry));
    ASSERT_TRUE(MedianFilter(&inPlace, &inPlace, c.rx, c.ry));
    for (int32_t y = 0; y < c.h; ++y)
      for (int32_t x = 0; x < c.w; ++x)
        for (int k = 0; k < 3; ++k) {
          const uint8_t expected = BruteMedian(src, x, y, k, c.rx, c.ry);
          ASSERT_EQ(apart.data[y * apart.rowBytes + x * 4 + k], expected) << c.w << "x" << c.h << " at " << x << "," << y;
          ASSERT_EQ(inPlace.data[y * inPlace.rowBytes + x * 4 + k], expected);
        }
  }
}

TEST(MedianFilter, WritesOnlyTheSmallerDestinationAndReadsBeyondIt) {
  ImageBuffer src;
  MakeImage(&src, 8, 6, 4, kFormatBgra8, 5);
  ImageBuffer dst;
  MakeImage(&dst, 5, 4, 4, kFormatBgra8, 6);
  ASSERT_TRUE(MedianFilter(&src, &dst, 2, 2));
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 5; ++x)
      for (int k = 0; k < 3; ++k) ASSERT_EQ(dst.data[y * dst.rowBytes + x * 4 + k], BruteMedian(src, x, y, k, 2, 2));
}

TEST(MedianAndSharpen, RefuseImagesThatAreNotFourBytePicturesAndWriteNothing) {
  ImageBuffer quad, grey, floats, empty;
  MakeImage(&quad, 4, 3, 4, kFormatBgra8, 1);
  MakeImage(&grey, 4, 3, 1, kFormatGray8, 2);
  MakeImage(&floats, 4, 3, 16, kFormatBgraFloat, 3);
  const struct {
    const char* what;
    ImageBuffer *src, *dst;
  } cases[] = {
      {"one-byte pictures", &grey, &grey},  {"four channels into one", &quad, &grey},
      {"one channel into four", &grey, &quad}, {"floats into bytes", &floats, &quad},
      {"bytes into floats", &quad, &floats},  {"no source pixels", &empty, &quad},
      {"no destination pixels", &quad, &empty},
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> before(c.dst->data, c.dst->data + (c.dst->data ? c.dst->rowBytes * c.dst->height : 0));
    EXPECT_FALSE(MedianFilter(c.src, c.dst, 1, 1)) << c.what;
    EXPECT_FALSE(Sharpen3x3(c.src, c.dst)) << c.what;
    EXPECT_EQ(std::vector<uint8_t>(c.dst->data, c.dst->data + before.size()), before) << c.what;
  }
  EXPECT_FALSE(MedianFilter(&quad, &quad, 1 << 30, 1));
  EXPECT_FALSE(MedianFilter(&quad, &quad, -1, 1));
}

TEST(Sharpen3x3, MatchesTheReplicatedBorderSharpenInPlaceAndApartAndKeepsAlpha) {
  // Heights around the bands the rows pass through, widths around the
  // vector steps, and destinations smaller and larger than the source (the
  // source's own pixels, not replicas, lie beyond a smaller destination).
  const struct { int32_t w, h, dw, dh; } cases[] = {
      {10, 7, 10, 7}, {1, 1, 1, 1}, {3, 40, 3, 40}, {17, 15, 17, 15}, {9, 16, 9, 16}, {4, 17, 4, 17},
      {23, 18, 23, 18}, {31, 33, 31, 33}, {12, 20, 7, 16}, {8, 5, 11, 9}, {300, 3, 300, 3}};
  for (const auto& c : cases) {
    ImageBuffer src, apart, before, inPlace;
    MakeImage(&src, c.w, c.h, 4, kFormatBgra8, 3u * c.w + c.h);
    MakeImage(&apart, c.dw, c.dh, 4, kFormatBgra8, 4);
    MakeImage(&before, c.dw, c.dh, 4, kFormatBgra8, 4);
    MakeImage(&inPlace, c.w, c.h, 4, kFormatBgra8, 3u * c.w + c.h);
    ASSERT_TRUE(Sharpen3x3(&src, &apart));
    ASSERT_TRUE(Sharpen3x3(&inPlace, &inPlace));
    for (int32_t y = 0; y < c.dh; ++y)
      for (int32_t x = 0; x < c.dw; ++x) {
        const bool common = x < c.w && y < c.h;
        for (int k = 0; k < 4; ++k) {
          const uint8_t expected = common && k < 3 ? BruteSharpen(src, x, y, k) : before.data[y * before.rowBytes + x * 4 + k];
          ASSERT_EQ(apart.data[y * apart.rowBytes + x * 4 + k], expected) << c.w << "x" << c.h << " at " << x << "," << y;
        }
      }
    for (int32_t y = 0; y < c.h; ++y)
      for (int32_t x = 0; x < c.w; ++x)
        for (int k = 0; k < 4; ++k) {
          const uint8_t expected = k < 3 ? BruteSharpen(src, x, y, k) : src.data[y * src.rowBytes + x * 4 + k];
          ASSERT_EQ(inPlace.data[y * inPlace.rowBytes + x * 4 + k], expected) << "in place " << c.w << "x" << c.h;
        }
  }
}

TEST(MakePaddedCopy, ReplicatesEdgesIntoAnImageOfItsOwn) {
  ImageBuffer src;
  MakeImage(&src, 3, 2, 4, kFormatBgra8, 8);
  ImageBuffer padded;
  MakePaddedCopy(&src, &padded, 2, 1);
  ASSERT_TRUE(HasPixels(&padded));
  EXPECT_EQ(padded.width, 7);
  EXPECT_EQ(padded.height, 4);
  EXPECT_EQ(padded.allocator, nullptr);
  EXPECT_FALSE(padded.bottomUp);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 7; ++x)
      for (int k = 0; k < 4; ++k)
        ASSERT_EQ(padded.data[y * padded.rowBytes + x * 4 + k], ReplicatedAt(src, x - 2, y - 1, k));
}

}  // namespace
}  // namespace tw
