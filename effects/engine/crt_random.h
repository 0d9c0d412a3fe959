// The random sequence the stroke and tile effects draw from: the platform C
// run-time's own formula, kept in a generator of the library's so that frames
// are the same on every build and the host's `rand` state is never touched.
// Each render seeds its own generator.
#pragma once
#include <cstdint>

namespace tw {

class CrtRandom {
 public:
  static constexpr int32_t kMax = 0x7FFF;

  explicit CrtRandom(uint32_t seed = 1) : state_(seed) {}

  // The `srand` role: restarts the sequence.
  void Srand(uint32_t seed) { state_ = seed; }

  // The `rand` role: 0..kMax. The state wraps around at 32 bits.
  int32_t Rand() {
    state_ = state_ * 214013u + 2531011u;
    return static_cast<int32_t>((state_ >> 16) & kMax);
  }

 private:
  uint32_t state_;
};

}  // namespace tw
