#include "effects/engine/routines/color_adjust.h"

#include <xmmintrin.h>

#include <algorithm>

#include "effects/engine/routines/format_conversions.h"
#include "effects/engine/routines/image_area.h"
#include "effects/engine/routines/pixel_copies.h"
#include "primitives/color/color_matrix.h"
#include "primitives/core/portable_math.h"

namespace tw {

namespace {

bool IsFloatFormat(int32_t format) { return format == kFormatBgraFloat || format == kFormatArgbFloat; }

// Applies the 8-bit or float colour-matrix primitive between two images of one
// component type over their common rectangle.
void ApplyMatrix(const ImageBuffer* src, ImageBuffer* dst, const ChannelMatrix& matrix, bool floats) {
  const prim::ImageSize size = {std::min(src->width, dst->width), std::min(src->height, dst->height)};
  if (floats)
    prim::ColorMatrix_32f_AC4(reinterpret_cast<const float*>(src->data), src->rowBytes,
                              reinterpret_cast<float*>(dst->data), dst->rowBytes, size, &matrix.m[0][0]);
  else
    prim::ColorMatrix_8u_AC4(src->data, src->rowBytes, dst->data, dst->rowBytes, size, &matrix.m[0][0]);
}

// Formats 1 and 4: a band of rows at a time is copied into a temporary in
// format 0 or 3 that stays in cache, reversed, adjusted and reversed back
// there in place (which the channel swap does fastest), and copied out. The
// matrix pass leaves alpha alone, so the result's alpha is the source's.
// False, and nothing written, when the temporary could not be had.
bool AdjustThroughReversal(const ImageBuffer* src, ImageBuffer* dst, const ChannelMatrix& matrix,
                           bool floats, MemoryAllocator* allocator) {
  constexpr int32_t kBand = 16;
  const int32_t w = std::min(src->width, dst->width), h = std::min(src->height, dst->height);
  const int32_t bpp = floats ? 16 : 4, format = floats ? kFormatBgraFloat : kFormatBgra8;
  ImageBuffer band;
  if (!band.Allocate(w, std::min(h, kBand), bpp, allocator, format, src->bottomUp)) return false;
  for (int32_t y = 0; y < h; y += kBand) {
    const int32_t rows = std::min(kBand, h - y);
    ImageBuffer from, work, to;
    from.SubRect(*src, 0, y, w, rows);
    work.SubRect(band, 0, 0, w, rows);
    to.SubRect(*dst, 0, y, w, rows);
    CopyImage(&from, &work);
    ReverseChannels(&work, &work);
    ApplyMatrix(&work, &work, matrix, floats);
    if (floats) ClampFloatImage(&work);
    ReverseChannels(&work, &work);
    CopyImage(&work, &to);
  }
  return true;
}

}  // namespace

ChannelMatrix ColorAdjustMatrix(float contrast, float brightness, float color, float colorShift,
                                int32_t format) {
  const float cc = static_cast<float>(static_cast<double>(contrast) * contrast);
  const float gain = static_cast<float>(static_cast<double>(cc) * 3.8f + 0.2f);
  const float power = static_cast<float>(pm::Pow(static_cast<double>(color), static_cast<double>(1.58496f)));
  const float saturation = static_cast<float>(3.0 * power);
  const float hue = static_cast<float>(180.0 - static_cast<double>(colorShift) * 360.0);
  const float offset = IsFloatFormat(format) ? static_cast<float>(static_cast<double>(brightness) * 2 - 1)
                                             : static_cast<float>(static_cast<double>(brightness) * 512 - 256);
  ColorMatrix5 m = IdentityColorMatrix();
  ScaleColorMatrix(&m, gain, gain, gain, 1.0f);
  TranslateColorMatrix(&m, offset, offset, offset, 0.0f);
  SaturateColorMatrix(&m, saturation);
  RotateHueColorMatrix(&m, hue);
  ChannelMatrix out;
  for (int j = 0; j < 3; ++j) {
    out.m[j][0] = m.m[0][j];
    out.m[j][1] = m.m[1][j];
    out.m[j][2] = m.m[2][j];
    out.m[j][3] = m.m[4][j];
  }
  return out;
}

bool ColorAdjust(const ImageBuffer* src, ImageBuffer* dst, float contrast, float brightness,
                 float color, float colorShift, MemoryAllocator* allocator) {
  // Both images must hold pixels of the size src's format names (an unknown
  // format is copied, pixel for pixel): dst is written as if it had src's
  // format.
  const int32_t named = FormatPixelBytes(src->format);
  const int32_t pixelBytes = named ? named : src->bytesPerPixel;
  if (!HasPixelsOf(src, pixelBytes) || !HasPixelsOf(dst, pixelBytes)) return false;
  const ChannelMatrix matrix = ColorAdjustMatrix(contrast, brightness, color, colorShift, src->format);
  switch (src->format) {
    case kFormatBgra8:
      ApplyMatrix(src, dst, matrix, false);
      return true;
    case kFormatArgb8:
      return AdjustThroughReversal(src, dst, matrix, false, allocator);
    case kFormatBgraFloat:
      ApplyMatrix(src, dst, matrix, true);
      return ClampFloatImage(dst);
    case kFormatArgbFloat:
      return AdjustThroughReversal(src, dst, matrix, true, allocator);
    default:
      // No colour to adjust: the rectangle copy, which moves every pixel size
      // the copies know (CopyImage would skip 32-bit one-channel pictures).
      return CopyRect(src, dst, 0, 0, 0, 0, src->width, src->height);
  }
}

bool ClampFloatImage(ImageBuffer* image) {
  return image->format == kFormatBgraFloat && ClampFloatRect(image);
}

bool ClampFloatRect(ImageBuffer* image) {
  if (!IsQuadFloat(image->format) || image->bytesPerPixel != 16) return false;
  if (!HasPixels(image)) return true;
  // Below 0 gives 0 and above 1 gives 1; NaN and -0 stay as they are. The
  // vector max and min return their second operand where either is NaN or
  // both are zeros, so with the value second they keep both.
  const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
  for (int32_t y = 0; y < image->height; ++y) {
    float* row = reinterpret_cast<float*>(image->data + static_cast<int64_t>(y) * image->rowBytes);
    for (int32_t x = 0; x < image->width; ++x)
      _mm_storeu_ps(row + 4 * x, _mm_min_ps(one, _mm_max_ps(zero, _mm_loadu_ps(row + 4 * x))));
  }
  return true;
}

}  // namespace tw
