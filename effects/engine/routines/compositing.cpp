#include "effects/engine/routines/compositing.h"

#include <algorithm>

#include "effects/engine/pixel_formats.h"
#include "effects/engine/routines/image_area.h"
#include "primitives/arith/arith.h"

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
    case kFormatBgra8:
      if (!AllOfPixelSize(dst, top, bottom, 4)) return false;
      return prim::AlphaComposite_8u_AC4(top->data, top->rowBytes, bottom->data, bottom->rowBytes,
                                         dst->data, dst->rowBytes, CommonSize(*dst, *top, *bottom),
                                         premultiplied ? kOverPremultiplied : kOverStraight) ==
             prim::StatusOk;
    default:
      // One-channel pictures have no alpha to lay over anything.
      return false;
  }
}

bool CompositeColourOver(ImageBuffer* dst, uint32_t colour, const ImageBuffer* alpha) {
  if (!HasPixelsOf(dst, 4) || dst->format != kFormatBgra8 || !HasPixelsOf(alpha, 1)) return false;
  // The sheet a piece of a row at a time, its pixels in the cache while
  // the compositing primitive reads them.
  constexpr int32_t kPiece = 256;
  uint8_t sheet[4 * kPiece];
  for (int32_t i = 0; i < kPiece; ++i)
    for (int32_t c = 0; c < 3; ++c) sheet[4 * i + c] = static_cast<uint8_t>(colour >> (8 * c));
  const prim::ImageSize size = CommonSize(*dst, *alpha);
  for (int32_t y = 0; y < size.height; ++y) {
    const uint8_t* a = RowOf(*alpha, y);
    uint8_t* d = RowOf(*dst, y);
    for (int32_t x = 0; x < size.width; x += kPiece) {
      const int32_t n = std::min(kPiece, size.width - x);
      for (int32_t i = 0; i < n; ++i) sheet[4 * i + 3] = a[x + i];
      if (prim::AlphaComposite_8u_AC4(sheet, 4 * kPiece, d + 4 * x, dst->rowBytes, d + 4 * x, dst->rowBytes,
                                      {n, 1}, kOverStraight) != prim::StatusOk)
        return false;
    }
  }
  return true;
}

}  // namespace tw
