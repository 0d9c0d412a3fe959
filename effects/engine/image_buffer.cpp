/*
 * Fills and empties ImageBuffer records. Allocate takes owning pixels through AllocImageBuffer;
 * WrapPixels, WrapFrame and SubRect make views of pixels held elsewhere; Release gives owned
 * pixels back through FreeImageBuffer with the record's allocator and then empties it. Each of
 * these starts by releasing the record, so reusing a record never strands the pixels it owned.
 * ToFrameDescriptor turns a record back into a descriptor.
 */
#include "effects/engine/image_buffer.h"

#include <cstddef>

#include "effects/engine/memory_allocator.h"
#include "effects/engine/pixel_formats.h"

namespace tw {

bool ImageBuffer::Allocate(int32_t newWidth, int32_t newHeight, int32_t newBytesPerPixel,
                           MemoryAllocator* newAllocator, int32_t newFormat, bool newBottomUp) {
  // Earlier owned pixels go back through their own allocator before the fields that name it are
  // overwritten.
  Release();
  allocator = newAllocator;
  ownsData = true;
  width = newWidth;
  height = newHeight;
  bytesPerPixel = newBytesPerPixel;
  if (!AllocImageBuffer(newAllocator, &data, newWidth, newHeight, newBytesPerPixel, &rowBytes) ||
      !data) {
    // An image that could not be had is empty, so that nothing mistakes its
    // size for pixels.
    Clear();
    return false;
  }
  // Example: 4096 row bytes of 16-byte pixels give 256 pixels a row.
  rowPixels = rowBytes / newBytesPerPixel;
  format = newBytesPerPixel == 1 ? kFormatGray8 : newFormat;
  bottomUp = newBottomUp;
  return true;
}

bool ImageBuffer::WrapPixels(uint8_t* pixels, int32_t newWidth, int32_t newHeight,
                             int32_t rowStride, int32_t newBytesPerPixel, int32_t newFormat,
                             bool newBottomUp) {
  Release();
  // With a negative stride the pointer names the highest-addressed row: for height 3 and stride
  // -100 it moves back 200 bytes to the lowest row. A single row needs no move.
  if (rowStride < 0 && pixels && newHeight > 1) {
    pixels += static_cast<ptrdiff_t>(newHeight - 1) * rowStride;
  }
  data = pixels;
  width = newWidth;
  height = newHeight;
  // A stride of INT32_MIN has no positive counterpart; such a record gets no
  // row step rather than a wrapped one.
  rowBytes = rowStride == INT32_MIN ? 0 : (rowStride < 0 ? -rowStride : rowStride);
  bytesPerPixel = newBytesPerPixel;
  // A zero pixel size gives no pixels a row instead of a division by zero.
  rowPixels = newBytesPerPixel > 0 ? rowBytes / newBytesPerPixel : 0;
  format = newFormat;
  bottomUp = newBottomUp;
  return true;
}

bool ImageBuffer::WrapFrame(const FrameDescriptor* frame) {
  Release();
  if (!frame) return false;
  return WrapPixels(frame->pixels, frame->width, frame->height, frame->rowStride,
                    frame->bytesPerPixel, frame->format, frame->bottomUp != 0);
}

void ImageBuffer::SubRect(const ImageBuffer& source, int32_t x, int32_t y, int32_t newWidth,
                          int32_t newHeight) {
  // Read the source before releasing: it may be this record.
  uint8_t* pixels = source.data ? source.data + static_cast<ptrdiff_t>(y) * source.rowBytes +
                                      static_cast<ptrdiff_t>(x) * source.bytesPerPixel
                                : nullptr;
  const int32_t sourceRowBytes = source.rowBytes;
  const int32_t sourceRowPixels = source.rowPixels;
  const int32_t sourceBytesPerPixel = source.bytesPerPixel;
  const int32_t sourceFormat = source.format;
  // The source's fields were copied above, so releasing this record cannot lose them.
  if (&source == this) {
    // A view of itself would free the pixels it shows.
    if (ownsData) return;
  }
  Release();
  data = pixels;
  width = newWidth;
  height = newHeight;
  rowBytes = sourceRowBytes;
  rowPixels = sourceRowPixels;
  bytesPerPixel = sourceBytesPerPixel;
  format = sourceFormat;
  // A rectangle is always described top row first.
  bottomUp = false;
}

void ImageBuffer::Release() {
  // Views never free, since only Allocate sets ownsData.
  if (ownsData && data) FreeImageBuffer(allocator, data);
  Clear();
}

void ImageBuffer::Clear() {
  data = nullptr;
  width = height = rowBytes = rowPixels = bytesPerPixel = 0;
  ownsData = bottomUp = false;
  format = 0;
  allocator = nullptr;
}

void ImageBuffer::ToFrameDescriptor(FrameDescriptor* out) const {
  if (!out) return;
  out->pixels = data;
  out->width = width;
  out->height = height;
  // The stride goes out positive with the lowest-addressed row, so a frame wrapped with a negative
  // stride comes back as the same memory described the other way up.
  out->rowStride = rowBytes;
  out->bytesPerPixel = bytesPerPixel;
  out->hostWord1 = 0;
  out->hostWord2 = 0;
  out->format = format;
  out->bottomUp = bottomUp ? 1 : 0;
}

}  // namespace tw
