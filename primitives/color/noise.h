// Uniform noise generator behind the threshold noise of level quantisation: a
// subtract-with-borrow generator (modulo 2^32 - 18) combined with a linear
// congruential one. Seeded explicitly, so every quantisation call draws the same
// values.
#pragma once
#include <cstdint>

#include "primitives/core/types.h"

namespace prim {

constexpr int32_t kNoiseState16s = 36;
constexpr int32_t kNoiseState32f = 37;

struct NoiseState {
  int32_t identifier;  // kNoiseState16s or kNoiseState32f
  int32_t seed;
  union {
    struct {
      int16_t low, high;
    } words;
    struct {
      float low, high;
    } floats;
  } bounds;
  double mean;   // (low + high) / 2
  double scale;  // (high - low) * a hair above 2^-32
  uint32_t lcg;
  uint32_t lagged[3];  // r0, r1, r2
  int32_t borrow;
};

Status NoiseStateCreate_16s(NoiseState** state, int16_t low, int16_t high, int32_t seed);
Status NoiseStateCreate_32f(NoiseState** state, float low, float high, int32_t seed);
Status NoiseFill_16s(int16_t* dst, int32_t count, NoiseState* state);
Status NoiseFill_32f(float* dst, int32_t count, NoiseState* state);
Status NoiseStateFree_16s(NoiseState* state);
Status NoiseStateFree_32f(NoiseState* state);

}  // namespace prim
