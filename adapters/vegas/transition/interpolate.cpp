/*
 * Blends two parameter records value by value. Each 8-byte value is read and written as two 32-bit
 * words through memcpy, which reinterprets the bytes as unsigned words or floats. Each kind then
 * takes its own rule: floats blend, colours blend per byte, and choices and check boxes keep the
 * first record's value.
 */
#include "adapters/vegas/transition/interpolate.h"

#include <cmath>
#include <cstring>

namespace tw::vegas {

namespace {

uint32_t Word(const ParamValue& value, int word) {
  uint32_t w;
  std::memcpy(&w, value.bytes + 4 * word, 4);
  return w;
}

float FloatWord(const ParamValue& value, int word) {
  float f;
  std::memcpy(&f, value.bytes + 4 * word, 4);
  return f;
}

ParamValue Words(uint32_t w0, uint32_t w1) {
  ParamValue value;
  std::memcpy(value.bytes, &w0, 4);
  std::memcpy(value.bytes + 4, &w1, 4);
  return value;
}

uint32_t FloatBits(float f) {
  uint32_t w;
  std::memcpy(&w, &f, 4);
  return w;
}

// Computed in double and rounded to float once: x = 1, y = 3, u = 0.25 gives 1.5.
float LerpFloat(float x, float y, double u) {
  const double a = x, b = y;
  return static_cast<float>(a + u * (b - a));
}

// The shifts are 0, 8 and 16 only, so the top byte stays 0.
uint32_t LerpColour(uint32_t a, uint32_t b, double u) {
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const long double ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
    // Between the two bytes for u in 0 .. 1, so the truncation fits a byte.
    const auto c = static_cast<uint32_t>(ca + static_cast<long double>(u) * (cb - ca));
    out |= c << shift;
  }
  return out;
}

}  // namespace

void InterpolateValues(ParamRecord& out, const ParamRecord& a, const ParamRecord& b, double t,
                       const int32_t* kinds, int32_t count) {
  // NaN is tested first because every comparison with NaN is false, so NaN would otherwise pass
  // through unchanged. A t of 1.7 becomes 1 and -0.2 becomes 0.
  const double u = std::isnan(t) ? 0.0 : t < 0.0 ? 0.0 : t > 1.0 ? 1.0 : t;
  for (int32_t i = 0; i < count; ++i) {
    const ParamValue& va = a.values[i];
    const ParamValue& vb = b.values[i];
    switch (kinds[i]) {
      case kParamPoint:
        out.values[i] = Words(FloatBits(LerpFloat(FloatWord(va, 0), FloatWord(vb, 0), u)),
                              FloatBits(LerpFloat(FloatWord(va, 1), FloatWord(vb, 1), u)));
        break;
      case kParamChoice:
        // A choice steps rather than blends: b's index is ignored for every t, including t = 1.
        out.values[i] = Words(Word(va, 0), 0);
        break;
      case kParamSlider:
        out.values[i] = Words(FloatBits(LerpFloat(FloatWord(va, 0), FloatWord(vb, 0), u)), 0);
        break;
      case kParamColour:
        out.values[i] = Words(LerpColour(Word(va, 0), Word(vb, 0), u), 0);
        break;
      case kParamCheckBox:
        // Only the low byte of a's first word survives.
        out.values[i] = Words(Word(va, 0) & 0xFF, 0);
        break;
      default:
        out.values[i] = Words(0, 0);
        break;
    }
  }
}

}  // namespace tw::vegas
