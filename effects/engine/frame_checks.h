// Checks of the host frames a library operation is handed: a frame passes
// when every pixel it describes can be read or written without leaving the
// rows it describes.
#pragma once
#include <cstdint>
#include <cstdlib>

#include "effects/engine/contracts.h"
#include "effects/engine/pixel_formats.h"
#include "primitives/core/memory.h"

namespace tw {

// Pixels of `bytesPerPixel` bytes each, a size of at least one pixel, rows
// that hold a row of pixels and a span the byte counts can address. Floats
// (16-byte pixels) are only ever read and written where they are aligned.
inline bool DescribesPixels(const FrameDescriptor* frame, int32_t bytesPerPixel) {
  if (!frame || !frame->pixels || frame->width < 1 || frame->height < 1) return false;
  if (frame->bytesPerPixel != bytesPerPixel || bytesPerPixel < 1) return false;
  if (bytesPerPixel == 16 &&
      (frame->rowStride % 4 != 0 || reinterpret_cast<uintptr_t>(frame->pixels) % 4 != 0)) {
    return false;
  }
  const int64_t row = static_cast<int64_t>(frame->width) * bytesPerPixel;
  const int64_t stride = std::llabs(static_cast<int64_t>(frame->rowStride));
  return stride >= row && stride * frame->height <= prim::kMaxAllocationBytes;
}

// A four-channel picture, 8-bit or float, with the pixel size of its format.
inline bool DescribesPicture(const FrameDescriptor* frame) {
  return frame && (IsQuad8(frame->format) || IsQuadFloat(frame->format)) &&
         DescribesPixels(frame, FormatPixelBytes(frame->format));
}

}  // namespace tw
