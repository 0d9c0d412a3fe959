// "Impressionist"'s brush stroke, shared with its tests.
#pragma once
#include <cstdint>

#include "effects/engine/image_buffer.h"

namespace tw {

// A straight stroke from (x, y) to (x2, y2), `thick` pixels across the line
// (at least 1), walked with Bresenham's rule; every pixel takes the whole
// colour (`image`'s pixel size, 4 or 16 bytes, alpha included). Pixels outside the
// image are skipped.
void PaintStroke(ImageBuffer* image, int32_t x, int32_t y, int32_t x2, int32_t y2, int32_t thick,
                 const uint8_t* colour);

}  // namespace tw
