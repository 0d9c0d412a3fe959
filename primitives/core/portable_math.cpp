#include "primitives/core/portable_math.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "primitives/core/portable_math_tables.h"

// Every function reduces its argument exactly (or to about 2^-100), evaluates
// a short series on a small interval with the leading terms carried as
// double-double (an unevaluated sum hi + lo), and rounds once at the end. Only
// IEEE double additions, multiplications and divisions are used, so the bits
// are the same wherever SSE2 scalar arithmetic runs.
namespace tw::pm {
namespace {

namespace tb = tables;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct DD {
  double hi, lo;
};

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

double Abs(double x) { return FromBits(Bits(x) & ~(uint64_t(1) << 63)); }
bool SignBit(double x) { return (Bits(x) >> 63) != 0; }

// a + b exactly, for any a and b.
DD TwoSum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

// a + b exactly, when |a| >= |b| (or a is 0).
DD FastTwoSum(double a, double b) {
  const double s = a + b;
  return {s, b - (s - a)};
}

// a * b exactly (Dekker), when |a|, |b| < 2^995 and the product does not
// underflow.
DD TwoProd(double a, double b) {
  constexpr double kSplit = 134217729.0;  // 2^27 + 1
  const double ca = kSplit * a, cb = kSplit * b;
  const double ah = ca - (ca - a), al = a - ah;
  const double bh = cb - (cb - b), bl = b - bh;
  const double p = a * b;
  return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

// c[0] + z (c[1] + z (c[2] + ...)): a series in Horner's order.
template <size_t N>
double Horner(double z, const double (&c)[N]) {
  double sum = c[N - 1];
  for (size_t i = N - 1; i-- > 0;) sum = c[i] + z * sum;
  return sum;
}

// x rounded to the nearest integer (ties to even), for |x| < 2^51.
double RoundToInt(double x) {
  constexpr double kShift = 0x1.8p52;
  return (x + kShift) - kShift;
}

// 2^e for -1022 <= e <= 1023.
double PowerOfTwo(int e) { return FromBits(uint64_t(e + 1023) << 52); }

// s * 2^e with one rounding, for s near 1 and -1080 < e <= 1024.
double Scale(double s, int e) {
  if (e > 1023) return s * 0x1p1023 * PowerOfTwo(e - 1023);
  if (e < -1022) return s * PowerOfTwo(e + 1000) * 0x1p-1000;
  return s * PowerOfTwo(e);
}

// e^(xh + xl), |xl| tiny beside |xh|, both finite.
double ExpDD(double xh, double xl) {
  if (xh > 709.8) return kInf;
  if (xh < -745.2) return 0;
  // x = k ln2/64 + r, |r| <= ln2/128; e^x = 2^(k/64) e^r.
  const double kd = RoundToInt(xh * tb::kExpStepInv);
  const double t = xh - kd * tb::kExpStepHi;  // exact (Cody-Waite)
  const DD r = TwoSum(t, xl - kd * tb::kExpStepLo);
  const double h = r.hi;
  constexpr double kSeries[] = {1.0 / 2, 1.0 / 6, 1.0 / 24, 1.0 / 120, 1.0 / 720, 1.0 / 5040};
  const double series = h * h * Horner(h, kSeries);
  const double p = h + (r.lo + series);  // e^r - 1
  const int k = static_cast<int>(kd);
  const int j = k & 63;
  const double* two = tb::kExp2[j];
  return Scale(two[0] + (two[1] + two[0] * p), (k - j) / 64);
}

// ln x as a double-double with a relative error near 2^-75, for finite x > 0.
DD LogDD(double x) {
  int e = 0;
  if (x < 0x1p-1022) {  // subnormal: make it normal first
    x *= 0x1p54;
    e = -54;
  }
  const uint64_t b = Bits(x);
  e += static_cast<int>(b >> 52) - 1023;
  double m = FromBits((b & 0xFFFFFFFFFFFFFull) | (uint64_t(1023) << 52));  // [1, 2)
  if (m >= 1.4140625) {
    m *= 0.5;
    ++e;
  }
  // m near c = k/128: ln m = ln c + 2 atanh(s), s = (m - c) / (m + c), |s| < 2^-8.4.
  const int k = static_cast<int>(m * 128 + 0.5);
  const double c = k * (1.0 / 128);
  const double num = m - c;  // exact
  const DD den = TwoSum(m, c);
  const double sh = num / den.hi;
  const DD q = TwoProd(sh, den.hi);
  const double sl = (((num - q.hi) - q.lo) - sh * den.lo) / den.hi;
  const double z = sh * sh;
  constexpr double kSeries[] = {2.0 / 3, 2.0 / 5, 2.0 / 7, 2.0 / 9};
  const double tail = sh * z * Horner(z, kSeries);
  const double* lc = tb::kLog[k - tb::kLogFirst];
  const double ed = e;
  const DD a = TwoSum(ed * tb::kLn2Hi, lc[0]);  // the product is exact
  const DD s = TwoSum(a.hi, 2 * sh);
  return FastTwoSum(s.hi, a.lo + s.lo + (ed * tb::kLn2Lo + lc[1] + 2 * sl + tail));
}

// 0 when y is not an integer, 1 when it is odd, 2 when even (or not finite).
int IntegerKind(double y) {
  const uint64_t b = Bits(y);
  const int e = static_cast<int>((b >> 52) & 0x7FF) - 1023;
  if (e < 0) return y == 0 ? 2 : 0;
  if (e > 52) return 2;
  const uint64_t mantissa = (b & 0xFFFFFFFFFFFFFull) | (uint64_t(1) << 52);
  const uint64_t unit = uint64_t(1) << (52 - e);
  if (mantissa & (unit - 1)) return 0;
  return (mantissa & unit) ? 1 : 2;
}

// Reduction of huge |x| (>= 2^20) by pi/2 with the bits of 2/pi (Payne-Hanek):
// only the bits of 2/pi that reach the last two integer bits and the fraction
// of x * 2/pi are multiplied, in integers. Returns the quadrant; r = x - q pi/2.
int ReduceHuge(double ax, DD* r) {
  const uint64_t b = Bits(ax);
  const int e2 = static_cast<int>(b >> 52) - 1023 - 52;  // ax = m * 2^e2
  const uint64_t m = (b & 0xFFFFFFFFFFFFFull) | (uint64_t(1) << 52);
  // Words before i0 only add multiples of 4 to x * 2/pi.
  const int i0 = e2 >= 34 ? (e2 - 34) / 32 + 1 : 0;
  constexpr int kWords = 7;  // at least 190 fraction bits: enough for any double
  uint32_t w[kWords];  // little-endian
  for (int i = 0; i < kWords; ++i) w[i] = tb::kTwoOverPiBits[i0 + kWords - 1 - i];
  uint32_t p[kWords + 3] = {};
  const uint32_t ml[2] = {static_cast<uint32_t>(m), static_cast<uint32_t>(m >> 32)};
  for (int a = 0; a < 2; ++a) {
    uint64_t carry = 0;
    for (int i = 0; i < kWords; ++i) {
      const uint64_t t = uint64_t(ml[a]) * w[i] + p[a + i] + carry;
      p[a + i] = static_cast<uint32_t>(t);
      carry = t >> 32;
    }
    p[a + kWords] = static_cast<uint32_t>(carry);
  }
  // The units bit of x * 2/pi sits at bit 'point' of p.
  const int point = 32 * (i0 + kWords) - e2;
  auto bits24 = [&p](int pos) {
    const uint64_t v = p[pos >> 5] | (uint64_t(p[(pos >> 5) + 1]) << 32);
    return static_cast<int32_t>((v >> (pos & 31)) & 0xFFFFFF);
  };
  int q = bits24(point) & 3;
  constexpr int kChunks = 7;
  int32_t f[kChunks];  // the fraction, 24 bits a chunk, most significant first
  for (int i = 0; i < kChunks; ++i) f[i] = bits24(point - 24 * (i + 1));
  const bool upper = (f[0] >> 23) != 0;
  if (upper) {  // fraction >= 1/2: take the next quadrant and 1 - fraction
    q = (q + 1) & 3;
    int32_t carry = 1;
    for (int i = kChunks - 1; i >= 0; --i) {
      const int32_t v = (0xFFFFFF - f[i]) + carry;
      f[i] = v & 0xFFFFFF;
      carry = v >> 24;
    }
  }
  DD sum = {0, 0};
  double scale = 0x1p-24;
  for (int i = 0; i < kChunks; ++i, scale *= 0x1p-24) {
    const DD s = TwoSum(sum.hi, f[i] * scale);  // each term is exact
    sum.hi = s.hi;
    sum.lo += s.lo;
  }
  sum = FastTwoSum(sum.hi, sum.lo);
  DD prod = TwoProd(sum.hi, tb::kHalfPiHi);
  prod.lo += sum.hi * tb::kHalfPiLo + sum.lo * tb::kHalfPiHi;
  *r = FastTwoSum(prod.hi, prod.lo);
  if (upper) *r = {-r->hi, -r->lo};
  return q;
}

// Returns the quadrant q (0..3) of finite x and r = x - q pi/2 (mod 2 pi),
// |r| <= pi/4 + tiny, as a double-double.
int ReduceHalfPi(double x, DD* r) {
  const double ax = Abs(x);
  if (ax >= 0x1p20) {
    const int q = ReduceHuge(ax, r);
    if (x > 0) return q;
    *r = {-r->hi, -r->lo};
    return (4 - q) & 3;
  }
  // Cody-Waite: k < 2^20, so k times each 33-bit part of pi/2 is exact.
  const double kd = RoundToInt(x * tb::kTwoOverPi);
  const double t = x - kd * tb::kHalfPi1;  // exact
  const DD a = TwoSum(t, -(kd * tb::kHalfPi2));
  const DD b = TwoSum(a.hi, -(kd * tb::kHalfPi3));
  *r = TwoSum(b.hi, (a.lo + b.lo) - kd * tb::kHalfPi4);
  return static_cast<int>(kd) & 3;
}

// Taylor series on |r| <= pi/4 + tiny; truncation below 2^-72 relative.
double SinKernel(DD r) {
  const double z = r.hi * r.hi;
  constexpr double kSeries[] = {  // (-1)^n / (2n + 1)!
      -1.0 / 6, 1.0 / 120, -1.0 / 5040, 1.0 / 362880, -1.0 / 39916800, 1.0 / 6227020800,
      -1.0 / 1307674368000, 1.0 / 355687428096000, -1.0 / 121645100408832000.0};
  const double p = z * Horner(z, kSeries);
  return r.hi + (r.hi * p + r.lo * (1 - 0.5 * z));
}

double CosKernel(DD r) {
  // 1 - r^2/2 is formed exactly; the rest of the series is small beside it.
  const DD z = TwoProd(r.hi, r.hi);
  const double hz = 0.5 * z.hi;
  const double hzl = 0.5 * z.lo + r.hi * r.lo;
  const double w = 1 - hz;
  const double e = (1 - w) - hz;  // exact
  const double y = z.hi;
  constexpr double kSeries[] = {  // (-1)^n / (2n)!, from n = 2
      1.0 / 24, -1.0 / 720, 1.0 / 40320, -1.0 / 3628800, 1.0 / 479001600, -1.0 / 87178291200,
      1.0 / 20922789888000, -1.0 / 6402373705728000, 1.0 / 2432902008176640000.0};
  const double q = y * y * Horner(y, kSeries);
  return w + ((e - hzl) + q);
}

constexpr double kQuarterPi = 0x1.921fb54442d18p-1;

// atan(th + tl) for 0 <= th <= 1, as a double-double: atan t = atan c +
// atan u with c = k/32 near t and u = (t - c) / (1 + t c), |u| <= 1/64.
DD AtanDD(double th, double tl) {
  const int k = static_cast<int>(th * 32 + 0.5);
  const double c = k * (1.0 / 32);
  const DD num = TwoSum(th - c, tl);  // th - c is exact
  DD tc = TwoProd(th, c);
  tc.lo += tl * c;
  DD den = TwoSum(1, tc.hi);
  den = FastTwoSum(den.hi, den.lo + tc.lo);
  const double uh = num.hi / den.hi;
  const DD p = TwoProd(uh, den.hi);
  const double ul = (((num.hi - p.hi) - p.lo) + num.lo - uh * den.lo) / den.hi;
  const double z = uh * uh;
  constexpr double kSeries[] = {-1.0 / 3, 1.0 / 5, -1.0 / 7, 1.0 / 9, -1.0 / 11, 1.0 / 13};
  const double tail = uh * z * Horner(z, kSeries);
  const DD a = TwoSum(tb::kAtan[k][0], uh);
  return FastTwoSum(a.hi, a.lo + (tb::kAtan[k][1] + ul + tail));
}

// b - a for double-doubles with |b| >= |a|.
DD Subtract(double bh, double bl, DD a) {
  const DD s = TwoSum(bh, -a.hi);
  return FastTwoSum(s.hi, s.lo + (bl - a.lo));
}

}  // namespace

double Exp(double x) {
  if (x != x) return x;
  return ExpDD(x, 0);  // the range checks there take care of +-inf
}

double Log(double x) {
  if (x != x) return x;
  if (x < 0) return kNaN;
  if (x == 0) return -kInf;
  if (x == kInf) return x;
  return LogDD(x).hi;
}

double Pow(double x, double y) {
  if (y == 0 || x == 1) return 1;
  if (x != x || y != y) return x + y;
  const double ax = Abs(x);
  if (Abs(y) == kInf) {
    if (ax == 1) return 1;
    return (ax < 1) == (y < 0) ? kInf : 0;
  }
  const int kind = IntegerKind(y);
  const bool negate = SignBit(x) && kind == 1;
  double r;
  if (ax == 0 || ax == kInf) {
    r = (ax == 0) == (y < 0) ? kInf : 0;
  } else if (x < 0 && kind == 0) {
    return kNaN;
  } else {
    const DD l = LogDD(ax);
    const double estimate = y * l.hi;
    if (estimate > 800) {
      r = kInf;
    } else if (estimate < -800) {
      r = 0;
    } else {  // |y| < 2^64 here, since |ln ax| >= 2^-54
      DD z = TwoProd(y, l.hi);
      z.lo += y * l.lo;
      r = ExpDD(z.hi, z.lo);
    }
  }
  return negate ? -r : r;
}

double Sin(double x) {
  const double ax = Abs(x);
  if (ax < 0x1p-26) return x;  // x - x^3/6 rounds to x; keeps -0
  if (ax <= kQuarterPi) return SinKernel({x, 0});
  if (!(ax < kInf)) return x - x;  // NaN
  DD r;
  switch (ReduceHalfPi(x, &r)) {
    case 0: return SinKernel(r);
    case 1: return CosKernel(r);
    case 2: return -SinKernel(r);
    default: return -CosKernel(r);
  }
}

double Cos(double x) {
  const double ax = Abs(x);
  if (ax < 0x1p-27) return 1;  // 1 - x^2/2 rounds to 1
  if (ax <= kQuarterPi) return CosKernel({x, 0});
  if (!(ax < kInf)) return x - x;  // NaN
  DD r;
  switch (ReduceHalfPi(x, &r)) {
    case 0: return CosKernel(r);
    case 1: return -SinKernel(r);
    case 2: return -CosKernel(r);
    default: return SinKernel(r);
  }
}

double Atan2(double y, double x) {
  if (x != x || y != y) return x + y;
  const double ax = Abs(x), ay = Abs(y);
  // The angle of (ax, ay) in [0, pi/2] first.
  DD angle;
  if (ax == ay && (ax == 0 || ax == kInf)) {
    angle = {ax == 0 ? 0 : tb::kPiHi / 4, ax == 0 ? 0 : tb::kPiLo / 4};
  } else {
    const bool steep = ay > ax;
    double num = steep ? ax : ay, den = steep ? ay : ax;  // num <= den
    if (den >= 0x1p500) {  // keep Dekker's products in range
      num *= 0x1p-600;
      den *= 0x1p-600;
    } else if (den < 0x1p-500) {
      num *= 0x1p600;
      den *= 0x1p600;
    }
    const double th = num / den;
    if (th < 0x1p-60) {  // atan t = t - t^3/3 rounds to t; num may have underflowed
      angle = {steep ? ax / ay : ay / ax, 0};
    } else {
      const DD p = TwoProd(th, den);
      angle = AtanDD(th, ((num - p.hi) - p.lo) / den);
    }
    if (steep) angle = Subtract(tb::kHalfPiHi, tb::kHalfPiLo, angle);
  }
  if (SignBit(x)) angle = Subtract(tb::kPiHi, tb::kPiLo, angle);
  const double result = angle.hi + angle.lo;
  return SignBit(y) ? -result : result;
}

}  // namespace tw::pm
