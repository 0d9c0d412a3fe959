/*
 * Tests the portable Exp, Log, Sin, Cos, Pow and Atan2 on special values, exact symmetries,
 * identities between the functions, and arguments whose reduction modulo pi/2 is hardest. A
 * per-function hash of results must match in every build, and results must stay within one ulp of
 * the system library where that check is compiled. Arguments come from a splitmix64 Stream with a
 * fixed seed per test, so every run sees the same values. Results are compared bit for bit with
 * Same or by UlpDistance.
 */
#include "primitives/core/portable_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace tw::pm {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMin = std::numeric_limits<double>::min();
constexpr double kMax = std::numeric_limits<double>::max();
constexpr double kTiny = std::numeric_limits<double>::denorm_min();

// Copies the bit pattern through memcpy rather than through a pointer cast.
uint64_t Bits(double x) {
  uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

double FromBits(uint64_t b) {
  double x;
  std::memcpy(&x, &b, sizeof x);
  return x;
}

// Same bits, or both NaN.
bool Same(double a, double b) { return (a != a && b != b) || Bits(a) == Bits(b); }

// Distance in units in the last place between two finite or equal values.
uint64_t UlpDistance(double a, double b) {
  // Equal bits, or two NaNs of any payload, are distance 0; +0 and -0 differ in bits but both map
  // to 0 below, so they are also 0 apart.
  if (Same(a, b)) return 0;
  if (a != a || b != b) return UINT64_MAX;
  auto ordered = [](double x) {
    const uint64_t u = Bits(x);
    // Negative doubles map to the negated magnitude of their bits, so integer order follows value
    // order; e.g. the next double above 1.0 is 1 away, and -kTiny is 2 away from kTiny.
    return (u >> 63) ? int64_t(0) - int64_t(u & ~(uint64_t(1) << 63)) : int64_t(u);
  };
  const int64_t d = ordered(a) - ordered(b);
  return d < 0 ? uint64_t(-d) : uint64_t(d);
}

// splitmix64: a fixed stream of arguments, the same in every build.
struct Stream {
  uint64_t state;
  uint64_t Next() {
    // Each call advances the state by a fixed increment and mixes it, so the same seed always
    // yields the same sequence.
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [lo, hi).
  double Uniform(double lo, double hi) { return lo + (hi - lo) * ((Next() >> 11) * 0x1p-53); }
  // Any finite double, every binade equally likely.
  double AnyFinite() {
    for (;;) {
      // A random bit pattern gives every exponent field the same odds; NaNs and infinities are
      // drawn again.
      const double x = FromBits(Next());
      if (x == x && std::abs(x) != kInf) return x;
    }
  }
};

using Unary = double (*)(double);
using Binary = double (*)(double, double);

struct UnaryCase {
  Unary f;
  const char* name;
  double x, expected;
};

// Results are compared with Same, so a zero of the wrong sign fails. The pairs 709.78 and 709.79,
// and -745.1 and -746, bracket where Exp overflows and where it underflows past the smallest
// subnormal.
TEST(PortableMath, SpecialValuesOfOneArgument) {
  const UnaryCase cases[] = {
      {Exp, "Exp", 0.0, 1.0},          {Exp, "Exp", -0.0, 1.0},        {Exp, "Exp", kInf, kInf},
      {Exp, "Exp", -kInf, 0.0},        {Exp, "Exp", kNaN, kNaN},        {Exp, "Exp", 710.0, kInf},
      {Exp, "Exp", -746.0, 0.0},       {Exp, "Exp", kMax, kInf},        {Exp, "Exp", -kMax, 0.0},
      {Exp, "Exp", kTiny, 1.0},        {Exp, "Exp", -745.1, kTiny},     {Exp, "Exp", 1.0, 0x1.5bf0a8b145769p+1},
      {Exp, "Exp", 709.79, kInf},
      {Exp, "Exp", 709.78, 0x1.fe9ce5c4c52b4p+1023},
      {Log, "Log", 1.0, 0.0},          {Log, "Log", 0.0, -kInf},        {Log, "Log", -0.0, -kInf},
      {Log, "Log", kInf, kInf},        {Log, "Log", -kInf, kNaN},       {Log, "Log", -1.0, kNaN},
      {Log, "Log", -kTiny, kNaN},      {Log, "Log", kNaN, kNaN},        {Log, "Log", kTiny, -0x1.74385446d71c3p+9},
      {Log, "Log", kMax, 0x1.62e42fefa39efp+9},
      {Log, "Log", 2.0, 0x1.62e42fefa39efp-1},
      {Sin, "Sin", 0.0, 0.0},          {Sin, "Sin", -0.0, -0.0},        {Sin, "Sin", kTiny, kTiny},
      {Sin, "Sin", -kMin, -kMin},      {Sin, "Sin", kInf, kNaN},        {Sin, "Sin", -kInf, kNaN},
      {Sin, "Sin", kNaN, kNaN},
      {Cos, "Cos", 0.0, 1.0},          {Cos, "Cos", -0.0, 1.0},         {Cos, "Cos", kTiny, 1.0},
      {Cos, "Cos", kInf, kNaN},        {Cos, "Cos", -kInf, kNaN},       {Cos, "Cos", kNaN, kNaN},
  };
  for (const UnaryCase& c : cases)
    EXPECT_TRUE(Same(c.f(c.x), c.expected)) << c.name << "(" << c.x << ") = " << c.f(c.x) << ", not " << c.expected;
}

struct BinaryCase {
  Binary f;
  const char* name;
  double a, b, expected;
};

TEST(PortableMath, SpecialValuesOfTwoArguments) {
  // half and quarter are exactly pi/2 and pi/4, since dividing by a power of two changes only the
  // exponent; threeQuarters is written out as its own constant.
  const double pi = 0x1.921fb54442d18p+1, half = pi / 2, quarter = pi / 4, threeQuarters = 0x1.2d97c7f3321d2p+1;
  // 0x1p53 and 0x1p53 + 2 are even integers and 0x1p52 + 1 is odd, so (-1)^y gives 1, 1 and -1.
  // (-0.5)^1075 keeps its sign while underflowing to -0.0, and (-2)^1025 overflows to -inf.
  const BinaryCase cases[] = {
      // x^0 and 1^y are 1 whatever the other argument, NaN included.
      {Pow, "Pow", kNaN, 0.0, 1.0},      {Pow, "Pow", kNaN, -0.0, 1.0},    {Pow, "Pow", 1.0, kNaN, 1.0},
      {Pow, "Pow", 1.0, kInf, 1.0},      {Pow, "Pow", -kInf, 0.0, 1.0},    {Pow, "Pow", kNaN, 1.0, kNaN},
      {Pow, "Pow", 2.0, kNaN, kNaN},     {Pow, "Pow", -1.0, kInf, 1.0},    {Pow, "Pow", -1.0, -kInf, 1.0},
      // Negative bases: integer exponents keep or drop the sign, others give NaN.
      {Pow, "Pow", -2.0, 3.0, -8.0},     {Pow, "Pow", -2.0, 2.0, 4.0},     {Pow, "Pow", -2.0, -1.0, -0.5},
      {Pow, "Pow", -8.0, 1.0 / 3, kNaN}, {Pow, "Pow", -2.0, 0.5, kNaN},    {Pow, "Pow", -1.0, 0x1p53, 1.0},
      {Pow, "Pow", -1.0, 0x1p53 + 2, 1.0}, {Pow, "Pow", -1.0, 0x1p52 + 1, -1.0},
      {Pow, "Pow", -0.5, 1075.0, -0.0},  {Pow, "Pow", -2.0, 1025.0, -kInf}, {Pow, "Pow", -1.0, 1.5, kNaN},
      // Zero bases.
      {Pow, "Pow", 0.0, -1.0, kInf},     {Pow, "Pow", -0.0, -1.0, -kInf},  {Pow, "Pow", -0.0, -2.0, kInf},
      {Pow, "Pow", -0.0, -0.5, kInf},    {Pow, "Pow", 0.0, -kInf, kInf},   {Pow, "Pow", -0.0, -kInf, kInf},
      {Pow, "Pow", 0.0, 3.0, 0.0},       {Pow, "Pow", -0.0, 3.0, -0.0},    {Pow, "Pow", -0.0, 2.0, 0.0},
      {Pow, "Pow", -0.0, 0.5, 0.0},      {Pow, "Pow", 0.0, kInf, 0.0},
      // Infinite exponents.
      {Pow, "Pow", 0.5, kInf, 0.0},      {Pow, "Pow", 0.5, -kInf, kInf},   {Pow, "Pow", 2.0, kInf, kInf},
      {Pow, "Pow", -2.0, -kInf, 0.0},    {Pow, "Pow", -0.5, kInf, 0.0},
      // Infinite bases.
      {Pow, "Pow", kInf, -1.0, 0.0},     {Pow, "Pow", kInf, 0.5, kInf},    {Pow, "Pow", -kInf, 3.0, -kInf},
      {Pow, "Pow", -kInf, 2.0, kInf},    {Pow, "Pow", -kInf, -3.0, -0.0},  {Pow, "Pow", -kInf, -2.5, 0.0},
      // Exact results, overflow and underflow.
      {Pow, "Pow", 2.0, 10.0, 1024.0},   {Pow, "Pow", 2.0, -1074.0, kTiny}, {Pow, "Pow", 2.0, -1076.0, 0.0},
      {Pow, "Pow", 2.0, 1024.0, kInf},   {Pow, "Pow", 10.0, 400.0, kInf},  {Pow, "Pow", 10.0, -400.0, 0.0},
      {Pow, "Pow", 4.0, 0.5, 2.0},       {Pow, "Pow", 1e300, 1e300, kInf}, {Pow, "Pow", 1.0 + 0x1p-52, 1e300, kInf},
      {Pow, "Pow", kTiny, 0.5, 0x1p-537}, {Pow, "Pow", 0.25, -1.5, 8.0},   {Pow, "Pow", 3.0, 2.0, 9.0},
      // atan2: zeros, infinities and axes.
      {Atan2, "Atan2", 0.0, 0.0, 0.0},   {Atan2, "Atan2", -0.0, 0.0, -0.0}, {Atan2, "Atan2", 0.0, -0.0, pi},
      {Atan2, "Atan2", -0.0, -0.0, -pi}, {Atan2, "Atan2", 0.0, -1.0, pi},  {Atan2, "Atan2", -0.0, -1.0, -pi},
      {Atan2, "Atan2", 0.0, 1.0, 0.0},   {Atan2, "Atan2", -0.0, 1.0, -0.0}, {Atan2, "Atan2", 1.0, 0.0, half},
      {Atan2, "Atan2", 1.0, -0.0, half}, {Atan2, "Atan2", -1.0, 0.0, -half}, {Atan2, "Atan2", 1.0, -kInf, pi},
      {Atan2, "Atan2", -1.0, -kInf, -pi}, {Atan2, "Atan2", 1.0, kInf, 0.0}, {Atan2, "Atan2", -1.0, kInf, -0.0},
      {Atan2, "Atan2", kInf, 1.0, half}, {Atan2, "Atan2", -kInf, -1.0, -half},
      {Atan2, "Atan2", kInf, kInf, quarter},
      {Atan2, "Atan2", kInf, -kInf, threeQuarters}, {Atan2, "Atan2", -kInf, -kInf, -threeQuarters},
      {Atan2, "Atan2", kNaN, 1.0, kNaN}, {Atan2, "Atan2", 1.0, kNaN, kNaN}, {Atan2, "Atan2", 1.0, 1.0, quarter},
      {Atan2, "Atan2", kTiny, 1.0, kTiny}, {Atan2, "Atan2", kTiny, -1.0, pi}, {Atan2, "Atan2", kMax, kTiny, half},
      {Atan2, "Atan2", kTiny, kMax, 0.0}, {Atan2, "Atan2", kMax, kMax, quarter}, {Atan2, "Atan2", kTiny, kTiny, quarter},
  };
  // Atan2 takes y first. Atan2(kTiny, -1.0) must round to pi and Atan2(kMax, kTiny) to pi/2, since
  // the true angles lie within half an ulp of those.
  for (const BinaryCase& c : cases) {
    const double r = c.f(c.a, c.b);
    EXPECT_TRUE(Same(r, c.expected)) << c.name << "(" << c.a << ", " << c.b << ") = " << r << ", not " << c.expected;
  }
}

// Relations that hold exactly, whatever the rounding of each value.
TEST(PortableMath, SymmetriesAreExact) {
  // Odd i draws any finite double to reach huge arguments; even i draws from [-100, 100).
  Stream s{7};
  for (int i = 0; i < 20000; ++i) {
    const double x = i % 2 ? s.AnyFinite() : s.Uniform(-100, 100);
    const double y = s.Uniform(-10, 10);
    ASSERT_TRUE(Same(Sin(-x), -Sin(x))) << x;
    ASSERT_TRUE(Same(Cos(-x), Cos(x))) << x;
    ASSERT_TRUE(Same(Atan2(-y, x), -Atan2(y, x))) << y << ", " << x;
    // Exponent 3 is odd, so a negative base must only flip the sign.
    ASSERT_TRUE(Same(Pow(-std::abs(x), 3.0), -Pow(std::abs(x), 3.0))) << x;
  }
  // Every power of two from the smallest subnormal to the largest normal must be exact.
  for (int n = -1074; n <= 1023; ++n) ASSERT_EQ(Pow(2.0, n), std::ldexp(1.0, n)) << n;
}

// Relations that hold to about an ulp: the functions agree with each other.
TEST(PortableMath, IdentitiesHoldClosely) {
  Stream s{11};
  for (int i = 0; i < 20000; ++i) {
    const double x = s.Uniform(-1000, 1000), a = s.Uniform(0.001, 1000);
    const double sn = Sin(x), cs = Cos(x);
    // sin^2 + cos^2 must stay within 2^-51, two ulps of 1.0.
    ASSERT_NEAR(sn * sn + cs * cs, 1.0, 0x1p-51) << x;
    const double t = s.Uniform(-3, 3);
    // t stays inside (-pi, pi), where Atan2(Sin t, Cos t) should give back t.
    ASSERT_NEAR(Atan2(Sin(t), Cos(t)), t, 0x1p-51) << t;
    // Pow with exponents 0.5, 2 and -1 must be within one ulp of sqrt, a*a and 1/a; a lies in
    // [0.001, 1000), so none of these overflow.
    ASSERT_LE(UlpDistance(Pow(a, 0.5), std::sqrt(a)), 1u) << a;
    ASSERT_LE(UlpDistance(Pow(a, 2.0), a * a), 1u) << a;
    ASSERT_LE(UlpDistance(Pow(a, -1.0), 1 / a), 1u) << a;
  }
}

// Arguments drawn from the ranges each function meets: ordinary, tiny, huge,
// near the edges of its range and near its hard cases.
struct Args {
  double x, y;
};
using Draw = Args (*)(Stream&);

// Each family pairs a function with the draws that feed it. One-argument functions are wrapped to
// the Binary shape, ignoring the second argument. reference is null in every family built here.
struct Family {
  const char* name;
  Binary ours;
  Binary reference;
  std::vector<Draw> draws;
};

double PositiveFinite(Stream& s) { return std::abs(s.AnyFinite()); }
double NearHalfPiMultiple(Stream& s) {
  // The double nearest k pi/2: its remainder is tiny, so reduction errors show.
  const double k = std::floor(s.Uniform(1, 1 << 20));
  // k is a whole number below 2^20, so k times the double nearest pi/2 lands near a multiple of
  // pi/2 across many magnitudes.
  return k * 0x1.921fb54442d18p+0;
}

// The expected hashes and the references array are both matched to this list by position. Adding,
// removing or reordering a family or a draw changes the hashes.
std::vector<Family> Families() {
  // The Log draw masked to the 52 fraction bits leaves the exponent field zero, which gives
  // subnormals or zero; the negative-base Pow draw uses whole exponents so the sign rule applies.
  return {
      {"Exp", [](double x, double) { return Exp(x); }, nullptr,
       {[](Stream& s) { return Args{s.Uniform(-745.2, 709.8), 0}; },
        [](Stream& s) { return Args{s.Uniform(-1, 1), 0}; },
        [](Stream& s) { return Args{s.Uniform(-0x1p-20, 0x1p-20), 0}; },
        [](Stream& s) { return Args{s.Uniform(-745.2, -708), 0}; },  // subnormal results
        [](Stream& s) { return Args{s.Uniform(709, 709.8), 0}; },
        [](Stream& s) { return Args{s.AnyFinite(), 0}; }}},
      {"Log", [](double x, double) { return Log(x); }, nullptr,
       {[](Stream& s) { return Args{PositiveFinite(s), 0}; },
        [](Stream& s) { return Args{s.Uniform(0.5, 2), 0}; },
        [](Stream& s) { return Args{1 + s.Uniform(-0x1p-20, 0x1p-20), 0}; },
        [](Stream& s) { return Args{FromBits(s.Next() & 0xFFFFFFFFFFFFFull), 0}; },  // subnormal
        [](Stream& s) { return Args{s.Uniform(0, 1000), 0}; }}},
      {"Sin", [](double x, double) { return Sin(x); }, nullptr,
       {[](Stream& s) { return Args{s.Uniform(-1, 1), 0}; },
        [](Stream& s) { return Args{s.Uniform(-100, 100), 0}; },
        [](Stream& s) { return Args{s.Uniform(-1e6, 1e6), 0}; },
        [](Stream& s) { return Args{NearHalfPiMultiple(s), 0}; },
        [](Stream& s) { return Args{s.AnyFinite(), 0}; }}},
      {"Cos", [](double x, double) { return Cos(x); }, nullptr,
       {[](Stream& s) { return Args{s.Uniform(-1, 1), 0}; },
        [](Stream& s) { return Args{s.Uniform(-100, 100), 0}; },
        [](Stream& s) { return Args{s.Uniform(-1e6, 1e6), 0}; },
        [](Stream& s) { return Args{NearHalfPiMultiple(s), 0}; },
        [](Stream& s) { return Args{s.AnyFinite(), 0}; }}},
      {"Pow", Pow, nullptr,
       {[](Stream& s) { return Args{s.Uniform(0, 10), s.Uniform(-50, 50)}; },
        [](Stream& s) { return Args{s.Uniform(0, 1), double(1.58496f)}; },  // the saturation curve
        [](Stream& s) { return Args{s.Uniform(0, 1), s.Uniform(1, 4)}; },   // the transition ease
        [](Stream& s) { return Args{1 + s.Uniform(-0x1p-30, 0x1p-30), s.Uniform(-1e12, 1e12)}; },
        [](Stream& s) { return Args{PositiveFinite(s), s.Uniform(-2, 2)}; },
        [](Stream& s) { return Args{-s.Uniform(0, 4), std::floor(s.Uniform(-600, 600))}; },
        [](Stream& s) { return Args{s.Uniform(0, 1e-300), s.Uniform(0.9, 1.1)}; }}},  // subnormal results
      {"Atan2", Atan2, nullptr,
       {[](Stream& s) { return Args{s.Uniform(-10, 10), s.Uniform(-10, 10)}; },
        [](Stream& s) { return Args{s.AnyFinite(), s.AnyFinite()}; },
        [](Stream& s) { return Args{s.Uniform(-1, 1), s.Uniform(-1e6, 1e6)}; },
        [](Stream& s) { return Args{s.Uniform(-1e-300, 1e-300), s.Uniform(-1e-300, 1e-300)}; },
        [](Stream& s) { return Args{s.Uniform(-1e300, 1e300), s.Uniform(-1e-300, 1e-300)}; }}},
  };
}

// Every build must compute exactly these bits: a hash over a fixed set of
// arguments per function, computed by this implementation natively.
TEST(PortableMath, ResultsAreTheSameInEveryBuild) {
  // Each family uses seed 1000 + its index and 64 arguments per draw; each result's eight bytes go
  // into the hash, lowest first.
  const struct {
    const char* name;
    uint64_t hash;
  } expected[] = {
      {"Exp", 0x7ECEBD8D5CD4339Bull}, {"Log", 0x0AA295652E7E766Full},
      {"Sin", 0xD998D8099B387C9Aull}, {"Cos", 0xA186CD8A802B0A0Full},
      {"Pow", 0x143A45A51BD5B261ull}, {"Atan2", 0x49CD4793A7C8927Bull},
  };
  const std::vector<Family> families = Families();
  for (size_t f = 0; f < families.size(); ++f) {
    Stream s{1000 + f};
    uint64_t hash = 0xCBF29CE484222325ull;  // FNV-1a over the result bits
    for (Draw draw : families[f].draws) {
      for (int i = 0; i < 64; ++i) {
        const Args a = draw(s);
        const uint64_t r = Bits(families[f].ours(a.x, a.y));
        for (int b = 0; b < 64; b += 8) hash = (hash ^ ((r >> b) & 0xFF)) * 0x100000001B3ull;
      }
    }
    // On failure, the hash this build computed is printed in hex.
    EXPECT_EQ(hash, expected[f].hash) << families[f].name << std::hex << " 0x" << hash;
  }
}

#if !defined(_WIN32)
// Natively, glibc's functions (correctly rounded or within about half an ulp)
// are the reference: a faithful result is never more than one ulp away.
TEST(PortableMath, WithinOneUlpOfTheSystemLibrary) {
  // Kept in the same order as Families(), since the two are matched by index.
  const Binary references[] = {
      [](double x, double) { return std::exp(x); }, [](double x, double) { return std::log(x); },
      [](double x, double) { return std::sin(x); }, [](double x, double) { return std::cos(x); },
      [](double x, double y) { return std::pow(x, y); }, [](double y, double x) { return std::atan2(y, x); },
  };
  const std::vector<Family> families = Families();
  for (size_t f = 0; f < families.size(); ++f) {
    Stream s{2000 + f};
    uint64_t worst = 0, differing = 0, count = 0;
    Args worstArgs{};
    for (Draw draw : families[f].draws) {
      // count totals draws times 40000; worst keeps the largest distance, and worstArgs the
      // arguments that gave it.
      for (int i = 0; i < 40000; ++i, ++count) {
        const Args a = draw(s);
        const uint64_t d = UlpDistance(families[f].ours(a.x, a.y), references[f](a.x, a.y));
        differing += d != 0;
        if (d > worst) worst = d, worstArgs = a;
      }
    }
    EXPECT_LE(worst, 1u) << families[f].name << "(" << worstArgs.x << ", " << worstArgs.y << ")";
    // Prints how often results differ at all, which the test itself does not bound.
    std::printf("%-6s %llu of %llu results differ by one ulp\n", families[f].name,
                static_cast<unsigned long long>(differing), static_cast<unsigned long long>(count));
  }
}

#endif

// Arguments whose remainder modulo pi/2 is among the smallest of all doubles,
// with their sine and cosine correctly rounded (3000-bit arithmetic). glibc
// misses the cosine of the first by 8 ulps; this implementation must not.
TEST(PortableMath, HardestReductionsAreFaithful) {
  // Each case needs both its sine and its cosine within one ulp of the listed values. The list
  // includes the double nearest pi/2 used above, the double nearest pi, and the largest magnitudes
  // a double can hold.
  const struct {
    double x, sin, cos;
  } cases[] = {
      {0x1.6ac5b262ca1ffp+849, 0x1.0000000000000p+0, -0x1.14ae72e6ba22fp-61},
      {0x1.8c80c4e49ee9bp+862, 0x1.1e63ae828d457p-2, 0x1.eb917492f3e40p-1},
      {0x1.921fb54442d18p+0, 0x1.0000000000000p+0, 0x1.1a62633145c07p-54},
      {0x1.921fb54442d18p+1, 0x1.1a62633145c07p-53, -0x1.0000000000000p+0},
      {0x1.921fb54442d18p+20, -0x1.1a62633145c07p-34, 0x1.0000000000000p+0},
      {0x1.0f0cf064dd592p+73, -0x1.b453ab76bf397p-1, 0x1.0be2cef01c8f4p-1},
      {0x1.0000000000000p+1023, 0x1.205248cbdb760p-1, -0x1.a719f26c232bfp-1},
      {-0x1.fffffffffffffp+1023, -0x1.452fc98b34e97p-8, -0x1.fffe62ecfab75p-1},
      {0x1.2d97c7f3321d2p+2, -0x1.0000000000000p+0, -0x1.a79394c9e8a0ap-53},
      {0x1.fffffffffffffp+52, -0x1.c9176a7414f8fp-7, -0x1.fff33f44e67c2p-1},
  };
  for (const auto& c : cases) {
    EXPECT_LE(UlpDistance(Sin(c.x), c.sin), 1u) << c.x;
    EXPECT_LE(UlpDistance(Cos(c.x), c.cos), 1u) << c.x;
  }
}

}  // namespace
}  // namespace tw::pm
