// One-channel image routines the charcoal strokes are drawn with: a fixed
// grey, an edge image, a Gaussian stroke spread and the power function of its
// tone ramp. Each works on the common top-left rectangle of its images and is
// true when the primitives it called succeeded.
#pragma once
#include <cstdint>

#include "effects/engine/image_buffer.h"
#include "primitives/core/types.h"

namespace tw {

// grey = (1225 c0 + 2404 c1 + 467 c2) / 4096 of a 3- or 4-byte src into a
// 1-byte grey (channel 0 is blue in format 0, so blue weighs 1225).
bool GreyFixed(const ImageBuffer* src, ImageBuffer* grey);

// 8 x centre - the eight neighbours of a 1-byte src into a 1-byte dst,
// saturated to 0..255; borders read replicated edges.
bool EdgeImage(const ImageBuffer* src, ImageBuffer* dst);

// The kernel of the stroke spread for width t (> 0): radius r one more than
// the first i with exp(-i^2 / 2t^2) <= 0.01, searched no further than
// `limit`; 2r + 1 square, or 2 (r / 2) + 1 high (at least 3) with the field
// flag.
prim::ImageSize StrokeKernelSize(float width, bool fieldFlag, int32_t limit);

// Spreads src into dst (both of one pixel size) through an unnormalised
// Gaussian of width t: its centre weighs 1, so strokes widen and brighten.
// With `fieldFlag` the kernel is half as high and twice as steep vertically.
// False for a width that is not a finite number above 0; the radius is
// bounded by the picture's larger side. Pixel sizes other than 1, 3 and 4
// are left alone (true).
bool StrokeBlur(const ImageBuffer* src, ImageBuffer* dst, float width, bool fieldFlag);

// float(pow(x, y)) in double precision.
float PowerF(float x, float y);

}  // namespace tw
