#include "effects/engine/routines/compositing.h"

#include <emmintrin.h>

#include <algorithm>

#include "effects/engine/pixel_formats.h"
#include "effects/engine/routines/image_area.h"
#include "primitives/arith/arith.h"
#include "primitives/arith/div255.h"

namespace tw {

namespace {

// Compositing-primitive operations: "over" on straight or premultiplied colours.
constexpr int32_t kOverStraight = 0;
constexpr int32_t kOverPremultiplied = 6;

bool AllOfPixelSize(const ImageBuffer* dst, const ImageBuffer* top, const ImageBuffer* bottom,
                    int32_t bytes) {
  return HasPixelsOf(dst, bytes) && HasPixelsOf(top, bytes) && HasPixelsOf(bottom, bytes);
}

// Format 1: alpha in byte 0, colours in bytes 1..3. The shifts divide by 256,
// so a full-alpha 255 comes out as 254; that is the look the effects have.
void CompositeArgb8(ImageBuffer& dst, const ImageBuffer& top, const ImageBuffer& bottom,
                    bool premultiplied) {
  const prim::ImageSize size = CommonSize(dst, top, bottom);
  for (int32_t y = 0; y < size.height; ++y) {
    const uint8_t* t = RowOf(top, y);
    const uint8_t* b = RowOf(bottom, y);
    uint8_t* o = RowOf(dst, y);
    for (int32_t x = 0; x < size.width; ++x, t += 4, b += 4, o += 4) {
      const uint32_t at = t[0];
      const uint32_t ab = b[0];
      uint32_t out[4];
      if (premultiplied) {
        const uint32_t k = 255 - at;
        out[0] = std::min<uint32_t>(255, at + ((ab * k) >> 8));
        for (int c = 1; c < 4; ++c) out[c] = std::min<uint32_t>(255, t[c] + ((b[c] * k) >> 8));
      } else {
        const uint32_t a = (ab * (255 - at)) >> 8;
        out[0] = std::min<uint32_t>(255, at + a);
        for (int c = 1; c < 4; ++c) out[c] = std::min<uint32_t>(255, (t[c] * at + b[c] * a) >> 8);
      }
      for (int c = 0; c < 4; ++c) o[c] = static_cast<uint8_t>(out[c]);
    }
  }
}

// Formats 3 and 4: alpha in float `alpha` (3 or 0), no clamping.
void CompositeFloat(ImageBuffer& dst, const ImageBuffer& top, const ImageBuffer& bottom,
                    int32_t alpha, bool premultiplied) {
  const prim::ImageSize size = CommonSize(dst, top, bottom);
  for (int32_t y = 0; y < size.height; ++y) {
    const float* t = RowOf<float>(top, y);
    const float* b = RowOf<float>(bottom, y);
    float* o = RowOf<float>(dst, y);
    for (int32_t x = 0; x < size.width; ++x, t += 4, b += 4, o += 4) {
      const double at = t[alpha];
      const double ab = b[alpha];
      float out[4];
      if (premultiplied) {
        // Alpha follows the colours' rule: ab * h + at.
        const double h = static_cast<float>(1.0 - at);
        for (int c = 0; c < 4; ++c) out[c] = static_cast<float>(b[c] * h + t[c]);
      } else {
        const double h = static_cast<float>((1.0 - at) * ab);
        for (int c = 0; c < 4; ++c) {
          out[c] = static_cast<float>(c == alpha ? h + at : at * t[c] + h * b[c]);
        }
      }
      for (int c = 0; c < 4; ++c) o[c] = out[c];
    }
  }
}

}  // namespace

bool CompositeImages(ImageBuffer* dst, const ImageBuffer* top, const ImageBuffer* bottom,
                     bool premultiplied) {
  if (!HasPixels(dst) || !HasPixels(top) || !HasPixels(bottom)) return false;
  switch (top->format) {
    case kFormatArgb8:
      if (!AllOfPixelSize(dst, top, bottom, 4)) return false;
      CompositeArgb8(*dst, *top, *bottom, premultiplied);
      return true;
    case kFormatBgraFloat:
    case kFormatArgbFloat:
      if (!AllOfPixelSize(dst, top, bottom, 16)) return false;
      CompositeFloat(*dst, *top, *bottom, AlphaChannelOf(top->format), premultiplied);
      return true;
    default:
      // Format 0 and any other code with 4-byte pixels take the 8-bit path;
      // smaller pixels (one-channel pictures) have no alpha to lay over
      // anything and would be read past their rows.
      if (!AllOfPixelSize(dst, top, bottom, 4)) return false;
      return prim::AlphaComposite_8u_AC4(top->data, top->rowBytes, bottom->data, bottom->rowBytes,
                                         dst->data, dst->rowBytes, CommonSize(*dst, *top, *bottom),
                                         premultiplied ? kOverPremultiplied : kOverStraight) ==
             prim::StatusOk;
  }
}

bool CompositeColourOver(ImageBuffer* dst, uint32_t colour, const ImageBuffer* alpha) {
  if (!HasPixelsOf(dst, 4) || dst->format != kFormatBgra8 || !HasPixelsOf(alpha, 1)) return false;
  // The compositing primitive's straight "over", with t the sheet's colour
  // and a its alpha, b the bottom's colour and e its alpha:
  //   colour = D(t a) + D(D(b e) (255 - a)), alpha = a + D(e (255 - a)),
  // D the division by 255 of prim::Div255. The sheet's own terms come from
  // a table by a; the rest runs in 16-bit lanes, two pixels to a vector,
  // where every product of bytes and every D fits without loss, and no
  // result passes 255.
  uint32_t sheet[256];
  for (uint32_t a = 0; a < 256; ++a) {
    sheet[a] = a << 24;
    for (int32_t c = 0; c < 3; ++c) sheet[a] |= prim::Div255(((colour >> (8 * c)) & 0xFF) * a) << (8 * c);
  }
  const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi16(1), full = _mm_set1_epi16(255);
  const __m128i alphaLanes = _mm_setr_epi16(0, 0, 0, -1, 0, 0, 0, -1);
  const auto divide = [&](__m128i v) { return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(v, _mm_srli_epi16(v, 8)), one), 8); };
  const auto alphaOf = [](__m128i v) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xFF), 0xFF); };
  const auto over = [&](__m128i top, __m128i bottom) {
    const __m128i e = alphaOf(bottom);
    // Lane 3 carries e itself, so the sum there is a + D(e (255 - a)).
    const __m128i b = _mm_or_si128(_mm_andnot_si128(alphaLanes, divide(_mm_mullo_epi16(bottom, e))),
                                   _mm_and_si128(alphaLanes, e));
    return _mm_add_epi16(top, divide(_mm_mullo_epi16(b, _mm_sub_epi16(full, alphaOf(top)))));
  };
  const prim::ImageSize size = CommonSize(*dst, *alpha);
  for (int32_t y = 0; y < size.height; ++y) {
    const uint8_t* a = RowOf(*alpha, y);
    uint8_t* d = RowOf(*dst, y);
    int32_t x = 0;
    for (; x + 4 <= size.width; x += 4) {
      __m128i* at = reinterpret_cast<__m128i*>(d + 4 * x);
      const __m128i top = _mm_setr_epi32(static_cast<int32_t>(sheet[a[x]]), static_cast<int32_t>(sheet[a[x + 1]]),
                                         static_cast<int32_t>(sheet[a[x + 2]]), static_cast<int32_t>(sheet[a[x + 3]]));
      const __m128i bottom = _mm_loadu_si128(at);
      const __m128i low = over(_mm_unpacklo_epi8(top, zero), _mm_unpacklo_epi8(bottom, zero));
      const __m128i high = over(_mm_unpackhi_epi8(top, zero), _mm_unpackhi_epi8(bottom, zero));
      _mm_storeu_si128(at, _mm_packus_epi16(low, high));
    }
    for (; x < size.width; ++x) {
      uint8_t* p = d + 4 * x;
      const uint32_t t = sheet[a[x]], e = p[3], rest = 255 - (t >> 24);
      for (int32_t c = 0; c < 3; ++c)
        p[c] = static_cast<uint8_t>(((t >> (8 * c)) & 0xFF) + prim::Div255(prim::Div255(p[c] * e) * rest));
      p[3] = static_cast<uint8_t>((t >> 24) + prim::Div255(e * rest));
    }
  }
  return true;
}

}  // namespace tw
