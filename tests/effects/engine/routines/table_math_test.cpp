#include "effects/engine/routines/table_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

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

}  // namespace
}  // namespace tw
