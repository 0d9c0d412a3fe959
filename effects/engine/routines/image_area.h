// Small helpers the image routines share: the common top-left area of two
// images and the checks every routine makes before touching pixels.
#pragma once
#include <algorithm>
#include <cstdint>

#include "effects/engine/image_buffer.h"
#include "effects/engine/pixel_formats.h"
#include "primitives/core/types.h"

namespace tw {

// The common top-left rectangle of two images.
inline prim::ImageSize CommonSize(const ImageBuffer& a, const ImageBuffer& b) {
  return {std::min(a.width, b.width), std::min(a.height, b.height)};
}

inline prim::ImageSize CommonSize(const ImageBuffer& a, const ImageBuffer& b,
                                  const ImageBuffer& c) {
  return {std::min({a.width, b.width, c.width}), std::min({a.height, b.height, c.height})};
}

inline prim::ImageSize WholeSize(const ImageBuffer& image) { return {image.width, image.height}; }

// True when the image holds pixels of `bytes` each: a routine that steps an
// image by a pixel size of its own choosing never reads or writes past it.
inline bool HasPixelsOf(const ImageBuffer* image, int32_t bytes) {
  return HasPixels(image) && image->bytesPerPixel == bytes;
}

// Whether the bytes from the first pixel to the last of a and b meet.
inline bool ImagesOverlap(const ImageBuffer& a, const ImageBuffer& b) {
  const auto end = [](const ImageBuffer& image) {
    return image.data + static_cast<ptrdiff_t>(image.rowBytes) * (image.height - 1) +
           static_cast<ptrdiff_t>(image.width) * image.bytesPerPixel;
  };
  return a.data < end(b) && b.data < end(a);
}
// Row `y` of an image.
template <class T = uint8_t>
inline T* RowOf(const ImageBuffer& image, int32_t y) {
  return reinterpret_cast<T*>(image.data + static_cast<ptrdiff_t>(y) * image.rowBytes);
}

}  // namespace tw
