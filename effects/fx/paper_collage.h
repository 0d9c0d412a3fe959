// "Paper Collage"'s layering steps, shared with its tests.
#pragma once
#include <cstdint>

#include "effects/engine/image_buffer.h"

namespace tw {

class MemoryAllocator;

constexpr int32_t kCollageMinLevels = 2;
constexpr int32_t kCollageMaxLevels = 8;

// The grey levels of `levelCount` (2..8) sheets and the map from a grey byte
// to its sheet's level; `balance` 0..1 moves the split between the lower and
// the upper sheets. Values outside those ranges are held to them.
void BuildCollageLevels(float balance, int32_t levelCount, uint8_t levels[kCollageMaxLevels],
                        uint8_t map[256]);

// Everything the layering needs besides the two pictures.
struct CollageLayout {
  float balance;
  int32_t levelCount;   // 2..8
  int32_t shadowOffset; // pixels, 0 for no shadows
  int32_t foreground;   // 0x00BBGGRR
  int32_t background;
  float blendColors;    // 0 colours from the two colours, 1 from the picture
  float angle;          // radians, the direction the shadows fall
  float inverseAmount;  // 1 - amount: how much each shadow keeps its sheet's colour
  int32_t field;        // 1 for one field of an interlaced frame
};

// Cuts the grey picture `grey` into sheets, colours each from `picture`
// and the layout, stacks them with their shadows and writes the stack into
// `grey`. False, with `grey` untouched, when an image could not be had; false
// also when a step failed part-way.
bool ComposeCollageLayers(const ImageBuffer* picture, ImageBuffer* grey, const CollageLayout& layout,
                          MemoryAllocator* allocator);

// The rounded 3 x 3 mean of a one-byte mask, in place, the mask's edge
// replicated beyond it. False, with the mask untouched, for an empty or
// other than one-byte image or when the temporary copy cannot be had.
bool SmoothMask3x3(ImageBuffer* mask, MemoryAllocator* allocator);

}  // namespace tw
