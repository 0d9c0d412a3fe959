// SSE2 builds of the RGB/HSV conversions: four pixels per step, each lane
// computed as the generic build computes it; row tails go to the generic kernels.
#include <cstring>

#include "primitives/color/color_builds.h"
#include "primitives/color/color_rows.h"
#include "primitives/color/hsv_rows.h"
#include "primitives/color/sse2_lanes.h"

namespace prim {

namespace {

using namespace color_detail::sse2;

// Greys (d = 0, which includes v = 0) give hue and saturation 0; their
// lanes divide by 1 instead so nothing is left undefined.
template <int M>
__m128d SaturationOf(__m128d v, __m128d d) {
  const __m128d one = _mm_set1_pd(1.0), half = _mm_set1_pd(static_cast<double>(color_detail::kHsvHalf));
  return _mm_add_pd(_mm_mul_pd(_mm_div_pd(d, Select(_mm_cmpeq_pd(d, _mm_setzero_pd()), one, v)), _mm_set1_pd(M)),
                    half);
}
inline __m128d ReciprocalOf(__m128d d) {
  const __m128d one = _mm_set1_pd(1.0);
  return _mm_div_pd(one, Select(_mm_cmpeq_pd(d, _mm_setzero_pd()), one, d));
}

// HSV from the colour components, their maximum v and range d, the
// saturation s before truncation and r = 1 / d (1 for greys).
template <int M>
void RgbToHsvFrom(const __m128d c0, const __m128d c1, const __m128d c2, const __m128d v, const __m128d d,
                  const __m128d s, const __m128d r, __m128d out[3]) {
  const __m128d zero = _mm_setzero_pd();
  const __m128d half = _mm_set1_pd(static_cast<double>(color_detail::kHsvHalf));
  const __m128d grey = _mm_cmpeq_pd(d, zero);
  const __m128d a = _mm_mul_pd(_mm_sub_pd(v, c0), r);
  const __m128d b = _mm_mul_pd(_mm_sub_pd(v, c1), r);
  const __m128d c = _mm_mul_pd(_mm_sub_pd(v, c2), r);
  const __m128d redSector = M == 255 ? _mm_mul_pd(_mm_sub_pd(c1, c2), r) : _mm_sub_pd(c, b);
  __m128d h = _mm_and_pd(_mm_cmpeq_pd(c0, v), redSector);
  h = Select(_mm_cmpeq_pd(c1, v), _mm_sub_pd(_mm_add_pd(_mm_set1_pd(2.0), a), c), h);
  h = Select(_mm_cmpeq_pd(c2, v), _mm_add_pd(b, _mm_sub_pd(_mm_set1_pd(4.0), a)), h);
  __m128d hue;
  if (M == 255) {
    __m128d x = _mm_div_pd(_mm_mul_pd(h, _mm_set1_pd(255.0)), _mm_set1_pd(6.0));
    x = Select(_mm_cmplt_pd(x, zero), _mm_add_pd(x, _mm_set1_pd(255.0)), x);
    hue = _mm_add_pd(x, half);
  } else {
    h = Select(_mm_cmplt_pd(h, zero), _mm_add_pd(h, _mm_set1_pd(6.0)), h);
    hue = _mm_add_pd(_mm_div_pd(_mm_mul_pd(h, _mm_set1_pd(M)), _mm_set1_pd(6.0)), half);
  }
  out[0] = _mm_andnot_pd(grey, hue);
  out[1] = _mm_andnot_pd(grey, s);
  out[2] = v;
}

// A row four pixels at a time: `four(src, c, low, high)` turns the pixels
// at src (channels c) into two pairs of results, truncated and stored; the
// tail goes to the generic kernel.
template <class Pixels, auto Tail, class T, class Four>
void Fours(const T* src, T* dst, int32_t width, Four four) {
  int32_t x = 0;
  for (; x + 4 <= width; x += 4, src += 16, dst += 16) {
    __m128i c[3];
    Pixels::Load(src, c);
    __m128d low[3], high[3];
    four(src, c, low, high);
    const __m128i out[3] = {Truncate(low[0], high[0]), Truncate(low[1], high[1]), Truncate(low[2], high[2])};
    Pixels::Store(dst, out);
  }
  Tail(src, dst, width - x);
}

template <int M>
void RgbToHsvPair(const __m128d c0, const __m128d c1, const __m128d c2, __m128d out[3]) {
  const __m128d v = _mm_max_pd(_mm_max_pd(c0, c1), c2);
  const __m128d d = _mm_sub_pd(v, _mm_min_pd(_mm_min_pd(c0, c1), c2));
  RgbToHsvFrom<M>(c0, c1, c2, v, d, SaturationOf<M>(v, d), ReciprocalOf(d), out);
}

// A pixel's 8-bit hue and saturation as bytes read from tables. The hue
// depends only on which channel is the maximum (the last of equal ones), the
// difference n of the two others taken in a fixed order and the range d
// (|n| <= d): every operation of its formula works on these. The saturation
// depends on the maximum v and d alone. Both tables are made by the generic
// kernel itself, so every entry is its result.
struct RgbBytes {
  // Hues of one maximum channel at [d * d + d + n]: the ranges' stretches of
  // 2 d + 1 differences one after another.
  static constexpr int kSectorEntries = 256 * 256;
  uint8_t hue[3 * kSectorEntries];
  uint8_t saturation[256 * 256];  // [v * 256 + d]
  RgbBytes() {
    uint8_t pixels[4 * 511], hsv[4 * 511];
    for (int sector = 0; sector < 3; ++sector)
      for (int d = 0; d < 256; ++d) {
        // Maximum 255 in channel `sector`; the two channels after it (in
        // circular order) differ by n, the lower one at 255 - d.
        for (int n = -d; n <= d; ++n) {
          uint8_t* p = pixels + 4 * (n + d);
          const int low = 255 - d;
          p[sector] = 255;
          p[(sector + 1) % 3] = static_cast<uint8_t>(n >= 0 ? low + n : low);
          p[(sector + 2) % 3] = static_cast<uint8_t>(n >= 0 ? low : low - n);
          p[3] = 0;
        }
        color_detail::RgbToHsvRow_8u(pixels, hsv, 2 * d + 1);
        for (int n = -d; n <= d; ++n) hue[sector * kSectorEntries + d * d + d + n] = hsv[4 * (n + d)];
      }
    for (int v = 0; v < 256; ++v) {
      for (int d = 0; d <= v; ++d) {
        const uint8_t p[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v - d), static_cast<uint8_t>(v - d), 0};
        color_detail::RgbToHsvRow_8u(p, hsv, 1);
        saturation[v * 256 + d] = hsv[1];
      }
    }
  }
};

void RgbToHsvRow8(const uint8_t* src, uint8_t* dst, int32_t width) {
  static const RgbBytes bytes;
  const __m128i alpha = _mm_set1_epi32(static_cast<int32_t>(0xFF000000u));
  const __m128i secondSector = _mm_set1_epi32(RgbBytes::kSectorEntries);
  const __m128i thirdSector = _mm_set1_epi32(2 * RgbBytes::kSectorEntries);
  int32_t x = 0;
  for (; x + 4 <= width; x += 4, src += 16, dst += 16) {
    __m128i c[3];
    Pixels8::Load(src, c);
    // Lanes below 2^15: signed 16-bit maxima and minima serve, and d * d
    // (below 2^16, upper halves 0) is a 16-bit low product.
    const __m128i v = _mm_max_epi16(_mm_max_epi16(c[0], c[1]), c[2]);
    const __m128i d = _mm_sub_epi32(v, _mm_min_epi16(_mm_min_epi16(c[0], c[1]), c[2]));
    const __m128i top2 = _mm_cmpeq_epi32(c[2], v);
    const __m128i top1 = _mm_andnot_si128(top2, _mm_cmpeq_epi32(c[1], v));
    __m128i n = _mm_sub_epi32(c[1], c[2]);
    n = _mm_or_si128(_mm_andnot_si128(top1, n), _mm_and_si128(top1, _mm_sub_epi32(c[2], c[0])));
    n = _mm_or_si128(_mm_andnot_si128(top2, n), _mm_and_si128(top2, _mm_sub_epi32(c[0], c[1])));
    const __m128i sector = _mm_or_si128(_mm_and_si128(top1, secondSector), _mm_and_si128(top2, thirdSector));
    const __m128i hueAt =
        _mm_add_epi32(_mm_add_epi32(sector, _mm_mullo_epi16(d, d)), _mm_add_epi32(d, n));
    const __m128i saturationAt = _mm_add_epi32(_mm_slli_epi32(v, 8), d);
    __m128i* at = reinterpret_cast<__m128i*>(dst);
    const __m128i kept = _mm_or_si128(_mm_and_si128(_mm_loadu_si128(at), alpha), _mm_slli_epi32(v, 16));
    int32_t hues[4], saturations[4];
    uint32_t out[4];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(hues), hueAt);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(saturations), saturationAt);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), kept);
    for (int k = 0; k < 4; ++k)
      out[k] |= bytes.hue[hues[k]] | static_cast<uint32_t>(bytes.saturation[saturations[k]]) << 8;
    std::memcpy(dst, out, sizeof out);
  }
  color_detail::RgbToHsvRow_8u(src, dst, width - x);
}

// Rounds to single precision and back.
inline __m128d ToSingle(__m128d x) { return _mm_cvtps_pd(_mm_cvtpd_ps(x)); }

// The hue's place among the six sectors, 0 up to 6 (the top hue is 0).
template <int M>
__m128d SectorPosition(__m128d hue) {
  const __m128d m = _mm_set1_pd(M);
  return _mm_andnot_pd(_mm_cmpeq_pd(hue, m),
                       _mm_div_pd(_mm_div_pd(_mm_mul_pd(hue, _mm_set1_pd(360.0)), m), _mm_set1_pd(60.0)));
}

// RGB from the sector position h, the saturation s (0..1, 0 for grey) and
// the value v.
void HsvToRgbFrom(const __m128d h, const __m128d s, const __m128d v, __m128d out[3]) {
  const __m128d one = _mm_set1_pd(1.0);
  const __m128d half = _mm_set1_pd(static_cast<double>(color_detail::kHsvHalf));
  // h is never negative, so truncation gives the floor, the generic build's sector.
  const __m128d i = _mm_cvtepi32_pd(_mm_cvttpd_epi32(h));
  const __m128d f = _mm_sub_pd(h, i);
  const __m128d p = ToSingle(_mm_mul_pd(v, _mm_sub_pd(one, s)));
  const __m128d q = ToSingle(_mm_mul_pd(v, _mm_sub_pd(one, _mm_mul_pd(s, f))));
  const __m128d t = _mm_mul_pd(v, _mm_sub_pd(one, _mm_mul_pd(s, _mm_sub_pd(one, f))));
  __m128d sector[6];
  for (int k = 0; k < 6; ++k) sector[k] = _mm_cmpeq_pd(i, _mm_set1_pd(k));
  // Sectors 0..5 give (v,t,p) (q,v,p) (p,v,t) (p,q,v) (t,p,v) (v,p,q).
  __m128d o0 = Select(sector[1], q, v);
  o0 = Select(_mm_or_pd(sector[2], sector[3]), p, o0);
  o0 = Select(sector[4], t, o0);
  __m128d o1 = Select(sector[0], t, p);
  o1 = Select(_mm_or_pd(sector[1], sector[2]), v, o1);
  o1 = Select(sector[3], q, o1);
  __m128d o2 = Select(_mm_or_pd(sector[0], sector[1]), p, v);
  o2 = Select(sector[2], t, o2);
  o2 = Select(sector[5], q, o2);
  const __m128d grey = _mm_cmpeq_pd(s, _mm_setzero_pd());
  out[0] = _mm_add_pd(Select(grey, v, o0), half);
  out[1] = _mm_add_pd(Select(grey, v, o1), half);
  out[2] = _mm_add_pd(Select(grey, v, o2), half);
}

template <int M>
void HsvToRgbPair(const __m128d hue, const __m128d sat, const __m128d v, __m128d out[3]) {
  HsvToRgbFrom(SectorPosition<M>(hue), _mm_div_pd(sat, _mm_set1_pd(M)), v, out);
}

// What HsvToRgbPair<255> makes of each hue and saturation byte, by the same
// operations. Each sector gives its channels the value v, p = v (1 - s)
// (single-rounded) and one more: q = v (1 - s f) (single-rounded) in the odd
// sectors, t = v (1 - s (1 - f)) in the even ones, so a hue byte holds
// g = f or 1 - f, whether the single rounding applies, and where the three
// go. Greys need no case of their own: s = 0 makes p and the third v.
struct HsvBytes {
  struct Hue {
    double g;
    double single;                  // all bits set where the third is q
    uint32_t atV, atThird, atP;    // 1, 2^8 or 2^16: the channel's place
  };
  Hue hue[256];
  double saturation[256];
  HsvBytes() {
    const __m128d one = _mm_set1_pd(1.0);
    for (int k = 0; k < 256; ++k) {
      const __m128d h = SectorPosition<255>(_mm_set1_pd(k));
      const int32_t i = _mm_cvtsi128_si32(_mm_cvttpd_epi32(h));
      const __m128d f = _mm_sub_pd(h, _mm_cvtepi32_pd(_mm_cvttpd_epi32(h)));
      const bool odd = i & 1;
      _mm_store_sd(&hue[k].g, odd ? f : _mm_sub_pd(one, f));
      _mm_store_sd(&hue[k].single, odd ? _mm_cmpeq_pd(one, one) : _mm_setzero_pd());
      // Sectors 0..5 give (v,t,p) (q,v,p) (p,v,t) (p,q,v) (t,p,v) (v,p,q).
      static constexpr uint8_t kChannel[6][3] = {{0, 1, 2}, {1, 0, 2}, {1, 2, 0}, {2, 1, 0}, {2, 0, 1}, {0, 2, 1}};
      hue[k].atV = 1u << (8 * kChannel[i][0]);
      hue[k].atThird = 1u << (8 * kChannel[i][1]);
      hue[k].atP = 1u << (8 * kChannel[i][2]);
      _mm_store_sd(&saturation[k], _mm_div_pd(_mm_set1_pd(k), _mm_set1_pd(255)));
    }
  }
};

void HsvToRgbRow8(const uint8_t* src, uint8_t* dst, int32_t width) {
  static const HsvBytes bytes;
  const __m128d one = _mm_set1_pd(1.0), half = _mm_set1_pd(static_cast<double>(color_detail::kHsvHalf));
  int32_t x = 0;
  for (; x + 4 <= width; x += 4, src += 16, dst += 16) {
    const HsvBytes::Hue* h[4];
    for (int k = 0; k < 4; ++k) h[k] = &bytes.hue[src[4 * k]];
    __m128i c[3];
    Pixels8::Load(src, c);
    // The third and p of pixels 2k and 2k + 1, truncated.
    __m128i third[2], p[2];
    for (int k = 0; k < 2; ++k) {
      const __m128d s = _mm_set_pd(bytes.saturation[src[8 * k + 5]], bytes.saturation[src[8 * k + 1]]);
      const __m128d g = _mm_loadh_pd(_mm_load_sd(&h[2 * k]->g), &h[2 * k + 1]->g);
      const __m128d single = _mm_loadh_pd(_mm_load_sd(&h[2 * k]->single), &h[2 * k + 1]->single);
      const __m128d v = k ? HighPair(c[2]) : LowPair(c[2]);
      const __m128d y = _mm_mul_pd(v, _mm_sub_pd(one, _mm_mul_pd(s, g)));
      third[k] = _mm_cvttpd_epi32(_mm_add_pd(Select(single, ToSingle(y), y), half));
      p[k] = _mm_cvttpd_epi32(_mm_add_pd(ToSingle(_mm_mul_pd(v, _mm_sub_pd(one, s))), half));
    }
    int32_t thirds[4], ps[4];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(thirds), _mm_unpacklo_epi64(third[0], third[1]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(ps), _mm_unpacklo_epi64(p[0], p[1]));
    uint32_t out[4];
    std::memcpy(out, dst, sizeof out);
    for (int k = 0; k < 4; ++k)
      out[k] = (out[k] & 0xFF000000u) | src[4 * k + 2] * h[k]->atV |
               static_cast<uint32_t>(thirds[k]) * h[k]->atThird | static_cast<uint32_t>(ps[k]) * h[k]->atP;
    std::memcpy(dst, out, sizeof out);
  }
  color_detail::HsvToRgbRow_8u(src, dst, width - x);
}

template <class Pixels, class T, void (*Pair)(__m128d, __m128d, __m128d, __m128d*),
          void (*Tail)(const T*, T*, int32_t)>
void Row(const T* src, T* dst, int32_t width) {
  Fours<Pixels, Tail>(src, dst, width, [](const T*, const __m128i c[3], __m128d low[3], __m128d high[3]) {
    Pair(LowPair(c[0]), LowPair(c[1]), LowPair(c[2]), low);
    Pair(HighPair(c[0]), HighPair(c[1]), HighPair(c[2]), high);
  });
}

using color_detail::RunRows;
using color_detail::WholeElementStep16;

}  // namespace

namespace sse2 {

Status RgbToHsv_8u_AC4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                       ImageSize size) {
  return RunRows(src, srcStep, dst, dstStep, size, RgbToHsvRow8);
}

Status HsvToRgb_8u_AC4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                       ImageSize size) {
  return RunRows(src, srcStep, dst, dstStep, size, HsvToRgbRow8);
}

Status RgbToHsv_16u_AC4(const uint16_t* src, int32_t srcStep, uint16_t* dst, int32_t dstStep,
                        ImageSize size) {
  return RunRows(src, WholeElementStep16(srcStep), dst, WholeElementStep16(dstStep), size,
                 Row<Pixels16, uint16_t, RgbToHsvPair<65535>, color_detail::RgbToHsvRow_16u>);
}

Status HsvToRgb_16u_AC4(const uint16_t* src, int32_t srcStep, uint16_t* dst, int32_t dstStep,
                        ImageSize size) {
  return RunRows(src, WholeElementStep16(srcStep), dst, WholeElementStep16(dstStep), size,
                 Row<Pixels16, uint16_t, HsvToRgbPair<65535>, color_detail::HsvToRgbRow_16u>);
}

}  // namespace sse2
}  // namespace prim
