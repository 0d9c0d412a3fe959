// Nearest, linear, cubic and six-tap resizing, checked against what each method
// reproduces exactly (pixels, straight lines, cubics, the Lanczos window in
// closed form) and against worked numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "resample/resize.h"
#include "tests/resample/resize_testing.h"

namespace prim {
namespace {

using testing::Frame;
using testing::Resize;
using testing::SamplePosition;
using testing::Whole;

constexpr double kPi = 3.14159265358979323846;

template <class T>
Frame<T> RandomFrame(int width, int height, uint32_t seed) {
  Frame<T> image(width, height);
  std::mt19937 rng(seed);
  image.Fill([&](int, int, int) {
    if constexpr (sizeof(T) == 1) return static_cast<T>(rng() & 255);
    else return static_cast<T>(std::uniform_real_distribution<double>(-100, 100)(rng));
  });
  return image;
}

// A source region and the factors applied to it.
struct Scaling {
  int sourceWidth, sourceHeight;
  ImageRect region;
  double xFactor, yFactor;
};

// Regions touching each edge of the source, inside it, and factors that
// enlarge, reduce, or do one of each.
const Scaling kScalings[] = {
    {12, 10, {0, 0, 12, 10}, 2.0, 2.0},
    {12, 10, {0, 0, 12, 10}, 0.5, 0.7},
    {12, 10, {0, 0, 12, 10}, 1.37, 0.61},
    {16, 14, {1, 1, 9, 8}, 1.8, 2.3},
    {16, 14, {2, 3, 10, 9}, 0.45, 1.6},
    {16, 14, {5, 4, 11, 10}, 1.25, 1.25},  // cut at the right and bottom edges
    {16, 14, {13, 11, 3, 3}, 3.0, 2.5},    // the last columns and rows only
    {20, 20, {3, 2, 17, 18}, 0.3, 0.21},
};

std::string Describe(const Scaling& s) {
  std::ostringstream out;
  out << s.sourceWidth << "x" << s.sourceHeight << " region " << s.region.x << "," << s.region.y << " "
      << s.region.width << "x" << s.region.height << " factors " << s.xFactor << ", " << s.yFactor;
  return out.str();
}

// Resizes `source` as `s` says into a destination exactly as large as written.
template <class T>
Frame<T> Scaled(const Frame<T>& source, const Scaling& s, int32_t interpolation, Status* status) {
  const int w = std::min(s.region.width, s.sourceWidth - s.region.x);
  const int h = std::min(s.region.height, s.sourceHeight - s.region.y);
  Frame<T> destination(std::max(1, static_cast<int>(w * s.xFactor + 1e-7)),
                       std::max(1, static_cast<int>(h * s.yFactor + 1e-7)));
  *status = Resize(source, s.region, destination, s.xFactor, s.yFactor, interpolation);
  return destination;
}

// Source positions (absolute) of destination column j and row i.
struct Sample {
  double x, y;
};
Sample FilteredSample(const Scaling& s, int j, int i) {
  const int w = std::min(s.region.width, s.sourceWidth - s.region.x);
  const int h = std::min(s.region.height, s.sourceHeight - s.region.y);
  return {s.region.x + SamplePosition(j, w, s.xFactor), s.region.y + SamplePosition(i, h, s.yFactor)};
}

// ---------------------------------------------------------------- nearest

TEST(ResizeNearest, FloatPixelsAreCopiedBitForBit) {
  Frame<float> source(2, 2);
  const uint32_t payloads[] = {0x7fc12345u, 0x80000000u, 0xffa00001u, 0x3f800000u};
  for (int p = 0; p < 4; ++p)
    for (int c = 0; c < 4; ++c) std::memcpy(&source(p % 2, p / 2, c), &payloads[(p + c) % 4], 4);
  Frame<float> destination(4, 4);
  ASSERT_EQ(Resize(source, Whole(source), destination, 2.0, 2.0, InterpolationNearest), StatusOk);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(std::memcmp(&destination(x, y, 0), &source(x / 2, y / 2, 0), 16), 0) << x << "," << y;
}

// ---------------------------------------------------------------- linear

// Linear interpolation reproduces any a + bx + cy + dxy exactly.
TEST(ResizeLinear, FloatReproducesBilinearFunctions) {
  const auto f = [](double x, double y, int c) { return 3.0 + 1.5 * x - 2.25 * y + 0.125 * x * y + c; };
  for (const Scaling& s : kScalings) {
    SCOPED_TRACE(Describe(s));
    Frame<float> source(s.sourceWidth, s.sourceHeight);
    source.Fill([&](int x, int y, int c) { return static_cast<float>(f(x, y, c)); });
    Status status;
    const Frame<float> out = Scaled(source, s, InterpolationLinear, &status);
    ASSERT_EQ(status, StatusOk);
    for (int i = 0; i < out.height; ++i)
      for (int j = 0; j < out.width; ++j) {
        const Sample p = FilteredSample(s, j, i);
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(out(j, i, c), f(p.x, p.y, c), 2e-4) << j << "," << i;
      }
  }
}

// The 8-bit path rounds twice, halves up each time, so it stays within a
// little over half a level of the exact interpolation.
TEST(ResizeLinear, EightBitStaysWithinHalfALevelOfTheExactValue) {
  for (const Scaling& s : kScalings) {
    SCOPED_TRACE(Describe(s));
    const Frame<uint8_t> source = RandomFrame<uint8_t>(s.sourceWidth, s.sourceHeight, 11);
    Status status;
    const Frame<uint8_t> out = Scaled(source, s, InterpolationLinear, &status);
    ASSERT_EQ(status, StatusOk);
    for (int i = 0; i < out.height; ++i)
      for (int j = 0; j < out.width; ++j) {
        const Sample p = FilteredSample(s, j, i);
        const int x0 = std::min(static_cast<int>(p.x + 1e-7), s.sourceWidth - 2);
        const int y0 = std::min(static_cast<int>(p.y + 1e-7), s.sourceHeight - 2);
        const double fx = p.x - x0, fy = p.y - y0;
        for (int c = 0; c < 4; ++c) {
          const double exact = (1 - fy) * ((1 - fx) * source(x0, y0, c) + fx * source(x0 + 1, y0, c)) +
                               fy * ((1 - fx) * source(x0, y0 + 1, c) + fx * source(x0 + 1, y0 + 1, c));
          EXPECT_NEAR(out(j, i, c), exact, 0.53) << j << "," << i;
        }
      }
  }
}

TEST(ResizeLinear, EightBitWorkedNumbers) {
  // 2 x 2 enlarged 1.5 times horizontally: the middle column lies halfway.
  struct Case {
    uint8_t left, right, middle;
  };
  const Case cases[] = {{0, 255, 128}, {1, 2, 2}, {255, 0, 128}, {100, 101, 101}, {7, 7, 7}};
  for (const Case& c : cases) {
    Frame<uint8_t> source(2, 2);
    source.Fill([&](int x, int, int) { return x == 0 ? c.left : c.right; });
    Frame<uint8_t> destination(3, 2);
    ASSERT_EQ(Resize(source, Whole(source), destination, 1.5, 1.0, InterpolationLinear), StatusOk);
    for (int y = 0; y < 2; ++y) {
      EXPECT_EQ(destination(0, y, 0), c.left);
      EXPECT_EQ(destination(1, y, 0), c.middle) << int(c.left) << "/" << int(c.right);
      EXPECT_EQ(destination(2, y, 0), c.right);
    }
  }
}

// Both passes round, halves up: a sample 1/512 of the way from 0 to 255 is
// 0.498 exactly, but 32.375 / 64 after the first pass and so 1 after the second.
// 2 x 2 enlarged 256.5 times steps by exactly 1/512.
TEST(ResizeLinear, EightBitRoundsInEachPass) {
  struct Case {
    uint8_t left, right, second;
  };
  const Case cases[] = {{0, 255, 1}, {1, 254, 2}, {0, 128, 0}, {255, 255, 255}};
  for (const Case& c : cases) {
    Frame<uint8_t> source(2, 2);
    source.Fill([&](int x, int, int) { return x == 0 ? c.left : c.right; });
    Frame<uint8_t> destination(2, 2);
    ASSERT_EQ(Resize(source, Whole(source), destination, 256.5, 1.0, InterpolationLinear), StatusOk);
    EXPECT_EQ(destination(1, 0, 0), c.second) << int(c.left) << "/" << int(c.right);
  }
}

TEST(ResizeLinear, UniformEightBitImagesStayUniform) {
  for (const int value : {0, 1, 127, 128, 200, 254, 255}) {
    for (const Scaling& s : kScalings) {
      Frame<uint8_t> source(s.sourceWidth, s.sourceHeight, static_cast<uint8_t>(value));
      Status status;
      const Frame<uint8_t> out = Scaled(source, s, InterpolationLinear, &status);
      ASSERT_EQ(status, StatusOk);
      EXPECT_TRUE(std::all_of(out.pixels.begin(), out.pixels.end(), [&](uint8_t v) { return v == value; }))
          << value << " " << Describe(s);
    }
  }
}

// Samples on the source image's last column or row take it whole, and a
// region that is the last column alone reads the one left of it with weight 0.
TEST(ResizeLinear, LastColumnAndRowOfTheImageAreReproducedExactly) {
  const Frame<uint8_t> source = RandomFrame<uint8_t>(4, 4, 5);
  Frame<uint8_t> destination(8, 8);
  ASSERT_EQ(Resize(source, Whole(source), destination, 2.0, 2.0, InterpolationLinear), StatusOk);
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(destination(7, 7, c), source(3, 3, c));
    EXPECT_EQ(destination(0, 0, c), source(0, 0, c));
  }

  const Frame<uint8_t> narrow = RandomFrame<uint8_t>(2, 3, 6);
  Frame<uint8_t> column(3, 3);
  ASSERT_EQ(Resize(narrow, {1, 0, 1, 3}, column, 3.0, 1.0, InterpolationLinear), StatusOk);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x)
      for (int c = 0; c < 4; ++c) EXPECT_EQ(column(x, y, c), narrow(1, y, c));
}

// A scaled region of under two pixels takes its one sample at the region's
// first pixel.
TEST(ResizeLinear, SingleSampleLiesOnTheFirstPixel) {
  const Frame<uint8_t> source = RandomFrame<uint8_t>(12, 3, 8);
  Frame<uint8_t> destination(4, 3);
  ASSERT_EQ(Resize(source, {2, 0, 10, 3}, destination, 0.07, 1.0, InterpolationLinear), StatusOk);
  for (int y = 0; y < 3; ++y)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(destination(0, y, c), source(2, y, c));
}

// Both operands are always multiplied, even by a weight of 0.
TEST(ResizeLinear, FloatInfinityWithWeightZeroGivesNaN) {
  Frame<float> source(2, 2, 1.0f);
  for (int y = 0; y < 2; ++y) source(1, y, 0) = std::numeric_limits<float>::infinity();
  Frame<float> destination(2, 2);
  ASSERT_EQ(Resize(source, Whole(source), destination, 1.0, 1.0, InterpolationLinear), StatusOk);
  EXPECT_TRUE(std::isnan(destination(0, 0, 0)));
  EXPECT_EQ(destination(0, 0, 1), 1.0f);
}

// ---------------------------------------------------------------- cubic

// Lagrange weights of samples at -1, 0, 1, 2 for position t.
void LagrangeWeights(double t, double w[4]) {
  w[0] = -t * (t - 1) * (t - 2) / 6;
  w[1] = (t + 1) * (t - 1) * (t - 2) / 2;
  w[2] = -(t + 1) * t * (t - 2) / 2;
  w[3] = (t + 1) * t * (t - 1) / 6;
}

// The four-point cubic reproduces any cubic in x times any cubic in y, at the
// borders (where its window is shifted) as well as inside.
TEST(ResizeCubic, FloatReproducesCubics) {
  const auto p = [](double x) { return 0.02 * x * x * x - 0.3 * x * x + x - 4; };
  const auto q = [](double y) { return -0.01 * y * y * y + 0.2 * y * y + 2; };
  for (const Scaling& s : kScalings) {
    SCOPED_TRACE(Describe(s));
    Frame<float> source(s.sourceWidth, s.sourceHeight);
    source.Fill([&](int x, int y, int c) { return static_cast<float>(p(x) * q(y) + c); });
    Status status;
    const Frame<float> out = Scaled(source, s, InterpolationCubic, &status);
    ASSERT_EQ(status, StatusOk);
    for (int i = 0; i < out.height; ++i)
      for (int j = 0; j < out.width; ++j) {
        const Sample at = FilteredSample(s, j, i);
        for (int c = 0; c < 4; ++c) {
          const double exact = p(at.x) * q(at.y) + c;
          EXPECT_NEAR(out(j, i, c), exact, 1e-4 * (1 + std::fabs(exact))) << j << "," << i;
        }
      }
  }
}

// The 8-bit path forms the same sums in floating point and stores them rounded
// half up and saturated.
TEST(ResizeCubic, EightBitRoundsTheFloatSumsHalfUpAndSaturates) {
  for (const Scaling& s : kScalings) {
    SCOPED_TRACE(Describe(s));
    const Frame<uint8_t> source = RandomFrame<uint8_t>(s.sourceWidth, s.sourceHeight, 12);
    Frame<float> floatSource(s.sourceWidth, s.sourceHeight);
    floatSource.pixels.assign(source.pixels.begin(), source.pixels.end());
    Status status;
    const Frame<uint8_t> out = Scaled(source, s, InterpolationCubic, &status);
    ASSERT_EQ(status, StatusOk);
    const Frame<float> sums = Scaled(floatSource, s, InterpolationCubic, &status);
    ASSERT_EQ(status, StatusOk);
    for (size_t e = 0; e < out.pixels.size(); ++e)
      EXPECT_NEAR(out.pixels[e], std::clamp<double>(sums.pixels[e], 0, 255), 0.5 + 1e-4) << e;
  }
}

// One row of samples s0..s3 on columns 2..5 of an 8 x 4 image, every row alike;
// an enlargement of 15/8 (29/8) places destination columns every half (quarter)
// pixel, so column 7 (13, 14) samples t = 0.5 (0.25, 0.5) past column 3.
TEST(ResizeCubic, WorkedNumbersOfTheFourPointCubic) {
  struct Case {
    float s[4];
    double t;
    float floatValue;  // 0: from the Lagrange weights
    uint8_t byteValue;
  };
  const Case cases[] = {
      {{0, 255, 255, 0}, 0.5, 286.875f, 255},
      {{255, 0, 0, 255}, 0.5, -31.875f, 0},
      {{0, 0, 255, 255}, 0.5, 127.5f, 128},
      {{0, 1, 1, 0}, 0.5, 1.125f, 1},
      {{16, 0, 0, 0}, 0.5, -1.0f, 0},
      {{128, 0, 0, 0}, 0.25, -7.0f, 0},
      {{0, 128, 0, 0}, 0.25, 105.0f, 105},
      {{0, 0, 128, 0}, 0.25, 35.0f, 35},
      {{0, 0, 0, 128}, 0.25, -5.0f, 0},
      {{10, 40, 90, 20}, 0.25, 0, 0},
      {{200, 30, 5, 250}, 0.5, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.s[0] << " " << c.s[1] << " " << c.s[2] << " " << c.s[3] << " t " << c.t);
    double w[4];
    LagrangeWeights(c.t, w);
    const double lagrange = w[0] * c.s[0] + w[1] * c.s[1] + w[2] * c.s[2] + w[3] * c.s[3];
    if (c.floatValue != 0) {
      EXPECT_DOUBLE_EQ(lagrange, c.floatValue);
    }
    const double xFactor = c.t == 0.5 ? 15.0 / 8 : 29.0 / 8;
    const int column = c.t == 0.5 ? 7 : 13;
    Frame<float> source(8, 4, 3.0f);
    source.Fill([&](int x, int, int) { return x >= 2 && x <= 5 ? c.s[x - 2] : 3.0f; });
    Frame<float> destination(16, 4);
    ASSERT_EQ(Resize(source, Whole(source), destination, xFactor, 1.0, InterpolationCubic), StatusOk);
    Frame<uint8_t> bytes(8, 4);
    bytes.Fill([&](int x, int y, int ch) { return static_cast<uint8_t>(source(x, y, ch)); });
    Frame<uint8_t> byteDestination(16, 4);
    ASSERT_EQ(Resize(bytes, Whole(bytes), byteDestination, xFactor, 1.0, InterpolationCubic), StatusOk);
    const uint8_t expectedByte = c.floatValue != 0 ? c.byteValue
                                                   : static_cast<uint8_t>(std::clamp(std::floor(lagrange + 0.5), 0.0, 255.0));
    for (int y = 0; y < 4; ++y) {
      EXPECT_NEAR(destination(column, y, 1), lagrange, 1e-4);
      EXPECT_EQ(byteDestination(column, y, 1), expectedByte);
    }
  }
}

// The vertical pass uses the cubic's third coefficient in single precision:
// rows 249, 49, 71, 55 sampled 0.1 past the second give 45.4999... rather than
// 45.50000001 and so 45, not 46. An enlargement of 7.75 on 4 rows steps by 0.1;
// destination row 11 lies 0.1 past row 1.
TEST(ResizeCubic, VerticalPassUsesTheThirdCoefficientInSinglePrecision) {
  const uint8_t rows[] = {249, 49, 71, 55};
  Frame<uint8_t> source(4, 4);
  source.Fill([&](int, int y, int) { return rows[y]; });
  Frame<uint8_t> destination(4, 12);
  ASSERT_EQ(Resize(source, Whole(source), destination, 1.0, 7.75, InterpolationCubic), StatusOk);
  EXPECT_EQ(destination(0, 11, 0), 45);
}

// The window of a sample on the first, the last but one or the last pixel of
// the image is shifted inside it; at factor 1 every sample still reproduces
// its pixel exactly.
TEST(ResizeCubic, FactorOneCopiesExactly) {
  for (const ImageRect region : {ImageRect{0, 0, 9, 7}, ImageRect{1, 2, 7, 4}, ImageRect{4, 3, 5, 4}}) {
    const Frame<uint8_t> source = RandomFrame<uint8_t>(9, 7, 3);
    Frame<uint8_t> destination(region.width, region.height);
    ASSERT_EQ(Resize(source, region, destination, 1.0, 1.0, InterpolationCubic), StatusOk);
    for (int y = 0; y < region.height; ++y)
      for (int x = 0; x < region.width; ++x)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(destination(x, y, c), source(region.x + x, region.y + y, c));
  }
}

// ---------------------------------------------------------------- six-tap

double Sinc(double x) { return x == 0 ? 1.0 : std::sin(kPi * x) / (kPi * x); }

// Normalised Lanczos (a = 3) weights of pixels -2..3 around a sample f past pixel 0.
void LanczosWeights(double f, double w[6]) {
  double sum = 0;
  for (int m = 0; m < 6; ++m) {
    const double d = m - 2 - f;
    w[m] = std::fabs(d) < 3 ? Sinc(d) * Sinc(d / 3) : 0.0;
    sum += w[m];
  }
  for (int m = 0; m < 6; ++m) w[m] /= sum;
}

// The six-tap sum at (x, y), with every tap beyond the image reading its
// nearest edge pixel.
double LanczosAt(const Frame<float>& source, double x, double y, int c) {
  const int x0 = static_cast<int>(std::floor(x + 1e-7)), y0 = static_cast<int>(std::floor(y + 1e-7));
  double wx[6], wy[6];
  LanczosWeights(x - x0, wx);
  LanczosWeights(y - y0, wy);
  double sum = 0;
  for (int n = 0; n < 6; ++n)
    for (int m = 0; m < 6; ++m) {
      const int sx = std::clamp(x0 + m - 2, 0, source.width - 1);
      const int sy = std::clamp(y0 + n - 2, 0, source.height - 1);
      sum += wx[m] * wy[n] * source(sx, sy, c);
    }
  return sum;
}

// Factors that place samples on whole and half pixels, so the table's
// interpolation is exact and the closed form applies: enlarging (15/8 on 8
// pixels steps by 0.5) and reducing (7/16 on 16 pixels steps by 2.5, 5/27 on
// 27 by 6.5, so every window is filtered afresh).
TEST(ResizeSixTap, FloatMatchesTheLanczosWindowOnHalfPixels) {
  const Scaling scalings[] = {
      {8, 8, {0, 0, 8, 8}, 15.0 / 8, 15.0 / 8},
      {12, 12, {1, 1, 8, 8}, 15.0 / 8, 15.0 / 8},
      {12, 11, {4, 3, 8, 8}, 15.0 / 8, 15.0 / 8},
      {16, 16, {0, 0, 16, 16}, 7.0 / 16, 7.0 / 16},
      {20, 27, {2, 0, 16, 27}, 7.0 / 16, 5.0 / 27},
      {9, 30, {0, 2, 8, 27}, 15.0 / 8, 5.0 / 27},
  };
  for (const Scaling& s : scalings) {
    SCOPED_TRACE(Describe(s));
    const Frame<float> source = RandomFrame<float>(s.sourceWidth, s.sourceHeight, 21);
    Status status;
    const Frame<float> out = Scaled(source, s, InterpolationLanczos, &status);
    ASSERT_EQ(status, StatusOk);
    for (int i = 0; i < out.height; ++i)
      for (int j = 0; j < out.width; ++j) {
        const Sample at = FilteredSample(s, j, i);
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(out(j, i, c), LanczosAt(source, at.x, at.y, c), 2e-4) << j << "," << i;
      }
  }
}

// At factor 1 every weight is 0 but the pixel's own, which is 1: the region is
// copied exactly, at the image's borders too.
TEST(ResizeSixTap, FactorOneCopiesExactly) {
  const ImageRect regions[] = {{0, 0, 12, 10}, {1, 1, 10, 8}, {2, 3, 5, 4}, {6, 5, 6, 5}, {11, 9, 1, 1}, {0, 8, 12, 2}};
  const Frame<uint8_t> bytes = RandomFrame<uint8_t>(12, 10, 4);
  const Frame<float> floats = RandomFrame<float>(12, 10, 4);
  for (const ImageRect& r : regions) {
    SCOPED_TRACE(::testing::Message() << r.x << "," << r.y << " " << r.width << "x" << r.height);
    Frame<uint8_t> byteOut(r.width, r.height);
    Frame<float> floatOut(r.width, r.height);
    ASSERT_EQ(Resize(bytes, r, byteOut, 1.0, 1.0, InterpolationLanczos), StatusOk);
    ASSERT_EQ(Resize(floats, r, floatOut, 1.0, 1.0, InterpolationLanczos), StatusOk);
    for (int y = 0; y < r.height; ++y)
      for (int x = 0; x < r.width; ++x)
        for (int c = 0; c < 4; ++c) {
          EXPECT_EQ(byteOut(x, y, c), bytes(r.x + x, r.y + y, c));
          EXPECT_EQ(floatOut(x, y, c), floats(r.x + x, r.y + y, c));
        }
  }
}

// Enlarging a sharp edge rings below 0 and above 255; 8-bit images saturate
// what float images keep, and otherwise round the same sums half up.
TEST(ResizeSixTap, OvershootSaturatesInEightBitAndStaysInFloat) {
  Frame<float> floats(16, 9);
  floats.Fill([](int x, int, int) { return x < 8 ? 0.0f : 255.0f; });
  Frame<uint8_t> bytes(16, 9);
  bytes.Fill([](int x, int, int) { return static_cast<uint8_t>(x < 8 ? 0 : 255); });
  Frame<float> floatOut(40, 9);
  Frame<uint8_t> byteOut(40, 9);
  ASSERT_EQ(Resize(floats, Whole(floats), floatOut, 2.5, 1.0, InterpolationLanczos), StatusOk);
  ASSERT_EQ(Resize(bytes, Whole(bytes), byteOut, 2.5, 1.0, InterpolationLanczos), StatusOk);
  EXPECT_LT(*std::min_element(floatOut.pixels.begin(), floatOut.pixels.end()), -1.0f);
  EXPECT_GT(*std::max_element(floatOut.pixels.begin(), floatOut.pixels.end()), 256.0f);
  for (size_t e = 0; e < byteOut.pixels.size(); ++e) {
    const double expected = std::clamp<double>(std::floor(floatOut.pixels[e] + 0.5), 0, 255);
    EXPECT_NEAR(byteOut.pixels[e], expected, 1) << e;
    if (floatOut.pixels[e] < -0.5) {
      EXPECT_EQ(byteOut.pixels[e], 0);
    }
    if (floatOut.pixels[e] > 255.5) {
      EXPECT_EQ(byteOut.pixels[e], 255);
    }
  }
}

// Every tap is multiplied, so a NaN reaches each destination pixel whose 6 x 6
// block holds it, weight 0 or not, and no other.
TEST(ResizeSixTap, NaNSpreadsOverTheBlocksThatHoldIt) {
  Frame<float> source(12, 12, 2.0f);
  source(5, 6, 0) = std::numeric_limits<float>::quiet_NaN();
  Frame<float> out(12, 12);
  ASSERT_EQ(Resize(source, Whole(source), out, 1.0, 1.0, InterpolationLanczos), StatusOk);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) {
      const bool holds = x - 2 <= 5 && 5 <= x + 3 && y - 2 <= 6 && 6 <= y + 3;
      EXPECT_EQ(std::isnan(out(x, y, 0)), holds) << x << "," << y;
      EXPECT_EQ(out(x, y, 1), 2.0f);
    }
}

// ---------------------------------------------------------------- all methods

const int32_t kFilters[] = {InterpolationNearest, InterpolationLinear, InterpolationCubic, InterpolationLanczos};

// Every method keeps a uniform 8-bit image exactly uniform, whatever the
// region and factors; the exact-size images make any read past the source
// image a heap overflow under ASan.
TEST(ResizeAllMethods, UniformEightBitImagesStayUniformAndReadsStayInside) {
  for (const int32_t interpolation : kFilters) {
    for (const Scaling& s : kScalings) {
      for (const int value : {0, 93, 255}) {
        SCOPED_TRACE(::testing::Message() << "interpolation " << interpolation << " " << Describe(s));
        const Frame<uint8_t> source(s.sourceWidth, s.sourceHeight, static_cast<uint8_t>(value));
        Status status;
        const Frame<uint8_t> out = Scaled(source, s, interpolation, &status);
        ASSERT_EQ(status, StatusOk);
        EXPECT_TRUE(std::all_of(out.pixels.begin(), out.pixels.end(), [&](uint8_t v) { return v == value; }));
      }
    }
  }
}

// Rows stored bottom-up (a negative step) give the pixels of the same image
// stored top-down.
template <class T>
void CheckBottomUpMatchesTopDown() {
  for (const int32_t interpolation : kFilters) {
    for (const Scaling& s : kScalings) {
      SCOPED_TRACE(::testing::Message() << "interpolation " << interpolation << " " << Describe(s));
      const Frame<T> topDown = RandomFrame<T>(s.sourceWidth, s.sourceHeight, 9);
      Frame<T> bottomUp(s.sourceWidth, s.sourceHeight);
      bottomUp.Fill([&](int x, int y, int c) { return topDown(x, s.sourceHeight - 1 - y, c); });
      Status status;
      const Frame<T> expected = Scaled(topDown, s, interpolation, &status);
      ASSERT_EQ(status, StatusOk);
      Frame<T> out(expected.width, expected.height);
      const T* lastRow = bottomUp.data() + static_cast<size_t>(s.sourceHeight - 1) * s.sourceWidth * 4;
      ASSERT_EQ(Resize(lastRow, bottomUp.size(), -bottomUp.step(), s.region, out.data(), out.step(),
                       out.size(), s.xFactor, s.yFactor, interpolation),
                StatusOk);
      EXPECT_EQ(std::memcmp(out.data(), expected.data(), out.pixels.size() * sizeof(T)), 0);
    }
  }
}

TEST(ResizeAllMethods, BottomUpRowsGiveTheSamePixels) {
  CheckBottomUpMatchesTopDown<uint8_t>();
  CheckBottomUpMatchesTopDown<float>();
}

// Only the written size is touched, with the destination's own row step.
TEST(ResizeAllMethods, DestinationOutsideTheWrittenSizeKeepsItsContents) {
  const Frame<float> source = RandomFrame<float>(10, 10, 2);
  for (const int32_t interpolation : kFilters) {
    SCOPED_TRACE(interpolation);
    const float fill = -12345.0f;
    const int stride = 23;  // pixels per destination row
    std::vector<float> destination(static_cast<size_t>(stride) * 30 * 4, fill);
    // 10 x 1.3 = 13 columns, 10 x 2 = 20 rows into a 15 x 25 destination.
    ASSERT_EQ(Resize(source.data(), source.size(), source.step(), Whole(source), destination.data(),
                     stride * 16, {15, 25}, 1.3, 2.0, interpolation),
              StatusOk);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < stride; ++x)
        for (int c = 0; c < 4; ++c) {
          const bool written = x < 13 && y < 20;
          EXPECT_EQ(destination[(static_cast<size_t>(y) * stride + x) * 4 + c] != fill, written) << x << "," << y;
        }
  }
}

}  // namespace
}  // namespace prim
