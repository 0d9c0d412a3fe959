#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <random>
#include <vector>

#include "primitives/core/memory.h"
#include "primitives/filter/neighbourhood_filters.h"
#include "tests/support/image_testing.h"

namespace prim {
namespace {

using testing::kAllColumns;
using testing::ScopedBuildColumn;
using Image = testing::TestImage<uint8_t>;

// The median by its definition: sort the window, take the middle value.
uint8_t ReferenceMedian(const Image& src, int x, int y, int c, ImageSize mask, ImagePoint anchor) {
  std::vector<uint8_t> values;
  for (int r = 0; r < mask.height; ++r)
    for (int q = 0; q < mask.width; ++q)
      values.push_back(src(x - anchor.x + q, y - anchor.y + r, c));
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

enum class Content { Noise, FewValues, Gradient, Extremes, Constant, Bands };

void Fill(Image& image, int margin, Content content, uint32_t seed) {
  switch (content) {
    case Content::Noise:
      image.FillRandomBytes(seed);
      break;
    case Content::FewValues:  // many ties
      image.FillElements(seed, [](std::mt19937& g) { return static_cast<uint8_t>(g() % 3 * 100); });
      break;
    case Content::Extremes:  // only 0 and 255: the first and last bins
      image.FillElements(seed, [](std::mt19937& g) { return static_cast<uint8_t>(g() % 2 * 255); });
      break;
    case Content::Constant:
      image.FillElements(seed, [](std::mt19937&) { return uint8_t{77}; });
      break;
    case Content::Bands:  // dark and bright columns, narrow ones then wide ones
      image.FillElements(seed, [](std::mt19937& g) { return static_cast<uint8_t>(g() % 8); });
      for (int y = -margin; y < image.height() + margin; ++y)
        for (int x = -margin; x < image.width() + margin; ++x) {
          const int from = x + margin, band = from < 40 ? from / 3 : from / 13;
          for (int c = 0; c < 4; ++c) image(x, y, c) = static_cast<uint8_t>(image(x, y, c) + (band % 2 ? 200 : 40));
        }
      break;
    case Content::Gradient:  // a slowly moving median, with a little noise
      image.FillElements(seed, [](std::mt19937& g) { return static_cast<uint8_t>(g() % 16); });
      for (int y = -margin; y < image.height() + margin; ++y)
        for (int x = -margin; x < image.width() + margin; ++x)
          for (int c = 0; c < 4; ++c)
            image(x, y, c) = static_cast<uint8_t>(image(x, y, c) + (x + margin) * 2 + y + margin);
      break;
  }
}

struct MedianCase {
  int width, height;
  ImageSize mask;
  ImagePoint anchor;
  Content content;
};

// Checks every destination pixel against the reference, channel 3 and the
// destination's margin unchanged, in every build column.
void ExpectMedianMatchesReference(const MedianCase& m, uint32_t seed) {
  const int margin = std::max(m.mask.width, m.mask.height);
  Image src(m.width, m.height, 4, margin, 8, 1);
  Fill(src, margin, m.content, seed);
  std::vector<uint8_t> want(static_cast<size_t>(m.width) * m.height * 3);
  for (int y = 0; y < m.height; ++y)
    for (int x = 0; x < m.width; ++x)
      for (int c = 0; c < 3; ++c)
        want[(static_cast<size_t>(y) * m.width + x) * 3 + c] = ReferenceMedian(src, x, y, c, m.mask, m.anchor);
  for (int column : kAllColumns) {
    ScopedBuildColumn scope(column);
    Image dst(m.width, m.height, 4, 3, 4, 3);
    dst.FillRandomBytes(seed + 1);
    const Image before = dst;
    ASSERT_EQ(FilterMedian_8u_C4(src.data(), src.step(), dst.data(), dst.step(), src.size(), m.mask,
                                 m.anchor),
              StatusOk);
    int wrong = 0;
    for (int y = -3; y < m.height + 3; ++y)
      for (int x = -3; x < m.width + 3; ++x)
        for (int c = 0; c < 4; ++c) {
          const bool inside = x >= 0 && y >= 0 && x < m.width && y < m.height && c < 3;
          const uint8_t expected =
              inside ? want[(static_cast<size_t>(y) * m.width + x) * 3 + c] : before(x, y, c);
          if (dst(x, y, c) != expected && ++wrong <= 3)
            ADD_FAILURE() << m.width << "x" << m.height << " mask " << m.mask.width << "x" << m.mask.height
                          << " anchor (" << m.anchor.x << "," << m.anchor.y << ") column " << column
                          << " pixel (" << x << "," << y << ") channel " << c << ": " << int(dst(x, y, c))
                          << " instead of " << int(expected);
        }
    if (wrong) return;
  }
}

TEST(FilterMedian, MatchesSortedWindowsForEveryMaskShape) {
  const MedianCase cases[] = {
      {9, 5, {1, 1}, {0, 0}, Content::Noise},
      {7, 6, {3, 1}, {1, 0}, Content::Noise},
      {7, 6, {1, 3}, {0, 2}, Content::FewValues},
      {9, 4, {5, 1}, {4, 0}, Content::Noise},
      {6, 7, {1, 5}, {0, 1}, Content::FewValues},
      {13, 6, {3, 3}, {1, 1}, Content::Noise},
      {5, 5, {3, 3}, {0, 0}, Content::FewValues},
      {6, 5, {3, 3}, {2, 2}, Content::Noise},
      {11, 7, {5, 5}, {2, 2}, Content::Noise},
      {10, 3, {5, 5}, {0, 4}, Content::FewValues},
      {9, 5, {3, 5}, {1, 2}, Content::Noise},
      {9, 5, {5, 3}, {3, 0}, Content::Noise},
      {8, 9, {1, 7}, {0, 3}, Content::Noise},
      {8, 4, {7, 1}, {6, 0}, Content::FewValues},
      {10, 8, {7, 7}, {3, 3}, Content::Noise},
      {10, 8, {7, 7}, {0, 6}, Content::Gradient},
      {9, 6, {9, 3}, {4, 1}, Content::FewValues},
      {12, 5, {3, 9}, {1, 8}, Content::Gradient},
      {1, 1, {7, 7}, {3, 3}, Content::Noise},
      {1, 9, {15, 15}, {7, 7}, Content::Gradient},
      {17, 1, {15, 15}, {14, 0}, Content::Noise},
      {23, 11, {15, 15}, {7, 7}, Content::Gradient},
      {19, 7, {29, 29}, {14, 14}, Content::Gradient},
      {14, 6, {55, 55}, {27, 27}, Content::Gradient},
      {9, 4, {55, 55}, {27, 27}, Content::Noise},
      {11, 3, {7, 55}, {3, 30}, Content::FewValues},
      {9, 7, {9, 9}, {4, 4}, Content::Extremes},
      {8, 5, {11, 7}, {2, 6}, Content::Constant},
      {21, 4, {37, 37}, {18, 18}, Content::Noise},
      {16, 9, {37, 37}, {36, 0}, Content::Gradient},
      {24, 3, {1, 37}, {0, 18}, Content::Noise},
      {40, 2, {37, 1}, {18, 0}, Content::Gradient},
      {3, 60, {1, 55}, {0, 54}, Content::Noise},
      {1, 50, {55, 1}, {0, 0}, Content::FewValues},
      {2, 45, {7, 9}, {3, 4}, Content::Gradient},
      // The median leaves a bin and comes back to it within a mask width and
      // after more than one, in narrow windows (whose blocks are summed
      // afresh) and wider ones (whose blocks catch up).
      {90, 4, {7, 5}, {3, 2}, Content::Bands},
      {90, 3, {9, 3}, {8, 1}, Content::Bands},
      {70, 3, {11, 1}, {0, 0}, Content::Bands},
      {90, 3, {15, 3}, {7, 1}, Content::Bands},
      {90, 3, {17, 3}, {8, 1}, Content::Bands},
      {100, 2, {25, 1}, {24, 0}, Content::Bands},
  };
  uint32_t seed = 100;
  for (const MedianCase& m : cases) ExpectMedianMatchesReference(m, ++seed);
}

// The masks the effects use (their default windows at 1080p and their
// fields' half-height ones, with 8-bit and 16-bit counts) on every width up to
// 40, centred and off-centre.
TEST(FilterMedian, EffectMasksOnEveryNarrowWidth) {
  const ImageSize masks[] = {{13, 13}, {13, 7}, {23, 23}, {23, 11}, {37, 37}, {37, 19},
                             {43, 43}, {43, 21}, {9, 3},   {19, 9},  {7, 15},  {17, 15}};
  const Content contents[] = {Content::Noise, Content::Gradient, Content::Bands, Content::Extremes,
                              Content::FewValues, Content::Constant};
  uint32_t seed = 500;
  for (int width = 1; width <= 40; ++width) {
    const ImageSize mask = masks[width % std::size(masks)];
    const ImagePoint anchor = width % 3 ? ImagePoint{mask.width / 2, mask.height / 2} : ImagePoint{width % mask.width, 0};
    ExpectMedianMatchesReference({width, 1 + width % 4, mask, anchor, contents[width % std::size(contents)]}, ++seed);
  }
}

// Wide regions are filtered in vertical strips of 512 columns: widths on and
// around the strip boundaries, with masks whose windows reach across them.
TEST(FilterMedian, WideRegionsMatchAcrossStrips) {
  const MedianCase cases[] = {
      {511, 3, {7, 7}, {3, 3}, Content::Noise},
      {512, 2, {5, 7}, {2, 3}, Content::Bands},
      {513, 2, {9, 3}, {8, 1}, Content::Gradient},
      {1025, 3, {7, 9}, {0, 4}, Content::FewValues},
      {900, 2, {37, 7}, {18, 3}, Content::Noise},
      {1089, 2, {15, 5}, {7, 2}, Content::Gradient},
      {1538, 2, {55, 3}, {27, 1}, Content::Extremes},
  };
  uint32_t seed = 300;
  for (const MedianCase& m : cases) ExpectMedianMatchesReference(m, ++seed);
}

// Counts are kept as narrow as the mask's area allows: areas on both sides of
// 2^7 - 1, 2^8 - 1, 2^15 - 1 and 2^16 - 1 values, with pictures that pile most
// of a window into one bin (a count too narrow for the area wraps there).
// Columns of at most 127 values are counted in bytes under 16-bit windows:
// heights on both sides of that, with bands whose neighbouring columns differ
// by a whole column in a bin.
TEST(FilterMedian, LargeMasksCountCorrectly) {
  const MedianCase cases[] = {
      {9, 4, {127, 1}, {63, 0}, Content::Constant},       // 127
      {5, 3, {43, 3}, {21, 1}, Content::Extremes},        // 129
      {7, 6, {1, 127}, {0, 60}, Content::Extremes},       // 127
      {6, 5, {15, 17}, {7, 8}, Content::Constant},        // 255
      {8, 4, {51, 5}, {25, 2}, Content::Extremes},        // 255
      {6, 5, {17, 17}, {8, 8}, Content::Extremes},        // 289
      {5, 4, {257, 1}, {128, 0}, Content::Constant},      // 257
      {9, 2, {129, 127}, {64, 63}, Content::Bands},       // 16383, byte columns
      {9, 2, {129, 129}, {64, 64}, Content::Bands},       // 16641
      {7, 2, {301, 127}, {150, 63}, Content::Bands},      // 38227, byte columns
      {5, 3, {257, 127}, {128, 0}, Content::Extremes},    // 32639, byte columns
      {3, 2, {217, 151}, {108, 75}, Content::FewValues},  // 32767
      {2, 2, {183, 183}, {91, 91}, Content::Extremes},    // 33489
      {3, 2, {255, 257}, {127, 128}, Content::Constant},  // 65535
      {3, 2, {257, 257}, {128, 128}, Content::Extremes},  // 66049
  };
  uint32_t seed = 7;
  for (const MedianCase& m : cases) ExpectMedianMatchesReference(m, ++seed);
}

TEST(FilterMedian, RandomMasksAndAnchors) {
  std::mt19937 rng(2024);
  for (int round = 0; round < 40; ++round) {
    MedianCase m;
    m.width = 1 + static_cast<int>(rng() % 14);
    m.height = 1 + static_cast<int>(rng() % 9);
    m.mask = {1 + 2 * static_cast<int>(rng() % 8), 1 + 2 * static_cast<int>(rng() % 8)};
    m.anchor = {static_cast<int>(rng() % m.mask.width), static_cast<int>(rng() % m.mask.height)};
    m.content = static_cast<Content>(rng() % 6);
    ExpectMedianMatchesReference(m, rng());
  }
}

// One 3x3 window (pixel (1, 1) of a 3x3 source with a border of 1) set from a list.
uint8_t MedianOfNine(const std::vector<uint8_t>& nine) {
  Image src(1, 1, 4, 1);
  for (int i = 0; i < 9; ++i)
    for (int c = 0; c < 3; ++c) src(i % 3 - 1, i / 3 - 1, c) = nine[i];
  Image dst(1, 1, 4);
  EXPECT_EQ(FilterMedian_8u_C4(src.data(), src.step(), dst.data(), dst.step(), {1, 1}, {3, 3}, {1, 1}),
            StatusOk);
  EXPECT_EQ(dst(0, 0, 0), dst(0, 0, 2));
  return dst(0, 0, 1);
}

TEST(FilterMedian, WorkedWindows) {
  EXPECT_EQ(MedianOfNine({7, 2, 5, 0, 8, 3, 1, 6, 4}), 4);
  EXPECT_EQ(MedianOfNine({200, 200, 200, 200, 0, 200, 200, 200, 200}), 200);
  EXPECT_EQ(MedianOfNine({0, 0, 0, 0, 255, 0, 0, 255, 255}), 0);
}

TEST(FilterMedian, ChannelThreeOfTheDestinationIsNeverTouched) {
  for (ImageSize mask : {ImageSize{1, 1}, ImageSize{3, 3}, ImageSize{9, 9}}) {
    Image src(6, 4, 4, 5);
    src.FillRandomBytes(3);
    Image dst(6, 4, 4);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x) dst(x, y, 3) = static_cast<uint8_t>(x * 16 + y);
    ASSERT_EQ(FilterMedian_8u_C4(src.data(), src.step(), dst.data(), dst.step(), src.size(), mask,
                                 {mask.width / 2, mask.height / 2}),
              StatusOk);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x) EXPECT_EQ(dst(x, y, 3), x * 16 + y);
  }
}

TEST(FilterMedian, ArgumentChecksInOrderWriteNothing) {
  Image src(4, 4, 4, 4), dst(4, 4, 4);
  src.FillRandomBytes(1);
  dst.FillRandomBytes(2);
  const Image before = dst;
  const uint8_t* s = src.data();
  uint8_t* d = dst.data();
  const int32_t ss = src.step(), ds = dst.step();
  struct Case {
    const uint8_t* src;
    uint8_t* dst;
    int32_t srcStep, dstStep;
    ImageSize roi, mask;
    ImagePoint anchor;
    Status want;
  };
  const Case cases[] = {
      {nullptr, d, ss, ds, {4, 4}, {3, 3}, {1, 1}, StatusNullPointer},
      {s, nullptr, ss, ds, {4, 4}, {2, 2}, {5, 5}, StatusNullPointer},  // before the bad mask
      {s, d, ss, ds, {0, 4}, {3, 3}, {1, 1}, StatusSizeError},
      {s, d, ss, ds, {4, -1}, {2, 3}, {1, 1}, StatusSizeError},
      {s, d, 0, ds, {4, 4}, {2, 3}, {1, 1}, StatusStepError},
      {s, d, ss, -16, {4, 4}, {3, 3}, {1, 1}, StatusStepError},
      {s, d, ss, ds, {4, 4}, {2, 3}, {1, 1}, StatusMaskSizeError},
      {s, d, ss, ds, {4, 4}, {3, 4}, {9, 1}, StatusMaskSizeError},
      {s, d, ss, ds, {4, 4}, {0, 3}, {0, 0}, StatusMaskSizeError},
      {s, d, ss, ds, {4, 4}, {3, -3}, {0, 0}, StatusMaskSizeError},
      {s, d, ss, ds, {4, 4}, {3, 3}, {3, 1}, StatusAnchorError},
      {s, d, ss, ds, {4, 4}, {3, 3}, {-1, 0}, StatusAnchorError},
      {s, d, ss, ds, {4, 4}, {3, 3}, {1, 3}, StatusAnchorError},
      {s, d, ss, ds, {4, 4}, {9, 9}, {4, 9}, StatusAnchorError},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FilterMedian_8u_C4(c.src, c.srcStep, c.dst, c.dstStep, c.roi, c.mask, c.anchor), c.want)
        << "mask " << c.mask.width << "x" << c.mask.height;
    EXPECT_EQ(dst.bytes(), before.bytes());
  }
}

TEST(FilterMedian, LargeMaskWithoutMemoryFailsBeforeWriting) {
  const MemoryHookTable saved = MemoryHooks;
  MemoryHooks.allocate = [](size_t) -> void* { return nullptr; };
  Image src(5, 3, 4, 7), dst(5, 3, 4);
  src.FillRandomBytes(4);
  dst.FillRandomBytes(5);
  const Image before = dst;
  const Status large = FilterMedian_8u_C4(src.data(), src.step(), dst.data(), dst.step(), src.size(),
                                          {7, 7}, {3, 3});
  const std::vector<uint8_t> afterLarge = dst.bytes();
  // Small masks need no work memory.
  const Status small = FilterMedian_8u_C4(src.data(), src.step(), dst.data(), dst.step(), src.size(),
                                          {5, 5}, {2, 2});
  MemoryHooks = saved;
  EXPECT_EQ(large, StatusNoMemory);
  EXPECT_EQ(afterLarge, before.bytes());
  EXPECT_EQ(small, StatusOk);
}

// A mask so wide that three channels' column histograms exceed the largest
// allocation still asks for one channel's at a time rather than giving up.
TEST(FilterMedian, MaskTooWideForThreeChannelsAsksForOne) {
  static size_t largest;
  largest = 0;
  const MemoryHookTable saved = MemoryHooks;
  MemoryHooks.allocate = [](size_t bytes) -> void* {
    largest = std::max(largest, bytes);
    return nullptr;
  };
  Image src(1, 1, 4, 1), dst(1, 1, 4);
  dst.FillRandomBytes(5);
  const Image before = dst;
  const int32_t width = 1400001;  // 32-bit counts: 1088 bytes a column and channel
  const Status status = FilterMedian_8u_C4(src.data(), src.step(), dst.data(), dst.step(), {1, 1},
                                           {width, 1}, {0, 0});
  MemoryHooks = saved;
  EXPECT_EQ(status, StatusNoMemory);
  EXPECT_GE(largest, static_cast<size_t>(width) * 1088);
  EXPECT_LE(largest, static_cast<size_t>(kMaxAllocationBytes) + 64);
  EXPECT_EQ(dst.bytes(), before.bytes());
}

}  // namespace
}  // namespace prim
