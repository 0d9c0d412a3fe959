#include "primitives/filter/linear_filters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "tests/support/image_testing.h"

namespace prim {
namespace {

using testing::kAllColumns;
using testing::ScopedBuildColumn;
template <class T>
using Image = testing::TestImage<T>;

// 8-bit result of a double: saturated, at or below 0.5 (or NaN) gives 0,
// otherwise the nearest integer with ties to even (the default rounding mode).
uint8_t ReferenceByte(double v) {
  if (v >= 255.0) return 255;
  if (!(v > 0.5)) return 0;
  return static_cast<uint8_t>(std::nearbyint(v));
}

uint8_t ToElement(double v, uint8_t*) { return ReferenceByte(v); }
float ToElement(double v, float*) { return static_cast<float>(v); }

bool SameElement(uint8_t a, uint8_t b) { return a == b; }
bool SameElement(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// dst(x, y) = sum of K(i, j) src(x + ax - j, y + ay - i), accumulated in double
// over the source in address order (so the kernel runs backwards).
template <class T>
T Reference2D(const Image<T>& src, int x, int y, int c, const std::vector<float>& k, ImageSize ks,
              ImagePoint anchor) {
  double acc = 0.0;
  for (int i = ks.height - 1; i >= 0; --i)
    for (int j = ks.width - 1; j >= 0; --j)
      acc += static_cast<double>(src(x + anchor.x - j, y + anchor.y - i, c)) *
             static_cast<double>(k[i * ks.width + j]);
  return ToElement(acc, static_cast<T*>(nullptr));
}

// The source's margin covers the window; for float images everything outside
// the area the window may read is NaN, so a read beyond it shows in the result.
template <class T, class Filter>
void ExpectFilter2DMatchesReference(const Filter& filter, int channels, uint32_t seed) {
  std::mt19937 rng(seed);
  const int width = 1 + rng() % 11, height = 1 + rng() % 6;
  const ImageSize ks{1 + static_cast<int>(rng() % 5), 1 + static_cast<int>(rng() % 5)};
  // Anchors anywhere near the kernel, inside or not: they only shift the window.
  const ImagePoint anchor{static_cast<int>(rng() % (ks.width + 2)) - 1,
                          static_cast<int>(rng() % (ks.height + 2)) - 1};
  std::vector<float> kernel(ks.width * ks.height);
  for (float& v : kernel) v = static_cast<float>(static_cast<int>(rng() % 2001) - 700) / 997.0f;

  const int margin = 7;
  Image<T> src(width, height, channels, margin, 4 * channels, sizeof(T) == 1 ? 1 : 4);
  const int left = anchor.x - (ks.width - 1), right = anchor.x, top = anchor.y - (ks.height - 1),
            bottom = anchor.y;
  std::uniform_real_distribution<float> real(-40.0f, 300.0f);
  for (int y = -margin; y < height + margin; ++y)
    for (int x = -margin; x < width + margin; ++x)
      for (int c = 0; c < channels; ++c) {
        const bool readable = x >= left && x < width + right && y >= top && y < height + bottom;
        if constexpr (std::is_same_v<T, float>)
          src(x, y, c) = readable ? real(rng) : std::numeric_limits<float>::quiet_NaN();
        else
          src(x, y, c) = static_cast<uint8_t>(rng());
      }

  for (int column : kAllColumns) {
    ScopedBuildColumn scope(column);
    Image<T> dst(width, height, channels, 2, 8, 0);
    dst.FillElements(seed, [](std::mt19937& g) { return static_cast<T>(g() % 200); });
    const Image<T> before = dst;
    ASSERT_EQ(filter(src.data(), src.step(), dst.data(), dst.step(), src.size(), kernel.data(), ks, anchor),
              StatusOk);
    for (int y = -2; y < height + 2; ++y)
      for (int x = -2; x < width + 2; ++x)
        for (int c = 0; c < channels; ++c) {
          const bool inside = x >= 0 && y >= 0 && x < width && y < height;
          const T want = inside ? Reference2D(src, x, y, c, kernel, ks, anchor) : before(x, y, c);
          ASSERT_TRUE(SameElement(dst(x, y, c), want))
              << "kernel " << ks.width << "x" << ks.height << " anchor (" << anchor.x << "," << anchor.y
              << ") column " << column << " pixel (" << x << "," << y << ") channel " << c << ": "
              << +dst(x, y, c) << " instead of " << +want;
        }
  }
}

TEST(FilterFloat, MatchesTheConvolutionBitForBit) {
  for (uint32_t seed = 1; seed <= 25; ++seed) {
    ExpectFilter2DMatchesReference<uint8_t>(FilterFloat_8u_C1, 1, seed);
    ExpectFilter2DMatchesReference<uint8_t>(FilterFloat_8u_C3, 3, seed);
    ExpectFilter2DMatchesReference<uint8_t>(FilterFloat_8u_C4, 4, seed);
    ExpectFilter2DMatchesReference<float>(FilterFloat_32f_C4, 4, seed);
  }
}

TEST(FilterFloat, LongRowsAndLargeKernels) {
  // Rows longer than one pass over a chunk of samples, and a 7x7 kernel.
  Image<uint8_t> src(301, 3, 4, 6);
  src.FillRandomBytes(8);
  std::vector<float> kernel(49);
  for (int i = 0; i < 49; ++i) kernel[i] = static_cast<float>(i % 7 - 2) / 13.0f;
  Image<uint8_t> dst(301, 3, 4);
  ASSERT_EQ(FilterFloat_8u_C4(src.data(), src.step(), dst.data(), dst.step(), src.size(), kernel.data(),
                              {7, 7}, {3, 3}),
            StatusOk);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 301; ++x)
      for (int c = 0; c < 4; ++c)
        ASSERT_EQ(dst(x, y, c), Reference2D(src, x, y, c, kernel, {7, 7}, {3, 3})) << x << "," << y;
}

// The 8-bit filters sum in single precision and redo in double only the
// samples that lie near a rounding boundary: every byte must still be the
// double sum's. Kernels as the effects build them and hostile ones (sums on
// exact halves, weights too large or too small for the quick sum), over
// pictures that put many sums on boundaries, at widths that end the quick
// sum's blocks anywhere and rows longer than one chunk.
TEST(FilterFloat, EightBitSumsEqualTheDoubleSums) {
  const float a = 0.055555556f, c = 0.5555556f;
  const auto turned = [](float t) {  // a relief ring turned part of the way
    const float ring[8] = {-4, -2, 4, -2, -4, 2, 4, 2};
    std::vector<float> k(9);
    const int at[8] = {0, 1, 2, 5, 8, 7, 6, 3};
    for (int i = 0; i < 8; ++i)
      k[at[i]] = static_cast<float>(t * ring[(i + 1) % 8] + (1.0 - t) * ring[i]);
    k[4] = 10;
    return k;
  };
  const struct {
    const char* what;
    std::vector<float> kernel;
    ImageSize size;
  } kernels[] = {
      {"edge", {1, 1, 1, 1, -7, 1, 1, 1, 1}, {3, 3}},
      {"soft", {a, a, a, a, c, a, a, a, a}, {3, 3}},
      {"relief a third turned", turned(0.3167f), {3, 3}},
      {"relief half turned", turned(0.5f), {3, 3}},
      {"box", std::vector<float>(9, 1.0f / 9), {3, 3}},
      {"halves", {0.5f, 0.5f}, {2, 1}},
      {"quarters", {0.25f, 0.25f, 0.25f, 0.25f}, {2, 2}},
      {"sharpen", {-0.1f, -0.2f, -0.1f, -0.2f, 2.2f, -0.2f, -0.1f, -0.2f, -0.1f}, {3, 3}},
      {"huge", {1e20f, -1e20f, 3}, {3, 1}},
      {"subnormal", {1e-40f, 0.5f, 1e-42f}, {1, 3}},
      {"wide 5x5", std::vector<float>(25, 0.04f), {5, 5}},
      {"mirrored rows 7x3", {0.05f, 0.1f, 0.05f, 0.1f, 0.05f, 0.1f, 0.05f, 0.1f, -0.05f, 0.1f, 0.2f, 0.1f,
                             -0.05f, 0.1f, 0.05f, 0.1f, 0.05f, 0.1f, 0.05f, 0.1f, 0.05f}, {7, 3}},
      {"six rows 3x6", {0.125f, 0.0625f, 0.125f, 0.0625f, 0.125f, 0.0625f, 0.125f, 0.0625f, 0.125f,
                        0.0625f, 0.125f, 0.0625f, 0.125f, 0.0625f, 0.125f, 0.0625f, 0.125f, 0.0625f}, {3, 6}},
  };
  const struct {
    const char* what;
    std::function<uint8_t(int, int, int, std::mt19937&)> value;
  } pictures[] = {
      {"random", [](int, int, int, std::mt19937& g) { return static_cast<uint8_t>(g()); }},
      {"odd and even", [](int x, int y, int ch, std::mt19937&) { return static_cast<uint8_t>(x + 3 * y + ch); }},
      {"extremes", [](int x, int y, int, std::mt19937&) { return static_cast<uint8_t>((x + y) % 2 ? 255 : 0); }},
      {"flat", [](int, int, int ch, std::mt19937&) { return static_cast<uint8_t>(ch * 85); }},
  };
  std::vector<int> widths;
  for (int w = 1; w <= 40; ++w) widths.push_back(w);
  for (int w : {64, 65, 300, 517}) widths.push_back(w);
  for (const auto& k : kernels)
    for (const auto& picture : pictures)
      for (int channels : {1, 4})
        for (int width : widths) {
          const int height = 2;
          const ImagePoint anchor{k.size.width / 2, k.size.height / 2};
          Image<uint8_t> src(width, height, channels, 3, 4, 1);
          std::mt19937 rng(width);
          for (int y = -3; y < height + 3; ++y)
            for (int x = -3; x < width + 3; ++x)
              for (int ch = 0; ch < channels; ++ch) src(x, y, ch) = picture.value(x, y, ch, rng);
          Image<uint8_t> dst(width, height, channels, 0, 0, 0);
          const Status status =
              channels == 1 ? FilterFloat_8u_C1(src.data(), src.step(), dst.data(), dst.step(), src.size(),
                                                k.kernel.data(), k.size, anchor)
                            : FilterFloat_8u_C4(src.data(), src.step(), dst.data(), dst.step(), src.size(),
                                                k.kernel.data(), k.size, anchor);
          ASSERT_EQ(status, StatusOk);
          for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
              for (int ch = 0; ch < channels; ++ch)
                ASSERT_EQ(dst(x, y, ch), Reference2D(src, x, y, ch, k.kernel, k.size, anchor))
                    << k.what << " on " << picture.what << ", " << channels << " channels, width " << width
                    << " at " << x << "," << y << "," << ch;
        }
}

// Kernels whose cells take few values are summed value by value, which is
// exact wherever the tap-by-tap sum is: the radial kernel of the ink lines,
// a binomial, a box, a sharpen with negative cells, one with zeros, and one
// whose cells span too many binary orders to be summed exactly (it keeps the
// tap-by-tap order). Every width to 40 and a long row, random, bright and
// striped pictures, one to four channels.
TEST(FilterFloat, KernelsOfFewValuesMatchTheTapByTapSum) {
  struct Case {
    int size;
    std::vector<float> kernel;
  };
  std::vector<Case> cases;
  // The ink lines' radii at small pictures, full HD and a wide slider.
  for (const int n : {17, 3, 5, 31}) {
    std::vector<float> radial(n * n);
    float total = 0;
    for (int i = 0; i < n * n; ++i) {
      const int dx = i % n - n / 2, dy = i / n - n / 2;
      const float q = std::sqrt(std::sqrt(static_cast<float>(dx * dx + dy * dy)));
      radial[i] = q < 0.00001f ? 1.0f : static_cast<float>(0.48 / q);
      total += radial[i];
    }
    for (float& v : radial) v /= total;
    cases.push_back({n, radial});
  }
  const float taps[7] = {1, 6, 15, 20, 15, 6, 1};
  std::vector<float> binomial(49), box(25, 1.0f / 25), sharpen(9, -1.0f / 8), holes(25), spread(25);
  for (int i = 0; i < 49; ++i) binomial[i] = taps[i / 7] * taps[i % 7] / 4096.0f;
  sharpen[4] = 2.0f;
  for (int i = 0; i < 25; ++i) holes[i] = i % 3 == 1 ? 0.0f : 0.125f;
  for (int i = 0; i < 25; ++i) spread[i] = i % 2 ? 1.0f : 1e-30f;  // too wide in range: tap by tap
  cases.push_back({7, binomial});
  cases.push_back({5, box});
  cases.push_back({3, sharpen});
  cases.push_back({5, holes});
  cases.push_back({5, spread});
  // Few values that do not mirror top to bottom (negative ones too); a box
  // whose value covers too many bytes for 16-bit sums; values 2^12 apart,
  // exact but too far apart for two digits.
  std::vector<float> lopsided(25), wideBox(169, 1.0f / 169), orders(25);
  for (int i = 0; i < 25; ++i) lopsided[i] = i / 5 < 2 ? 0.0625f : (i % 5 == 2 ? -0.03125f : 0.09375f);
  for (int i = 0; i < 25; ++i) orders[i] = i % 4 ? 0.0625f : std::ldexp(0.0625f, -12);
  cases.push_back({5, lopsided});
  cases.push_back({13, wideBox});
  cases.push_back({5, orders});
  // A top row unlike the bottom one, the rest mirrored; and 961 cells just
  // below 2^-10 beside one of 2^-15, whose digit sums 14 bits could not hold.
  std::vector<float> topApart(25, 0.05f), crowded(31 * 31);
  for (int i = 0; i < 5; ++i) topApart[i] = 0.1f;
  for (int i = 0; i < 31 * 31; ++i) crowded[i] = std::ldexp(1.0f - static_cast<float>(i % 60 + 1) * 0x1p-24f, -10);
  crowded[0] = 0x1p-15f;
  cases.push_back({5, topApart});
  cases.push_back({31, crowded});
  // Cells of 2^9 and more, or all below 2^-20, whose sums cannot be rounded
  // at a place within 32 bits.
  std::vector<float> large(9, 0.0f), tiny(9, 0x1.8p-21f);
  large[4] = 1024.0f;
  large[1] = large[3] = -512.0f;
  tiny[4] = 0x1p-22f;
  cases.push_back({3, large});
  cases.push_back({3, tiny});
  const std::function<uint8_t(std::mt19937&, int, int)> paints[] = {
      [](std::mt19937& g, int, int) { return static_cast<uint8_t>(g()); },
      [](std::mt19937&, int, int) { return uint8_t{255}; },
      [](std::mt19937&, int x, int y) { return static_cast<uint8_t>((x + y) % 2 ? 255 : 0); },
  };
  std::vector<int> widths = {301};
  for (int w = 1; w <= 40; ++w) widths.push_back(w);
  uint32_t seed = 90;
  for (const Case& c : cases)
    for (int channels : {1, 3, 4})
      for (const auto& paint : paints)
        for (int width : widths) {
          if (c.size >= 17 && width % 3 != 0 && width != 1 && width != 301) continue;
          if (c.size == 31 && width > 20 && width != 301) continue;
          // Tall and narrow pictures too: the sums are remade for every row.
          const int height = width <= 3 ? 19 : width % 4 == 1 ? 5 : 2, r = c.size / 2;
          const ImageSize ks{c.size, c.size};
          Image<uint8_t> src(width, height, channels, r);
          std::mt19937 rng(++seed);
          for (int y = -r; y < height + r; ++y)
            for (int x = -r; x < width + r; ++x)
              for (int ch = 0; ch < channels; ++ch) src(x, y, ch) = paint(rng, x, y);
          // A margin of a known value shows a write past a row's last lane.
          Image<uint8_t> dst(width, height, channels);
          dst.FillElements(1, [](std::mt19937&) { return uint8_t{77}; });
          const auto run = [&](const auto& filter) {
            return filter(src.data(), src.step(), dst.data(), dst.step(), src.size(), c.kernel.data(), ks,
                          ImagePoint{r, r});
          };
          ASSERT_EQ(channels == 1   ? run(FilterFloat_8u_C1)
                    : channels == 3 ? run(FilterFloat_8u_C3)
                                    : run(FilterFloat_8u_C4),
                    StatusOk);
          for (int y = -2; y < height + 2; ++y)
            for (int x = -2; x < width + 2; ++x)
              for (int ch = 0; ch < channels; ++ch) {
                const bool inside = x >= 0 && y >= 0 && x < width && y < height;
                ASSERT_EQ(dst(x, y, ch), inside ? Reference2D(src, x, y, ch, c.kernel, ks, {r, r}) : 77)
                    << c.size << "x" << c.size << " kernel, " << channels << " channels, width " << width
                    << " at " << x << "," << y;
              }
        }
}

// Where the sum cannot be exact the taps keep their order: 5 x 0.5, summed
// first, is a tie that goes to 2, and each 255 x 2^-61 after it is lost;
// summed together first they would lift the tie to 3.
TEST(FilterFloat, SumsThatCannotBeExactKeepTheTapOrder) {
  std::vector<float> kernel(25, std::ldexp(1.0f, -61));
  kernel[24] = 0.5f;  // applied to the window's first tap
  Image<uint8_t> src(1, 1, 1, 2), dst(1, 1, 1);
  for (int y = -2; y <= 2; ++y)
    for (int x = -2; x <= 2; ++x) src(x, y, 0) = 255;
  src(-2, -2, 0) = 5;
  ASSERT_EQ(FilterFloat_8u_C1(src.data(), src.step(), dst.data(), dst.step(), {1, 1}, kernel.data(), {5, 5},
                              {2, 2}),
            StatusOk);
  EXPECT_EQ(dst(0, 0, 0), 2);
  EXPECT_EQ(Reference2D(src, 0, 0, 0, kernel, {5, 5}, {2, 2}), 2);
}

TEST(FilterFloat, HalfKernelRoundsTiesToEven) {
  Image<uint8_t> src(5, 1, 1, 0), dst(5, 1, 1, 0);
  const uint8_t values[] = {1, 3, 5, 7, 255}, want[] = {0, 2, 2, 4, 128};
  for (int x = 0; x < 5; ++x) src(x, 0, 0) = values[x];
  const float half = 0.5f, one = 1.0f;
  ASSERT_EQ(FilterFloat_8u_C1(src.data(), src.step(), dst.data(), dst.step(), {5, 1}, &half, {1, 1}, {0, 0}),
            StatusOk);
  for (int x = 0; x < 5; ++x) EXPECT_EQ(dst(x, 0, 0), want[x]) << int(values[x]);
  ASSERT_EQ(FilterFloat_8u_C1(src.data(), src.step(), dst.data(), dst.step(), {5, 1}, &one, {1, 1}, {0, 0}),
            StatusOk);
  for (int x = 0; x < 5; ++x) EXPECT_EQ(dst(x, 0, 0), values[x]);
}

TEST(FilterFloat, SaturatesBrightSumsAndClearsNegativeOnes) {
  Image<uint8_t> src(4, 1, 4, 1), dst(4, 1, 4);
  src.FillElements(1, [](std::mt19937&) { return uint8_t{200}; });
  for (int c = 0; c < 4; ++c) src(4, 0, c) = 0;  // an edge on the right
  const float gain[] = {0.7f, 0.7f};
  const float edge[] = {1.0f, -1.0f};  // flipped: src(x) - src(x + 1)... applied as K(1) src(x) + K(0) src(x + 1)
  ASSERT_EQ(FilterFloat_8u_C4(src.data(), src.step(), dst.data(), dst.step(), {4, 1}, gain, {2, 1}, {1, 0}),
            StatusOk);
  EXPECT_EQ(dst(0, 0, 0), 255);
  ASSERT_EQ(FilterFloat_8u_C4(src.data(), src.step(), dst.data(), dst.step(), {4, 1}, edge, {2, 1}, {1, 0}),
            StatusOk);
  EXPECT_EQ(dst(0, 0, 3), 0);    // 200 - 200
  EXPECT_EQ(dst(3, 0, 1), 0);    // 0 - 200 is negative
}

TEST(FilterFloat, KernelIsFlipped) {
  // A single 1 in kernel element (0, 0) with anchor (1, 1) reads src(x + 1, y + 1).
  Image<float> src(3, 2, 4, 1), dst(3, 2, 4);
  src.FillElements(2, [](std::mt19937& g) { return static_cast<float>(g() % 1000); });
  const float kernel[] = {1, 0, 0, 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(FilterFloat_32f_C4(src.data(), src.step(), dst.data(), dst.step(), {3, 2}, kernel, {3, 3}, {1, 1}),
            StatusOk);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      for (int c = 0; c < 4; ++c) EXPECT_EQ(dst(x, y, c), src(x + 1, y + 1, c));
}

// Sums of 1, 2^60 and -2^60 (in source address order) lose the 1; any other
// order of the additions keeps it. So each filter shows its order.
TEST(LinearFilters, AccumulateInSourceAddressOrder) {
  const float big = std::ldexp(1.0f, 60);
  const float ones[3] = {1, 1, 1};
  Image<float> row(1, 1, 4, 2), column(1, 1, 4, 2);
  for (int c = 0; c < 4; ++c) {
    row(-1, 0, c) = 1, row(0, 0, c) = big, row(1, 0, c) = -big;
    column(0, -1, c) = 1, column(0, 0, c) = big, column(0, 1, c) = -big;
  }
  Image<float> dst(1, 1, 4);
  auto expectZero = [&](Status status, const char* what) {
    ASSERT_EQ(status, StatusOk);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(dst(0, 0, c), 0.0f) << what;
  };
  expectZero(FilterFloat_32f_C4(row.data(), row.step(), dst.data(), dst.step(), {1, 1}, ones, {3, 1}, {1, 0}), "2D row");
  expectZero(FilterFloat_32f_C4(column.data(), column.step(), dst.data(), dst.step(), {1, 1}, ones, {1, 3}, {0, 1}),
             "2D column");
  expectZero(FilterRowFloat_32f_AC4(row.data(), row.step(), dst.data(), dst.step(), {1, 1}, ones, 3, 1), "row");
  expectZero(FilterColumnFloat_32f_C4(column.data(), column.step(), dst.data(), dst.step(), {1, 1}, ones, 3, 1),
             "column");
}

// Exact nearest-with-ties-to-even of s / d for the power-of-two divisors, the
// clamp for 1, and the reciprocal product for every other divisor.
uint8_t ReferenceDivide(int64_t s, int32_t d) {
  if (d == 1) return static_cast<uint8_t>(s < 0 ? 0 : s > 255 ? 255 : s);
  if (d > 1 && (d & (d - 1)) == 0) {
    if (s <= 0) return 0;
    int64_t q = s / d, r = s % d;
    if (2 * r > d || (2 * r == d && (q & 1))) ++q;
    return static_cast<uint8_t>(q > 255 ? 255 : q);
  }
  return ReferenceByte(static_cast<double>(s) * (1.0 / d));
}

// A one-tap row filter: the kernel value is the sum, the source pixel 1.
uint8_t DivideOne(int32_t sum, int32_t divisor) {
  const uint8_t one = 1;
  uint8_t out = 77;
  EXPECT_EQ(FilterRowInt_8u_C1(&one, 1, &out, 1, {1, 1}, &sum, 1, 0, divisor), StatusOk);
  return out;
}

TEST(FilterInt, DivisorRules) {
  struct Case {
    int32_t sum, divisor, want;
  };
  const Case cases[] = {
      {6, 4, 2},      {10, 4, 2},       {14, 4, 4},        {300, 1, 255},    {-3, 1, 0},
      {-10, -2, 5},   {10, -2, 0},      {5, 3, 2},         {2, 4, 0},        {-6, 4, 0},
      {1 << 30, 1 << 30, 1},           {3 << 29, 1 << 30, 2},             {(1 << 29) - 1, 1 << 30, 0},
      {5, INT32_MIN, 0},                {7, 7, 1},         {2550, 10, 255},  {2560, 10, 255},
  };
  for (const Case& c : cases) EXPECT_EQ(DivideOne(c.sum, c.divisor), c.want) << c.sum << " / " << c.divisor;
  for (int32_t d : {2, 8, 64, 3, 6, 10, -3, -7}) {
    for (int32_t s = -20; s < 3000; s += 7) EXPECT_EQ(DivideOne(s, d), ReferenceDivide(s, d)) << s << " / " << d;
  }
}

using IntFilter = std::function<Status(const uint8_t*, int32_t, uint8_t*, int32_t, ImageSize, const int32_t*,
                                      int32_t, int32_t, int32_t)>;

// dst = sum over j of K(j) src(x + anchor - j) (rows) or src(x, y + anchor - j)
// (columns), divided by the rules above; four-channel forms keep channel 3.
void ExpectIntFilterMatchesReference(const IntFilter& filter, bool row, int channels, uint32_t seed) {
  std::mt19937 rng(seed);
  const int width = 1 + rng() % 13, height = 1 + rng() % 6, size = 1 + rng() % 6;
  const int anchor = static_cast<int>(rng() % (size + 2)) - 1;
  const int32_t divisors[] = {1, 2, 4, 16, 3, 5, 9, -4};
  const int32_t divisor = divisors[rng() % 8];
  std::vector<int32_t> kernel(size);
  for (int32_t& k : kernel) k = static_cast<int32_t>(rng() % 21) - 6;
  Image<uint8_t> src(width, height, channels, 7, 3, 1);
  src.FillRandomBytes(seed);
  for (int column : kAllColumns) {
    ScopedBuildColumn scope(column);
    Image<uint8_t> dst(width, height, channels, 2, 0, 2);
    dst.FillRandomBytes(seed + 9);
    const Image<uint8_t> before = dst;
    ASSERT_EQ(filter(src.data(), src.step(), dst.data(), dst.step(), src.size(), kernel.data(), size, anchor,
                     divisor),
              StatusOk);
    for (int y = -2; y < height + 2; ++y)
      for (int x = -2; x < width + 2; ++x)
        for (int c = 0; c < channels; ++c) {
          const bool inside = x >= 0 && y >= 0 && x < width && y < height && (channels == 1 || c < 3);
          uint8_t want = before(x, y, c);
          if (inside) {
            int64_t s = 0;
            for (int j = 0; j < size; ++j)
              s += kernel[j] * (row ? src(x + anchor - j, y, c) : src(x, y + anchor - j, c));
            want = ReferenceDivide(s, divisor);
          }
          ASSERT_EQ(dst(x, y, c), want) << (row ? "row" : "column") << " size " << size << " anchor " << anchor
                                        << " divisor " << divisor << " pixel (" << x << "," << y << ") channel "
                                        << c;
        }
  }
}

TEST(FilterInt, RowAndColumnFiltersMatchTheSum) {
  for (uint32_t seed = 1; seed <= 30; ++seed) {
    ExpectIntFilterMatchesReference(FilterRowInt_8u_C1, true, 1, seed);
    ExpectIntFilterMatchesReference(FilterRowInt_8u_C4, true, 4, seed);
    ExpectIntFilterMatchesReference(FilterColumnInt_8u_C1, false, 1, seed);
    ExpectIntFilterMatchesReference(FilterColumnInt_8u_C4, false, 4, seed);
  }
}

TEST(FilterInt, KernelOneZeroZeroShowsTheFlip) {
  const uint8_t src[] = {10, 20, 30, 40, 50, 60};
  const int32_t kernel[] = {1, 0, 0};
  uint8_t dst[4];
  ASSERT_EQ(FilterRowInt_8u_C1(src + 2, 6, dst, 4, {4, 1}, kernel, 3, 0, 1), StatusOk);  // src(x)
  EXPECT_EQ(std::vector<uint8_t>(dst, dst + 4), (std::vector<uint8_t>{30, 40, 50, 60}));
  ASSERT_EQ(FilterRowInt_8u_C1(src, 6, dst, 4, {4, 1}, kernel, 3, 2, 1), StatusOk);  // src(x + 2)
  EXPECT_EQ(std::vector<uint8_t>(dst, dst + 4), (std::vector<uint8_t>{30, 40, 50, 60}));
}

using FloatFilter1D =
    std::function<Status(const float*, int32_t, float*, int32_t, ImageSize, const float*, int32_t, int32_t)>;

void ExpectFloat1DMatchesReference(const FloatFilter1D& filter, bool row, uint32_t seed) {
  std::mt19937 rng(seed);
  const int width = 1 + rng() % 9, height = 1 + rng() % 6, size = 1 + rng() % 6;
  const int anchor = static_cast<int>(rng() % (size + 2)) - 1;
  std::vector<float> kernel(size);
  for (float& k : kernel) k = static_cast<float>(static_cast<int>(rng() % 2001) - 1000) / 331.0f;
  Image<float> src(width, height, 4, 7, 4, 0);
  src.FillElements(seed, [](std::mt19937& g) { return static_cast<float>(g() % 100000) / 77.0f - 300.0f; });
  for (int column : kAllColumns) {
    ScopedBuildColumn scope(column);
    Image<float> dst(width, height, 4, 2, 12, 0);
    dst.FillElements(seed + 1, [](std::mt19937& g) { return static_cast<float>(g() % 1000); });
    const Image<float> before = dst;
    ASSERT_EQ(filter(src.data(), src.step(), dst.data(), dst.step(), src.size(), kernel.data(), size, anchor),
              StatusOk);
    for (int y = -2; y < height + 2; ++y)
      for (int x = -2; x < width + 2; ++x)
        for (int c = 0; c < 4; ++c) {
          float want = before(x, y, c);
          if (x >= 0 && y >= 0 && x < width && y < height && c < 3) {
            double acc = 0.0;
            for (int j = size - 1; j >= 0; --j)
              acc += static_cast<double>(row ? src(x + anchor - j, y, c) : src(x, y + anchor - j, c)) *
                     static_cast<double>(kernel[j]);
            want = static_cast<float>(acc);
          }
          ASSERT_TRUE(SameElement(dst(x, y, c), want)) << (row ? "row" : "column") << " pixel (" << x << ","
                                                       << y << ") channel " << c;
        }
  }
}

TEST(FilterFloat1D, RowAndColumnFiltersMatchTheSumBitForBit) {
  for (uint32_t seed = 1; seed <= 30; ++seed) {
    ExpectFloat1DMatchesReference(FilterRowFloat_32f_AC4, true, seed);
    ExpectFloat1DMatchesReference(FilterColumnFloat_32f_C4, false, seed);
  }
}

TEST(LinearFilters, FloatStepsAreUsedInWholeFloats) {
  // A step of 4 x 4 floats plus 3 bytes addresses rows 16 floats apart.
  std::vector<float> src(64, 0.0f), dst(64, -1.0f);
  for (int i = 0; i < 64; ++i) src[i] = static_cast<float>(i);
  const float one = 1.0f;
  ASSERT_EQ(FilterFloat_32f_C4(src.data(), 67, dst.data(), 67, {4, 2}, &one, {1, 1}, {0, 0}), StatusOk);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(dst[i], src[i]);
}

// Each entry's checks: null pointers, then sizes, then (integer filters) the
// divisor, then the steps, whose minimum is accepted and one byte less refused.
TEST(LinearFilters, ArgumentChecksInOrder) {
  uint8_t bytes[4096] = {};
  float floats[1024] = {};
  const float fk[9] = {};
  const int32_t ik[3] = {};
  const uint8_t* b = bytes + 512;
  uint8_t* out = bytes + 2048;
  const float* f = floats + 128;
  float* fout = floats + 512;
  const ImageSize roi{5, 2};

  struct Float2D {
    int32_t (*call)(const void*, int32_t, void*, int32_t, ImageSize, const float*, ImageSize);
    int32_t minSrc, minDst;
  };
  const Float2D float2D[] = {
      {[](const void* s, int32_t ss, void* d, int32_t ds, ImageSize r, const float* k, ImageSize ks) {
         return FilterFloat_8u_C1(static_cast<const uint8_t*>(s), ss, static_cast<uint8_t*>(d), ds, r, k, ks, {1, 1});
       }, 7, 5},
      {[](const void* s, int32_t ss, void* d, int32_t ds, ImageSize r, const float* k, ImageSize ks) {
         return FilterFloat_8u_C3(static_cast<const uint8_t*>(s), ss, static_cast<uint8_t*>(d), ds, r, k, ks, {1, 1});
       }, 21, 15},
      {[](const void* s, int32_t ss, void* d, int32_t ds, ImageSize r, const float* k, ImageSize ks) {
         return FilterFloat_8u_C4(static_cast<const uint8_t*>(s), ss, static_cast<uint8_t*>(d), ds, r, k, ks, {1, 1});
       }, 28, 20},
      {[](const void* s, int32_t ss, void* d, int32_t ds, ImageSize r, const float* k, ImageSize ks) {
         return FilterFloat_32f_C4(static_cast<const float*>(s), ss, static_cast<float*>(d), ds, r, k, ks, {1, 1});
       }, 112, 80},
  };
  for (const Float2D& e : float2D) {
    const bool isFloat = e.minDst == 80;
    const void* s = isFloat ? static_cast<const void*>(f) : b;
    void* d = isFloat ? static_cast<void*>(fout) : out;
    const ImageSize k3{3, 3};
    EXPECT_EQ(e.call(nullptr, e.minSrc, d, e.minDst, {0, 0}, fk, k3), StatusNullPointer);
    EXPECT_EQ(e.call(s, e.minSrc, nullptr, e.minDst, roi, fk, k3), StatusNullPointer);
    EXPECT_EQ(e.call(s, e.minSrc, d, e.minDst, {0, 0}, nullptr, k3), StatusNullPointer);
    EXPECT_EQ(e.call(s, 0, d, e.minDst, {5, 0}, fk, k3), StatusSizeError);
    EXPECT_EQ(e.call(s, 0, d, e.minDst, roi, fk, {0, 3}), StatusSizeError);
    EXPECT_EQ(e.call(s, 0, d, e.minDst, roi, fk, {3, -1}), StatusSizeError);
    EXPECT_EQ(e.call(s, e.minSrc - 1, d, e.minDst, roi, fk, k3), StatusStepError);
    EXPECT_EQ(e.call(s, e.minSrc, d, e.minDst - 1, roi, fk, k3), StatusStepError);
    EXPECT_EQ(e.call(s, e.minSrc, d, e.minDst, roi, fk, k3), StatusOk);
  }

  struct Int1D {
    IntFilter call;
    int32_t minSrc, minDst;
  };
  const Int1D int1D[] = {
      {FilterRowInt_8u_C1, 7, 5},
      {FilterRowInt_8u_C4, 28, 20},
      {FilterColumnInt_8u_C1, 5, 5},
      {FilterColumnInt_8u_C4, 20, 20},
  };
  for (const Int1D& e : int1D) {
    EXPECT_EQ(e.call(b, e.minSrc, out, e.minDst, roi, nullptr, 0, 1, 0), StatusNullPointer);
    EXPECT_EQ(e.call(nullptr, e.minSrc, out, e.minDst, roi, ik, 3, 1, 1), StatusNullPointer);
    EXPECT_EQ(e.call(b, e.minSrc, nullptr, e.minDst, roi, ik, 3, 1, 1), StatusNullPointer);
    EXPECT_EQ(e.call(b, e.minSrc, out, e.minDst, {0, 2}, ik, 3, 1, 0), StatusSizeError);
    EXPECT_EQ(e.call(b, e.minSrc, out, e.minDst, roi, ik, 0, 1, 0), StatusSizeError);
    EXPECT_EQ(e.call(b, 0, out, 0, roi, ik, 3, 1, 0), StatusDivisorZero);  // before the steps
    EXPECT_EQ(e.call(b, e.minSrc - 1, out, e.minDst, roi, ik, 3, 1, 1), StatusStepError);
    EXPECT_EQ(e.call(b, e.minSrc, out, e.minDst - 1, roi, ik, 3, 1, 1), StatusStepError);
    EXPECT_EQ(e.call(b, e.minSrc, out, e.minDst, roi, ik, 3, 1, 1), StatusOk);
  }

  struct Float1D {
    FloatFilter1D call;
    int32_t minSrc;
  };
  const Float1D float1D[] = {{FilterRowFloat_32f_AC4, 112}, {FilterColumnFloat_32f_C4, 80}};
  for (const Float1D& e : float1D) {
    EXPECT_EQ(e.call(f, e.minSrc, fout, 80, roi, nullptr, 0, 1), StatusNullPointer);
    EXPECT_EQ(e.call(f, e.minSrc, nullptr, 80, {0, 1}, fk, 3, 1), StatusNullPointer);
    EXPECT_EQ(e.call(f, 0, fout, 80, {5, 0}, fk, 3, 1), StatusSizeError);
    EXPECT_EQ(e.call(f, 0, fout, 80, roi, fk, -2, 1), StatusSizeError);
    EXPECT_EQ(e.call(f, e.minSrc - 1, fout, 80, roi, fk, 3, 1), StatusStepError);
    EXPECT_EQ(e.call(f, e.minSrc, fout, 79, roi, fk, 3, 1), StatusStepError);
    EXPECT_EQ(e.call(f, e.minSrc, fout, 80, roi, fk, 3, 1), StatusOk);
  }
}

}  // namespace
}  // namespace prim
