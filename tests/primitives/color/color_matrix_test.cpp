// Colour matrices against exact integer arithmetic (matrices and values on a
// 1/8 grid, so every double along the way is exact) and the worked edges of
// saturation, ties and addition order.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "primitives/color/color_matrix.h"
#include "tests/support/image_testing.h"

namespace prim {
namespace {

using testing::TestImage;

// Matrix entries and float values in eighths.
struct EighthsMatrix {
  // Row k of the matrix keeps its three weights at k*4 to k*4+2 and its offset at k*4+3, all as
  // counts of eighths, so 4 stands for 0.5.
  int64_t m[12];
  // The division is done in double, and the small eighths it receives convert to float exactly:
  // -16 gives -2.0f.
  float AsFloat(int i) const { return static_cast<float>(m[i] / 8.0); }
};

// Weights of -2..2 and offsets of -64..320 let sums of 8-bit inputs fall below 0 and above 255, so
// both saturation edges get exercised.
EighthsMatrix RandomMatrix(std::mt19937& rng) {
  std::uniform_int_distribution<int> weight(-16, 16), offset(-512, 2560);
  EighthsMatrix out;
  for (int k = 0; k < 3; ++k) {
    for (int j = 0; j < 3; ++j) out.m[k * 4 + j] = weight(rng);
    out.m[k * 4 + 3] = offset(rng);
  }
  return out;
}

// Saturated and rounded to nearest, ties to even, from a value in 64ths.
int ExpectedByte(int64_t r64) {
  // Saturation is checked before rounding: 255*64 and above give 255, and zero or below give 0.
  if (r64 >= 255 * 64) return 255;
  if (r64 <= 0) return 0;
  int64_t whole = r64 / 64;
  const int64_t rest = r64 % 64;
  // Rounding is to nearest with ties to even. For example, r64 = 160 is 2.5 and stays 2, while r64
  // = 224 is 3.5 and becomes 4.
  if (rest > 32 || (rest == 32 && (whole & 1))) ++whole;
  return static_cast<int>(whole);
}

TEST(ColorMatrix, EightBitMatchesExactArithmetic) {
  std::mt19937 rng(21);
  const ImageSize size = {9, 4};
  for (int trial = 0; trial < 50; ++trial) {
    const EighthsMatrix em = RandomMatrix(rng);
    float matrix[12];
    for (int i = 0; i < 12; ++i) matrix[i] = em.AsFloat(i);
    TestImage<uint8_t> src(size.width, size.height, 4), dst(size.width, size.height, 4);
    src.FillRandomBytes(trial);
    dst.FillRandomBytes(trial + 1000);
    const TestImage<uint8_t> before = dst;
    ASSERT_EQ(ColorMatrix_8u_AC4(src.data(), src.step(), dst.data(), dst.step(), size, matrix),
              StatusOk);
    for (int y = 0; y < size.height; ++y)
      for (int x = 0; x < size.width; ++x) {
        for (int k = 0; k < 3; ++k) {
          // An offset in eighths times 8 gives 64ths, and so does a weight in eighths times 8
          // times a whole byte. The expected sum is therefore an exact integer.
          int64_t r64 = em.m[k * 4 + 3] * 8;  // offset in 64ths
          for (int j = 0; j < 3; ++j) r64 += em.m[k * 4 + j] * 8 * src(x, y, j);
          ASSERT_EQ(dst(x, y, k), ExpectedByte(r64)) << "trial " << trial << " x " << x << " k " << k;
        }
        // The conversion never writes channel 3, so the random bytes there must remain.
        EXPECT_EQ(dst(x, y, 3), before(x, y, 3));
      }
  }
}

TEST(ColorMatrix, FloatFormsMatchExactArithmeticAndDoNotClamp) {
  std::mt19937 rng(22);
  // With values in eighths, every product is a multiple of 1/64. The largest sum is 2*1000*3 + 320
  // = 6320, which is 404480 in 64ths. That stays below 2^24, so every float result is exact and
  // can be compared with ASSERT_EQ.
  std::uniform_int_distribution<int> value(-8000, 8000);  // eighths: -1000..1000
  const ImageSize size = {7, 3};
  for (int trial = 0; trial < 30; ++trial) {
    const EighthsMatrix em = RandomMatrix(rng);
    float matrix[12];
    for (int i = 0; i < 12; ++i) matrix[i] = em.AsFloat(i);
    TestImage<float> src(size.width, size.height, 4), dst(size.width, size.height, 4);
    src.FillElements(trial, [&](std::mt19937& r) { return static_cast<float>(value(r) / 8.0); });
    // Whole numbers 0..999 in the destination make any write to channel 3 visible.
    dst.FillElements(trial + 7, [](std::mt19937& r) { return static_cast<float>(r() % 1000); });
    // This copy takes the same input for the in-place form before the out-of-place call runs.
    TestImage<float> inPlace = src;
    const TestImage<float> before = dst;
    ASSERT_EQ(ColorMatrix_32f_AC4(src.data(), src.step(), dst.data(), dst.step(), size, matrix),
              StatusOk);
    ASSERT_EQ(ColorMatrix_32f_AC4_InPlace(inPlace.data(), inPlace.step(), size, matrix), StatusOk);
    for (int y = 0; y < size.height; ++y)
      for (int x = 0; x < size.width; ++x) {
        for (int k = 0; k < 3; ++k) {
          int64_t r64 = em.m[k * 4 + 3] * 8;
          for (int j = 0; j < 3; ++j)
            r64 += em.m[k * 4 + j] * static_cast<int64_t>(std::lround(src(x, y, j) * 8));
          const float expected = static_cast<float>(r64 / 64.0);
          ASSERT_EQ(dst(x, y, k), expected);
          ASSERT_EQ(inPlace(x, y, k), expected);
        }
        EXPECT_EQ(dst(x, y, 3), before(x, y, 3));
        // The in-place form must leave the source's own channel 3 as it was.
        EXPECT_EQ(inPlace(x, y, 3), src(x, y, 3));
      }
  }
}

// One 8-bit pixel (c0, c1, c2) through one matrix; channel 3 must survive.
std::array<int, 3> Apply8(const float* matrix, int c0, int c1, int c2) {
  TestImage<uint8_t> src(1, 1, 4), dst(1, 1, 4);
  src(0, 0, 0) = static_cast<uint8_t>(c0);
  src(0, 0, 1) = static_cast<uint8_t>(c1);
  src(0, 0, 2) = static_cast<uint8_t>(c2);
  // The value 201 marks channel 3, and it has to survive the call.
  dst(0, 0, 3) = 201;
  EXPECT_EQ(ColorMatrix_8u_AC4(src.data(), src.step(), dst.data(), dst.step(), {1, 1}, matrix),
            StatusOk);
  EXPECT_EQ(dst(0, 0, 3), 201);
  return {dst(0, 0, 0), dst(0, 0, 1), dst(0, 0, 2)};
}

TEST(ColorMatrix, EightBitSaturationTiesAndOddValues) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    float matrix[12];
    int c0, c1, c2;
    std::array<int, 3> expected;
  };
  const Case cases[] = {
      {"identity", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}, 3, 128, 255, {3, 128, 255}},
      {"half offset: ties go to even", {1, 0, 0, 0.5f, 0, 1, 0, 0.5f, 0, 0, 1, 0.5f}, 2, 3, 254,
       {2, 4, 254}},
      {"254.5 and 254.6", {0, 0, 0, 254.5f, 0, 0, 0, 254.6f, 0, 0, 0, 0.5f}, 0, 0, 0, {254, 255, 0}},
      {"zero matrix with offsets", {0, 0, 0, -3, 0, 0, 0, 300, 0, 0, 0, 0.5f}, 9, 9, 9, {0, 255, 0}},
      {"exactly 255 and just below 0", {1, 0, 0, 0, -1, 0, 0, 0, 0, 0, 0, -1e-9f}, 255, 1, 0,
       {255, 0, 0}},
      {"infinite weights; infinity times 0 is not a number",
       {kInf, 0, 0, 0, -kInf, 0, 0, 0, 0, 0, kInf, 0}, 1, 1, 0, {255, 0, 0}},
      {"not a number", {kNaN, 0, 0, 0, 0, 0, 0, kNaN, 1, 0, 0, 0}, 5, 5, 5, {0, 0, 5}},
      // The offset joins right after the first product: (2^60 + 1) rounds to
      // 2^60 before -2^60 arrives, so the result is 0, not 1.
      {"offset after the first product", {0x1p60f, -0x1p60f, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 1,
       0, {0, 0, 0}},
  };
  // Some cases in the table, traced through. The offset 254.5 ties to even and gives 254, 254.6
  // gives 255, and 0.5 gives 0. An infinite sum gives 255, a negative infinite sum gives 0, and
  // NaN gives 0. Infinity times a zero channel is NaN, which gives 0.
  for (const Case& c : cases) EXPECT_EQ(Apply8(c.matrix, c.c0, c.c1, c.c2), c.expected) << c.what;
}

TEST(ColorMatrix, FloatAdditionOrderAndSpecialValues) {
  // Traced through the rows: row 0 gives 2^60 - 2^60 + 1 in the order the kernel adds, row 1 gives
  // 2*1 - 300 = -298, and row 2 has a NaN offset.
  const float matrix[12] = {0x1p60f, -0x1p60f, 0, 1, 2, 0, 0, -300, 0, 0, 0,
                            std::numeric_limits<float>::quiet_NaN()};
  float pixel[4] = {1, 1, 0, 42};
  // A step of 16 bytes is one pixel of four floats.
  ASSERT_EQ(ColorMatrix_32f_AC4_InPlace(pixel, 16, {1, 1}, matrix), StatusOk);
  EXPECT_EQ(pixel[0], 0.0f);
  EXPECT_EQ(pixel[1], -298.0f);  // not clamped
  EXPECT_TRUE(std::isnan(pixel[2]));
  EXPECT_EQ(pixel[3], 42.0f);
}

TEST(ColorMatrix, WritesOnlyTheRegion) {
  // All weights are zero, so every pixel inside the region becomes 17, 18, 19 whatever the source
  // holds.
  const float matrix[12] = {0, 0, 0, 17, 0, 0, 0, 18, 0, 0, 0, 19};
  TestImage<uint8_t> src(3, 2, 4), dst(3, 2, 4);
  dst.FillRandomBytes(4);
  const TestImage<uint8_t> before = dst;
  ASSERT_EQ(ColorMatrix_8u_AC4(src.data(), src.step(), dst.data(), dst.step(), {3, 2}, matrix),
            StatusOk);
  // The loops read two pixels and two rows beyond each edge of the 3×2 region, and channel 3
  // inside it, all of which must keep their random bytes.
  for (int y = -2; y < 4; ++y)
    for (int x = -2; x < 5; ++x)
      for (int c = 0; c < 4; ++c) {
        const bool inside = y >= 0 && y < 2 && x >= 0 && x < 3 && c < 3;
        EXPECT_EQ(dst(x, y, c), inside ? 17 + c : before(x, y, c)) << x << "," << y << "," << c;
      }
}

}  // namespace
}  // namespace prim
