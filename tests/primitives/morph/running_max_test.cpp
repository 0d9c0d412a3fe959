#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "primitives/morph/running_max.h"
#include "primitives/morph/running_max_impl.h"
#include "tests/primitives/morph/morph_testing.h"

namespace prim {
namespace {

using testing::ReferenceRunMax;
using testing::SameBits;

template <class T>
std::vector<T> RandomRow(int width, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<T> row(static_cast<size_t>(width) * 4);
  for (T& v : row) {
    if constexpr (std::is_same_v<T, float>)
      v = std::uniform_real_distribution<float>(-1000.0f, 1000.0f)(rng);
    else
      v = static_cast<T>(rng());
  }
  return row;
}

// Runs a kernel into a row with guard pixels on both sides and checks the
// result against the definition and the guards against writes.
template <class T>
void ExpectKernelMatches(RowKernel<T> kernel, int width, int length, int anchor, uint32_t seed) {
  const std::vector<T> src = RandomRow<T>(width, seed);
  constexpr int kGuard = 64;  // pixels, as far as a widening round can reach
  std::vector<T> dst(static_cast<size_t>(width + 2 * kGuard) * 4, T(77));
  kernel(src.data(), dst.data() + kGuard * 4, width, length, anchor);
  const std::vector<T> expected = ReferenceRunMax(src, width, length, anchor);
  for (int i = 0; i < width * 4; ++i) {
    ASSERT_TRUE(SameBits(dst[kGuard * 4 + i], expected[i]))
        << "width " << width << " length " << length << " anchor " << anchor << " element " << i;
  }
  for (int i = 0; i < kGuard * 4; ++i) {
    ASSERT_EQ(dst[i], T(77)) << "written before the row";
    ASSERT_EQ(dst[(kGuard + width) * 4 + i], T(77)) << "written past the row";
  }
}

template <class T>
struct KernelCase {
  const char* name;
  RowKernel<T> kernel;
  std::vector<int> lengths;  // every length the kernel is called with
  int minWidthPerLength;     // the drivers choose fixed kernels only for rows at least twice the run
};

std::vector<int> Range(int from, int to) {
  std::vector<int> v;
  for (int i = from; i <= to; ++i) v.push_back(i);
  return v;
}

// Every kernel of the table at each of its lengths, over row widths from the
// shortest the drivers give it up to well past twice the run, at every anchor.
template <class T, size_t N>
void ExpectEveryKernelMatches(const KernelCase<T> (&cases)[N], uint32_t seed) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (int length : c.lengths)
      for (int width = std::max(1, c.minWidthPerLength * length); width <= 2 * length + 40; ++width)
        for (int anchor = 0; anchor < length; ++anchor)
          ExpectKernelMatches(c.kernel, width, length, anchor, seed++);
  }
}

TEST(RunMaxRow8u, EveryKernelComputesTheClampedWindowMaximum) {
  const KernelCase<uint8_t> cases[] = {
      {"general", RunMaxRow_8u_C4, Range(1, 20), 0},
      {"1", RunMaxRow1_8u_C4, {1}, 0},
      {"2", RunMaxRow2_8u_C4, {2}, 2},
      {"3", RunMaxRow3_8u_C4, {3}, 2},
      {"4", RunMaxRow4_8u_C4, {4}, 2},
      {"5", RunMaxRow5_8u_C4, {5}, 2},
      {"6", RunMaxRow6_8u_C4, {6}, 2},
      {"7", RunMaxRow7_8u_C4, {7, 8}, 2},
      {"9", RunMaxRow9_8u_C4, {9, 10}, 2},
      {"11", RunMaxRow11_8u_C4, {11, 12}, 2},
      {"13", RunMaxRow13_8u_C4, {13, 14}, 2},
      {"15", RunMaxRow15_8u_C4, {15, 16, 17, 29, 30, 31, 46, 64}, 2},
  };
  ExpectEveryKernelMatches(cases, 1);
}

TEST(RunMaxRow32f, EveryKernelComputesTheClampedWindowMaximum) {
  const KernelCase<float> cases[] = {
      {"general", RunMaxRow_32f_C4, Range(1, 20), 0},
      {"1", RunMaxRow1_32f_C4, {1}, 0},
      {"2", RunMaxRow2_32f_C4, {2}, 2},
      {"3", RunMaxRow3_32f_C4, {3}, 2},
      {"4", RunMaxRow4_32f_C4, {4}, 2},
      {"5", RunMaxRow5_32f_C4, {5}, 2},
      {"6", RunMaxRow6_32f_C4, {6}, 2},
      {"7", RunMaxRow7_32f_C4, {7}, 2},
      {"9", RunMaxRow9_32f_C4, {9}, 2},
      {"11", RunMaxRow11_32f_C4, {11}, 2},
      {"13", RunMaxRow13_32f_C4, {13}, 2},
      {"15", RunMaxRow15_32f_C4, {15}, 2},
  };
  ExpectEveryKernelMatches(cases, 1000);
}

TEST(RunMaxRow, WorkedExampleOfALengthThreeRun) {
  // One channel shown: 2, 9, 4, 7, 1.
  const uint8_t values[] = {2, 9, 4, 7, 1};
  const struct {
    int anchor;
    uint8_t expected[5];
  } cases[] = {{1, {9, 9, 9, 7, 7}}, {0, {9, 9, 7, 7, 1}}, {2, {2, 9, 9, 9, 7}}};
  for (const auto kernel : {RunMaxRow3_8u_C4, RunMaxRow_8u_C4}) {
    for (const auto& c : cases) {
      std::vector<uint8_t> src(20, 0), dst(20, 0);
      std::vector<float> srcF(20, 0), dstF(20, 0);
      for (int x = 0; x < 5; ++x) src[x * 4 + 1] = values[x], srcF[x * 4 + 1] = values[x];
      kernel(src.data(), dst.data(), 5, 3, c.anchor);
      RunMaxRow3_32f_C4(srcF.data(), dstF.data(), 5, 3, c.anchor);
      for (int x = 0; x < 5; ++x) {
        EXPECT_EQ(dst[x * 4 + 1], c.expected[x]) << "anchor " << c.anchor << " x " << x;
        EXPECT_EQ(dstF[x * 4 + 1], c.expected[x]) << "anchor " << c.anchor << " x " << x;
      }
    }
  }
}

TEST(RunMaxRow, LongRunsWidenTheBlockResultExactly) {
  struct Case {
    int width, length, anchor;
  };
  const Case cases[] = {
      {1000, 100, 80},  // widens left by 18, right by 19
      {300, 200, 150},  // widens left by 63 and 25, right by 49
      {500, 64, 63},    {500, 127, 0}, {500, 127, 126}, {130, 64, 0},
  };
  uint32_t seed = 7;
  for (const Case& c : cases) {
    ExpectKernelMatches<uint8_t>(RunMaxRow_8u_C4, c.width, c.length, c.anchor, seed++);
    ExpectKernelMatches<float>(RunMaxRow_32f_C4, c.width, c.length, c.anchor, seed++);
    if (c.width >= 2 * c.length) ExpectKernelMatches<uint8_t>(RunMaxRow15_8u_C4, c.width, c.length, c.anchor, seed++);
  }
}

TEST(RunMaxRow, RunsLongerThanTheRowStayInsideIt) {
  // The widening rounds move by up to 63 pixels; on a row narrower than that
  // they must neither read nor write outside it (the guards and the sanitizer
  // build watch).
  uint32_t seed = 99;
  for (int width : {1, 2, 5, 31, 62, 63, 64, 70}) {
    for (int length : {64, 65, 100, 127, 128, 200, 300}) {
      for (int anchor : {0, 1, length / 2, length - 2, length - 1}) {
        ExpectKernelMatches<uint8_t>(RunMaxRow_8u_C4, width, length, anchor, seed++);
        ExpectKernelMatches<float>(RunMaxRow_32f_C4, width, length, anchor, seed++);
        ExpectKernelMatches<uint8_t>(RunMaxRow15_8u_C4, width, length, anchor, seed++);
      }
    }
  }
}

TEST(RunMaxRow32f, LengthOneCopiesBitsAndOrderingFollowsTheFloatRules) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float src[8] = {-0.0f, nan, 1.5f, -std::numeric_limits<float>::infinity(), 2, 3, 4, 5};
  float dst[8] = {};
  RunMaxRow1_32f_C4(src, dst, 2, 1, 0);
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(SameBits(dst[i], src[i])) << i;

  // Minus infinity everywhere stays minus infinity in the separable kernels.
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<float> low(40, -inf), out(40, 0);
  RunMaxRow3_32f_C4(low.data(), out.data(), 10, 3, 1);
  for (float v : out) EXPECT_EQ(v, -inf);
}

TEST(MaxEveryInPlace, ChecksFirstAndKeepsTheHeldValueUnlessTheNewOneIsGreater) {
  uint8_t a[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, b[10] = {5, 5, 5, 5, 5, 5, 5, 5, 5, 200};
  EXPECT_EQ(MaxEveryInPlace_8u(nullptr, b, 10), StatusNullPointer);
  EXPECT_EQ(MaxEveryInPlace_8u(a, nullptr, 10), StatusNullPointer);
  EXPECT_EQ(MaxEveryInPlace_8u(a, b, 0), StatusSizeError);
  EXPECT_EQ(b[0], 5);
  ASSERT_EQ(MaxEveryInPlace_8u(a, b, 10), StatusOk);
  const uint8_t expected[10] = {5, 5, 5, 5, 5, 6, 7, 8, 9, 200};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(b[i], expected[i]);

  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float src[4] = {nan, 1.0f, 0.0f, 3.0f};
  float held[4] = {1.0f, nan, -0.0f, 2.0f};
  EXPECT_EQ(MaxEveryInPlace_32f(src, held, 0), StatusSizeError);
  EXPECT_EQ(MaxEveryInPlace_32f(nullptr, held, 4), StatusNullPointer);
  ASSERT_EQ(MaxEveryInPlace_32f(src, held, 4), StatusOk);
  EXPECT_EQ(held[0], 1.0f);          // a NaN never compares greater
  EXPECT_TRUE(std::isnan(held[1]));  // nor is anything greater than a held NaN
  EXPECT_TRUE(std::signbit(held[2]));  // +0 is not greater than -0
  EXPECT_EQ(held[3], 3.0f);
}

// Row runs are built from shorter ones only where the order of taking maxima
// cannot show: any bytes, floats without NaN or -0 anywhere in the region
// (rows read at their step, every element of every pixel).
TEST(OrderFree, FloatRegionsWithNaNOrMinusZeroKeepTheKernels) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const struct {
    float odd;
    bool orderFree;
  } cases[] = {{0.0f, true},   {inf, true},   {-inf, true},   {1e-45f, true}, {-1e-45f, true},
               {-0.0f, false}, {nan, false},  {-nan, false},
               {std::numeric_limits<float>::signaling_NaN(), false}};
  for (const auto& c : cases)
    for (int at : {0, 5, 23, 39}) {  // first pixel, a middle element, the last row's end
      std::vector<float> region(2 * 24, 1.0f);  // two rows of 5 pixels, step 24 floats
      for (int i = 20; i < 24; ++i) region[i] = nan;  // beyond the pixels: never read
      region[at < 20 ? at : at + 4] = c.odd;
      EXPECT_EQ(morph::OrderFree(region.data(), 24 * 4, 5, 2), c.orderFree) << c.odd << " at " << at;
    }
  const uint8_t bytes[4] = {0, 255, 128, 7};
  EXPECT_TRUE(morph::OrderFree(bytes, 4, 1, 1));
}

}  // namespace
}  // namespace prim
