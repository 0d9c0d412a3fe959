// Single-precision sine, cosine and square root the brush and tone-curve code
// calls. The sine and cosine look values up in constant tables (generated once
// by gen_trig_tables.py and committed), so every build returns the same bits.
#pragma once

namespace tw {

// sin(x) and cos(x) from a 630-entry table of step 2 pi / 628, looked up as if
// the step were 0.01. Arguments outside 0..6.2831855 are first reduced by whole
// turns. Any input, NaN and infinities included, reads inside the table.
float TableSine(float x);
float TableCosine(float x);

// Square root by five Newton steps from (x + 1) / 2: close for small x, far
// off for large x (10000 gives 177.018), which the callers' output relies on.
float NewtonSqrt(float x);

// NewtonSqrt of count values, out[i] = NewtonSqrt(x[i]) bit for bit, two
// lanes of the same double steps at a time.
void NewtonSqrtRow(const float* x, float* out, int count);

}  // namespace tw
