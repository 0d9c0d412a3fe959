// ColorAdjust: an effect's "Contrast", "Brightness", "Color" and "Color Shift"
// composed into one colour matrix and applied to a work image in one pass.
#pragma once
#include <cstdint>

#include "effects/engine/routines/color_matrix.h"
#include "effects/engine/image_buffer.h"
#include "effects/engine/memory_allocator.h"

namespace tw {

// The colour-matrix primitives' 3 x 4 form: row j is output channel j, with the
// weights of input channels 0, 1, 2 and the constant.
struct ChannelMatrix {
  float m[3][4];
};

// The matrix of the four controls (each 0..1; 0.5 is neutral but for
// contrast) for a source of pixel format `format`: hue rotation, then
// saturation, then the offset (in 8-bit units unless the format is float),
// then the gain.
ChannelMatrix ColorAdjustMatrix(float contrast, float brightness, float color, float colorShift,
                                int32_t format);

// Applies the controls from src into dst over their common top-left rectangle
// (src and dst may be one image); dst is taken to have src's format. Float
// results, alpha included, are clamped to 0..1; other formats are copied
// unchanged; alpha is dst's own (formats 0 and 3) or src's (formats 1 and 4).
// Temporaries come from `allocator`. False, and nothing written, for an
// image without pixels or one whose pixel size differs from the one src's
// format names (src's own for unknown formats); false also when a temporary
// could not be had.
bool ColorAdjust(const ImageBuffer* src, ImageBuffer* dst, float contrast, float brightness,
                 float color, float colorShift, MemoryAllocator* allocator);

// Clamps every component of a format-3 image to 0..1 (NaN stays); false and
// nothing done for any other format.
bool ClampFloatImage(ImageBuffer* image);

// The same for a float picture of either channel order (the clamp treats
// every component alike); false and nothing done for other pictures.
bool ClampFloatRect(ImageBuffer* image);

}  // namespace tw
