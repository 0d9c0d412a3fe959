// Laying a top picture over a bottom picture by the top's alpha ("over"),
// with straight or premultiplied alpha. Paper Collage stacks its paper layers
// with it; the frame processor composites a render over a host's background.
#pragma once

#include "effects/engine/image_buffer.h"

namespace tw {

// top over bottom into dst on the common top-left rectangle of the three;
// dst may be top or bottom (each pixel is read before it is written). The
// format of top selects the path: 1 (8-bit, alpha first) and 3, 4 (float)
// have loops of their own that write all four channels, 0 (8-bit, alpha
// last) and every other code go to the compositing primitive. Every image
// must have the pixel size of the path (4 or 16 bytes); anything else gives
// false.
bool CompositeImages(ImageBuffer* dst, const ImageBuffer* top, const ImageBuffer* bottom,
                     bool premultiplied);

// A sheet of one colour laid over dst (8-bit, blue first) with straight
// alpha, on their common top-left rectangle: the same bytes as filling an
// image with `colour` (FillImage's 0x00RRGGBB order), copying `alpha` (one
// byte per pixel) into its channel 3 and compositing it over dst (straight
// alpha), without the image. False for other pixel sizes or formats.
bool CompositeColourOver(ImageBuffer* dst, uint32_t colour, const ImageBuffer* alpha);

}  // namespace tw
