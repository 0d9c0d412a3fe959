#include "primitives/filter/int_division.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace prim::filter_detail {
namespace {

// Every sum a filter of positive weights adding up to d can form from bytes,
// 0 .. 255 d, divided sixteen at a time, against the one-sum form: all tent
// divisors (m^2 and m (m + 1)), the powers of two, and others up to 4096.
TEST(WeightedMeanDivision, AgreesWithTheOneSumFormOnEveryReachableSum) {
  std::vector<int32_t> divisors;
  for (int32_t m = 1; m <= 50; ++m) divisors.insert(divisors.end(), {m * m, m * (m + 1)});
  for (int32_t d = 1; d <= 4096; d *= 2) divisors.push_back(d);
  for (int32_t d = 2551; d <= 4096; d += 97) divisors.push_back(d);
  divisors.push_back(4096 - 2);
  std::vector<int32_t> sums;
  std::vector<uint8_t> out;
  for (const int32_t d : divisors) {
    const IntDivision one(d);
    const WeightedMeanDivision many(d);
    sums.resize(255 * d + 1);
    out.resize(sums.size());
    for (int32_t s = 0; s <= 255 * d; ++s) sums[s] = s;
    many(sums.data(), out.data(), static_cast<int32_t>(sums.size()));
    for (int32_t s = 0; s <= 255 * d; ++s) ASSERT_EQ(out[s], one(s)) << s << " / " << d;
  }
}

// Ties in a group of sixteen fall back to the one-sum form for the whole
// group; the others in it keep their own results.
TEST(WeightedMeanDivision, TiesAmongOtherSums) {
  const int32_t d = 6;  // ties at 3, 9, 15, ..: 0.5 goes down, 1.5 up
  int32_t sums[20];
  for (int32_t i = 0; i < 20; ++i) sums[i] = i * 7 % 40;
  uint8_t out[20];
  const WeightedMeanDivision many(d);
  many(sums, out, 20);
  const IntDivision one(d);
  for (int32_t i = 0; i < 20; ++i) EXPECT_EQ(out[i], one(sums[i])) << sums[i];
  EXPECT_EQ(one(3), 0);
  EXPECT_EQ(one(9), 2);
}

}  // namespace
}  // namespace prim::filter_detail
