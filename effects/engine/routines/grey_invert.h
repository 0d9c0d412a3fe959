// A weighted grey and the negative of a picture.
#pragma once

#include "effects/engine/image_buffer.h"

namespace tw {

// Grey (weights 0.298 red, 0.586 green, 0.113 blue) of src written to the
// three colour channels of dst, which has src's pixel size; formats 0, 1, 3
// and 4 only.
bool GreyImage(const ImageBuffer* src, ImageBuffer* dst);

// Every component x becomes 1 - x (float pictures) or 255 - x (four-byte or
// one-byte pixels, by dst's pixel size); src and dst have the same pixel size.
bool InvertImage(const ImageBuffer* src, ImageBuffer* dst);

}  // namespace tw
