/*
 * Turns four-channel pixels grey or inverts them, over the common top-left rectangle of source and
 * destination. GreyImage chooses the 8-bit or float path by the source format, which also fixes
 * the channel order. It hands each pixel to a helper that reads all inputs before writing, so src
 * and dst may be one image. InvertImage complements every component, alpha included, in floats or
 * in bytes.
 */
#include "effects/engine/routines/grey_invert.h"

#include "effects/engine/routines/image_area.h"

namespace tw {

namespace {

// Luma weights summing to 0.997, so white (255, 255, 255) gives s of about 254.235 and a grey byte
// of 254, never 255.
constexpr double kRedWeight = 0.298;
constexpr double kGreenWeight = 0.586;
constexpr double kBlueWeight = 0.113;

// The 8-bit grey of one pixel: s = float((0.298 r + 0.586 g) + 0.113 b),
// g = float(s / 255); grey bytes trunc(255 g) and trunc(g), which is 0 for
// every input since the weights sum to 0.997.
void GreyQuad8(const uint8_t* in, uint8_t* out, int red, int green, int blue, int first) {
  const float s = static_cast<float>((kRedWeight * in[red] + kGreenWeight * in[green]) +
                                     kBlueWeight * in[blue]);
  const float g = static_cast<float>(static_cast<double>(s) * kByteToUnit);
  const uint8_t grey = static_cast<uint8_t>(static_cast<int32_t>(static_cast<double>(g) * 255));
  const uint8_t rest = static_cast<uint8_t>(static_cast<int32_t>(g));
  for (int k = 0; k < 3; ++k) out[first + k] = grey;
  out[first == 0 ? 3 : 0] = rest;
}

void GreyQuadFloat(const float* in, float* out, int red, int green, int blue, int first) {
  float g = static_cast<float>(kRedWeight * in[red] + kGreenWeight * in[green] +
                               kBlueWeight * in[blue]);
  // Clamped only from above: negative inputs keep a negative grey.
  if (g > 1.0f) g = 1.0f;
  for (int k = 0; k < 3; ++k) out[first + k] = g;
  // The fourth component gets g times kByteToUnit, not the source alpha.
  out[first == 0 ? 3 : 0] = static_cast<float>(static_cast<double>(g) * kByteToUnit);
}

}  // namespace

bool GreyImage(const ImageBuffer* src, ImageBuffer* dst) {
  if (!HasPixels(src) || !HasPixels(dst)) return false;
  const prim::ImageSize size = CommonSize(*src, *dst);
  if (IsQuad8(src->format)) {
    if (src->bytesPerPixel != 4 || dst->bytesPerPixel != 4) return false;
    // The Argb order puts alpha at 0 and blue at 3. Output follows src's order whatever dst's
    // format, since only dst's pixel size is checked.
    const bool reversed = src->format == kFormatArgb8;
    for (int32_t y = 0; y < size.height; ++y) {
      const uint8_t* in = RowOf(*src, y);
      uint8_t* out = RowOf(*dst, y);
      for (int32_t x = 0; x < size.width; ++x, in += 4, out += 4) {
        if (reversed) {
          GreyQuad8(in, out, 1, 2, 3, 1);
        } else {
          GreyQuad8(in, out, 2, 1, 0, 0);
        }
      }
    }
    return true;
  }
  if (IsQuadFloat(src->format)) {
    if (src->bytesPerPixel != 16 || dst->bytesPerPixel != 16) return false;
    const bool reversed = src->format == kFormatArgbFloat;
    for (int32_t y = 0; y < size.height; ++y) {
      const float* in = RowOf<float>(*src, y);
      float* out = RowOf<float>(*dst, y);
      for (int32_t x = 0; x < size.width; ++x, in += 4, out += 4) {
        if (reversed) {
          GreyQuadFloat(in, out, 1, 2, 3, 1);
        } else {
          GreyQuadFloat(in, out, 2, 1, 0, 0);
        }
      }
    }
    return true;
  }
  return false;
}

bool InvertImage(const ImageBuffer* src, ImageBuffer* dst) {
  if (!HasPixels(src) || !HasPixels(dst)) return false;
  const prim::ImageSize size = CommonSize(*src, *dst);
  // A float source with the wrong pixel size gives false; it never falls through to the byte path.
  if (IsQuadFloat(src->format)) {
    if (src->bytesPerPixel != 16 || dst->bytesPerPixel != 16) return false;
    for (int32_t y = 0; y < size.height; ++y) {
      const float* in = RowOf<float>(*src, y);
      float* out = RowOf<float>(*dst, y);
      // No clamp: components outside 0..1 stay outside it, so 1.5 becomes -0.5.
      for (int32_t i = 0; i < size.width * 4; ++i) out[i] = 1.0f - in[i];
    }
    return true;
  }
  const int32_t bytes = dst->bytesPerPixel;
  // Any format with 1- or 4-byte pixels is inverted bytewise, alpha included.
  if ((bytes != 4 && bytes != 1) || src->bytesPerPixel != bytes) return false;
  for (int32_t y = 0; y < size.height; ++y) {
    const uint8_t* in = RowOf(*src, y);
    uint8_t* out = RowOf(*dst, y);
    for (int32_t i = 0; i < size.width * bytes; ++i) out[i] = static_cast<uint8_t>(255 - in[i]);
  }
  return true;
}

}  // namespace tw
