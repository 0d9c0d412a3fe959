/*
 * Checks four-channel dilation of 8-bit and float images against ReferenceDilation, the
 * by-definition dilation from the testing helpers, comparing every element bit for bit. Each case
 * follows the same order of calls: build a state for a region width, run Dilate with border
 * argument 1 on that state, then free it. A random destination fill checks that no byte outside
 * the region changes. Typed tests run every case for both uint8_t and float. The masks cover
 * empty, rectangle, row-run and general shapes, with anchors on, beside and outside the set
 * elements, on regions smaller and larger than the mask. Further tests cover reuse of one state,
 * every build column and the order of the argument checks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "primitives/morph/morph.h"
#include "tests/primitives/morph/morph_testing.h"
#include "tests/support/image_testing.h"

namespace prim {
namespace {

using testing::Mask;
using testing::ReferenceDilation;
using testing::SameBits;
using testing::ScopedBuildColumn;
using testing::TestImage;

// The element pointer is only used to choose the overload, so templated code reaches the 8u or the
// 32f init without naming the type.
Status InitState(const uint8_t*, int32_t roiWidth, const Mask& m, ImagePoint anchor, MorphState** s) {
  return MorphStateInit_8u_C4(roiWidth, m.bytes.data(), m.size(), anchor, s);
}
Status InitState(const float*, int32_t roiWidth, const Mask& m, ImagePoint anchor, MorphState** s) {
  return MorphStateInit_32f_C4(roiWidth, m.bytes.data(), m.size(), anchor, s);
}
// Steps are byte counts, as the argument test shows: five pixels need at least 20 bytes per row at
// 8u and 80 at 32f.
Status RunDilate(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, ImageSize size,
                 int32_t border, MorphState* s) {
  return Dilate_8u_C4(src, srcStep, dst, dstStep, size, border, s);
}
Status RunDilate(const float* src, int32_t srcStep, float* dst, int32_t dstStep, ImageSize size,
                 int32_t border, MorphState* s) {
  return Dilate_32f_C4(src, srcStep, dst, dstStep, size, border, s);
}

// Source values: any byte, or floats without -0 and NaN so that every order
// of taking maxima gives the same bits.
template <class T>
void FillSource(TestImage<T>& image, uint32_t seed) {
  // The distribution never yields NaN, and the 0.25 shift moves the range to roughly [-499.75,
  // 500.25).
  if constexpr (std::is_same_v<T, float>)
    image.FillElements(seed, [](std::mt19937& rng) {
      return std::uniform_real_distribution<float>(-500.0f, 500.0f)(rng) + 0.25f;
    });
  else
    image.FillRandomBytes(seed);
}

// Dilates a w x h region with the mask and checks it against the definition,
// and that nothing outside the region changed.
template <class T>
void ExpectDilationMatches(const Mask& mask, ImagePoint anchor, int w, int h, uint32_t seed,
                           int roiWidth = 0) {
  // The trace names the element type, the mask, the anchor, the region and the seed, so a failure
  // deep in a caller's loops can be rerun alone.
  SCOPED_TRACE(::testing::Message() << (sizeof(T) == 1 ? "8u" : "32f") << " mask " << mask.width
                                    << "x" << mask.height << " anchor " << anchor.x << "," << anchor.y
                                    << " region " << w << "x" << h << " seed " << seed);
  // For 8u the offset cycles from 0 to 3 with the seed; for float it is 0 or 4, a multiple of the
  // element size. The destination gets 4 - misalign, so seed 5 at 8u gives 1 for the source and 3
  // for the destination.
  const int misalign = sizeof(T) == 1 ? static_cast<int>(seed % 4) : 4 * static_cast<int>(seed % 2);
  TestImage<T> src(w, h, 4, 3, 12, misalign), dst(w, h, 4, 3, 20, 4 - misalign);
  FillSource(src, seed);
  // The destination starts as random bytes and a copy is kept. Later the region's pixels in the
  // copy are replaced by the reference, so any other byte that differs was written outside the
  // region.
  dst.FillRandomBytes(seed + 1);
  std::vector<uint8_t> expected = dst.bytes();

  MorphState* state = nullptr;
  // A roiWidth of 0 means the region width; callers pass a larger value to run a state built wider
  // than the region.
  ASSERT_EQ(InitState(src.data(), roiWidth ? roiWidth : w, mask, anchor, &state), StatusOk);
  // Border 1 is the only value the argument test accepts; 0 and 2 give StatusBadArgument.
  ASSERT_EQ(RunDilate(src.data(), src.step(), dst.data(), dst.step(), {w, h}, 1, state), StatusOk);
  // The state is freed before the checks, so a failing ASSERT in the loops below does not leak it.
  MorphStateFree(state);

  // The reference is packed with no padding, w * h pixels of four elements each, indexed (y * w +
  // x) * 4 + c.
  const std::vector<T> reference =
      ReferenceDilation<T>([&](int x, int y, int c) { return src(x, y, c); }, w, h, mask, anchor.x, anchor.y);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // This is the pixel's byte offset within the whole destination buffer, padding included, so
      // the reference pixel lands at the same place in the expected copy.
      const size_t at = reinterpret_cast<const uint8_t*>(dst.At(x, y)) - dst.bytes().data();
      std::memcpy(&expected[at], &reference[(static_cast<size_t>(y) * w + x) * 4], 4 * sizeof(T));
      // SameBits compares representations, not values, so a float result must match the reference
      // exactly.
      for (int c = 0; c < 4; ++c)
        ASSERT_TRUE(SameBits(dst(x, y, c), reference[(static_cast<size_t>(y) * w + x) * 4 + c]))
            << "pixel " << x << "," << y << " channel " << c;
    }
  ASSERT_TRUE(expected == dst.bytes()) << "wrote outside the region";
}

// An empty fixture that only exists to carry the typed tests over both element types.
template <class T>
class DilateTest : public ::testing::Test {};
using ElementTypes = ::testing::Types<uint8_t, float>;
TYPED_TEST_SUITE(DilateTest, ElementTypes);

// The mask is given in Mask::Parse form, with rows separated by '/' and '1' marking set elements.
// The anchor lies inside the mask box but may sit on a 0.
struct MaskCase {
  std::string mask;
  ImagePoint anchor;
};

// One or more masks of every class, anchors on the edges and outside the
// rectangle, on regions smaller, narrower, lower than, equal to and larger
// than the mask.
TYPED_TEST(DilateTest, EveryMaskClassGivesTheDefinitionOnEveryRegionShape) {
  // The trailing comments name the class each mask is meant to exercise; an unmarked line belongs
  // to the group named above it.
  const MaskCase masks[] = {
      {"000/000", {1, 1}},                      // empty
      {"1", {0, 0}},                            // rectangles
      {"11111", {0, 0}},
      {"11111", {4, 0}},
      {"1/1/1/1", {0, 3}},
      {"111/111/111", {1, 1}},
      {"111/111/111", {2, 0}},
      {"001/001/001", {0, 1}},                  // rectangle right of the anchor
      {"100/100/100", {2, 2}},                  // left of and level with the anchor
      {"000/000/011/011", {2, 0}},              // below the anchor
      {"110/110/000/000", {0, 3}},              // above the anchor
      {"000/010/000", {0, 0}},                  // one element below-right of the anchor
      {"010/111/010", {1, 1}},                  // row runs
      {"010/000/111", {1, 1}},
      {"111/000/111", {1, 2}},
      {"0011100/0111110/1111111/0111110/0011100", {3, 2}},
      {"010/111/111/111/111", {1, 0}},          // anchor on the top row
      {"111/111/111/111/010", {1, 4}},          // anchor on the bottom row
      {"010/111/010", {0, 0}},                  // general
      {"101/010", {1, 0}},
      {"110/011", {1, 0}},
      {"1001/0110/1001", {0, 2}},
      {"10000/00000/00001", {4, 2}},
  };
  // The regions include single rows and single columns as well as sizes below, between and above
  // the mask sizes.
  const ImageSize regions[] = {{1, 1}, {1, 7}, {7, 1}, {2, 2}, {3, 3}, {4, 2}, {2, 5}, {5, 4}, {9, 8}, {23, 17}};
  // The seed grows with every call, so each call gets fresh data and a different misalignment.
  uint32_t seed = 1;
  for (const MaskCase& c : masks) {
    const Mask m = Mask::Parse(c.mask);
    for (const ImageSize& r : regions) ExpectDilationMatches<TypeParam>(m, c.anchor, r.width, r.height, seed++);
    // The extra call uses a region of exactly the mask's size.
    ExpectDilationMatches<TypeParam>(m, c.anchor, m.width, m.height, seed++);
  }
}

TYPED_TEST(DilateTest, EllipsesOfTheGlow) {
  uint32_t seed = 500;
  for (const ImageSize size : {ImageSize{2, 2}, ImageSize{5, 5}, ImageSize{9, 5}, ImageSize{4, 9}, ImageSize{15, 15}}) {
    const Mask m = Mask::Ellipse(size.width, size.height);
    // Integer division puts the anchor at the centre: 9 x 5 gives (4, 2), and the even 2 x 2 gives
    // (1, 1).
    const ImagePoint centre{size.width / 2, size.height / 2};
    // Regions one narrower or one lower than the ellipse are clamped to at least 1, so a region
    // never has zero size.
    for (const ImageSize& r : {ImageSize{40, 30}, ImageSize{size.width - 1 > 0 ? size.width - 1 : 1, 20},
                               ImageSize{30, size.height - 1 > 0 ? size.height - 1 : 1}, size})
      ExpectDilationMatches<TypeParam>(m, centre, r.width, r.height, seed++);
  }
}

// Row runs built from shorter ones: the ellipses the glow asks for at full
// size, on rows wide enough for the vector middle and narrower than the
// element, and random masks of long runs that nest or do not, at most twice
// as long as the next shorter one or longer.
TYPED_TEST(DilateTest, LongRowRunsFromShorterOnes) {
  uint32_t seed = 700;
  for (const ImageSize size : {ImageSize{39, 39}, ImageSize{39, 19}, ImageSize{35, 35}, ImageSize{9, 9}})
    for (const ImageSize region : {ImageSize{301, 3}, ImageSize{37, 41}, ImageSize{1, 45}, ImageSize{20, 2}})
      ExpectDilationMatches<TypeParam>(Mask::Ellipse(size.width, size.height), {size.width / 2, size.height / 2},
                                       region.width, region.height, seed++);
  // A fixed engine seed keeps the random masks the same on every run.
  std::mt19937 rng(77);
  auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int iteration = 0; iteration < 150; ++iteration) {
    Mask m;
    m.width = uniform(2, 40);
    m.height = uniform(2, 7);
    m.bytes = std::vector<uint8_t>(static_cast<size_t>(m.width) * m.height, 0);
    const ImagePoint anchor{uniform(0, m.width - 1), uniform(0, m.height - 1)};
    // On even iterations each row's run reaches the same distance either side of the anchor
    // column, clipped to the mask. For width 10, anchor x 7 and reach 4 that gives columns 3 to 9.
    // On odd iterations the two ends are drawn independently. Either way every row's run covers
    // the anchor column.
    const bool centred = iteration % 2 == 0;
    for (int y = 0; y < m.height; ++y) {
      // A reach of 0 still sets the anchor column, so no row is empty.
      const int reach = uniform(0, m.width / 2);
      const int x0 = centred ? std::max(0, anchor.x - reach) : uniform(0, anchor.x);
      const int x1 = centred ? std::min(m.width - 1, anchor.x + reach) : uniform(anchor.x, m.width - 1);
      for (int x = x0; x <= x1; ++x) m.bytes[y * m.width + x] = 1;
    }
    // Drawing the width before the call keeps the sequence of draws independent of the order in
    // which arguments are evaluated.
    const int w = uniform(1, 70);
    ExpectDilationMatches<TypeParam>(m, anchor, w, uniform(1, 9), 5000 + iteration);
  }
}

// Random masks of each kind with random anchors on random regions.
TYPED_TEST(DilateTest, RandomMasksOfEveryKind) {
  std::mt19937 rng(2024);
  auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int iteration = 0; iteration < 600; ++iteration) {
    Mask m;
    m.width = uniform(1, 8);
    m.height = uniform(1, 8);
    m.bytes = std::vector<uint8_t>(static_cast<size_t>(m.width) * m.height, 0);
    ImagePoint anchor{uniform(0, m.width - 1), uniform(0, m.height - 1)};
    // The iteration count modulo 3 picks the kind, so each kind gets 200 of the 600 masks.
    switch (iteration % 3) {
      case 0: {  // a rectangle anywhere in the mask, the anchor possibly outside it
        const int x0 = uniform(0, m.width - 1), y0 = uniform(0, m.height - 1);
        const int x1 = uniform(x0, m.width - 1), y1 = uniform(y0, m.height - 1);
        for (int y = y0; y <= y1; ++y)
          for (int x = x0; x <= x1; ++x) m.bytes[y * m.width + x] = 1;
        break;
      }
      case 1:  // one run around the anchor column in some rows, the anchor row among them
        for (int y = 0; y < m.height; ++y) {
          // Rows other than the anchor row are skipped with probability 1/4; the anchor row always
          // gets a run.
          if (y != anchor.y && uniform(0, 3) == 0) continue;
          const int x0 = uniform(0, anchor.x), x1 = uniform(anchor.x, m.width - 1);
          for (int x = x0; x <= x1; ++x) m.bytes[y * m.width + x] = 1;
        }
        break;
      default:  // scattered elements
        // Each element is set with probability 1/3, so an empty mask can come out.
        for (auto& b : m.bytes) b = uniform(0, 2) == 0;
        break;
    }
    const int w = uniform(1, 20), h = uniform(1, 20);
    // The state is built up to 3 pixels wider than the region, since a state serves any region up
    // to its width.
    ExpectDilationMatches<TypeParam>(m, anchor, w, h, 1000 + iteration, w + uniform(0, 3));
  }
}

TYPED_TEST(DilateTest, RectanglesThroughEveryKernelAndColumnDriver) {
  uint32_t seed = 3000;
  // Rows of at most 16384 bytes of 8-bit pixels use the widening small-region
  // kernels; wider ones the general kernel for widths without a kernel.
  for (const ImageSize region : {ImageSize{40, 20}, ImageSize{130, 40}})
    for (int width = 1; width <= 20; ++width) {
      // Single-row masks of width 1 to 20, with the anchor at width / 3 and then at the right end;
      // width 7 gives anchors 2 and 6.
      const Mask m = Mask::Parse(std::string(width, '1'));
      ExpectDilationMatches<TypeParam>(m, {width / 3, 0}, region.width, region.height, seed++);
      ExpectDilationMatches<TypeParam>(m, {width - 1, 0}, region.width, region.height, seed++);
    }
  // Heights 3 and 5 use the two-rows-per-step drivers on regions at least
  // twice as high, the general driver below that.
  for (int height : {2, 3, 4, 5, 6, 7}) {
    // This builds `height` rows of "11", for example "11/11/11" for height 3.
    std::string text = "11";
    for (int r = 1; r < height; ++r) text += "/11";
    const Mask m = Mask::Parse(text);
    // Region heights run from 1 to 3 * height + 2, with every anchor row, so both sides of the
    // twice-as-high switch are hit.
    for (int regionHeight = 1; regionHeight <= 3 * height + 2; ++regionHeight)
      for (int ay = 0; ay < height; ++ay) ExpectDilationMatches<TypeParam>(m, {1, ay}, 6, regionHeight, seed++);
  }
  // Rectangles higher than the region, and wider than 63 elements.
  ExpectDilationMatches<TypeParam>(Mask::Parse("111/111/111/111/111/111/111/111/111/111"), {1, 7}, 12, 4, seed++);
  ExpectDilationMatches<TypeParam>(Mask::Parse(std::string(100, '1') + "/" + std::string(100, '1')), {30, 1}, 150, 9, seed++);
  // The run reaches 90 columns left and 9 right of each pixel, far beyond the 40-wide region.
  ExpectDilationMatches<TypeParam>(Mask::Parse(std::string(100, '1')), {90, 0}, 40, 3, seed++);
}

TYPED_TEST(DilateTest, RowRunsNearTheBottomRepeatTheLastSourceRow) {
  // Many rows below the anchor: after the last source row every remaining
  // output row reads repeated rows through the ring, across its wrap-around.
  uint32_t seed = 4000;
  const MaskCase masks[] = {
      {"010/111/111/111/111/111/111", {1, 0}},
      {"0110/1111/0110/0100/1111", {1, 1}},
      {"01110/11111/01110", {2, 0}},
  };
  for (const MaskCase& c : masks) {
    const Mask m = Mask::Parse(c.mask);
    // Heights from 1 past three times the mask height keep the region's last row reached by many
    // mask rows at once.
    for (int h = 1; h <= 3 * m.height + 2; ++h) ExpectDilationMatches<TypeParam>(m, c.anchor, 7, h, seed++);
  }
}

TYPED_TEST(DilateTest, RunsLongerThan63AndLongerThanTheRegion) {
  uint32_t seed = 5000;
  // A 101-wide ellipse gives runs longer than 63 elements, with the anchor at its centre.
  const Mask wide = Mask::Ellipse(101, 9);
  ExpectDilationMatches<TypeParam>(wide, {50, 4}, 130, 20, seed++);
  ExpectDilationMatches<TypeParam>(wide, {50, 4}, 20, 20, seed++);  // every run outlasts the row
  ExpectDilationMatches<TypeParam>(wide, {50, 4}, 3, 30, seed++);
  // Row 0 sets columns 0 to 89 and row 1 sets columns 70 to 89. With the anchor at (80, 1), the
  // two rows have different lengths and different offsets.
  const Mask lopsided = Mask::Parse(std::string(90, '1') + "/" + std::string(70, '0') + std::string(20, '1'));
  ExpectDilationMatches<TypeParam>(lopsided, {80, 1}, 100, 10, seed++);
  ExpectDilationMatches<TypeParam>(lopsided, {80, 1}, 30, 10, seed++);
}

// One state built for width 30 is reused for regions of width 30, 12 and 30 with heights 40, 3 and
// 1. A region of width 31 then fails with StatusSizeError.
TYPED_TEST(DilateTest, AStateServesRegionsUpToItsWidthAndAnyHeight) {
  using T = TypeParam;
  const Mask m = Mask::Ellipse(7, 7);
  MorphState* state = nullptr;
  TestImage<T> src(30, 40, 4), dst(30, 40, 4);
  FillSource(src, 9);
  ASSERT_EQ(InitState(src.data(), 30, m, {3, 3}, &state), StatusOk);
  for (const ImageSize r : {ImageSize{30, 40}, ImageSize{12, 3}, ImageSize{30, 1}}) {
    ASSERT_EQ(RunDilate(src.data(), src.step(), dst.data(), dst.step(), r, 1, state), StatusOk);
    const auto reference =
        ReferenceDilation<T>([&](int x, int y, int c) { return src(x, y, c); }, r.width, r.height, m, 3, 3);
    for (int y = 0; y < r.height; ++y)
      for (int x = 0; x < r.width; ++x)
        for (int c = 0; c < 4; ++c)
          ASSERT_TRUE(SameBits(dst(x, y, c), reference[(static_cast<size_t>(y) * r.width + x) * 4 + c]));
  }
  EXPECT_EQ(RunDilate(src.data(), src.step(), dst.data(), dst.step(), {31, 2}, 1, state), StatusSizeError);
  MorphStateFree(state);
}

TYPED_TEST(DilateTest, EveryBuildColumnGivesTheSameResult) {
  // A ScopedBuildColumn is held for each value in testing::kAllColumns while the three dilations
  // run. The column is added to the seeds, so each column gets different data.
  for (int column : testing::kAllColumns) {
    ScopedBuildColumn scoped(column);
    ExpectDilationMatches<TypeParam>(Mask::Ellipse(9, 9), {4, 4}, 25, 20, 6000 + column);
    ExpectDilationMatches<TypeParam>(Mask::Parse("0011/0011/0000"), {0, 2}, 25, 20, 6100 + column);
    ExpectDilationMatches<TypeParam>(Mask::Parse("101/010"), {1, 1}, 25, 20, 6200 + column);
  }
}

// With "111" and the anchor at 1, each output is the per-channel maximum over x - 1 to x + 1.
// Pixel 0 has 255 only in channel 0 and pixel 1 only in channel 1, so both outputs become (255,
// 255, 0, 0) with no channel leaking into another.
TEST(Dilate, ChannelsStayApart) {
  const Mask m = Mask::Parse("111");
  MorphState* state = nullptr;
  ASSERT_EQ(MorphStateInit_8u_C4(2, m.bytes.data(), m.size(), {1, 0}, &state), StatusOk);
  const uint8_t src[8] = {255, 0, 0, 0, 0, 255, 0, 0};
  uint8_t dst[8] = {};
  ASSERT_EQ(Dilate_8u_C4(src, 8, dst, 8, {2, 1}, 1, state), StatusOk);
  const uint8_t expected[8] = {255, 255, 0, 0, 255, 255, 0, 0};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(dst[i], expected[i]) << i;
  MorphStateFree(state);
}

// The order of the rows in the table gives the order of the checks. Null source with zero size
// shows pointers come before sizes. Zero width with step 0 and border 0 shows sizes come before
// steps. A short step with border 0 shows steps come before the border. A valid call with a
// swapped state gives the kind check. A width of 11 on a state built for 10 gives the last error.
TEST(Dilate, ArgumentsAreCheckedInOrderBeforeAnyPixelIsTouched) {
  const Mask m = Mask::Parse("010/111/010");
  MorphState *s8 = nullptr, *s32 = nullptr;
  ASSERT_EQ(MorphStateInit_8u_C4(10, m.bytes.data(), m.size(), {1, 1}, &s8), StatusOk);
  ASSERT_EQ(MorphStateInit_32f_C4(10, m.bytes.data(), m.size(), {1, 1}, &s32), StatusOk);
  // Every case here fails, so the destination fills of 9 must survive all of them.
  std::vector<uint8_t> src8(4000, 1), dst8(4000, 9);
  std::vector<float> src32(4000, 1.0f), dst32(4000, 9.0f);
  const struct {
    const char* what;
    bool nullSrc, nullDst, nullState;
    ImageSize size;
    int32_t step8, step32, border;
    bool wrongKind;
    Status expected;
  } cases[] = {
      {"null source", true, false, false, {0, 0}, 0, 0, 0, false, StatusNullPointer},
      {"null destination", false, true, false, {5, 5}, 40, 160, 1, false, StatusNullPointer},
      {"null state", false, false, true, {5, 5}, 40, 160, 1, false, StatusNullPointer},
      {"zero width", false, false, false, {0, 5}, 0, 0, 0, false, StatusSizeError},
      {"zero height", false, false, false, {5, 0}, 40, 160, 1, false, StatusSizeError},
      {"step below the row", false, false, false, {5, 5}, 19, 79, 0, false, StatusStepError},
      {"border 0", false, false, false, {5, 5}, 20, 80, 0, false, StatusBadArgument},
      {"border 2", false, false, false, {5, 5}, 20, 80, 2, false, StatusBadArgument},
      {"state of the other kind", false, false, false, {5, 5}, 20, 80, 1, true, StatusContextMismatch},
      {"wider than the state", false, false, false, {11, 5}, 44, 176, 1, false, StatusSizeError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Dilate_8u_C4(c.nullSrc ? nullptr : src8.data(), c.step8, c.nullDst ? nullptr : dst8.data(),
                           c.step8, c.size, c.border, c.nullState ? nullptr : c.wrongKind ? s32 : s8),
              c.expected);
    EXPECT_EQ(Dilate_32f_C4(c.nullSrc ? nullptr : src32.data(), c.step32,
                            c.nullDst ? nullptr : dst32.data(), c.step32, c.size, c.border,
                            c.nullState ? nullptr : c.wrongKind ? s8 : s32),
              c.expected);
  }
  // Float steps: too short first, then not a multiple of 4 bytes.
  EXPECT_EQ(Dilate_32f_C4(src32.data(), 16 * 5 - 4, dst32.data(), 80, {5, 5}, 0, s32), StatusStepError);
  // A step of 82 bytes is long enough but not a multiple of 4, and that error also comes before
  // the border check.
  EXPECT_EQ(Dilate_32f_C4(src32.data(), 16 * 5 + 2, dst32.data(), 80, {5, 5}, 0, s32), StatusStepNotMultipleOf4);
  // A misfit destination step is caught the same way as a source step.
  EXPECT_EQ(Dilate_32f_C4(src32.data(), 80, dst32.data(), 82, {5, 5}, 1, s32), StatusStepNotMultipleOf4);
  for (uint8_t v : dst8) ASSERT_EQ(v, 9);
  for (float v : dst32) ASSERT_EQ(v, 9.0f);
  MorphStateFree(s8);
  MorphStateFree(s32);
}

TEST(Dilate32f, MinusInfinityUnderAGeneralMaskGivesTheLowestFiniteValue) {
  // The element-by-element evaluation starts every maximum at the lowest
  // finite float; the separable paths only ever return source values.
  const float inf = std::numeric_limits<float>::infinity();
  TestImage<float> src(6, 6, 4), dst(6, 6, 4);
  // Every element is -inf; only channel 2 is checked below, and all four channels get the same
  // value.
  src.FillElements(1, [&](std::mt19937&) { return -inf; });
  const struct {
    const char* mask;
    ImagePoint anchor;
    float expected;
  } cases[] = {
      {"101/010", {1, 1}, std::numeric_limits<float>::lowest()},
      {"010/111/010", {1, 1}, -inf},
      {"111/111", {1, 1}, -inf},
  };
  for (const auto& c : cases) {
    const Mask m = Mask::Parse(c.mask);
    MorphState* s = nullptr;
    ASSERT_EQ(MorphStateInit_32f_C4(6, m.bytes.data(), m.size(), c.anchor, &s), StatusOk);
    ASSERT_EQ(Dilate_32f_C4(src.data(), src.step(), dst.data(), dst.step(), {6, 6}, 1, s), StatusOk);
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 6; ++x) EXPECT_EQ(dst(x, y, 2), c.expected) << c.mask << " " << x << "," << y;
    MorphStateFree(s);
  }
}

}  // namespace
}  // namespace prim
