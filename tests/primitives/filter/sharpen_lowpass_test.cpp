#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "primitives/core/memory.h"
#include "primitives/filter/neighbourhood_filters.h"
#include "tests/support/image_testing.h"

namespace prim {
namespace {

using testing::kAllColumns;
using testing::ScopedBuildColumn;
using Image = testing::TestImage<uint8_t>;

// 16 x centre minus the eight neighbours, over 8, nearest with ties to even,
// saturated: computed in floating point rather than with shifts.
uint8_t ReferenceSharpen(int centre, int neighbours) {
  const double rounded = std::nearbyint((16.0 * centre - neighbours) / 8.0);  // default mode: ties to even
  return static_cast<uint8_t>(rounded < 0 ? 0 : rounded > 255 ? 255 : rounded);
}

uint8_t ReferenceSharpen(const Image& src, int x, int y, int c) {
  int neighbours = 0;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (dx || dy) neighbours += src(x + dx, y + dy, c);
  return ReferenceSharpen(src(x, y, c), neighbours);
}

TEST(FilterSharpen, MatchesTheDefinitionOnRandomImages) {
  // Every width up to ten vector steps, wide rows and a tall narrow picture;
  // random bytes, then only the extremes 0 and 255.
  std::vector<ImageSize> sizes = {{1, 6}, {13, 9}, {301, 2}, {300, 3}, {700, 2}, {6, 33}};
  for (int32_t width = 1; width <= 40; ++width) sizes.push_back({width, width % 3 + 1});
  uint32_t seed = 40;
  for (const bool extremes : {false, true}) {
    for (ImageSize size : sizes) {
      Image src(size.width, size.height, 4, 1, 4, 1);
      if (extremes)
        src.FillElements(++seed, [](std::mt19937& rng) { return static_cast<uint8_t>(rng() & 1 ? 255 : 0); });
      else
        src.FillRandomBytes(++seed);
      for (int column : kAllColumns) {
        ScopedBuildColumn scope(column);
        Image dst(size.width, size.height, 4, 2, 0, 3);
        dst.FillRandomBytes(seed + 1);
        const Image before = dst;
        ASSERT_EQ(FilterSharpen_8u_AC4(src.data(), src.step(), dst.data(), dst.step(), size), StatusOk);
        for (int y = -2; y < size.height + 2; ++y)
          for (int x = -2; x < size.width + 2; ++x)
            for (int c = 0; c < 4; ++c) {
              const bool inside = x >= 0 && y >= 0 && x < size.width && y < size.height && c < 3;
              ASSERT_EQ(dst(x, y, c), inside ? ReferenceSharpen(src, x, y, c) : before(x, y, c))
                  << size.width << "x" << size.height << " (" << x << "," << y << ") channel " << c;
            }
      }
    }
  }
}

// The source's one-pixel border is all the filter may read: each picture ends
// its heap block with the border's last byte, so a read past it (every vector
// step's width, every tail) faults under the address sanitizer.
TEST(FilterSharpen, ReadsNoFurtherThanTheBorder) {
  for (int32_t width = 1; width <= 40; ++width)
    for (int32_t height : {1, 2}) {
      const int32_t step = (width + 2) * 4;
      std::vector<uint8_t> src(static_cast<size_t>(step) * (height + 2), 200);
      std::vector<uint8_t> dst(static_cast<size_t>(width) * 4 * height, 0);
      for (int column : kAllColumns) {
        ScopedBuildColumn scope(column);
        ASSERT_EQ(FilterSharpen_8u_AC4(src.data() + step + 4, step, dst.data(), width * 4, {width, height}),
                  StatusOk);
        EXPECT_EQ(dst[0], 200) << width << "x" << height;
      }
    }
}

// Every centre 0..255 with every sum of the eight neighbours 0..2040: each
// case has a channel of a 3x3 block to itself, the neighbours sharing the sum
// evenly, and the blocks fill rows a whole number of vector steps wide.
TEST(FilterSharpen, EveryCentreWithEveryNeighbourSum) {
  constexpr int kSums = 8 * 255 + 1, kCentresPerPicture = 16, kBlocksAcross = 64;
  constexpr int kCases = kCentresPerPicture * kSums, kBlocks = (kCases + 2) / 3;
  const ImageSize size = {3 * kBlocksAcross, 3 * ((kBlocks + kBlocksAcross - 1) / kBlocksAcross)};
  const auto place = [](int k, int* x, int* y) {
    const int block = k / 3;
    *x = 3 * (block % kBlocksAcross) + 1;
    *y = 3 * (block / kBlocksAcross) + 1;
  };
  for (int firstCentre = 0; firstCentre < 256; firstCentre += kCentresPerPicture) {
    Image src(size.width, size.height, 4, 1);
    for (int k = 0; k < kCases; ++k) {
      const int sum = k % kSums;
      int x, y;
      place(k, &x, &y);
      for (int i = 0, n = 0; i < 9; ++i)
        src(x + i % 3 - 1, y + i / 3 - 1, k % 3) =
            static_cast<uint8_t>(i == 4 ? firstCentre + k / kSums : sum / 8 + (n++ < sum % 8));
    }
    for (int column : kAllColumns) {
      ScopedBuildColumn scope(column);
      Image dst(size.width, size.height, 4);
      ASSERT_EQ(FilterSharpen_8u_AC4(src.data(), src.step(), dst.data(), dst.step(), size), StatusOk);
      for (int k = 0; k < kCases; ++k) {
        int x, y;
        place(k, &x, &y);
        ASSERT_EQ(dst(x, y, k % 3), ReferenceSharpen(firstCentre + k / kSums, k % kSums))
            << "centre " << firstCentre + k / kSums << ", neighbours " << k % kSums << ", column " << column;
      }
    }
  }
}

// Sharpens one pixel whose centre is `centre` and whose eight neighbours sum to
// `neighbours` (all placed on one neighbour where possible).
uint8_t SharpenOne(int centre, int neighbours) {
  Image src(1, 1, 4, 1);
  for (int c = 0; c < 3; ++c) {
    src(0, 0, c) = static_cast<uint8_t>(centre);
    int left = neighbours;
    for (int i = 0; i < 9; ++i) {
      if (i == 4) continue;
      const int v = left > 255 ? 255 : left;
      src(i % 3 - 1, i / 3 - 1, c) = static_cast<uint8_t>(v);
      left -= v;
    }
  }
  Image dst(1, 1, 4);
  EXPECT_EQ(FilterSharpen_8u_AC4(src.data(), src.step(), dst.data(), dst.step(), {1, 1}), StatusOk);
  return dst(0, 0, 0);
}

TEST(FilterSharpen, WorkedValues) {
  struct Case {
    int centre, neighbours, want;
  };
  const Case cases[] = {
      {1, 12, 0},          // a = 4: 0.5 rounds to 0
      {1, 4, 2},           // a = 12: 1.5 rounds to 2
      {2, 12, 2},          // a = 20: 2.5 rounds to 2
      {2, 4, 4},           // a = 28: 3.5 rounds to 4
      {255, 0, 255},       // bright centre among zeros saturates
      {0, 8 * 255, 0},     // dark centre among 255s
      {90, 8 * 90, 90},    // uniform: unchanged
      {3, 48, 0},          // a = 0
      {0, 1, 0},           // a below 0
  };
  for (const Case& c : cases) EXPECT_EQ(SharpenOne(c.centre, c.neighbours), c.want) << c.centre << " " << c.neighbours;
}

TEST(FilterSharpen, ArgumentChecksInOrder) {
  Image src(3, 3, 4, 1), dst(3, 3, 4);
  EXPECT_EQ(FilterSharpen_8u_AC4(nullptr, src.step(), dst.data(), dst.step(), {0, 3}), StatusNullPointer);
  EXPECT_EQ(FilterSharpen_8u_AC4(src.data(), src.step(), nullptr, dst.step(), {3, 3}), StatusNullPointer);
  EXPECT_EQ(FilterSharpen_8u_AC4(src.data(), 0, dst.data(), dst.step(), {3, 0}), StatusSizeError);
  EXPECT_EQ(FilterSharpen_8u_AC4(src.data(), 0, dst.data(), dst.step(), {3, 3}), StatusStepError);
  EXPECT_EQ(FilterSharpen_8u_AC4(src.data(), src.step(), dst.data(), -4, {3, 3}), StatusStepError);

  // The sharpen takes no memory of its own.
  const MemoryHookTable saved = MemoryHooks;
  MemoryHooks.allocate = [](size_t) -> void* { return nullptr; };
  const Status status = FilterSharpen_8u_AC4(src.data(), src.step(), dst.data(), dst.step(), {3, 3});
  MemoryHooks = saved;
  EXPECT_EQ(status, StatusOk);
}

// The mean of an n x n window rounded to nearest (no ties: n x n is odd).
uint8_t ReferenceLowpass(const Image& src, int x, int y, int radius) {
  int sum = 0, n = 0;
  for (int dy = -radius; dy <= radius; ++dy)
    for (int dx = -radius; dx <= radius; ++dx, ++n) sum += src(x + dx, y + dy, 0);
  return static_cast<uint8_t>((2 * sum + n) / (2 * n));
}

// Eight and sixteen lanes at a time with scalar tails: every width up to 40,
// wide rows and a tall narrow picture.
TEST(FilterLowpass, MatchesTheRoundedMeanOnRandomImages) {
  std::vector<ImageSize> sizes = {{1, 1}, {1, 5}, {9, 1}, {17, 11}, {317, 3}, {700, 2}, {3, 90}};
  for (int32_t w = 2; w <= 40; ++w) sizes.push_back({w, 1 + w % 4});
  uint32_t seed = 70;
  for (int32_t code : {kLowpassMask3x3, kLowpassMask5x5}) {
    const int radius = code == kLowpassMask3x3 ? 1 : 2;
    for (ImageSize size : sizes) {
      Image src(size.width, size.height, 1, radius, 5, 1);
      src.FillRandomBytes(++seed);
      for (int column : kAllColumns) {
        ScopedBuildColumn scope(column);
        Image dst(size.width, size.height, 1, 2, 3, 2);
        dst.FillRandomBytes(seed + 1);
        const Image before = dst;
        ASSERT_EQ(FilterLowpass_8u_C1(src.data(), src.step(), dst.data(), dst.step(), size, code), StatusOk);
        for (int y = -2; y < size.height + 2; ++y)
          for (int x = -2; x < size.width + 2; ++x) {
            const bool inside = x >= 0 && y >= 0 && x < size.width && y < size.height;
            ASSERT_EQ(dst(x, y, 0), inside ? ReferenceLowpass(src, x, y, radius) : before(x, y, 0))
                << code << " " << size.width << "x" << size.height << " (" << x << "," << y << ")";
          }
      }
    }
  }
}

// Every possible window sum, one window per block of n x n source pixels: the
// region's pixels at the block centres see exactly one block each.
TEST(FilterLowpass, EveryWindowSumRoundsToTheNearestMean) {
  for (int32_t code : {kLowpassMask3x3, kLowpassMask5x5}) {
    const int n = code == kLowpassMask3x3 ? 3 : 5;
    const int sums = n * n * 255 + 1;
    const int width = n * sums;
    std::vector<uint8_t> src(static_cast<size_t>(width) * n, 0), dst(width - n + 1);
    for (int k = 0; k < sums; ++k) {
      int left = k;
      for (int i = 0; i < n * n; ++i) {
        const int v = left > 255 ? 255 : left;
        src[static_cast<size_t>(i / n) * width + k * n + i % n] = static_cast<uint8_t>(v);
        left -= v;
      }
    }
    const int r = n / 2;
    ASSERT_EQ(FilterLowpass_8u_C1(src.data() + r * width + r, width, dst.data(), width,
                                  {width - n + 1, 1}, code),
              StatusOk);
    for (int k = 0; k < sums; ++k)
      ASSERT_EQ(dst[k * n], (2 * k + n * n) / (2 * n * n)) << "mask " << code << " sum " << k;
  }
}

TEST(FilterLowpass, WorkedSums) {
  // (mask code, window sum, result)
  const int cases[][3] = {{33, 4, 0}, {33, 5, 1}, {33, 2295, 255}, {55, 12, 0}, {55, 13, 1}, {55, 6375, 255}};
  for (const auto& c : cases) {
    const int n = c[0] == 33 ? 3 : 5;
    Image src(1, 1, 1, n / 2);
    int left = c[1];
    for (int i = 0; i < n * n; ++i) {
      const int v = left > 255 ? 255 : left;
      src(i % n - n / 2, i / n - n / 2, 0) = static_cast<uint8_t>(v);
      left -= v;
    }
    Image dst(1, 1, 1);
    ASSERT_EQ(FilterLowpass_8u_C1(src.data(), src.step(), dst.data(), dst.step(), {1, 1}, c[0]), StatusOk);
    EXPECT_EQ(dst(0, 0, 0), c[2]) << c[0] << " " << c[1];
  }
}

TEST(FilterLowpass, ArgumentChecksInOrder) {
  Image src(4, 4, 1, 2), dst(4, 4, 1);
  dst.FillRandomBytes(3);
  const Image before = dst;
  struct Case {
    bool nullSrc, nullDst;
    ImageSize roi;
    int32_t srcStep, dstStep, code;
    Status want;
  };
  const Case cases[] = {
      {true, false, {4, 4}, 8, 8, 33, StatusNullPointer},
      {false, true, {0, 4}, 8, 8, 35, StatusNullPointer},
      {false, false, {4, 0}, 8, 8, 35, StatusSizeError},
      {false, false, {4, 4}, 0, 8, 35, StatusStepError},  // before the bad code
      {false, false, {4, 4}, 8, -1, 3, StatusStepError},
      {false, false, {4, 4}, 8, 8, 35, StatusMaskSizeError},
      {false, false, {4, 4}, 8, 8, 3, StatusMaskSizeError},
      {false, false, {4, 4}, 8, 8, 53, StatusMaskSizeError},
  };
  for (const Case& c : cases) {
    const int32_t srcStep = c.srcStep == 8 ? src.step() : c.srcStep;
    const int32_t dstStep = c.dstStep == 8 ? dst.step() : c.dstStep;
    EXPECT_EQ(FilterLowpass_8u_C1(c.nullSrc ? nullptr : src.data(), srcStep, c.nullDst ? nullptr : dst.data(),
                                  dstStep, c.roi, c.code),
              c.want)
        << c.code;
  }
  EXPECT_EQ(dst.bytes(), before.bytes());

  const MemoryHookTable saved = MemoryHooks;
  MemoryHooks.allocate = [](size_t) -> void* { return nullptr; };
  const Status status = FilterLowpass_8u_C1(src.data(), src.step(), dst.data(), dst.step(), {4, 4}, 55);
  MemoryHooks = saved;
  EXPECT_EQ(status, StatusNoMemory);
  EXPECT_EQ(dst.bytes(), before.bytes());
}

}  // namespace
}  // namespace prim
