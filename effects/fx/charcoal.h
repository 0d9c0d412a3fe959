// "Charcoal"'s derived stroke width and its contrast curve, shared with its
// tests.
#pragma once
#include <cstdint>

#include "effects/engine/image_buffer.h"

namespace tw {

// Width of the stroke spread: (2 amount thickness + 0.01) sqrt(height (1 +
// field) / 240), for a picture `height` rows high (`field` 1 for one field
// of an interlaced frame).
float CharcoalStrokeWidth(float amount, float thickness, int32_t height, int32_t field);

// The arctangent contrast curve for `strength` 0..1: the plain ramp (upper
// half one lower) at 0, point-symmetric about the middle and steeper as the
// strength grows. A strength outside 0..1 (a value from a file) is taken at
// the nearer end, where the curve stays within 0..255.
void BuildCharcoalContrastCurve(float strength, uint8_t table[256]);

// Bytes 0..2 of dst = curve[src byte], byte 3 copied, over the common
// rectangle of two images of four bytes per pixel (else false); dst may be
// src.
bool ApplyCharcoalContrast(ImageBuffer* dst, const ImageBuffer* src, float strength);

}  // namespace tw
