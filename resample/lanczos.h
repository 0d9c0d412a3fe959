// Weights of the six-tap Lanczos window (a = 3).
#pragma once
#include <cstdint>

namespace prim {

// L(k / 100) for k = 0..300, L(x) = sinc(x) sinc(x / 3), sinc(x) = sin(pi x) / (pi x).
constexpr int kLanczosTableSize = 301;
extern const float LanczosTable[kLanczosTableSize];

// Six weights per fraction f, for the source pixels index - 2 .. index + 3 of a
// sample lying f past the indexed pixel: the window interpolated linearly from
// LanczosTable and normalised to sum 1.
void LanczosCoefficients(const float* fractions, int32_t count, float* coefficients);

}  // namespace prim
