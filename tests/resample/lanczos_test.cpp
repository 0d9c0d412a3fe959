// The Lanczos window table and the six weights built from it.
#include "resample/lanczos.h"

#include <gtest/gtest.h>

#include <cmath>

namespace prim {
namespace {

constexpr double kPi = 3.14159265358979323846;

double Sinc(double x) { return x == 0 ? 1.0 : std::sin(kPi * x) / (kPi * x); }
double Window(double x) { return Sinc(x) * Sinc(x / 3); }

TEST(LanczosTable, HoldsTheWindowEveryHundredthWithExactZerosAtWholeDistances) {
  for (int k = 0; k < kLanczosTableSize; ++k) EXPECT_NEAR(LanczosTable[k], Window(k / 100.0), 1e-7) << k;
  EXPECT_EQ(LanczosTable[0], 1.0f);
  EXPECT_EQ(LanczosTable[100], 0.0f);
  EXPECT_EQ(LanczosTable[200], 0.0f);
  EXPECT_EQ(LanczosTable[300], 0.0f);
}

// Weights of pixels -2..3 for a sample f past pixel 0, normalised to sum 1.
void ClosedForm(double f, double w[6]) {
  double sum = 0;
  for (int j = 0; j < 6; ++j) {
    const double d = j - 2 - f;
    w[j] = std::fabs(d) < 3 ? Window(d) : 0.0;
    sum += w[j];
  }
  for (int j = 0; j < 6; ++j) w[j] /= sum;
}

TEST(LanczosCoefficients, OnAPixelOnlyThatPixelCounts) {
  const float fractions[] = {0.0f};
  float c[6];
  LanczosCoefficients(fractions, 1, c);
  const float expected[] = {0, 0, 1, 0, 0, 0};
  for (int j = 0; j < 6; ++j) EXPECT_EQ(c[j], expected[j]) << j;
}

// Halfway between pixels the distances 0.5, 1.5 and 2.5 fall on table entries,
// so the weights are the closed form's: about 0.0244565, -0.1358696, 0.6114131.
TEST(LanczosCoefficients, HalfwayWeightsAreTheWindowsOwn) {
  const float fractions[] = {0.5f};
  float c[6];
  LanczosCoefficients(fractions, 1, c);
  double w[6];
  ClosedForm(0.5, w);
  for (int j = 0; j < 6; ++j) EXPECT_NEAR(c[j], w[j], 2e-7) << j;
  EXPECT_NEAR(c[0], 0.0244565, 1e-7);
  EXPECT_NEAR(c[1], -0.1358696, 1e-7);
  EXPECT_NEAR(c[2], 0.6114131, 1e-7);
  for (int j = 0; j < 3; ++j) EXPECT_EQ(c[j], c[5 - j]);
}

// Elsewhere the table is interpolated linearly, close to the closed form, and
// the six weights still sum to 1.
TEST(LanczosCoefficients, AnyFractionFollowsTheWindowAndSumsToOne) {
  const float fractions[] = {-1e-7f, 0.013f, 0.125f, 0.25f, 1.0f / 3, 0.61f, 0.75f, 0.999f};
  constexpr int kCount = sizeof(fractions) / sizeof(fractions[0]);
  float c[6 * kCount];
  LanczosCoefficients(fractions, kCount, c);
  for (int e = 0; e < kCount; ++e) {
    SCOPED_TRACE(fractions[e]);
    double w[6], sum = 0;
    ClosedForm(fractions[e], w);
    for (int j = 0; j < 6; ++j) {
      EXPECT_NEAR(c[6 * e + j], w[j], 5e-5) << j;
      sum += c[6 * e + j];
    }
    EXPECT_NEAR(sum, 1.0, 1e-6);
  }
}

TEST(LanczosCoefficients, NoFractionsWriteNothing) {
  float c[6] = {7, 7, 7, 7, 7, 7};
  const float fraction = 0.5f;
  LanczosCoefficients(&fraction, 0, c);
  LanczosCoefficients(&fraction, -3, c);
  for (const float v : c) EXPECT_EQ(v, 7.0f);
}

}  // namespace
}  // namespace prim
