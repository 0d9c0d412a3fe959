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

// Row `y` of an image.
template <class T = uint8_t>
inline T* RowOf(const ImageBuffer& image, int32_t y) {
  return reinterpret_cast<T*>(image.data + static_cast<ptrdiff_t>(y) * image.rowBytes);
}

}  // namespace tw
