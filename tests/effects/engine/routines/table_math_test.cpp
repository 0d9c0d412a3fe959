#include "effects/engine/routines/table_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace tw {
namespace {

// x = i / 100 looks up entry i, so these walk the tables entry by entry.
float SineEntry(int i) { return TableSine(static_cast<float>(i) / 100.0f); }
float CosineEntry(int i) { return TableCosine(static_cast<float>(i) / 100.0f); }

TEST(TableSine, EntriesHoldTheAngleOfStepTwoPiOver628RoundedToSixPlaces) {
  for (int i = 0; i <= 628; ++i) {
    const double angle = 2.0 * 3.14159265358979323846 * i / 628.0;
    EXPECT_NEAR(SineEntry(i), std::sin(angle), 5.0e-7 + 1e-7) << i;
    EXPECT_NEAR(CosineEntry(i), std::cos(angle), 5.0e-7 + 1e-7) << i;
    EXPECT_EQ(SineEntry(i), static_cast<float>(std::round(SineEntry(i) * 1.0e6) / 1.0e6)) << i;
  }
  EXPECT_EQ(SineEntry(1), 0.010005f);
  EXPECT_EQ(CosineEntry(0), 1.0f);
  EXPECT_EQ(CosineEntry(314), -1.0f);
}

TEST(TableSine, WorkedIndexes) {
  EXPECT_EQ(TableSine(1.5707964f), 1.0f);   // entry 157
  EXPECT_EQ(TableSine(3.1415927f), 0.0f);   // entry 314
  EXPECT_EQ(TableSine(6.2831855f), 0.0f);   // entry 628, used unreduced
  EXPECT_FALSE(std::signbit(TableSine(6.2831855f)));
  EXPECT_EQ(TableSine(-0.5f), SineEntry(578));  // reduced to 5.7831855 first
  EXPECT_EQ(TableCosine(-0.5f), CosineEntry(578));
  EXPECT_EQ(TableSine(0.004999f), 0.0f);    // rounds to the nearest entry
  EXPECT_EQ(TableSine(0.006f), SineEntry(1));
  // A whole turn further on reads the same entry.
  EXPECT_EQ(TableSine(1.0f + 6.2831855f), SineEntry(100));
  // Four turns of 6.2831855 (not 2 pi to more places) taken off leave
  // 6.2749996, just short of half-way to entry 628.
  EXPECT_EQ(TableSine(31.40774154663086f), SineEntry(627));
  EXPECT_EQ(TableCosine(31.40774154663086f), CosineEntry(627));
}

TEST(TableSine, AnyInputReadsInsideTheTable) {
  const float inf = std::numeric_limits<float>::infinity();
  const float inputs[] = {std::numeric_limits<float>::quiet_NaN(), inf, -inf,
                          std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                          1.0e30f, -1.0e30f, 1.0e7f, -1.0e7f, 12.566371f, -6.2831855f};
  for (float x : inputs) {
    const float s = TableSine(x);
    const float c = TableCosine(x);
    EXPECT_TRUE(s >= -1.0f && s <= 1.0f) << x;
    EXPECT_TRUE(c >= -1.0f && c <= 1.0f) << x;
  }
  EXPECT_EQ(TableSine(std::numeric_limits<float>::quiet_NaN()), 0.0f);
  EXPECT_EQ(TableCosine(std::numeric_limits<float>::quiet_NaN()), 1.0f);
}

TEST(NewtonSqrt, FiveStepsFromHalfOfXPlusOne) {
  struct Case {
    float x, root;
  };
  const Case cases[] = {
      {1.0f, 1.0f},
      {4.0f, 2.0f},
      {0.0f, 0.015625f},  // 0.5 halved five times
  };
  for (const Case& c : cases) EXPECT_EQ(NewtonSqrt(c.x), c.root) << c.x;
  EXPECT_NEAR(NewtonSqrt(100.0f), 10.00005f, 1e-5f);
  EXPECT_NEAR(NewtonSqrt(10000.0f), 177.018f, 1e-3f);  // far from 100: five steps do not converge
}

// The row form is the scalar root lane by lane: every value a circle can ask
// for (small squares, exact ones, far distances), the extremes and odd counts
// that leave a tail.
TEST(NewtonSqrt, RowGivesTheScalarRootBitForBit) {
  std::vector<float> x = {0.0f, -0.0f, 1e-45f, 1e-38f, 0.01f, 0.02f, 1.0f, 4.0f, 100.0f, 10000.0f, 3e38f,
                          std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), -1.0f};
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> spread(0.0f, 200.0f);
  for (int i = 0; i < 2000; ++i) x.push_back(i % 2 ? spread(rng) : spread(rng) * spread(rng) * 1e-3f);
  for (size_t count : {x.size(), size_t{1}, size_t{3}, size_t{5}, size_t{7}}) {
    std::vector<float> out(count);
    NewtonSqrtRow(x.data(), out.data(), static_cast<int>(count));
    for (size_t i = 0; i < count; ++i) {
      const float want = NewtonSqrt(x[i]);
      EXPECT_EQ(std::memcmp(&out[i], &want, sizeof want), 0) << x[i] << ": " << out[i] << " instead of " << want;
    }
  }
}

}  // namespace
}  // namespace tw
