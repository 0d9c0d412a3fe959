// Storing the float sums of the cubic and six-tap kernels.
#pragma once
#include <cstdint>

namespace prim::resample_detail {

template <class T>
T StoreSum(double sum);

// 8-bit: adds 0.5000001, truncates toward zero and saturates to 0..255, so
// halves and values up to 1e-7 below a half go up. Equal to TruncToInt followed
// by saturation for every sum these kernels form; NaN gives 0.
template <>
inline uint8_t StoreSum<uint8_t>(double sum) {
  const double r = sum + 0.5000001;
  if (!(r >= 1.0)) return 0;
  if (r >= 255.0) return 255;
  return static_cast<uint8_t>(static_cast<int32_t>(r));
}

// Float: rounded once to single precision, never clamped.
template <>
inline float StoreSum<float>(double sum) {
  return static_cast<float>(sum);
}

}  // namespace prim::resample_detail
