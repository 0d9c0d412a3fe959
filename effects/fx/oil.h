// "Oil"'s derived window sizes and its mode filter, shared with its tests and
// benchmarks.
#pragma once
#include <cstdint>

#include "effects/engine/image_buffer.h"
#include "effects/engine/memory_allocator.h"

namespace tw {

// The windows of one "Oil" render on a picture of `height` work rows
// (`field` 1 for one field of an interlaced frame), the mode window at most
// `largerSide` to each side and the median radius at most `largerSide`.
struct OilWindows {
  float scale;         // rows of the whole frame / 240
  int32_t halfWidth;   // mode window: 2 halfWidth + 1 columns
  int32_t halfHeight;  // and 2 halfHeight + 1 rows
  int32_t median;      // median radius; no median when 0 or less
};
OilWindows OilWindowsFor(float amount, float brushSize, float smoothing, int32_t height, int32_t field,
                         int32_t largerSide);

// Every pixel of dst's common area with src takes the colour of the most
// frequent brightness (77 R + 150 G + 29 B) >> 8 in its window of
// 2 halfWidth + 1 columns and 2 halfHeight + 1 rows, src's edges replicated
// beyond its borders: the first pixel of that brightness in row order, and
// among brightnesses of equal count the one that reached it first. Both
// forms give the same bytes; the literal one scans and searches each window
// as the definition reads and stays as the reference for the fast one.
// False, with dst unchanged, when the images are not four-byte ones, a half
// size is negative or the working arrays cannot be had.
bool OilModeFilterLiteral(const ImageBuffer* src, ImageBuffer* dst, int32_t halfWidth, int32_t halfHeight,
                          MemoryAllocator* allocator);
bool OilModeFilter(const ImageBuffer* src, ImageBuffer* dst, int32_t halfWidth, int32_t halfHeight,
                   MemoryAllocator* allocator);

}  // namespace tw
