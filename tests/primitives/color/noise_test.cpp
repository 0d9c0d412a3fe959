// The threshold-noise generator against a plain second implementation of its
// recurrence, its closed-form seeding and its status codes.
#include "primitives/color/noise.h"

#include <gtest/gtest.h>

#include <vector>

namespace prim {
namespace {

// The generator written from its definition: a lagged subtract-with-borrow
// sequence x[n] = x[n-2] - x[n-3] - borrow (mod 2^32, less 18 on a borrow) plus
// a linear congruential sequence, mapped onto [low, high).
class Reference {
 public:
  Reference(double low, double high, uint32_t seed) : low_(low), high_(high) {
    // Oldest first: the seed is the newest value, two LCG steps of it the oldest.
    const uint32_t once = 69069u * seed + 1013904243u;
    x_ = {69069u * once + 1013904243u, once, seed};
  }
  double Next() {
    lcg_ = 69069u * lcg_ + 1013904243u;
    const size_t n = x_.size();
    uint32_t t = x_[n - 2] - x_[n - 3] - (borrow_ ? 1u : 0u);
    borrow_ = static_cast<int32_t>(t) < 0;
    if (borrow_) t -= 18u;
    x_.push_back(t);
    const int32_t v = static_cast<int32_t>(t + lcg_);
    return (low_ + high_) * 0.5 + (high_ - low_) * 2.3283064365387e-10 * v;
  }

 private:
  double low_, high_;
  std::vector<uint32_t> x_;
  uint32_t lcg_ = 1131199209u;
  bool borrow_ = true;  // starts as a borrow
};

TEST(Noise, SeedingFollowsTheClosedForm) {
  for (int32_t seed : {0, 1, 12345, -7, 2147483647}) {
    NoiseState* state = nullptr;
    ASSERT_EQ(NoiseStateCreate_16s(&state, -5, 9, seed), StatusOk);
    const uint32_t s = static_cast<uint32_t>(seed);
    EXPECT_EQ(state->identifier, 36);
    EXPECT_EQ(state->lagged[0], s);
    EXPECT_EQ(state->lagged[2], 475559465u * s + 924302730u);
    EXPECT_EQ(state->lcg, 1131199209u);
    EXPECT_EQ(state->borrow, -1);
    EXPECT_EQ(state->mean, 2.0);
    EXPECT_EQ(state->bounds.words.low, -5);
    EXPECT_EQ(state->bounds.words.high, 9);
    EXPECT_EQ(NoiseStateFree_16s(state), StatusOk);
  }
}

TEST(Noise, ValuesMatchTheReferenceAcrossChunkedFills) {
  struct Case {
    float low, high;
    int32_t seed;
  };
  for (const Case& c : {Case{0, 1024, 0}, Case{-0.37f, 0.37f, 0}, Case{12.75f, 38.25f, 99},
                        Case{-1, 1, -123456}}) {
    NoiseState* words = nullptr;
    NoiseState* floats = nullptr;
    ASSERT_EQ(NoiseStateCreate_32f(&floats, c.low, c.high, c.seed), StatusOk);
    const bool integral = c.low == static_cast<int16_t>(c.low) && c.high == static_cast<int16_t>(c.high);
    if (integral) {
      ASSERT_EQ(NoiseStateCreate_16s(&words, static_cast<int16_t>(c.low),
                                     static_cast<int16_t>(c.high), c.seed),
                StatusOk);
    }
    Reference reference(c.low, c.high, static_cast<uint32_t>(c.seed));
    std::vector<float> f(3000);
    std::vector<int16_t> w(3000);
    // Uneven chunks: the state carries the generator from one fill to the next.
    for (int begin = 0, chunk = 1; begin < 3000; begin += chunk, chunk = chunk * 3 + 1) {
      const int count = std::min(chunk, 3000 - begin);
      ASSERT_EQ(NoiseFill_32f(f.data() + begin, count, floats), StatusOk);
      if (words) {
        ASSERT_EQ(NoiseFill_16s(w.data() + begin, count, words), StatusOk);
      }
    }
    for (int i = 0; i < 3000; ++i) {
      const double x = reference.Next();
      ASSERT_EQ(f[i], static_cast<float>(x)) << i;
      ASSERT_GE(f[i], c.low);
      ASSERT_LE(f[i], c.high);
      if (words) {
        ASSERT_EQ(w[i], static_cast<int16_t>(static_cast<int32_t>(x))) << i;
      }
    }
    EXPECT_EQ(NoiseStateFree_32f(floats), StatusOk);
    if (words) {
      EXPECT_EQ(NoiseStateFree_16s(words), StatusOk);
    }
  }
}

TEST(Noise, ColumnOffsetsAreRepeatableAndCoverTheTable) {
  auto draw = [] {
    NoiseState* state = nullptr;
    EXPECT_EQ(NoiseStateCreate_16s(&state, 0, 1024, 0), StatusOk);
    std::vector<int16_t> values(1024);
    EXPECT_EQ(NoiseFill_16s(values.data(), 1024, state), StatusOk);
    NoiseStateFree_16s(state);
    return values;
  };
  const std::vector<int16_t> first = draw();
  EXPECT_EQ(draw(), first);
  std::vector<int> histogram(8);
  for (int16_t v : first) {
    ASSERT_GE(v, 0);
    ASSERT_LE(v, 1023);
    ++histogram[v / 128];
  }
  for (int bucket : histogram) EXPECT_GT(bucket, 64);  // roughly uniform: 128 expected
}

TEST(Noise, StatusCodes) {
  NoiseState* words = nullptr;
  NoiseState* floats = nullptr;
  EXPECT_EQ(NoiseStateCreate_16s(nullptr, 0, 1, 0), StatusNullPointer);
  EXPECT_EQ(NoiseStateCreate_32f(nullptr, 0, 1, 0), StatusNullPointer);
  ASSERT_EQ(NoiseStateCreate_16s(&words, 0, 10, 3), StatusOk);
  ASSERT_EQ(NoiseStateCreate_32f(&floats, 0, 10, 3), StatusOk);
  int16_t w[4];
  float f[4];
  EXPECT_EQ(NoiseFill_16s(nullptr, 0, words), StatusNullPointer);
  EXPECT_EQ(NoiseFill_16s(w, 4, nullptr), StatusNullPointer);
  EXPECT_EQ(NoiseFill_32f(f, 0, floats), StatusSizeError);
  EXPECT_EQ(NoiseFill_16s(w, -1, floats), StatusSizeError);  // size before identifier
  // A record of the other kind is refused and left as it was.
  const NoiseState saved = *floats;
  EXPECT_EQ(NoiseFill_16s(w, 4, floats), StatusContextMismatch);
  EXPECT_EQ(NoiseStateFree_16s(floats), StatusContextMismatch);
  EXPECT_EQ(floats->lcg, saved.lcg);
  EXPECT_EQ(floats->lagged[0], saved.lagged[0]);
  EXPECT_EQ(NoiseFill_32f(f, 4, words), StatusContextMismatch);
  EXPECT_EQ(NoiseStateFree_32f(words), StatusContextMismatch);
  EXPECT_EQ(NoiseStateFree_16s(nullptr), StatusNullPointer);
  EXPECT_EQ(NoiseStateFree_32f(nullptr), StatusNullPointer);
  EXPECT_EQ(NoiseStateFree_16s(words), StatusOk);
  EXPECT_EQ(NoiseStateFree_32f(floats), StatusOk);
}

}  // namespace
}  // namespace prim
