/*
 * Checks CrtRandom against fixed first outputs of the run-time's rand formula for several seeds,
 * and checks that Srand restarts the sequence from its seed.
 */
#include "effects/engine/crt_random.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

TEST(CrtRandom, SequencesOfTheRunTimeFormula) {
  struct Case {
    uint32_t seed;
    int32_t first[5];
  };
  const Case cases[] = {
      {1, {41, 18467, 6334, 26500, 19169}},      // the run-time's sequence before any srand
      {10, {71, 16899, 3272, 13694, 13697}},
      {10000, {32694, 12743, 11816, 20150, 935}},
      {0xFFFFFFFFu, {35, 29739, 3374, 11141, 31308}},  // the state wraps at 32 bits
  };
  for (const Case& c : cases) {
    CrtRandom random(c.seed);
    for (int32_t expected : c.first) EXPECT_EQ(random.Rand(), expected) << c.seed;
  }
}

TEST(CrtRandom, SrandRestartsTheSequence) {
  // A default-built generator behaves as if seeded with 1, so its first value is 41.
  CrtRandom random;
  EXPECT_EQ(random.Rand(), 41);
  random.Srand(10);
  EXPECT_EQ(random.Rand(), 71);
  // Seeding again with the same value replays the sequence from its start, not from where it left
  // off.
  random.Srand(10);
  EXPECT_EQ(random.Rand(), 71);
  EXPECT_EQ(random.Rand(), 16899);
}

}  // namespace
}  // namespace tw
