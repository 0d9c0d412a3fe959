#include "effects/engine/routines/border_convolve_dilate.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "effects/engine/memory_allocator.h"
#include "effects/engine/routines/image_area.h"
#include "effects/engine/routines/pixel_copies.h"
#include "primitives/copy/copy.h"
#include "primitives/copy/copy_checks.h"
#include "primitives/filter/linear_filters.h"
#include "primitives/morph/morph.h"

namespace tw {
namespace {

// The edge-replicating fill with pixels moved whole: the float pictures' own
// form, and the form for a picture that already lies in place inside dst,
// whose rows are then left where they are rather than copied onto themselves.
template <int Bytes>
void PadAround(const uint8_t* picture, int32_t pictureStep, prim::ImageSize size, uint8_t* dst,
               int32_t dstStep, prim::ImageSize dstSize, int32_t top, int32_t left, bool inPlace) {
  const size_t pictureBytes = static_cast<size_t>(size.width) * Bytes;
  for (int32_t y = 0; y < dstSize.height; ++y) {
    const int32_t fromRow = std::clamp(y - top, 0, size.height - 1);
    const uint8_t* from = picture + static_cast<ptrdiff_t>(fromRow) * pictureStep;
    uint8_t* to = dst + static_cast<ptrdiff_t>(y) * dstStep;
    for (int32_t x = 0; x < left; ++x) std::memcpy(to + static_cast<size_t>(x) * Bytes, from, Bytes);
    uint8_t* inner = to + static_cast<size_t>(left) * Bytes;
    if (!inPlace || y - top != fromRow) std::memcpy(inner, from, pictureBytes);
    const uint8_t* last = from + pictureBytes - Bytes;
    for (int32_t x = left + size.width; x < dstSize.width; ++x)
      std::memcpy(to + static_cast<size_t>(x) * Bytes, last, Bytes);
  }
}

// Element (i, j) of a width x height window is set when its offset (dx, dy)
// from the centre (rx, ry) satisfies dx^2/rx^2 + dy^2/ry^2 <= 1, tested
// multiplied out in exact 64-bit integers so every build agrees on the rim.
// A radius of 0 sets nothing.
void FillEllipse(uint8_t* element, int32_t width, int32_t height) {
  std::memset(element, 0, static_cast<size_t>(width) * height);
  const int64_t rx = width / 2, ry = height / 2;
  if (rx == 0 || ry == 0) return;
  const int64_t rx2 = rx * rx, ry2 = ry * ry, limit = rx2 * ry2;
  for (int32_t i = 0; i < height; ++i)
    for (int32_t j = 0; j < width; ++j) {
      const int64_t dx = j - rx, dy = i - ry;
      element[static_cast<size_t>(i) * width + j] = dx * dx * ry2 + dy * dy * rx2 <= limit;
    }
}

const float* Floats(const uint8_t* bytes) { return reinterpret_cast<const float*>(bytes); }
float* Floats(uint8_t* bytes) { return reinterpret_cast<float*>(bytes); }

}  // namespace

bool ReplicateBorder(const ImageBuffer* src, ImageBuffer* dst, int32_t left, int32_t top) {
  if (!HasPixels(src) || !HasPixels(dst) || left < 0 || top < 0) return false;
  const int32_t bytes = src->bytesPerPixel;
  if (dst->bytesPerPixel != bytes) return false;
  // Float pictures move 16- or 4-byte pixels, 8-bit ones (and any pair of
  // one-byte images) 4- or 1-byte pixels.
  const bool floatForm = IsQuadFloat(src->format);
  const bool eightBitForm = IsQuad8(src->format) || bytes == 1;
  if (floatForm ? (bytes != 16 && bytes != 4) : !(eightBitForm && (bytes == 4 || bytes == 1)))
    return false;

  const bool oneImage = src->data == dst->data;
  if (oneImage && src->rowBytes != dst->rowBytes) return false;
  prim::ImageSize size = WholeSize(*src);
  const uint8_t* picture = src->data;
  if (oneImage || (src->width == dst->width && src->height == dst->height)) {
    const int64_t width = static_cast<int64_t>(src->width) - 2 * static_cast<int64_t>(left);
    const int64_t height = static_cast<int64_t>(src->height) - 2 * static_cast<int64_t>(top);
    if (width < 1 || height < 1) return false;
    size = {static_cast<int32_t>(width), static_cast<int32_t>(height)};
    picture = PixelAddress(src, left, top, 0);
  }
  const prim::ImageSize dstSize = WholeSize(*dst);

  if (!floatForm && !oneImage) {
    const auto& pad = bytes == 4 ? prim::CopyWithEdgePadding_8u_C4 : prim::CopyWithEdgePadding_8u_C1;
    return pad(picture, src->rowBytes, size, dst->data, dst->rowBytes, dstSize, top, left) ==
           prim::StatusOk;
  }
  if (prim::copy_checks::EdgePadding(picture, src->rowBytes, size, dst->data, dst->rowBytes,
                                     dstSize, top, left) != prim::StatusOk)
    return false;
  const auto pad = bytes == 16 ? PadAround<16> : bytes == 4 ? PadAround<4> : PadAround<1>;
  pad(picture, src->rowBytes, size, dst->data, dst->rowBytes, dstSize, top, left, oneImage);
  return true;
}

bool Convolve(ImageBuffer* dst, const ImageBuffer* src, const float* kernel, int32_t n,
              bool dstIsInner) {
  if (!HasPixels(src) || !HasPixels(dst) || !kernel || n < 1) return false;
  const int32_t bytes = src->bytesPerPixel;
  if (dst->bytesPerPixel != bytes) return false;
  const int32_t r = n / 2;
  const int32_t at = dstIsInner ? 0 : r;
  // The output, cut to what dst has room for at its place.
  const int64_t width = std::min(static_cast<int64_t>(src->width) - 2 * static_cast<int64_t>(r),
                                 static_cast<int64_t>(dst->width) - at);
  const int64_t height = std::min(static_cast<int64_t>(src->height) - 2 * static_cast<int64_t>(r),
                                  static_cast<int64_t>(dst->height) - at);
  if (width < 1 || height < 1) return false;
  const prim::ImageSize roi = {static_cast<int32_t>(width), static_cast<int32_t>(height)};
  const prim::ImageSize kernelSize = {n, n};
  const prim::ImagePoint anchor = {r, r};
  const uint8_t* from = PixelAddress(src, r, r, 0);
  uint8_t* to = PixelAddress(dst, at, at, 0);
  prim::Status status;
  if (IsQuadFloat(src->format) && bytes == 16) {
    status = prim::FilterFloat_32f_C4(Floats(from), src->rowBytes, Floats(to), dst->rowBytes, roi,
                                      kernel, kernelSize, anchor);
  } else if (IsQuad8(src->format) && bytes == 4) {
    status = prim::FilterFloat_8u_C4(from, src->rowBytes, to, dst->rowBytes, roi, kernel, kernelSize,
                                     anchor);
  } else if (bytes == 1) {
    status = prim::FilterFloat_8u_C1(from, src->rowBytes, to, dst->rowBytes, roi, kernel, kernelSize,
                                     anchor);
  } else {
    return false;
  }
  return status == prim::StatusOk;
}

bool ConvolveReplicated(ImageBuffer* dst, const ImageBuffer* src, const float* kernel, int32_t n,
                        MemoryAllocator* allocator) {
  if (!HasPixels(src) || !HasPixels(dst) || !kernel || n < 1) return false;
  const int32_t r = n / 2, w = src->width, h = src->height;
  if (w + 2 * static_cast<int64_t>(r) > INT32_MAX || h + 2 * static_cast<int64_t>(r) > INT32_MAX) return false;
  // Src's rectangle at (x, y) laid at (left, top) into a padded strip, whose
  // convolution lands at dst's (outX, outY).
  struct Strip {
    int32_t x, y, width, height, left, top, stripWidth, stripHeight, outX, outY;
  };
  // Every output pixel reads no further than r from its place: the interior
  // reads src alone, each margin a strip of the 2r edge rows or columns with
  // the pad beside them. A picture hardly wider or higher than the window, or
  // a destination that cuts it, is padded whole.
  const bool whole = w <= 4 * static_cast<int64_t>(r) || h <= 4 * static_cast<int64_t>(r) || dst->width < w ||
                     dst->height < h;
  Strip strips[4] = {{0, 0, w, 2 * r, r, r, w + 2 * r, 3 * r, 0, 0},
                     {0, h - 2 * r, w, 2 * r, r, 0, w + 2 * r, 3 * r, 0, h - r},
                     {0, 0, 2 * r, h, r, 0, 3 * r, h, 0, r},
                     {w - 2 * r, 0, 2 * r, h, 0, 0, 3 * r, h, w - r, r}};
  if (whole) strips[0] = {0, 0, w, h, r, r, w + 2 * r, h + 2 * r, 0, 0};
  ImageBuffer images[4];
  const int32_t count = whole ? 1 : r == 0 ? 0 : 4;
  // Every strip is had and padded before dst is touched: a refusal leaves it
  // as it was.
  for (int32_t i = 0; i < count; ++i) {
    const Strip& s = strips[i];
    ImageBuffer picture;
    picture.SubRect(*src, s.x, s.y, s.width, s.height);
    if (!images[i].Allocate(s.stripWidth, s.stripHeight, src->bytesPerPixel, allocator, src->format, src->bottomUp) ||
        !ReplicateBorder(&picture, &images[i], s.left, s.top))
      return false;
  }
  if (!whole && !Convolve(dst, src, kernel, n, false)) return false;
  for (int32_t i = 0; i < count; ++i) {
    ImageBuffer out;
    out.SubRect(*dst, strips[i].outX, strips[i].outY, dst->width - strips[i].outX, dst->height - strips[i].outY);
    if (!Convolve(&out, &images[i], kernel, n, true)) return false;
  }
  return true;
}

bool DilateEllipse(const ImageBuffer* src, ImageBuffer* dst, int32_t maskWidth, int32_t maskHeight) {
  if (!HasPixels(src) || !HasPixels(dst)) return false;
  if (maskWidth < 1 || maskHeight < 1 || static_cast<int64_t>(maskWidth) * maskHeight > INT32_MAX)
    return false;
  // The element comes from the C heap even when the render's images come
  // from the host.
  void* block = nullptr;
  if (!AllocRawBlock(nullptr, &block, static_cast<uint32_t>(maskWidth * maskHeight))) return false;
  uint8_t* element = static_cast<uint8_t*>(block);
  FillEllipse(element, maskWidth, maskHeight);

  bool done = true;
  const bool bytes = IsQuad8(src->format);
  if (bytes || IsQuadFloat(src->format)) {
    const int32_t pixelBytes = bytes ? 4 : 16;
    const prim::ImageSize roi = CommonSize(*src, *dst);
    const prim::ImageSize maskSize = {maskWidth, maskHeight};
    const prim::ImagePoint anchor = {maskWidth / 2, maskHeight / 2};
    prim::MorphState* state = nullptr;
    if (src->bytesPerPixel != pixelBytes || dst->bytesPerPixel != pixelBytes) {
      done = false;
    } else if (bytes) {
      done = prim::MorphStateInit_8u_C4(roi.width, element, maskSize, anchor, &state) == prim::StatusOk &&
             prim::Dilate_8u_C4(src->data, src->rowBytes, dst->data, dst->rowBytes, roi, 1, state) ==
                 prim::StatusOk;
    } else {
      done = prim::MorphStateInit_32f_C4(roi.width, element, maskSize, anchor, &state) == prim::StatusOk &&
             prim::Dilate_32f_C4(Floats(src->data), src->rowBytes, Floats(dst->data), dst->rowBytes, roi,
                                 1, state) == prim::StatusOk;
    }
    if (state) prim::MorphStateFree(state);
  }
  FreeRawBlock(nullptr, block);
  return done;
}

}  // namespace tw
