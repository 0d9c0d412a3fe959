// Pixel addressing, image and rectangle copies and channel moves between
// image records. Each routine works on the common top-left rectangle of its
// images unless it says otherwise, fails on an image without pixels, and
// never steps an image by a pixel size other than its own.
#pragma once
#include <cstdint>

#include "effects/engine/image_buffer.h"

namespace tw {

// data + x * bytesPerPixel + y * rowBytes + byteOffset; null for an empty
// image. No range check.
uint8_t* PixelAddress(const ImageBuffer* image, int32_t x, int32_t y, int32_t byteOffset);

// Copies the common rectangle: by src's format 16-byte pixels (float),
// 4-byte pixels (8-bit), else one byte per pixel when dst has one byte per
// pixel. Other format pairs copy nothing and report true.
bool CopyImage(const ImageBuffer* src, ImageBuffer* dst);

// Copies the rectangle at (srcX, srcY) of src to (dstX, dstY) of dst, shrunk
// to what fits in both. False for images of different pixel sizes, negative
// origins or an empty rectangle.
bool CopyRect(const ImageBuffer* src, ImageBuffer* dst, int32_t srcX, int32_t srcY, int32_t dstX,
              int32_t dstY, int32_t width, int32_t height);

// Copies one channel between a four-channel and a one-channel image or
// between two four-channel images of the same component size.
bool CopyChannel(const ImageBuffer* src, ImageBuffer* dst, int32_t srcChannel, int32_t dstChannel);

}  // namespace tw
