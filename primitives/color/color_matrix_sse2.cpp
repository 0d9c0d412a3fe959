// SSE2 builds of the colour matrices: each output is formed in double precision
// with the generic build's order of operations, two pixels per register of
// doubles (8-bit outputs that a single-precision pass settles skip that);
// row tails go to the generic kernels.
#include <algorithm>
#include <cmath>

#include "primitives/color/color_builds.h"
#include "primitives/color/color_matrix_rows.h"
#include "primitives/color/color_rows.h"
#include "primitives/color/sse2_lanes.h"

namespace prim {

namespace {

using namespace color_detail::sse2;

// One matrix row broadcast: weights of channels 0..2 and the offset.
struct MatrixRow {
  __m128d w0, w1, w2, offset;
  explicit MatrixRow(const float* m)
      : w0(_mm_set1_pd(m[0])), w1(_mm_set1_pd(m[1])), w2(_mm_set1_pd(m[2])),
        offset(_mm_set1_pd(m[3])) {}
  __m128d Apply(__m128d c0, __m128d c1, __m128d c2) const {
    return _mm_add_pd(
        _mm_add_pd(_mm_add_pd(_mm_mul_pd(w0, c0), offset), _mm_mul_pd(w1, c1)),
        _mm_mul_pd(w2, c2));
  }
};

// Saturation to 0..255 and rounding with ties to even, as integer-valued
// doubles. Clamping first maps not-a-number to 0 and keeps every conversion
// in range; inside (0, 255) it changes nothing.
__m128d SaturateToByte(__m128d r) {
  const __m128d clamped = _mm_min_pd(_mm_max_pd(r, _mm_setzero_pd()), _mm_set1_pd(255.0));
  const __m128d t = _mm_add_pd(clamped, _mm_set1_pd(0.5));
  const __m128i n = _mm_cvttpd_epi32(t);
  const __m128d whole = _mm_cvtepi32_pd(n);
  const __m128d odd = _mm_cvtepi32_pd(_mm_and_si128(n, _mm_set1_epi32(1)));
  return _mm_sub_pd(whole, _mm_and_pd(_mm_cmpeq_pd(t, whole), odd));
}

// A single-precision pass settles almost every byte at a fraction of the
// cost. Let B be the sum of the terms' largest magnitudes. The pass rounds
// six times (three products, three sums), each time by at most 2^-23 of the
// result in any rounding mode; the products add up to less than
// B (1 + 2^-20) and so does each sum, so its value f lies within
// 2^-23 4 B (1 + 2^-20) = 2^-21 B (1 + 2^-20) of the exact sum, and the
// double-precision value, by the same count, within 2^-50 B (1 + 2^-20):
// the two differ by less than (17/16) 2^-21 B. Where f lies closer than
// 1/2 - (17/16) 2^-21 B to its nearest integer n, the double-precision value
// therefore lies strictly within 1/2 of n and rounds to n as well;
// saturating n to 0..255 then gives the exact way's byte, whose saturation
// and rounding to the integers 0 and 255 commute. A group of four pixels
// with any byte nearer a half-way point goes the exact way.
//
// Channels 1 and 2 enter the pass where they lie in the pixel, as 2^8 c1 and
// 2^16 c2, against weights scaled by 2^-8 and 2^-16: the products are the
// same real numbers, so f is too. A scaled weight is exact unless it falls
// below 2^-126, and then off by at most 2^-149, which the 2^-60 below covers.
struct ScreenRow {
  __m128 w0, w1, w2, offset;
};

struct Screen {
  ScreenRow rows[3];
  __m128 limit;  // the distance below which all three channels settle
};

// The screen of a matrix. Its limit is 0, so that nothing settles, when some
// row's terms could be large enough for the single-precision pass to decide
// nothing reliably (or are not finite).
Screen MakeScreen(const float* m) {
  Screen screen;
  double least = 0.5;
  for (int k = 0; k < 3; ++k, m += 4) {
    const double bound = 255.0 * (std::fabs(m[0]) + std::fabs(m[1]) + std::fabs(m[2])) + std::fabs(m[3]);
    // 2^-60 covers the absolute error of values too small for full precision.
    least = bound < 65536.0 ? std::min(least, 0.5 - bound * 0x1.1p-21 - 0x1p-24 - 0x1p-60) : 0.0;
    screen.rows[k] = {_mm_set1_ps(m[0]), _mm_set1_ps(m[1] * 0x1p-8f), _mm_set1_ps(m[2] * 0x1p-16f),
                      _mm_set1_ps(m[3])};
  }
  screen.limit = _mm_set1_ps(static_cast<float>(least));
  return screen;
}

// Four pixels through the screen: the nearest integers (not yet saturated)
// in `out`, and false when some byte is unsettled.
bool ScreenFour(__m128i pixels, const Screen& screen, __m128i out[3]) {
  const __m128 c0 = _mm_cvtepi32_ps(_mm_and_si128(pixels, _mm_set1_epi32(0xFF)));
  const __m128 c1 = _mm_cvtepi32_ps(_mm_and_si128(pixels, _mm_set1_epi32(0xFF00)));
  const __m128 c2 = _mm_cvtepi32_ps(_mm_and_si128(pixels, _mm_set1_epi32(0xFF0000)));
  const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
  __m128 farthest = _mm_setzero_ps();
  for (int k = 0; k < 3; ++k) {
    const ScreenRow& r = screen.rows[k];
    const __m128 f = _mm_add_ps(
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(r.w0, c0), r.offset), _mm_mul_ps(r.w1, c1)),
        _mm_mul_ps(r.w2, c2));
    out[k] = _mm_cvtps_epi32(f);
    // Exact wherever the screen settles anything: f and n are then within 1
    // of each other and below 2^16.
    const __m128 distance = _mm_and_ps(_mm_sub_ps(f, _mm_cvtepi32_ps(out[k])), magnitude);
    farthest = k ? _mm_max_ps(farthest, distance) : distance;
  }
  return _mm_movemask_ps(_mm_cmplt_ps(farthest, screen.limit)) == 0xF;
}

// Four pixels' channels 0..2 as int32 lanes, saturated to bytes, with the
// destination's channel 3: packed channel by channel, then interleaved.
void StoreSaturated(uint8_t* p, const __m128i n[3]) {
  __m128i* at = reinterpret_cast<__m128i*>(p);
  const __m128i alpha = _mm_srli_epi32(_mm_loadu_si128(at), 24);
  const __m128i planar = _mm_packus_epi16(_mm_packs_epi32(n[0], n[1]), _mm_packs_epi32(n[2], alpha));
  const __m128i pairs = _mm_unpacklo_epi8(planar, _mm_srli_si128(planar, 8));  // 0 2 0 2 ... 1 3 1 3 ...
  _mm_storeu_si128(at, _mm_unpacklo_epi8(pairs, _mm_srli_si128(pairs, 8)));
}

// Four pixels the exact way, from their bytes at p to dst.
void ExactFour(const uint8_t* p, uint8_t* dst, const MatrixRow rows[3]) {
  __m128i c[3];
  Pixels8::Load(p, c);
  const __m128d low[3] = {LowPair(c[0]), LowPair(c[1]), LowPair(c[2])};
  const __m128d high[3] = {HighPair(c[0]), HighPair(c[1]), HighPair(c[2])};
  __m128i out[3];
  for (int k = 0; k < 3; ++k)
    out[k] = Truncate(SaturateToByte(rows[k].Apply(low[0], low[1], low[2])),
                      SaturateToByte(rows[k].Apply(high[0], high[1], high[2])));
  Pixels8::Store(dst, out);
}

void Row8u(const uint8_t* src, uint8_t* dst, int32_t width, const MatrixRow rows[3],
           const Screen& screen, const float* matrix) {
  int32_t x = 0;
  // An unsettled group (rare, so the branch is well foreseen) goes the exact
  // way before anything of it is stored: src and dst may be one image.
  for (; x + 4 <= width; x += 4) {
    const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * x));
    __m128i out[3];
    if (ScreenFour(pixels, screen, out))
      StoreSaturated(dst + 4 * x, out);
    else
      ExactFour(src + 4 * x, dst + 4 * x, rows);
  }
  color_detail::ColorMatrixRow_8u(src + 4 * x, dst + 4 * x, width - x, matrix);
}

void Row32f(const float* src, float* dst, int32_t width, const MatrixRow rows[3],
            const float* matrix) {
  // Local copies: the stores below may alias anything, the locals nothing.
  const MatrixRow row0 = rows[0], row1 = rows[1], row2 = rows[2];
  int32_t x = 0;
  for (; x + 2 <= width; x += 2, src += 8, dst += 8) {
    const __m128 p0 = _mm_loadu_ps(src), p1 = _mm_loadu_ps(src + 4);
    const __m128d p0low = _mm_cvtps_pd(p0), p1low = _mm_cvtps_pd(p1);
    const __m128d p0high = _mm_cvtps_pd(_mm_movehl_ps(p0, p0));
    const __m128d p1high = _mm_cvtps_pd(_mm_movehl_ps(p1, p1));
    const __m128d c0 = _mm_unpacklo_pd(p0low, p1low), c1 = _mm_unpackhi_pd(p0low, p1low);
    const __m128d c2 = _mm_unpacklo_pd(p0high, p1high);
    const __m128 r0 = _mm_cvtpd_ps(row0.Apply(c0, c1, c2));
    const __m128 r1 = _mm_cvtpd_ps(row1.Apply(c0, c1, c2));
    const __m128 r2 = _mm_cvtpd_ps(row2.Apply(c0, c1, c2));
    // Channel 3 of both destination pixels, in lanes 0 and 1.
    const __m128 d0 = _mm_loadu_ps(dst), d1 = _mm_loadu_ps(dst + 4);
    const __m128 alpha = _mm_movehl_ps(_mm_unpackhi_ps(d0, d1), _mm_unpackhi_ps(d0, d1));
    const __m128 ch01 = _mm_unpacklo_ps(r0, r1);     // r0p0 r1p0 r0p1 r1p1
    const __m128 ch23 = _mm_unpacklo_ps(r2, alpha);  // r2p0 a0 r2p1 a1
    _mm_storeu_ps(dst, _mm_movelh_ps(ch01, ch23));
    _mm_storeu_ps(dst + 4, _mm_movehl_ps(ch23, ch01));
  }
  color_detail::ColorMatrixRow_32f(src, dst, width - x, matrix);
}

}  // namespace

namespace sse2 {

using color_detail::CheckColorMatrix;
using color_detail::ForEachRow;

Status ColorMatrix_8u_AC4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                          ImageSize size, const float* matrix) {
  if (const Status status = CheckColorMatrix(src, srcStep, dst, dstStep, size, matrix))
    return status;
  const MatrixRow rows[3] = {MatrixRow(matrix), MatrixRow(matrix + 4), MatrixRow(matrix + 8)};
  const Screen screen = MakeScreen(matrix);
  ForEachRow(src, srcStep, dst, dstStep, size.height,
             [&](const uint8_t* s, uint8_t* d) { Row8u(s, d, size.width, rows, screen, matrix); });
  return StatusOk;
}

Status ColorMatrix_32f_AC4(const float* src, int32_t srcStep, float* dst, int32_t dstStep,
                           ImageSize size, const float* matrix) {
  if (const Status status = CheckColorMatrix(src, srcStep, dst, dstStep, size, matrix))
    return status;
  const MatrixRow rows[3] = {MatrixRow(matrix), MatrixRow(matrix + 4), MatrixRow(matrix + 8)};
  ForEachRow(src, srcStep, dst, dstStep, size.height,
             [&](const float* s, float* d) { Row32f(s, d, size.width, rows, matrix); });
  return StatusOk;
}

Status ColorMatrix_32f_AC4_InPlace(float* image, int32_t step, ImageSize size,
                                   const float* matrix) {
  return ColorMatrix_32f_AC4(image, step, image, step, size, matrix);
}

}  // namespace sse2
}  // namespace prim
