// What the pixel format codes mean for the image routines: pixel sizes,
// component types and the place of alpha.
#pragma once
#include <cstdint>

#include "effects/engine/contracts.h"

namespace tw {

// 8-bit four-channel pictures (either channel order).
inline bool IsQuad8(int32_t format) { return format == kFormatBgra8 || format == kFormatArgb8; }

// Float four-channel pictures (either channel order).
inline bool IsQuadFloat(int32_t format) {
  return format == kFormatBgraFloat || format == kFormatArgbFloat;
}

// Bytes of one pixel of the format; 0 for codes that name no format.
inline int32_t FormatPixelBytes(int32_t format) {
  switch (format) {
    case kFormatBgra8:
    case kFormatArgb8:
    case kFormatSingle32:
      return 4;
    case kFormatBgraFloat:
    case kFormatArgbFloat:
      return 16;
    case kFormatGray8:
      return 1;
    default:
      return 0;
  }
}

// Component index of alpha: first in the reversed orders, last otherwise.
inline int32_t AlphaChannelOf(int32_t format) {
  return (format == kFormatArgb8 || format == kFormatArgbFloat) ? 0 : 3;
}

// 1/255 as the float constant the routines scale bytes with; 255 times it
// rounds to exactly 1.
constexpr float kByteToUnit = 0.003921569f;

}  // namespace tw
