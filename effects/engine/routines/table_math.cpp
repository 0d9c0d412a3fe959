#include "effects/engine/routines/table_math.h"

#include <cmath>

namespace tw {
namespace {

#include "effects/engine/routines/trig_tables.inc"

constexpr int kLastEntry = 629;
constexpr double kTurn = 6.2831855;
constexpr double kTurnsPerRadian = 0.15915494;

float TableLookup(const float (&table)[kLastEntry + 1], float x) {
  if (x > kTurn || x < 0) {
    const float turns = std::floor(static_cast<float>(x * kTurnsPerRadian));
    x = static_cast<float>(x - turns * kTurn);
  }
  // x * 100 + 0.5 is exact in double. Large arguments reduce imprecisely and
  // NaN or infinities do not reduce at all: the index stays inside the table.
  const double position = std::trunc(x * 100.0 + 0.5);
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
  float y = static_cast<float>((x + 1.0) * 0.5);
  for (int step = 0; step < 5; ++step) {
    y = static_cast<float>((y + static_cast<double>(x) / y) * 0.5);
  }
  return y;
}

}  // namespace tw
