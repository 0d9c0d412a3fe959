// Area-averaging reduction, against the mean of each footprint worked out from
// the overlap of its box with every source pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "resample/resize.h"
#include "tests/resample/resize_testing.h"

namespace prim {
namespace {

using testing::Frame;
using testing::Resize;
using testing::Whole;

double Overlap(double a0, double a1, double b0, double b1) {
  return std::max(0.0, std::min(a1, b1) - std::max(a0, b0));
}

// The mean of the box [j sx, (j + 1) sx) x [i sy, (i + 1) sy) of the region at
// (rx, ry), each source pixel weighted by the area it shares with the box.
template <class T>
double BoxMean(const Frame<T>& source, int rx, int ry, double xFactor, double yFactor, int j, int i, int c) {
  const double sx = 1 / xFactor, sy = 1 / yFactor;
  const double x0 = j * sx, x1 = x0 + sx, y0 = i * sy, y1 = y0 + sy;
  double sum = 0;
  for (int y = static_cast<int>(y0); y < std::ceil(y1); ++y)
    for (int x = static_cast<int>(x0); x < std::ceil(x1); ++x) {
      const double w = Overlap(x, x + 1, x0, x1) * Overlap(y, y + 1, y0, y1);
      if (w > 0) sum += w * source(rx + x, ry + y, c);
    }
  return sum / (sx * sy);
}

struct Reduction {
  double xFactor, yFactor;
};
// Footprints a hair under a whole number (1/3 rounded to float) are left out:
// there the walk takes a column whose rest is at most 1e-7 whole once more
// (see FootprintJustUnderAWholeNumberKeepsFullValues).
const Reduction kReductions[] = {
    {1.0, 1.0}, {0.5, 0.5},      {0.4, 1.0},  {1.0, 0.4},   {0.4, 0.3},
    {1.0 / 3, 0.25}, {0.75, 0.6}, {0.21, 0.37}, {0.9, 0.45},
};

template <class T>
void CheckAgainstBoxMeans(double tolerance) {
  std::mt19937 rng(17);
  Frame<T> source(31, 27);
  source.Fill([&](int, int, int) {
    if constexpr (sizeof(T) == 1) return static_cast<T>(rng() & 255);
    else return static_cast<T>(std::uniform_real_distribution<double>(-100, 100)(rng));
  });
  const ImageRect region{3, 2, 25, 24};
  for (const Reduction& r : kReductions) {
    SCOPED_TRACE(::testing::Message() << r.xFactor << " x " << r.yFactor);
    const int width = static_cast<int>(region.width * r.xFactor + 1e-7);
    const int height = static_cast<int>(region.height * r.yFactor + 1e-7);
    Frame<T> destination(width, height);
    ASSERT_EQ(Resize(source, region, destination, r.xFactor, r.yFactor, InterpolationSupersample), StatusOk);
    for (int i = 0; i < height; ++i)
      for (int j = 0; j < width; ++j)
        for (int c = 0; c < 4; ++c)
          EXPECT_NEAR(destination(j, i, c), BoxMean(source, region.x, region.y, r.xFactor, r.yFactor, j, i, c),
                      tolerance)
              << j << "," << i;
  }
}

TEST(Supersample, FloatGivesTheMeanOfEachFootprint) { CheckAgainstBoxMeans<float>(1e-4); }

// 8-bit rounds the mean half up.
TEST(Supersample, EightBitGivesTheRoundedMeanOfEachFootprint) { CheckAgainstBoxMeans<uint8_t>(0.5 + 1e-4); }

TEST(Supersample, WorkedNumbers) {
  struct Case {
    uint8_t block[4];
    uint8_t mean;
  };
  for (const Case& c : {Case{{1, 2, 3, 4}, 3}, Case{{0, 0, 0, 1}, 0}, Case{{0, 0, 1, 1}, 1}, Case{{255, 255, 255, 254}, 255}}) {
    Frame<uint8_t> source(2, 2);
    source.Fill([&](int x, int y, int) { return c.block[2 * y + x]; });
    Frame<uint8_t> destination(1, 1);
    ASSERT_EQ(Resize(source, Whole(source), destination, 0.5, 0.5, InterpolationSupersample), StatusOk);
    EXPECT_EQ(destination(0, 0, 2), c.mean);
  }
  Frame<float> floats(2, 2);
  floats.Fill([](int x, int y, int) { return static_cast<float>(1 + x + 2 * y); });
  Frame<float> mean(1, 1);
  ASSERT_EQ(Resize(floats, Whole(floats), mean, 0.5, 0.5, InterpolationSupersample), StatusOk);
  EXPECT_EQ(mean(0, 0, 0), 2.5f);
}

// Ten columns at 0.4: footprints of 2.5 columns, the third and eighth shared.
TEST(Supersample, FootprintsShareTheColumnsTheyCut) {
  Frame<float> row(10, 1);
  row.Fill([](int x, int, int c) { return static_cast<float>(1 << x) + c; });
  Frame<float> out(4, 1);
  ASSERT_EQ(Resize(row, Whole(row), out, 0.4, 1.0, InterpolationSupersample), StatusOk);
  const double expected[] = {(1 + 2 + 0.5 * 4) * 0.4, (0.5 * 4 + 8 + 16) * 0.4, (32 + 64 + 0.5 * 128) * 0.4,
                             (0.5 * 128 + 256 + 512) * 0.4};
  for (int p = 0; p < 4; ++p) EXPECT_NEAR(out(p, 0, 0), expected[p], 1e-4) << p;

  Frame<float> column(1, 10);
  column.Fill([](int, int y, int) { return static_cast<float>(1 << y); });
  Frame<float> down(1, 4);
  ASSERT_EQ(Resize(column, Whole(column), down, 1.0, 0.4, InterpolationSupersample), StatusOk);
  for (int p = 0; p < 4; ++p) EXPECT_NEAR(down(0, p, 0), expected[p], 1e-4) << p;

  Frame<uint8_t> hundreds(10, 1, 100);
  Frame<uint8_t> four(4, 1);
  ASSERT_EQ(Resize(hundreds, Whole(hundreds), four, 0.4, 1.0, InterpolationSupersample), StatusOk);
  for (const uint8_t v : four.pixels) EXPECT_EQ(v, 100);
}

// A footprint of 1/3 rounded to single precision is a hair under 3 columns.
// Pixel 0 takes 0.99999991 of column 2; pixel 1 finds the rest (9e-8) not above
// 1e-7 and takes column 2 whole again with column 3 and 0.99999982 of column 4.
// Every pixel's weights still add up to about 3, so 255 stays 255.
TEST(Supersample, FootprintJustUnderAWholeNumberKeepsFullValues) {
  Frame<uint8_t> source(12, 2, 255);
  Frame<uint8_t> destination(4, 1);
  ASSERT_EQ(Resize(source, Whole(source), destination, 0.3333333432674408, 0.5, InterpolationSupersample),
            StatusOk);
  for (const uint8_t v : destination.pixels) EXPECT_EQ(v, 255);

  Frame<float> row(9, 1);
  row.Fill([](int x, int, int) { return static_cast<float>(1 << x); });
  Frame<float> out(3, 1);
  ASSERT_EQ(Resize(row, Whole(row), out, 0.3333333432674408, 1.0, InterpolationSupersample), StatusOk);
  const double third = 0.3333333432674408;
  EXPECT_NEAR(out(0, 0, 0), (1 + 2 + 0.99999991 * 4) * third, 1e-5);
  EXPECT_NEAR(out(1, 0, 0), (4 + 8 + 0.99999982 * 16) * third, 1e-5);
  EXPECT_NEAR(out(2, 0, 0), (1.8e-7 * 16 + 32 + 64 + 0.99999973 * 128) * third, 1e-5);
}

// Seven columns halved: three pixels from columns (0, 1), (2, 3), (4, 5); the
// seventh is gathered but counts for nothing.
TEST(Supersample, ColumnsBeyondTheLastFootprintCountForNothing) {
  Frame<uint8_t> source(7, 2);
  source.Fill([](int x, int, int) { return static_cast<uint8_t>(x == 6 ? 255 : 10 * x); });
  Frame<uint8_t> destination(5, 1, 0xEE);
  ASSERT_EQ(Resize(source, Whole(source), destination, 0.5, 0.5, InterpolationSupersample), StatusOk);
  EXPECT_EQ(destination(0, 0, 0), 5);
  EXPECT_EQ(destination(1, 0, 0), 25);
  EXPECT_EQ(destination(2, 0, 0), 45);
  EXPECT_EQ(destination(3, 0, 0), 0xEE);
}

// A region scaled to between half a pixel and one pixel still gives one pixel,
// whose footprint is wider and higher than the region. It takes the region's
// last column and row again for what lies beyond, never the pixels outside
// the region nor past the source image.
TEST(Supersample, FootprintLargerThanTheRegionStaysInsideIt) {
  Frame<uint8_t> source(16, 9, 0);
  for (int y = 3; y < 6; ++y)
    for (int x = 4; x < 14; ++x)
      for (int c = 0; c < 4; ++c) source(x, y, c) = 200;
  Frame<uint8_t> destination(2, 2, 0xEE);
  // 10 x 0.07 = 0.7 columns, 3 x 0.2 = 0.6 rows.
  ASSERT_EQ(Resize(source, {4, 3, 10, 3}, destination, 0.07, 0.2, InterpolationSupersample), StatusOk);
  EXPECT_EQ(destination(0, 0, 0), 200);
  EXPECT_EQ(destination(1, 0, 0), 0xEE);

  // The region is the whole, exactly allocated image: any read past it would
  // leave the heap block.
  Frame<float> image(5, 3, 42.0f);
  Frame<float> one(1, 1);
  for (const Reduction r : {Reduction{0.13, 0.3}, Reduction{0.1, 0.17}, Reduction{0.5, 0.2}}) {
    ASSERT_EQ(Resize(image, Whole(image), one, r.xFactor, r.yFactor, InterpolationSupersample), StatusOk);
    EXPECT_NEAR(one(0, 0, 0), 42.0f, 1e-4);
  }
}

TEST(Supersample, NaNReachesOnlyItsOwnFootprint) {
  Frame<float> source(8, 8, 1.0f);
  source(5, 2, 1) = std::numeric_limits<float>::quiet_NaN();
  Frame<float> destination(4, 4);
  ASSERT_EQ(Resize(source, Whole(source), destination, 0.5, 0.5, InterpolationSupersample), StatusOk);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(std::isnan(destination(x, y, 1)), x == 2 && y == 1) << x << "," << y;
      EXPECT_EQ(destination(x, y, 0), 1.0f);
    }
}

// Rows stored bottom-up (a negative step) give the pixels of the same image
// stored top-down.
TEST(Supersample, BottomUpRowsGiveTheSamePixels) {
  Frame<uint8_t> topDown(13, 11), bottomUp(13, 11);
  topDown.Fill([](int x, int y, int c) { return static_cast<uint8_t>(x * 17 + y * 31 + c * 5); });
  bottomUp.Fill([&](int x, int y, int c) { return topDown(x, 10 - y, c); });
  const ImageRect region{1, 2, 11, 9};
  for (const Reduction r : {Reduction{0.4, 0.3}, Reduction{0.5, 1.0 / 3}, Reduction{1.0, 0.45}}) {
    Frame<uint8_t> expected(5, 4), out(5, 4);
    ASSERT_EQ(Resize(topDown, region, expected, r.xFactor, r.yFactor, InterpolationSupersample), StatusOk);
    const uint8_t* lastRow = bottomUp.data() + 10 * bottomUp.step();
    ASSERT_EQ(Resize_8u_C4(lastRow, bottomUp.size(), -bottomUp.step(), region, out.data(), out.step(),
                           out.size(), r.xFactor, r.yFactor, InterpolationSupersample),
              StatusOk);
    EXPECT_EQ(out.pixels, expected.pixels) << r.xFactor << " x " << r.yFactor;
  }
}

// Supersampling is asked for by code 8 with both factors at most 1.
TEST(Supersample, ChosenOnlyForReductions) {
  Frame<uint8_t> source(4, 4);
  source.Fill([](int x, int y, int) { return static_cast<uint8_t>(10 * y + x); });
  Frame<uint8_t> destination(4, 2);
  ASSERT_EQ(Resize(source, Whole(source), destination, 1.0, 0.5, InterpolationSupersample), StatusOk);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(destination(x, y, 0), 20 * y + 5 + x) << x << "," << y;
  Frame<uint8_t> wide(6, 2);
  EXPECT_EQ(Resize(source, Whole(source), wide, 1.5, 0.5, InterpolationSupersample), StatusBadInterpolation);
}

}  // namespace
}  // namespace prim
