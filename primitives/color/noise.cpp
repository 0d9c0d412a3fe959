/*
 * Creates, fills from and frees noise generator states for 16-bit integer and float output. A
 * state records its kind, and Fill and Free reject a state of the other kind with
 * StatusContextMismatch. Each value adds a linear congruential word to a three-word
 * subtract-with-borrow word, reads the sum as a signed 32-bit integer v and stores mean + scale *
 * v. Fill writes the generator words back, so successive calls continue one sequence.
 */
#include "primitives/color/noise.h"

#include "primitives/core/memory.h"

namespace prim {

namespace {

constexpr uint32_t kLcgMultiplier = 69069u;
constexpr uint32_t kLcgIncrement = 1013904243u;
constexpr uint32_t kLcgStart = 1131199209u;
constexpr double kScale = 2.3283064365387e-10;

// Unsigned, so the product and sum wrap modulo 2^32.
uint32_t Lcg(uint32_t s) { return kLcgMultiplier * s + kLcgIncrement; }

// On any failure *out is left unwritten; the three lagged words come from seed and two Lcg steps,
// and borrow starts with all bits set.
Status Create(NoiseState** out, int32_t identifier, double low, double high, int32_t seed) {
  if (!out) return StatusNullPointer;
  auto* state = static_cast<NoiseState*>(AlignedMalloc(static_cast<int32_t>(sizeof(NoiseState))));
  if (!state) return StatusNoMemory;
  state->identifier = identifier;
  state->seed = seed;
  state->mean = (low + high) * 0.5;
  state->scale = (high - low) * kScale;
  state->lcg = kLcgStart;
  state->lagged[0] = static_cast<uint32_t>(seed);
  state->lagged[1] = Lcg(state->lagged[0]);
  state->lagged[2] = Lcg(state->lagged[1]);
  state->borrow = -1;
  *out = state;
  return StatusOk;
}

// Runs the generator over count values, handing each one's double to store.
template <class Store>
Status Fill(int32_t count, NoiseState* state, int32_t identifier, Store store) {
  // Checks count before the state's kind; callers have already rejected null pointers.
  if (count <= 0) return StatusSizeError;
  if (state->identifier != identifier) return StatusContextMismatch;
  uint32_t s = state->lcg, r0 = state->lagged[0], r1 = state->lagged[1], r2 = state->lagged[2];
  uint32_t borrow = static_cast<uint32_t>(state->borrow);
  for (int32_t i = 0; i < count; ++i) {
    s = Lcg(s);
    // Borrow is 0 or all bits set, so adding it subtracts 0 or 1: r1 = 5, r2 = 10, borrow 0 gives
    // -5, which sets borrow and stores -23.
    uint32_t g = r1 - r2 + borrow;
    if (static_cast<int32_t>(g) < 0) {
      borrow = 0xFFFFFFFFu;
      g -= 18u;
    } else {
      borrow = 0;
    }
    r2 = r1;
    r1 = r0;
    r0 = g;
    const int32_t v = static_cast<int32_t>(g + s);
    store(i, state->mean + state->scale * v);
  }
  state->lcg = s;
  state->lagged[0] = r0;
  state->lagged[1] = r1;
  state->lagged[2] = r2;
  state->borrow = static_cast<int32_t>(borrow);
  return StatusOk;
}

Status Free(NoiseState* state, int32_t identifier) {
  if (!state) return StatusNullPointer;
  if (state->identifier != identifier) return StatusContextMismatch;
  AlignedFree(state);
  return StatusOk;
}

}  // namespace

Status NoiseStateCreate_16s(NoiseState** state, int16_t low, int16_t high, int32_t seed) {
  const Status status = Create(state, kNoiseState16s, low, high, seed);
  // Bounds are recorded only on success; Fill reads mean and scale, not these.
  if (status == StatusOk) (*state)->bounds.words = {low, high};
  return status;
}

Status NoiseStateCreate_32f(NoiseState** state, float low, float high, int32_t seed) {
  const Status status = Create(state, kNoiseState32f, low, high, seed);
  if (status == StatusOk) (*state)->bounds.floats = {low, high};
  return status;
}

Status NoiseFill_16s(int16_t* dst, int32_t count, NoiseState* state) {
  if (!dst || !state) return StatusNullPointer;
  return Fill(count, state, kNoiseState16s, [dst](int32_t i, double x) {
    dst[i] = static_cast<int16_t>(TruncToInt(x));
  });
}

Status NoiseFill_32f(float* dst, int32_t count, NoiseState* state) {
  if (!dst || !state) return StatusNullPointer;
  return Fill(count, state, kNoiseState32f,
              [dst](int32_t i, double x) { dst[i] = static_cast<float>(x); });
}

// Freeing through the other kind's call returns StatusContextMismatch and keeps the state.
Status NoiseStateFree_16s(NoiseState* state) { return Free(state, kNoiseState16s); }
Status NoiseStateFree_32f(NoiseState* state) { return Free(state, kNoiseState32f); }

}  // namespace prim
