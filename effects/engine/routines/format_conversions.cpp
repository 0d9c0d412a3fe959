#include "effects/engine/routines/format_conversions.h"

#include <emmintrin.h>

#include <cstring>
#include <utility>

#include "effects/engine/routines/image_area.h"
#include "primitives/copy/copy.h"

namespace tw {

namespace {

// Copies the common rectangle with each pixel's four components reversed.
template <class T>
void ReversePixels(const ImageBuffer& src, ImageBuffer& dst) {
  const prim::ImageSize size = CommonSize(src, dst);
  for (int32_t y = 0; y < size.height; ++y) {
    const T* in = RowOf<T>(src, y);
    T* out = RowOf<T>(dst, y);
    for (int32_t x = 0; x < size.width; ++x, in += 4, out += 4)
      for (int k = 0; k < 4; ++k) out[k] = in[3 - k];
  }
}

// Bytes as 0..1 floats, float(x * (1/255 as a float)), a pixel at a time in
// float lanes: the product of a byte and a float is exact in double, so
// rounding it once to float, as the lane's multiply does, gives the same
// value as the double product rounded.
void BytesToUnits(const ImageBuffer& src, ImageBuffer& dst, bool reverse) {
  const prim::ImageSize size = CommonSize(src, dst);
  const __m128 scale = _mm_set1_ps(kByteToUnit);
  const __m128i zero = _mm_setzero_si128();
  for (int32_t y = 0; y < size.height; ++y) {
    const uint8_t* in = RowOf<uint8_t>(src, y);
    float* out = RowOf<float>(dst, y);
    for (int32_t x = 0; x < size.width; ++x) {
      int32_t pixel;
      std::memcpy(&pixel, in + 4 * x, 4);
      __m128i ints = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(pixel), zero), zero);
      if (reverse) ints = _mm_shuffle_epi32(ints, _MM_SHUFFLE(0, 1, 2, 3));
      _mm_storeu_ps(out + 4 * x, _mm_mul_ps(_mm_cvtepi32_ps(ints), scale));
    }
  }
}

// 0..1 floats as bytes: clamped, scaled by 255 and rounded half up, in
// double lanes as the scalar rule does it. The clamp takes the value first,
// so a NaN gives its second operand, 0, and lands on 0.
void UnitsToBytes(const ImageBuffer& src, ImageBuffer& dst, bool reverse) {
  const prim::ImageSize size = CommonSize(src, dst);
  const __m128d zero = _mm_setzero_pd(), one = _mm_set1_pd(1.0), scale = _mm_set1_pd(255.0),
                half = _mm_set1_pd(0.5);
  const auto toInts = [&](__m128d v) {
    return _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(_mm_min_pd(_mm_max_pd(v, zero), one), scale), half));
  };
  for (int32_t y = 0; y < size.height; ++y) {
    const float* in = RowOf<float>(src, y);
    uint8_t* out = RowOf<uint8_t>(dst, y);
    for (int32_t x = 0; x < size.width; ++x) {
      const __m128 v = _mm_loadu_ps(in + 4 * x);
      __m128i ints = _mm_unpacklo_epi64(toInts(_mm_cvtps_pd(v)), toInts(_mm_cvtps_pd(_mm_movehl_ps(v, v))));
      if (reverse) ints = _mm_shuffle_epi32(ints, _MM_SHUFFLE(0, 1, 2, 3));
      const __m128i words = _mm_packs_epi32(ints, ints);
      const int32_t pixel = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
      std::memcpy(out + 4 * x, &pixel, 4);
    }
  }
}

}  // namespace

bool ReverseChannels8(const ImageBuffer* src, ImageBuffer* dst) {
  if (!HasPixelsOf(src, 4) || !HasPixelsOf(dst, 4)) return false;
  if (src->data == dst->data) {
    static const int32_t kReversed[4] = {3, 2, 1, 0};
    return prim::SwapChannels_8u_C4_InPlace(dst->data, dst->rowBytes, WholeSize(*dst),
                                            kReversed) == prim::StatusOk;
  }
  ReversePixels<uint8_t>(*src, *dst);
  return true;
}

bool ReverseChannelsFloat(const ImageBuffer* src, ImageBuffer* dst) {
  if (!HasPixelsOf(src, 16) || !HasPixelsOf(dst, 16)) return false;
  if (src->data == dst->data) {
    const prim::ImageSize size = CommonSize(*src, *dst);
    for (int32_t y = 0; y < size.height; ++y) {
      float* pixel = RowOf<float>(*dst, y);
      for (int32_t x = 0; x < size.width; ++x, pixel += 4) {
        std::swap(pixel[0], pixel[3]);
        std::swap(pixel[1], pixel[2]);
      }
    }
    return true;
  }
  ReversePixels<float>(*src, *dst);
  return true;
}

bool ReverseChannels(const ImageBuffer* src, ImageBuffer* dst) {
  if (!HasPixels(src) || !HasPixels(dst)) return false;
  if (IsQuad8(src->format)) return ReverseChannels8(src, dst);
  if (IsQuadFloat(src->format)) return ReverseChannelsFloat(src, dst);
  return false;
}

bool ConvertImage(const ImageBuffer* src, ImageBuffer* dst) {
  if (!HasPixels(src) || !HasPixels(dst)) return false;
  const int32_t from = src->format;
  const int32_t to = dst->format;
  if ((IsQuad8(from) && IsQuad8(to)) || (IsQuadFloat(from) && IsQuadFloat(to))) {
    if (from == to) return false;
    return ReverseChannels(src, dst);
  }
  const bool bytesToFloat = (from == kFormatBgra8 && to == kFormatBgraFloat) ||
                            (from == kFormatArgb8 && to == kFormatArgbFloat) ||
                            (from == kFormatBgra8 && to == kFormatArgbFloat);
  if (bytesToFloat) {
    if (!HasPixelsOf(src, 4) || !HasPixelsOf(dst, 16)) return false;
    BytesToUnits(*src, *dst, from == kFormatBgra8 && to == kFormatArgbFloat);
    return true;
  }
  const bool floatToBytes = (from == kFormatBgraFloat && to == kFormatBgra8) ||
                            (from == kFormatArgbFloat && to == kFormatArgb8) ||
                            (from == kFormatArgbFloat && to == kFormatBgra8);
  if (floatToBytes) {
    if (!HasPixelsOf(src, 16) || !HasPixelsOf(dst, 4)) return false;
    UnitsToBytes(*src, *dst, from == kFormatArgbFloat && to == kFormatBgra8);
    return true;
  }
  return false;
}

}  // namespace tw
