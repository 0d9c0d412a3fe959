// Hue, saturation and value forms of four-channel pictures, and the
// saturation curve built on them.
//
// The HSV form has the picture's pixel size and holds hue, saturation, value
// and alpha in this memory order whatever the picture's channel order; float
// components lie in 0..1 (hue 1 = 360 degrees). The hue formula gives the
// first colour component of a format-0 pixel (blue) the place the usual
// definition gives red, so pure blue has hue 0 and pure red 240 degrees.
#pragma once

#include "effects/engine/image_buffer.h"

namespace tw {

// By src's format, over the common rectangle: 0 and 1 (four bytes per pixel)
// and 3 and 4 (float); dst has src's pixel size. False for any other format
// or pixel size.
bool ConvertToHsv(const ImageBuffer* src, ImageBuffer* dst);

// The inverse, by dst's format; hsv and dst may be one image.
bool ConvertFromHsv(const ImageBuffer* hsv, ImageBuffer* dst);

// Pushes every pixel's saturation up (amount 0..1, 1 = full) or down (amount
// -1..0, -1 = grey) through a 256-entry table of the 8-bit HSV form. Amounts
// beyond -1..1 are limited to it; NaN acts as 0, which copies the picture.
// 8-bit pictures (formats 0 and 1) only.
bool SaturationCurve(const ImageBuffer* src, ImageBuffer* dst, float amount);

}  // namespace tw
