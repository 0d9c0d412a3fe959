// The image record: every picture the library works on, either a view of
// pixels that belong to somebody else (a host frame, a rectangle of another
// image) or pixels it allocated through a render's allocator.
#pragma once
#include <cstdint>

#include "effects/engine/contracts.h"

namespace tw {

class MemoryAllocator;

struct ImageBuffer {
  uint8_t* data = nullptr;  // lowest-addressed row; null when empty
  int32_t width = 0;
  int32_t height = 0;
  int32_t rowBytes = 0;  // always positive
  int32_t rowPixels = 0;  // rowBytes / bytesPerPixel
  int32_t bytesPerPixel = 0;  // 1, 2, 3, 4 or 16
  bool ownsData = false;
  bool bottomUp = false;  // carried from the host frame
  int32_t format = 0;  // PixelFormat
  MemoryAllocator* allocator = nullptr;  // served `data` (owning records only)

  ImageBuffer() = default;
  ~ImageBuffer() { Release(); }
  ImageBuffer(const ImageBuffer&) = delete;
  ImageBuffer& operator=(const ImageBuffer&) = delete;

  // Owning pixels from `allocator` (null: the library's own allocators). One
  // byte per pixel always gives the one-channel format. A failed allocation
  // leaves the record empty and gives false.
  bool Allocate(int32_t width, int32_t height, int32_t bytesPerPixel, MemoryAllocator* allocator,
                int32_t format, bool bottomUp);

  // A view of pixels owned elsewhere. A negative stride is turned into the
  // lowest-addressed row and a positive row step.
  bool WrapPixels(uint8_t* pixels, int32_t width, int32_t height, int32_t rowStride,
                  int32_t bytesPerPixel, int32_t format, bool bottomUp);

  // A view of a host frame; false for a null descriptor.
  bool WrapFrame(const FrameDescriptor* frame);

  // A view of the rectangle of `source` at (x, y); the caller keeps the
  // rectangle inside the source, and the view ends before the source does.
  void SubRect(const ImageBuffer& source, int32_t x, int32_t y, int32_t width, int32_t height);

  // Frees owned pixels through the allocator that served them, then empties
  // the record.
  void Release();

  // Empties the record without freeing anything.
  void Clear();

  // The record as a frame descriptor, for the frame processor's operations.
  void ToFrameDescriptor(FrameDescriptor* out) const;
};

// True for a record that holds pixels and a size of at least one pixel.
inline bool HasPixels(const ImageBuffer* image) {
  return image && image->data && image->width > 0 && image->height > 0;
}

}  // namespace tw
