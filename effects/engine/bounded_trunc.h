// Truncation of a computed size or index held to the range its use allows.
#pragma once
#include <cstdint>

namespace tw {

// trunc(v) held to lo..hi; NaN gives lo. Keeps values no control can produce
// from overflowing a conversion, an array or an allocation.
inline int32_t TruncWithin(double v, int32_t lo, int32_t hi) {
  if (!(v > lo)) return lo;
  return v >= hi ? hi : static_cast<int32_t>(v);
}

}  // namespace tw
