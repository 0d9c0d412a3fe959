// Neighbourhood filters over whole work images, edges replicated; source and
// destination may be one image.
#pragma once
#include <cstdint>

#include "effects/engine/image_buffer.h"

namespace tw {

// Makes `out` a new top-down image of src's pixel size, padX columns and padY
// rows larger on every side, filled with src's pixels and their replicated
// edges (1, 3 and 4 bytes per pixel; other sizes stay unfilled). Its pixels come
// from the library's own allocators whatever the render uses.
void MakePaddedCopy(const ImageBuffer* src, ImageBuffer* out, int32_t padX, int32_t padY);

// Median of the (2 radiusX + 1) x (2 radiusY + 1) window centred on every pixel
// of the common rectangle, colour channels only. False, and nothing written,
// unless both images hold pixels of four bytes, or when the window is too
// large or its working memory could not be had.
bool MedianFilter(const ImageBuffer* src, ImageBuffer* dst, int32_t radiusX, int32_t radiusY);

// The 3 x 3 sharpen of the colour channels of the common rectangle, edges
// replicated; src and dst may be one image, or views that overlap (the source
// is read as it was). False, and nothing written, unless both images hold
// pixels of four bytes, or when its working memory (two rows in place, a
// copy of the source for other overlapping views) could not be had.
bool Sharpen3x3(const ImageBuffer* src, ImageBuffer* dst);

}  // namespace tw
