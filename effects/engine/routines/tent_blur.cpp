#include "effects/engine/routines/tent_blur.h"

#include <algorithm>
#include <cmath>

#include "effects/engine/memory_allocator.h"
#include "effects/engine/routines/border_convolve_dilate.h"
#include "effects/engine/routines/format_conversions.h"
#include "effects/engine/routines/image_area.h"
#include "effects/engine/routines/pixel_copies.h"
#include "primitives/filter/linear_filters.h"

namespace tw {
namespace {

// Where a pass reads and writes: the output size, the first window centre in
// the source, the first output pixel in the destination and the number of
// taps before the centre.
struct Pass {
  prim::ImageSize size;
  int32_t srcX, srcY, dstX, dstY;
  int32_t before;
};

// The column pass's placement; false when nothing is left to compute or a
// window would reach outside src.
bool PlaceColumns(const ImageBuffer& src, const ImageBuffer& dst, int32_t K, int32_t gx, int32_t gy,
                  Pass* pass) {
  if (K < 1 || gx < 0 || gy < 0 || gy >= K) return false;
  const int64_t width = std::min<int64_t>(static_cast<int64_t>(src.width) - 2 * static_cast<int64_t>(gx), dst.width);
  const int64_t height = std::min<int64_t>(static_cast<int64_t>(src.height) - K, dst.height);
  const int32_t before = K - 1 - gy;
  if (width < 1 || height < 1 || gy < before || 2 * static_cast<int64_t>(gy) + height > src.height)
    return false;
  pass->size = {static_cast<int32_t>(width), static_cast<int32_t>(height)};
  pass->srcX = gx;
  pass->srcY = gy;
  pass->dstX = dst.width - width >= 2 * static_cast<int64_t>(gx) ? gx : 0;
  pass->dstY = dst.height - height >= K ? gy + static_cast<int32_t>((dst.height - height - K) / 2) : 0;
  pass->before = before;
  return true;
}

// The same for the row pass.
bool PlaceRows(const ImageBuffer& src, const ImageBuffer& dst, int32_t K, int32_t gx, int32_t gy,
               Pass* pass) {
  if (K < 1 || gx < 0 || gy < 0 || gx >= K) return false;
  const int64_t width = std::min<int64_t>(static_cast<int64_t>(src.width) - K + (K & 1), dst.width);
  const int64_t height = std::min<int64_t>(static_cast<int64_t>(src.height) - 2 * static_cast<int64_t>(gy), dst.height);
  const int32_t before = K - 1 - gx;
  if (width < 1 || height < 1 || gx < before || 2 * static_cast<int64_t>(gx) + width > src.width)
    return false;
  pass->size = {static_cast<int32_t>(width), static_cast<int32_t>(height)};
  pass->srcX = gx;
  pass->srcY = gy;
  pass->dstY = dst.height - height >= 2 * static_cast<int64_t>(gy) ? gy : 0;
  pass->dstX = dst.width - width >= K ? gx + static_cast<int32_t>((dst.width - width - K) / 2) : 0;
  pass->before = before;
  return true;
}

// The alpha-first formats' own loop: channel 0 comes from the centre tap,
// channels 1..3 are weighted sums over taps tapBytes apart. 8-bit sums are
// divided with truncation and clamped; float sums are formed in float.
template <class T, class W>
void FilterAlphaFirst(const ImageBuffer& src, ImageBuffer* dst, const Pass& pass, const W* kernel,
                      int32_t K, ptrdiff_t tapBytes, int32_t divisor) {
  for (int32_t y = 0; y < pass.size.height; ++y) {
    const T* centre = reinterpret_cast<const T*>(PixelAddress(&src, pass.srcX, pass.srcY + y, 0));
    T* out = reinterpret_cast<T*>(PixelAddress(dst, pass.dstX, pass.dstY + y, 0));
    for (int32_t x = 0; x < pass.size.width; ++x, centre += 4, out += 4) {
      const uint8_t* tap = reinterpret_cast<const uint8_t*>(centre) - pass.before * tapBytes;
      W sum[3] = {};
      for (int32_t k = 0; k < K; ++k, tap += tapBytes) {
        const T* p = reinterpret_cast<const T*>(tap);
        for (int c = 0; c < 3; ++c) sum[c] += kernel[k] * p[c + 1];
      }
      out[0] = centre[0];
      for (int c = 0; c < 3; ++c) {
        if constexpr (sizeof(T) == 1)
          out[c + 1] = static_cast<T>(std::clamp(sum[c] / divisor, 0, 255));
        else
          out[c + 1] = sum[c];
      }
    }
  }
}

float* Floats(uint8_t* bytes) { return reinterpret_cast<float*>(bytes); }

enum class Direction { Columns, Rows };

bool Place(Direction direction, const ImageBuffer& src, const ImageBuffer& dst, int32_t K, int32_t gx,
           int32_t gy, Pass* pass) {
  return direction == Direction::Columns ? PlaceColumns(src, dst, K, gx, gy, pass)
                                         : PlaceRows(src, dst, K, gx, gy, pass);
}

bool IntegerPass(Direction direction, ImageBuffer* dst, const ImageBuffer* src, const int32_t* kernel,
                 int32_t K, int32_t gx, int32_t gy, int32_t divisor) {
  Pass pass;
  if (!HasPixels(src) || !HasPixels(dst) || !kernel || divisor == 0) return false;
  if (dst->bytesPerPixel != src->bytesPerPixel || !Place(direction, *src, *dst, K, gx, gy, &pass))
    return false;
  const bool columns = direction == Direction::Columns;
  const int32_t bytes = src->bytesPerPixel;
  const uint8_t* from = PixelAddress(src, pass.srcX, pass.srcY, 0);
  uint8_t* to = PixelAddress(dst, pass.dstX, pass.dstY, 0);
  const int32_t anchor = columns ? gy : gx;
  if (src->format == kFormatArgb8 && bytes == 4) {
    FilterAlphaFirst<uint8_t>(*src, dst, pass, kernel, K, columns ? src->rowBytes : 4, divisor);
    return true;
  }
  const auto* filter = IsQuad8(src->format) && bytes == 4
                           ? (columns ? &prim::FilterColumnInt_8u_C4 : &prim::FilterRowInt_8u_C4)
                       : bytes == 1 ? (columns ? &prim::FilterColumnInt_8u_C1 : &prim::FilterRowInt_8u_C1)
                                    : nullptr;
  return filter && (*filter)(from, src->rowBytes, to, dst->rowBytes, pass.size, kernel, K, anchor,
                             divisor) == prim::StatusOk;
}

bool FloatPass(Direction direction, ImageBuffer* dst, const ImageBuffer* src, const float* kernel,
               int32_t K, int32_t gx, int32_t gy) {
  Pass pass;
  if (!HasPixels(src) || !HasPixels(dst) || !kernel) return false;
  if (dst->bytesPerPixel != 16 || src->bytesPerPixel != 16 || !Place(direction, *src, *dst, K, gx, gy, &pass))
    return false;
  const bool columns = direction == Direction::Columns;
  if (src->format == kFormatArgbFloat) {
    FilterAlphaFirst<float>(*src, dst, pass, kernel, K, columns ? src->rowBytes : 16, 1);
    return true;
  }
  if (src->format != kFormatBgraFloat) return false;
  const float* from = Floats(PixelAddress(src, pass.srcX, pass.srcY, 0));
  float* to = Floats(PixelAddress(dst, pass.dstX, pass.dstY, 0));
  const auto& filter = columns ? prim::FilterColumnFloat_32f_C4 : prim::FilterRowFloat_32f_AC4;
  return filter(from, src->rowBytes, to, dst->rowBytes, pass.size, kernel, K, columns ? gy : gx) ==
         prim::StatusOk;
}

// trunc(size) within 0..kMaxTentSize; NaN gives 0.
int32_t TentSize(float size) {
  if (!(size >= 1.0f)) return 0;
  return size >= kMaxTentSize ? kMaxTentSize : static_cast<int32_t>(size);
}

}  // namespace

int32_t TentWeightsInt(int32_t* weights, int32_t K) {
  int32_t sum = 0;
  for (int32_t i = 0; i < K; ++i) {
    weights[i] = std::min(i, K - 1 - i) + 1;
    sum += weights[i];
  }
  return sum;
}

float TentWeightsFloat(int32_t K, float* weights) {
  const int32_t n = (K + 1) / 2;
  const float total = static_cast<float>(n * ((n + 1) * 0.5) * 2 - ((K & 1) ? n : 0));
  const float scale = static_cast<float>(1.0 / total);
  for (int32_t i = 0; i < n; ++i) weights[i] = weights[K - 1 - i] = scale * static_cast<float>(i + 1);
  return total;
}

bool FilterColumns(ImageBuffer* dst, int32_t K, const ImageBuffer* src, const int32_t* kernel,
                   int32_t gx, int32_t gy, int32_t divisor) {
  return IntegerPass(Direction::Columns, dst, src, kernel, K, gx, gy, divisor);
}

bool FilterColumns(ImageBuffer* dst, int32_t K, const ImageBuffer* src, const float* kernel,
                   int32_t gx, int32_t gy) {
  return FloatPass(Direction::Columns, dst, src, kernel, K, gx, gy);
}

bool FilterRows(ImageBuffer* dst, const ImageBuffer* src, const int32_t* kernel, int32_t K,
                int32_t gx, int32_t gy, int32_t divisor) {
  return IntegerPass(Direction::Rows, dst, src, kernel, K, gx, gy, divisor);
}

bool FilterRows(ImageBuffer* dst, const ImageBuffer* src, const float* kernel, int32_t K,
                int32_t gx, int32_t gy) {
  return FloatPass(Direction::Rows, dst, src, kernel, K, gx, gy);
}

bool TentBlur(const ImageBuffer* src, ImageBuffer* dst, float sizeX, float sizeY,
              MemoryAllocator* allocator) {
  if (!HasPixels(src) || !HasPixels(dst)) return false;
  // Checked before anything is copied: a copy between pixel sizes would
  // misread both images.
  if (src->bytesPerPixel != dst->bytesPerPixel) return false;
  const int32_t kx = TentSize(sizeX), ky = TentSize(sizeY);
  if (kx < 1 || ky < 1) {
    if (src->data == dst->data && src->rowBytes == dst->rowBytes) return true;  // already in place
    return CopyImage(src, dst);
  }
  const bool floats = IsQuadFloat(src->format) && src->bytesPerPixel == 16;
  const bool bytes = (IsQuad8(src->format) && src->bytesPerPixel == 4) || src->bytesPerPixel == 1;
  if (!floats && !bytes) return false;

  const prim::ImageSize size = CommonSize(*src, *dst);
  const int32_t gx = kx / 2, gy = ky / 2;
  if (size.width > INT32_MAX - 2 * gx || size.height > INT32_MAX - 2 * gy) return false;
  ImageBuffer q, r;
  if (!q.Allocate(size.width + 2 * gx, size.height + 2 * gy, src->bytesPerPixel, allocator, dst->format, false) ||
      !r.Allocate(size.width + 2 * gx, size.height + 2 * gy, src->bytesPerPixel, allocator, dst->format, false))
    return false;
  CopyRect(src, &q, 0, 0, gx, gy, size.width, size.height);
  if ((src->format == kFormatArgb8 && dst->format == kFormatBgra8) ||
      (src->format == kFormatArgbFloat && dst->format == kFormatBgraFloat))
    ReverseChannels(&q, &q);

  // The margins repeat the pixels two inside the picture's edge; a picture
  // under 5 pixels has nothing two inside on both sides, and repeats its
  // own edge pixels in that direction.
  const int32_t insetX = size.width < 5 ? gx : gx + 2, insetY = size.height < 5 ? gy : gy + 2;
  ReplicateBorder(&q, &q, insetX, insetY);
  // An odd tent's column pass leaves the picture's last row to the margin
  // refill; where that refill starts at the edge itself, the row comes from
  // the one above it.
  const auto refill = [&] {
    if ((ky & 1) && insetY == gy)
      CopyRect(&r, &r, gx, gy + size.height - 2, gx, gy + size.height - 1, size.width, 1);
    ReplicateBorder(&r, &r, insetX, insetY);
    return true;
  };
  if (floats) {
    float horizontal[kMaxTentSize], vertical[kMaxTentSize];
    TentWeightsFloat(kx, horizontal);
    TentWeightsFloat(ky, vertical);
    return FilterColumns(&r, ky, &q, vertical, gx, gy) && refill() &&
           FilterRows(dst, &r, horizontal, kx, gx, gy);
  }
  int32_t horizontal[kMaxTentSize], vertical[kMaxTentSize];
  const int32_t sumX = TentWeightsInt(horizontal, kx), sumY = TentWeightsInt(vertical, ky);
  return FilterColumns(&r, ky, &q, vertical, gx, gy, sumY) && refill() &&
         FilterRows(dst, &r, horizontal, kx, gx, gy, sumX);
}

}  // namespace tw
