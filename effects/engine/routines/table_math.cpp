/*
 * Sine and cosine read one of two constant tables through TableLookup, which reduces the argument
 * by whole turns, rounds it to hundredths and clamps the index to 0..629. NewtonSqrt runs five
 * Newton steps in double and rounds each step to float. NewtonSqrtRow runs the same steps on four
 * values at a time as two double pairs and passes any leftover values to NewtonSqrt.
 */
#include "effects/engine/routines/table_math.h"

#include <emmintrin.h>

#include <cmath>

namespace tw {
namespace {

#include "effects/engine/routines/trig_tables.inc"

constexpr int kLastEntry = 629;
constexpr double kTurn = 6.2831855;
constexpr double kTurnsPerRadian = 0.15915494;

float TableLookup(const float (&table)[kLastEntry + 1], float x) {
  if (x > kTurn || x < 0) {
    // With x = 7: turns = floor(1.114) = 1, so x becomes about 0.7168, giving position 72.
    const float turns = std::floor(static_cast<float>(x * kTurnsPerRadian));
    x = static_cast<float>(x - turns * kTurn);
  }
  // x * 100 + 0.5 is exact in double. Large arguments reduce imprecisely and
  // NaN or infinities do not reduce at all: the index stays inside the table.
  const double position = std::trunc(x * 100.0 + 0.5);
  // A negative or NaN position fails both tests below and leaves index 0.
  int index = 0;
  if (position > kLastEntry) {
    index = kLastEntry;
  } else if (position > 0) {
    index = static_cast<int>(position);
  }
  return table[index];
}

}  // namespace

float TableSine(float x) { return TableLookup(kSineTable, x); }

float TableCosine(float x) { return TableLookup(kCosineTable, x); }

float NewtonSqrt(float x) {
  // With x = 4, the start is 2.5, then 2.05, and the next steps approach 2.
  float y = static_cast<float>((x + 1.0) * 0.5);
  for (int step = 0; step < 5; ++step) {
    y = static_cast<float>((y + static_cast<double>(x) / y) * 0.5);
  }
  return y;
}

void NewtonSqrtRow(const float* x, float* out, int count) {
  const __m128d one = _mm_set1_pd(1.0), half = _mm_set1_pd(0.5);
  int i = 0;
  // Each block widens the low and the high two floats into separate double pairs.
  for (; i + 4 <= count; i += 4) {
    const __m128 in = _mm_loadu_ps(x + i);
    const __m128d x0 = _mm_cvtps_pd(in), x1 = _mm_cvtps_pd(_mm_movehl_ps(in, in));
    // Each step rounds to single precision, as the scalar form does.
    __m128 y = _mm_movelh_ps(_mm_cvtpd_ps(_mm_mul_pd(_mm_add_pd(x0, one), half)),
                             _mm_cvtpd_ps(_mm_mul_pd(_mm_add_pd(x1, one), half)));
    for (int step = 0; step < 5; ++step) {
      const __m128d y0 = _mm_cvtps_pd(y), y1 = _mm_cvtps_pd(_mm_movehl_ps(y, y));
      y = _mm_movelh_ps(_mm_cvtpd_ps(_mm_mul_pd(_mm_add_pd(y0, _mm_div_pd(x0, y0)), half)),
                        _mm_cvtpd_ps(_mm_mul_pd(_mm_add_pd(y1, _mm_div_pd(x1, y1)), half)));
    }
    _mm_storeu_ps(out + i, y);
  }
  // The last count % 4 values go through the scalar form.
  for (; i < count; ++i) out[i] = NewtonSqrt(x[i]);
}

}  // namespace tw
