/*
 * Copies pixels between ImageBuffers with the primitives' copy routines: the common top-left
 * rectangle, an offset rectangle, or one channel. Each function picks a routine from the source
 * format and both pixel sizes. It returns false when no routine fits the pair or when the
 * primitive reports failure. PixelAddress supplies the start addresses for the offset and channel
 * copies.
 */
#include "effects/engine/routines/pixel_copies.h"

#include <algorithm>

#include "effects/engine/routines/image_area.h"
#include "primitives/copy/copy.h"

namespace tw {

namespace {

// Float pixels are handed to the 32-bit integer copy routines through these word views.
const int32_t* Words(const uint8_t* bytes) { return reinterpret_cast<const int32_t*>(bytes); }
int32_t* Words(uint8_t* bytes) { return reinterpret_cast<int32_t*>(bytes); }

bool IsChannel(int32_t channel) { return channel >= 0 && channel <= 3; }

}  // namespace

// Does no bounds check; byteOffset selects a component byte. Example: x 2, y 3, 4 bytes per pixel
// and 100 row bytes give data + 308.
uint8_t* PixelAddress(const ImageBuffer* image, int32_t x, int32_t y, int32_t byteOffset) {
  if (!image || !image->data) return nullptr;
  return image->data + static_cast<ptrdiff_t>(x) * image->bytesPerPixel +
         static_cast<ptrdiff_t>(y) * image->rowBytes + byteOffset;
}

bool CopyImage(const ImageBuffer* src, ImageBuffer* dst) {
  if (!HasPixels(src) || !HasPixels(dst)) return false;
  // An image copied onto itself (steps converting in place) is already
  // there, once its formats are ones a copy accepts.
  const bool same =
      src->data == dst->data && src->rowBytes == dst->rowBytes && src->bytesPerPixel == dst->bytesPerPixel;
  const prim::ImageSize size = CommonSize(*src, *dst);
  // Pixel sizes are checked before the same-image shortcut, so an image whose pixel size disagrees
  // with its format fails even onto itself.
  if (IsQuadFloat(src->format)) {
    if (src->bytesPerPixel != 16 || dst->bytesPerPixel != 16) return false;
    return same || prim::Copy_32s_C4(Words(src->data), src->rowBytes, Words(dst->data), dst->rowBytes,
                             size) == prim::StatusOk;
  }
  if (IsQuad8(src->format)) {
    if (src->bytesPerPixel != 4 || dst->bytesPerPixel != 4) return false;
    return same || prim::Copy_8u_C4(src->data, src->rowBytes, dst->data, dst->rowBytes, size) ==
           prim::StatusOk;
  }
  // Single-byte copies are chosen by dst's pixel size, and src must match it.
  if (dst->bytesPerPixel == 1) {
    if (src->bytesPerPixel != 1) return false;
    return same || prim::Copy_8u_C1(src->data, src->rowBytes, dst->data, dst->rowBytes, size) ==
           prim::StatusOk;
  }
  return true;  // nothing to copy between these formats
}

bool CopyRect(const ImageBuffer* src, ImageBuffer* dst, int32_t srcX, int32_t srcY, int32_t dstX,
              int32_t dstY, int32_t width, int32_t height) {
  if (!HasPixels(src) || !HasPixels(dst)) return false;
  if (src->bytesPerPixel != dst->bytesPerPixel) return false;
  // Origins may equal the width or height, which gives an empty copy.
  if (srcX < 0 || srcY < 0 || dstX < 0 || dstY < 0) return false;
  // Origins inside both images, so the shrunk sizes cannot overflow.
  if (srcX > src->width || dstX > dst->width || srcY > src->height || dstY > dst->height) {
    return false;
  }
  // Clipped to both images. Example: src width 100 at srcX 90 and dst width 50 at dstX 45, with
  // width 20, copy min(20, 10, 5) = 5 columns.
  const prim::ImageSize size = {std::min({width, src->width - srcX, dst->width - dstX}),
                                std::min({height, src->height - srcY, dst->height - dstY})};
  const uint8_t* from = PixelAddress(src, srcX, srcY, 0);
  uint8_t* to = PixelAddress(dst, dstX, dstY, 0);
  prim::Status status;
  // The 4-byte 8-bit test comes before the single-channel 32-bit case, because both have 4-byte
  // pixels.
  if (IsQuad8(src->format) && src->bytesPerPixel == 4) {
    status = prim::Copy_8u_C4(from, src->rowBytes, to, dst->rowBytes, size);
  } else if (IsQuadFloat(src->format) && src->bytesPerPixel == 16) {
    status = prim::Copy_32s_C4(Words(from), src->rowBytes, Words(to), dst->rowBytes, size);
  } else if (src->bytesPerPixel == 1) {
    status = prim::Copy_8u_C1(from, src->rowBytes, to, dst->rowBytes, size);
  } else if (src->format == kFormatSingle32 && src->bytesPerPixel == 4) {
    status = prim::Copy_32s_C1(Words(from), src->rowBytes, Words(to), dst->rowBytes, size);
  } else {
    return false;
  }
  return status == prim::StatusOk;
}

bool CopyChannel(const ImageBuffer* src, ImageBuffer* dst, int32_t srcChannel,
                 int32_t dstChannel) {
  if (!HasPixels(src) || !HasPixels(dst)) return false;
  const prim::ImageSize size = CommonSize(*src, *dst);
  const int32_t srcBytes = src->bytesPerPixel;
  const int32_t dstBytes = dst->bytesPerPixel;
  prim::Status status;
  // The component size comes from src's format, and the direction from the two pixel sizes:
  // four-to-one, one-to-four or four-to-four.
  if (IsQuadFloat(src->format) || src->format == kFormatSingle32) {
    // 32-bit components.
    if (srcBytes == 16 && dstBytes == 4 && IsChannel(srcChannel)) {
      // The channel offset is counted in words here, so channel 2 of a float pixel starts 8 bytes
      // in.
      status = prim::CopyChannel_32s_C4C1(Words(src->data) + srcChannel, src->rowBytes,
                                          Words(dst->data), dst->rowBytes, size);
    } else if (srcBytes == 4 && dstBytes == 16 && IsChannel(dstChannel)) {
      status = prim::CopyToChannel_32s_C1C4(Words(src->data), src->rowBytes,
                                            Words(dst->data) + dstChannel, dst->rowBytes, size);
    } else if (srcBytes == 16 && dstBytes == 16 && IsChannel(srcChannel) &&
               IsChannel(dstChannel)) {
      status = prim::CopyChannel_32s_C4(Words(src->data) + srcChannel, src->rowBytes,
                                        Words(dst->data) + dstChannel, dst->rowBytes, size);
    } else {
      return false;
    }
  } else if (IsQuad8(src->format) || src->format == kFormatGray8 || srcBytes == 1) {
    // 8-bit components.
    if (srcBytes == 4 && dstBytes == 1 && IsChannel(srcChannel)) {
      // Here the channel offset is counted in bytes.
      status = prim::CopyChannel_8u_C4C1(src->data + srcChannel, src->rowBytes, dst->data,
                                         dst->rowBytes, size);
    } else if (srcBytes == 1 && dstBytes == 4 && IsChannel(dstChannel)) {
      status = prim::CopyToChannel_8u_C1C4(src->data, src->rowBytes, dst->data + dstChannel,
                                           dst->rowBytes, size);
    } else if (srcBytes == 4 && dstBytes == 4 && IsChannel(srcChannel) && IsChannel(dstChannel)) {
      status = prim::CopyChannel_8u_C4(src->data + srcChannel, src->rowBytes,
                                       dst->data + dstChannel, dst->rowBytes, size);
    } else {
      return false;
    }
  } else {
    return false;
  }
  return status == prim::StatusOk;
}

}  // namespace tw
