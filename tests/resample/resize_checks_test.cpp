// The resize entries' argument checks, choice of resizer, downgrade for small
// sources, region clipping and the size actually written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "primitives/arith/arith.h"
#include "primitives/core/memory.h"
#include "primitives/core/waterfall_records.h"
#include "resample/resize.h"
#include "tests/resample/resize_testing.h"
#include "tests/support/image_testing.h"

namespace prim {
namespace {

using testing::Frame;
using testing::Resize;
using testing::Whole;

constexpr uint8_t kUntouched = 0xEE;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A source whose pixel (x, y) holds x, y, x + y and 7 in its channels, so a
// written pixel tells which source pixel it came from.
Frame<uint8_t> Coordinates(int width, int height) {
  Frame<uint8_t> image(width, height);
  image.Fill([](int x, int y, int c) { return static_cast<uint8_t>(c == 0 ? x : c == 1 ? y : c == 2 ? x + y : 7); });
  return image;
}

// Columns and rows of `destination` that no longer hold kUntouched.
struct Written {
  int columns = 0, rows = 0;
};
Written WrittenExtent(const Frame<uint8_t>& destination) {
  Written w;
  for (int y = 0; y < destination.height; ++y)
    for (int x = 0; x < destination.width; ++x)
      for (int c = 0; c < 4; ++c)
        if (destination(x, y, c) != kUntouched) {
          w.columns = std::max(w.columns, x + 1);
          w.rows = std::max(w.rows, y + 1);
        }
  return w;
}

TEST(ResizeChecks, FirstFailingCheckIsReportedAndNothingIsWritten) {
  const Frame<uint8_t> source = Coordinates(10, 10);
  Frame<uint8_t> destination(20, 20, kUntouched);
  const std::vector<uint8_t> before = destination.pixels;
  struct Case {
    const char* what;
    bool nullSource, nullDestination;
    ImageSize sourceSize;
    ImageRect region;
    ImageSize destinationSize;
    double xFactor, yFactor;
    int32_t interpolation;
    Status expected;
  };
  const ImageSize s{10, 10}, d{20, 20};
  const ImageRect r{0, 0, 10, 10};
  const Case cases[] = {
      {"null source before a bad size", true, false, {0, 10}, r, d, 1, 1, 1, StatusNullPointer},
      {"null destination", false, true, s, r, d, 1, 1, 1, StatusNullPointer},
      {"source width 0", false, false, {0, 10}, r, d, 1, 1, 1, StatusSizeError},
      {"source height 0", false, false, {10, 0}, r, d, 1, 1, 1, StatusSizeError},
      {"region x negative", false, false, s, {-1, 0, 5, 5}, d, 1, 1, 1, StatusSizeError},
      {"region y negative", false, false, s, {0, -1, 5, 5}, d, 1, 1, 1, StatusSizeError},
      {"region width 0", false, false, s, {0, 0, 0, 5}, d, 1, 1, 1, StatusSizeError},
      {"region height 0", false, false, s, {0, 0, 5, 0}, d, 1, 1, 1, StatusSizeError},
      {"region x at the source width", false, false, s, {10, 0, 5, 5}, d, 1, 1, 1, StatusRoiOutsideSource},
      {"region y beyond the source", false, false, s, {0, 12, 5, 5}, d, 1, 1, 1, StatusRoiOutsideSource},
      {"outside region before a bad destination", false, false, s, {10, 0, 5, 5}, {0, 0}, 1, 1, 1, StatusRoiOutsideSource},
      {"destination width 0", false, false, s, r, {0, 20}, 1, 1, 1, StatusSizeError},
      {"destination height 0", false, false, s, r, {20, 0}, 1, 1, 1, StatusSizeError},
      {"bad destination before a bad factor", false, false, s, r, {0, 20}, 0, 1, 1, StatusSizeError},
      {"x factor 0", false, false, s, r, d, 0, 1, 1, StatusBadResizeFactor},
      {"y factor negative", false, false, s, r, d, 1, -2, 1, StatusBadResizeFactor},
      {"bad factor before a bad interpolation", false, false, s, r, d, 0, 1, 3, StatusBadResizeFactor},
      {"interpolation 0", false, false, s, r, d, 1, 1, 0, StatusBadInterpolation},
      {"interpolation 3", false, false, s, r, d, 1, 1, 3, StatusBadInterpolation},
      {"interpolation 32", false, false, s, r, d, 1, 1, 32, StatusBadInterpolation},
      {"supersampling with a factor above 1", false, false, s, r, d, 1.5, 0.5, 8, StatusBadInterpolation},
      {"null source with supersampling above 1", true, false, s, r, d, 1.5, 0.5, 8, StatusNullPointer},
      {"supersampling checks a null destination", false, true, s, r, d, 0.5, 0.5, 8, StatusNullPointer},
      {"supersampling checks the region", false, false, s, {10, 0, 5, 5}, d, 0.5, 0.5, 8, StatusRoiOutsideSource},
      {"supersampling checks the factors", false, false, s, r, d, 0, 0.5, 8, StatusBadResizeFactor},
      {"too small: 10 x 0.04", false, false, s, r, d, 0.04, 1, 1, StatusResizeTooSmall},
      {"too small in height", false, false, s, r, d, 1, 0.04, 2, StatusResizeTooSmall},
      {"too small when supersampling", false, false, s, r, d, 0.04, 1, 8, StatusResizeTooSmall},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint8_t* src = c.nullSource ? nullptr : source.data();
    uint8_t* dst = c.nullDestination ? nullptr : destination.data();
    EXPECT_EQ(Resize_8u_C4(src, c.sourceSize, source.step(), c.region, dst, destination.step(),
                           c.destinationSize, c.xFactor, c.yFactor, c.interpolation),
              c.expected);
    EXPECT_EQ(destination.pixels, before);
  }
}

// A factor that is not a finite number above 0 has no sensible sample
// positions (a NaN would settle one pixel taken from far outside the source).
TEST(ResizeChecks, FactorsThatAreNotFinitePositiveNumbersAreRefused) {
  const Frame<float> source(10, 10, 1.0f);
  Frame<float> destination(20, 20, -5.0f);
  const std::vector<float> before = destination.pixels;
  const double bad[] = {kNaN, kInf, -kInf, 0.0, -0.0, -1.0};
  for (const int32_t interpolation : {1, 2, 4, 8, 16}) {
    for (const double factor : bad) {
      SCOPED_TRACE(::testing::Message() << "interpolation " << interpolation << " factor " << factor);
      EXPECT_EQ(Resize(source, Whole(source), destination, factor, 0.5, interpolation), StatusBadResizeFactor);
      EXPECT_EQ(Resize(source, Whole(source), destination, 0.5, factor, interpolation), StatusBadResizeFactor);
    }
  }
  EXPECT_EQ(destination.pixels, before);
}

TEST(ResizeSize, WrittenSizeFollowsTheScaledRegion) {
  struct Case {
    int regionWidth;
    double xFactor;
    int destinationWidth;
    int written;  // 0: StatusResizeTooSmall
  };
  const Case cases[] = {
      {10, 0.04, 30, 0},   // 0.4000001 pixels
      {10, 0.05, 30, 1},   // 0.5000001 pixels
      {10, 0.07, 30, 1},
      {10, 0.25, 30, 2},
      {3, 1.0 / 3, 30, 1},  // 0.99999999... + 1e-7 makes a whole pixel
      {10, 1.0, 30, 10},
      {10, 2.0, 30, 20},
      {10, 2.55, 30, 25},
      {10, 2.0, 15, 15},    // enlarged past the destination: cut, not rescaled
      {10, 1e12, 30, 30},   // a product far beyond int32 still gives the destination
      {10, 3e8, 30, 30},
  };
  for (const int32_t interpolation : {1, 2, 4, 16}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << "interpolation " << interpolation << ", W " << c.regionWidth
                                        << " x " << c.xFactor);
      const Frame<uint8_t> source = Coordinates(c.regionWidth, 9);
      Frame<uint8_t> destination(c.destinationWidth, 12, kUntouched);
      const Status status = Resize(source, Whole(source), destination, c.xFactor, 1.0, interpolation);
      if (c.written == 0) {
        EXPECT_EQ(status, StatusResizeTooSmall);
        continue;
      }
      ASSERT_EQ(status, StatusOk);
      const Written w = WrittenExtent(destination);
      EXPECT_EQ(w.columns, c.written);
      EXPECT_EQ(w.rows, 9);
    }
  }
}

TEST(ResizeSize, HeightIsSettledLikeTheWidth) {
  const Frame<uint8_t> source = Coordinates(9, 10);
  Frame<uint8_t> destination(12, 30, kUntouched);
  ASSERT_EQ(Resize(source, Whole(source), destination, 1.0, 0.25, InterpolationLinear), StatusOk);
  EXPECT_EQ(WrittenExtent(destination).rows, 2);
  EXPECT_EQ(WrittenExtent(destination).columns, 9);
  Frame<uint8_t> tall(12, 15, kUntouched);
  ASSERT_EQ(Resize(source, Whole(source), tall, 1.0, 3e9, InterpolationCubic), StatusOk);
  EXPECT_EQ(WrittenExtent(tall).rows, 15);
}

// An enlarged region wider than the destination keeps its scale: the written
// part is the left half of a region enlarged twice.
TEST(ResizeSize, EnlargementBeyondTheDestinationKeepsItsScale) {
  const Frame<uint8_t> source = Coordinates(100, 4);
  Frame<uint8_t> destination(100, 4, kUntouched);
  ASSERT_EQ(Resize(source, Whole(source), destination, 2.0, 1.0, InterpolationNearest), StatusOk);
  for (int x = 0; x < 100; ++x) EXPECT_EQ(destination(x, 0, 0), x / 2) << x;
}

TEST(ResizeRegion, RegionRunningPastTheSourceIsCutAtItsEdge) {
  const Frame<uint8_t> source = Coordinates(20, 12);
  Frame<uint8_t> destination(16, 16, kUntouched);
  // 10 wide from 4 before the right edge, 9 high from 3 above the bottom.
  ASSERT_EQ(Resize(source, {16, 9, 10, 9}, destination, 1.0, 1.0, InterpolationNearest), StatusOk);
  const Written w = WrittenExtent(destination);
  EXPECT_EQ(w.columns, 4);
  EXPECT_EQ(w.rows, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x)
      for (int c = 0; c < 4; ++c) EXPECT_EQ(destination(x, y, c), source(16 + x, 9 + y, c));
}

TEST(ResizeRegion, NearestSamplesPixelCentres) {
  struct Case {
    int regionWidth;
    double xFactor;
    std::vector<int> columns;
  };
  const Case cases[] = {
      {4, 2.0, {0, 0, 1, 1, 2, 2, 3, 3}},
      {8, 0.5, {1, 3, 5, 7}},
      {6, 1.5, {0, 1, 1, 2, 3, 3, 4, 5, 5}},
      {9, 1.0 / 3, {1, 4, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.regionWidth);
    const Frame<uint8_t> source = Coordinates(c.regionWidth + 3, 2);
    Frame<uint8_t> destination(16, 2, kUntouched);
    // The region starts at column 2 of the source.
    ASSERT_EQ(Resize(source, {2, 0, c.regionWidth, 2}, destination, c.xFactor, 1.0,
                     InterpolationNearest),
              StatusOk);
    ASSERT_EQ(WrittenExtent(destination).columns, static_cast<int>(c.columns.size()));
    for (size_t j = 0; j < c.columns.size(); ++j) EXPECT_EQ(destination(static_cast<int>(j), 0, 0), c.columns[j] + 2);
  }
}

// With a factor in the millions the last pixel centre lies within 1e-7 of the
// region's end; it must still come from the region's last pixel, not the next.
TEST(ResizeRegion, NearestHugeEnlargementStaysInsideTheRegion) {
  const Frame<uint8_t> source = Coordinates(2, 1);
  const int wide = 8000000;
  Frame<uint8_t> destination(wide, 1, kUntouched);
  ASSERT_EQ(Resize(source, {0, 0, 1, 1}, destination, 8e6, 1.0, InterpolationNearest), StatusOk);
  EXPECT_EQ(destination(0, 0, 0), 0);
  EXPECT_EQ(destination(wide - 1, 0, 0), 0);
}

// Small source images (the whole image counts, not the region) fall back to a
// simpler method. The methods are told apart by what they reproduce exactly on
// float images: cubic any cubic, linear only straight lines, nearest only whole
// pixels.
TEST(ResizeDowngrade, SmallSourcesUseTheNextSimplerMethod) {
  struct Case {
    int width, height;
    int32_t asked, used;
  };
  const Case cases[] = {
      {7, 100, InterpolationLanczos, InterpolationCubic},
      {100, 7, InterpolationLanczos, InterpolationCubic},
      {3, 100, InterpolationLanczos, InterpolationLinear},
      {3, 100, InterpolationCubic, InterpolationLinear},
      {100, 3, InterpolationCubic, InterpolationLinear},
      {1, 100, InterpolationCubic, InterpolationNearest},
      {1, 100, InterpolationLinear, InterpolationNearest},
      {100, 1, InterpolationLanczos, InterpolationNearest},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height << " asking " << c.asked);
    Frame<float> source(c.width, c.height);
    source.Fill([](int x, int y, int ch) { return static_cast<float>(x * x * 3 + y * y * 5 + ch); });
    Frame<float> asked(2 * c.width, 2 * c.height), used(2 * c.width, 2 * c.height);
    ASSERT_EQ(Resize(source, Whole(source), asked, 2.0, 2.0, c.asked), StatusOk);
    ASSERT_EQ(Resize(source, Whole(source), used, 2.0, 2.0, c.used), StatusOk);
    EXPECT_EQ(asked.pixels, used.pixels);
  }
}

// A 2 x 2 region of a large image keeps cubic: it reproduces a quadratic
// exactly, which linear would not.
TEST(ResizeDowngrade, SmallRegionOfALargeImageKeepsCubic) {
  Frame<float> source(100, 100);
  source.Fill([](int x, int y, int) { return static_cast<float>(x * x + 2 * y * y); });
  Frame<float> destination(3, 3);
  ASSERT_EQ(Resize(source, {50, 60, 2, 2}, destination, 2.0, 2.0, InterpolationCubic), StatusOk);
  // 2 x 2 enlarged twice: samples at 0, 1/3, 2/3 of the region.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const double x = 50 + j / 3.0, y = 60 + i / 3.0;
      // Linear would be 2/9 off between pixels.
      EXPECT_NEAR(destination(j, i, 0), x * x + 2 * y * y, 0.01) << j << "," << i;
    }
}

// Records what the resizers ask of the heap, and fails the n-th request.
struct FailingHeap {
  static inline int failAt = 0, requests = 0, live = 0;
  static void* Allocate(size_t bytes) {
    if (++requests == failAt) return nullptr;
    ++live;
    return std::malloc(bytes);
  }
  static void Release(void* block) {
    --live;
    std::free(block);
  }
};

class ResizeMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = MemoryHooks;
    MemoryHooks.allocate = FailingHeap::Allocate;
    MemoryHooks.release = FailingHeap::Release;
  }
  void TearDown() override { MemoryHooks = saved_; }
  MemoryHookTable saved_;
};

// Each method's blocks: index tables, then weights, fractions or coefficients,
// then row buffers. Failing any of them, the last row buffer included, frees
// the others and leaves the destination untouched.
TEST_F(ResizeMemory, FailedAllocationReleasesEverythingAndWritesNothing) {
  const Frame<uint8_t> source = Coordinates(12, 12);
  const struct {
    int32_t interpolation;
    double factor;
    int blocks;
  } methods[] = {{1, 1.5, 2}, {2, 1.5, 6}, {4, 1.5, 8}, {16, 1.5, 12}, {8, 0.5, 1}};
  for (const auto& m : methods) {
    for (int fail = 0; fail <= m.blocks; ++fail) {
      SCOPED_TRACE(::testing::Message() << "interpolation " << m.interpolation << " failing block " << fail);
      FailingHeap::failAt = fail;
      FailingHeap::requests = 0;
      FailingHeap::live = 0;
      Frame<uint8_t> destination(20, 20, kUntouched);
      const Status status = Resize(source, Whole(source), destination, m.factor, m.factor, m.interpolation);
      EXPECT_EQ(FailingHeap::live, 0);
      if (fail == 0) {
        EXPECT_EQ(status, StatusOk);
        EXPECT_EQ(FailingHeap::requests, m.blocks);
      } else {
        EXPECT_EQ(status, StatusNoMemory);
        EXPECT_EQ(FailingHeap::requests, fail);
        EXPECT_EQ(WrittenExtent(destination).columns, 0);
      }
    }
  }
}

// The 8-bit entry is forwarded: its record sits in the Waterfall table, so
// installing any column keeps it reaching its build.
TEST(ResizeEntries, EveryBuildColumnReachesTheResizers) {
  // One record, in slot order after AlphaComposite_8u_AC4's, with the generic
  // build in every column.
  int records = 0, resize = -1, composite = -1;
  for (int i = 0; i < WaterfallRecordCount; ++i) {
    if (WaterfallRecords[i].slot == SlotOf(AlphaComposite_8u_AC4)) composite = i;
    if (WaterfallRecords[i].slot == SlotOf(Resize_8u_C4)) {
      ++records;
      resize = i;
      for (const RawBuild build : WaterfallRecords[i].builds) EXPECT_EQ(build, Raw(&generic::Resize_8u_C4));
    }
  }
  EXPECT_EQ(records, 1);
  EXPECT_GT(resize, composite);
  EXPECT_NE(composite, -1);

  Frame<uint8_t> source = Coordinates(16, 16);
  Frame<float> sourceFloat(16, 16);
  sourceFloat.Fill([](int x, int y, int c) { return static_cast<float>(x * 0.25 + y + c); });
  Frame<uint8_t> reference(24, 24);
  Frame<float> referenceFloat(24, 24);
  ASSERT_EQ(Resize(source, Whole(source), reference, 1.5, 1.5, InterpolationCubic), StatusOk);
  ASSERT_EQ(Resize(sourceFloat, Whole(sourceFloat), referenceFloat, 1.5, 1.5, InterpolationCubic), StatusOk);
  for (const int column : testing::kAllColumns) {
    SCOPED_TRACE(column);
    testing::ScopedBuildColumn scoped(column);
    Frame<uint8_t> destination(24, 24);
    Frame<float> destinationFloat(24, 24);
    ASSERT_EQ(Resize(source, Whole(source), destination, 1.5, 1.5, InterpolationCubic), StatusOk);
    ASSERT_EQ(Resize(sourceFloat, Whole(sourceFloat), destinationFloat, 1.5, 1.5, InterpolationCubic), StatusOk);
    EXPECT_EQ(destination.pixels, reference.pixels);
    EXPECT_EQ(destinationFloat.pixels, referenceFloat.pixels);
  }
}

}  // namespace
}  // namespace prim
