// Pixel work of the frame rendering on the locked pictures (32-bit B, G, R,
// A, each with its own row stride).
#pragma once
#include "effects/engine/contracts.h"

namespace tw::vegas {

// Copies `to`'s width and height in rows of width * 4 bytes from `from`.
void CopyPicture(const FrameDescriptor& from, const FrameDescriptor& to);

// Premultiplies straight samples in place: each colour byte becomes
// (c * a + 127) / 255; opaque pixels stay as they are.
void PremultiplyPicture(const FrameDescriptor& picture);

}  // namespace tw::vegas
