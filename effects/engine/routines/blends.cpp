#include "effects/engine/routines/blends.h"

#include <emmintrin.h>

#include <algorithm>

#include "effects/engine/routines/image_area.h"
#include "primitives/arith/arith.h"

namespace tw {

namespace {

// trunc(255 w) clamped to 0..255; NaN counts as 0.
int32_t ByteWeight(float weight) {
  const double scaled = static_cast<double>(weight) * 255;
  if (scaled >= 255) return 255;
  if (!(scaled > 0)) return 0;
  return static_cast<int32_t>(scaled);
}

// w clamped to 0..1; NaN counts as 0.
double UnitWeight(float weight) {
  if (weight >= 1.0f) return 1.0;
  if (!(weight > 0.0f)) return 0.0;
  return weight;
}

bool SamePixelSize(const ImageBuffer* a, const ImageBuffer* b, const ImageBuffer* c,
                   int32_t bytes) {
  return a->bytesPerPixel == bytes && b->bytesPerPixel == bytes && c->bytesPerPixel == bytes;
}

// o = a * wf + b * ws >> 8, 255 once the sum reaches 65536. Each product
// is at most 255 * 255 and fits 16 bits; a saturating 16-bit add keeps
// every sum below 65536 and turns the others into 65535, which also gives
// 255. Weights summing to at most 255 never reach 65536, so one form serves
// both cases.
uint8_t Blend8Byte(int32_t a, int32_t b, int32_t wf, int32_t ws) {
  return static_cast<uint8_t>(std::min(a * wf + b * ws, 65535) >> 8);
}

// `set` is ORed into every pixel's four bytes (255 in the opaque channel);
// the cross-fade's rows, with nothing to set, skip that step.
template <bool kOpaque>
void Blend8Row(const uint8_t* a, const uint8_t* b, uint8_t* o, int32_t count, int32_t wf,
               int32_t ws, uint32_t set) {
  const __m128i setBytes = _mm_set1_epi32(static_cast<int32_t>(set));
  const __m128i zero = _mm_setzero_si128();
  const __m128i kf = _mm_set1_epi16(static_cast<int16_t>(wf));
  const __m128i ks = _mm_set1_epi16(static_cast<int16_t>(ws));
  int32_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
    const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    const __m128i low = _mm_adds_epu16(_mm_mullo_epi16(_mm_unpacklo_epi8(va, zero), kf),
                                       _mm_mullo_epi16(_mm_unpacklo_epi8(vb, zero), ks));
    const __m128i high = _mm_adds_epu16(_mm_mullo_epi16(_mm_unpackhi_epi8(va, zero), kf),
                                        _mm_mullo_epi16(_mm_unpackhi_epi8(vb, zero), ks));
    const __m128i bytes = _mm_packus_epi16(_mm_srli_epi16(low, 8), _mm_srli_epi16(high, 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i), kOpaque ? _mm_or_si128(bytes, setBytes) : bytes);
  }
  for (; i < count; ++i) o[i] = Blend8Byte(a[i], b[i], wf, ws) | static_cast<uint8_t>(set >> 8 * (i & 3));
}

void Blend8(const ImageBuffer& first, const ImageBuffer& second, ImageBuffer& out, int32_t wf,
            int32_t ws, int32_t opaqueChannel) {
  const uint32_t set = opaqueChannel < 0 ? 0u : 0xFFu << 8 * opaqueChannel;
  const prim::ImageSize size = CommonSize(first, second, out);
  for (int32_t y = 0; y < size.height; ++y)
    (set ? Blend8Row<true> : Blend8Row<false>)(RowOf(first, y), RowOf(second, y), RowOf(out, y),
                                               size.width * 4, wf, ws, set);
}

// Four components at a time, two per register of doubles, each lane taking
// the scalar rule's steps: the products and sum in double, the clamp, one
// rounding to float. min(1, v) keeps a NaN as the scalar test does.
template <bool kSaturate, bool kOpaque>
void BlendFloatRow(const float* a, const float* b, float* o, int32_t width, double wf, double ws,
                   int32_t opaqueChannel) {
  const __m128d kf = _mm_set1_pd(wf), ks = _mm_set1_pd(ws), one = _mm_set1_pd(1.0);
  alignas(16) static constexpr int32_t kLane[4][4] = {{-1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, -1, 0}, {0, 0, 0, -1}};
  const __m128 opaque = kOpaque ? _mm_load_ps(reinterpret_cast<const float*>(kLane[opaqueChannel])) : _mm_setzero_ps();
  const __m128 ones = _mm_and_ps(opaque, _mm_set1_ps(1.0f));
  const auto mix = [&](__m128d x, __m128d y) {
    const __m128d v = _mm_add_pd(_mm_mul_pd(x, kf), _mm_mul_pd(y, ks));
    return _mm_cvtpd_ps(kSaturate ? _mm_min_pd(one, v) : v);
  };
  for (int32_t x = 0; x < 4 * width; x += 4) {
    const __m128 va = _mm_loadu_ps(a + x), vb = _mm_loadu_ps(b + x);
    const __m128 low = mix(_mm_cvtps_pd(va), _mm_cvtps_pd(vb));
    const __m128 high = mix(_mm_cvtps_pd(_mm_movehl_ps(va, va)), _mm_cvtps_pd(_mm_movehl_ps(vb, vb)));
    const __m128 pixel = _mm_movelh_ps(low, high);
    _mm_storeu_ps(o + x, kOpaque ? _mm_or_ps(_mm_andnot_ps(opaque, pixel), ones) : pixel);
  }
}

void BlendFloat(const ImageBuffer& first, const ImageBuffer& second, ImageBuffer& out, double wf,
                double ws, int32_t opaqueChannel) {
  const prim::ImageSize size = CommonSize(first, second, out);
  const bool saturate = wf + ws > 1.0, opaque = opaqueChannel >= 0;
  const auto row = saturate ? (opaque ? BlendFloatRow<true, true> : BlendFloatRow<true, false>)
                            : (opaque ? BlendFloatRow<false, true> : BlendFloatRow<false, false>);
  for (int32_t y = 0; y < size.height; ++y)
    row(RowOf<float>(first, y), RowOf<float>(second, y), RowOf<float>(out, y), size.width, wf, ws, opaqueChannel);
}

}  // namespace

bool WeightedBlend(const ImageBuffer* first, const ImageBuffer* second, ImageBuffer* out,
                   float weightFirst, float weightSecond, int32_t opaqueChannel) {
  if (!HasPixels(first) || !HasPixels(second) || !HasPixels(out)) return false;
  if (opaqueChannel < -1 || opaqueChannel > 3) return false;
  if (IsQuad8(first->format)) {
    if (!SamePixelSize(first, second, out, 4)) return false;
    Blend8(*first, *second, *out, ByteWeight(weightFirst), ByteWeight(weightSecond), opaqueChannel);
    return true;
  }
  if (IsQuadFloat(first->format)) {
    if (!SamePixelSize(first, second, out, 16)) return false;
    BlendFloat(*first, *second, *out, UnitWeight(weightFirst), UnitWeight(weightSecond),
               opaqueChannel);
    return true;
  }
  return false;
}

bool WeightedSum(ImageBuffer* first, ImageBuffer* second, int32_t weightFirst,
                 int32_t weightSecond) {
  if (!HasPixels(first) || !HasPixels(second)) return false;
  const int32_t kf = std::clamp(weightFirst, 0, 255);
  const int32_t ks = std::clamp(weightSecond, 0, 255);
  const bool halfSum = kf == 128 && ks == 128;
  const prim::ImageSize size = CommonSize(*first, *second);
  uint8_t* a = first->data;
  uint8_t* b = second->data;
  const int32_t sa = first->rowBytes;
  const int32_t sb = second->rowBytes;
  // Every primitive must succeed; the first failure ends the sum.
  if (IsQuad8(first->format)) {
    if (first->bytesPerPixel != 4 || second->bytesPerPixel != 4) return false;
    if (halfSum) return prim::AddScale_8u_C4_InPlace(a, sa, b, sb, size, 1) == prim::StatusOk;
    const uint8_t cf[4] = {uint8_t(kf), uint8_t(kf), uint8_t(kf), uint8_t(kf)};
    const uint8_t cs[4] = {uint8_t(ks), uint8_t(ks), uint8_t(ks), uint8_t(ks)};
    return prim::MulConstDiv255_8u_C4_InPlace(cf, a, sa, size) == prim::StatusOk &&
           prim::MulConstDiv255_8u_C4_InPlace(cs, b, sb, size) == prim::StatusOk &&
           prim::AddScale_8u_C4_InPlace(a, sa, b, sb, size, 0) == prim::StatusOk;
  }
  if (IsQuadFloat(first->format)) {
    if (first->bytesPerPixel != 16 || second->bytesPerPixel != 16) return false;
    float* fa = reinterpret_cast<float*>(a);
    float* fb = reinterpret_cast<float*>(b);
    if (halfSum) {
      const float half[4] = {0.5f, 0.5f, 0.5f, 0.5f};
      return prim::Add_32f_C4_InPlace(fa, sa, fb, sb, size) == prim::StatusOk &&
             prim::MulConst_32f_C4_InPlace(half, fb, sb, size) == prim::StatusOk;
    }
    const float f = static_cast<float>(kf * static_cast<double>(kByteToUnit));
    const float s = static_cast<float>(ks * static_cast<double>(kByteToUnit));
    const float cf[4] = {f, f, f, f};
    const float cs[4] = {s, s, s, s};
    return prim::MulConst_32f_C4_InPlace(cf, fa, sa, size) == prim::StatusOk &&
           prim::MulConst_32f_C4_InPlace(cs, fb, sb, size) == prim::StatusOk &&
           prim::Add_32f_C4_InPlace(fa, sa, fb, sb, size) == prim::StatusOk;
  }
  if (first->format == kFormatGray8) {
    if (first->bytesPerPixel != 1 || second->bytesPerPixel != 1) return false;
    return prim::MulConstDiv255_8u_C1_InPlace(uint8_t(kf), a, sa, size) == prim::StatusOk &&
           prim::MulConstDiv255_8u_C1_InPlace(uint8_t(ks), b, sb, size) == prim::StatusOk &&
           prim::AddScale_8u_C1_InPlace(a, sa, b, sb, size, 0) == prim::StatusOk;
  }
  return false;
}

namespace {

uint8_t Dodge8(int32_t a, int32_t b) {
  if (b == 255) return 255;
  const int32_t d = (a * 256) / (255 - b);
  return static_cast<uint8_t>(d < 256 ? d : 255);
}

float DodgeFloat(float a, float b) {
  if (b == 1.0f) return 1.0f;
  const float d = static_cast<float>(static_cast<double>(a) / (1.0 - static_cast<double>(b)));
  return d > 1.0f ? 1.0f : d;
}

// Dodge8 over a row of one-byte pixels, sixteen at a time in float lanes.
// a 256 and d = 255 - b are exact floats, and the rounded quotient lies
// within a 256 / d x 2^-24 < 1 / d of the true one, which is whole or at
// least 1 / d from a whole number: truncated, it is the integer quotient.
// Saturating packs cap it at 255; b = 255 takes 255 (its d is divided as 1,
// so no division by zero can trap where a host unmasks the exception).
void DodgeByteRow(const uint8_t* a, const uint8_t* b, uint8_t* o, int32_t width) {
  const __m128i zero = _mm_setzero_si128(), top = _mm_set1_epi32(255);
  int32_t x = 0;
  for (; x + 16 <= width; x += 16) {
    const __m128i base = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
    const __m128i blend = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
    const __m128i words[2][2] = {{_mm_unpacklo_epi8(base, zero), _mm_unpackhi_epi8(base, zero)},
                                 {_mm_unpacklo_epi8(blend, zero), _mm_unpackhi_epi8(blend, zero)}};
    __m128i quotients[4];
    for (int k = 0; k < 4; ++k) {
      const __m128i aw = words[0][k / 2], bw = words[1][k / 2];
      const __m128i a32 = k % 2 ? _mm_unpackhi_epi16(aw, zero) : _mm_unpacklo_epi16(aw, zero);
      const __m128i b32 = k % 2 ? _mm_unpackhi_epi16(bw, zero) : _mm_unpacklo_epi16(bw, zero);
      __m128i d = _mm_sub_epi32(top, b32);
      d = _mm_sub_epi32(d, _mm_cmpeq_epi32(d, zero));
      quotients[k] = _mm_cvttps_epi32(
          _mm_div_ps(_mm_cvtepi32_ps(_mm_slli_epi32(a32, 8)), _mm_cvtepi32_ps(d)));
    }
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(quotients[0], quotients[1]),
                                           _mm_packs_epi32(quotients[2], quotients[3]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + x),
                     _mm_or_si128(bytes, _mm_cmpeq_epi8(blend, _mm_set1_epi8(-1))));
  }
  for (; x < width; ++x) o[x] = Dodge8(a[x], b[x]);
}

// Reads component `read` of every pixel of base and blend (pixels of
// `components` elements) and writes the dodge to components first..first+2 of
// out (only `first` for one-component pixels).
template <class T, class Dodge>
void DodgePixels(const ImageBuffer& base, const ImageBuffer& blend, ImageBuffer& out,
                 int components, int read, int first, Dodge dodge) {
  const prim::ImageSize size = CommonSize(base, blend, out);
  const int written = components == 1 ? 1 : 3;
  for (int32_t y = 0; y < size.height; ++y) {
    const T* a = RowOf<T>(base, y);
    const T* b = RowOf<T>(blend, y);
    T* o = RowOf<T>(out, y);
    for (int32_t x = 0; x < size.width; ++x, a += components, b += components, o += components) {
      const T value = dodge(a[read], b[read]);
      for (int k = 0; k < written; ++k) o[first + k] = value;
    }
  }
}

}  // namespace

bool ColorDodge(const ImageBuffer* base, const ImageBuffer* blend, ImageBuffer* out) {
  if (!HasPixels(base) || !HasPixels(blend) || !HasPixels(out)) return false;
  const int32_t format = base->format;
  if (IsQuad8(format)) {
    if (!SamePixelSize(base, blend, out, 4)) return false;
    const bool reversed = format == kFormatArgb8;
    DodgePixels<uint8_t>(*base, *blend, *out, 4, reversed ? 1 : 2, reversed ? 1 : 0, Dodge8);
    return true;
  }
  if (IsQuadFloat(format)) {
    if (!SamePixelSize(base, blend, out, 16)) return false;
    const bool reversed = format == kFormatArgbFloat;
    DodgePixels<float>(*base, *blend, *out, 4, reversed ? 1 : 2, reversed ? 1 : 0, DodgeFloat);
    return true;
  }
  if (base->bytesPerPixel == 1 || format == kFormatGray8) {
    if (!SamePixelSize(base, blend, out, 1)) return false;
    const prim::ImageSize size = CommonSize(*base, *blend, *out);
    for (int32_t y = 0; y < size.height; ++y)
      DodgeByteRow(RowOf<uint8_t>(*base, y), RowOf<uint8_t>(*blend, y), RowOf<uint8_t>(*out, y), size.width);
    return true;
  }
  return false;
}

}  // namespace tw
