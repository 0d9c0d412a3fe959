// Edge-preserving smoothing: a separable filter in the manner of a bilateral
// filter, in which every neighbour weighs by its distance along the row or
// column (spatial weight) times how close its value lies to the centre
// pixel's (range weight), followed by a tone curve. A horizontal pass fills a
// work image and a vertical pass the destination; all per-pixel arithmetic is
// integer with the tables below.
#pragma once
#include <cstdint>

#include "effects/engine/image_buffer.h"

namespace tw {

class MemoryAllocator;

constexpr int32_t kMaxSmoothingTaps = 619;

// The weight tables, in the caller's memory and rebuilt by every call.
struct SmoothingTables {
  uint32_t spatial[kMaxSmoothingTaps];  // entries 0..size - 1, adding up to about 256
  uint32_t range[511];  // range[255 + d] for value differences d = -255..255, 0..255
  uint8_t tone[256];
};

// spatial[0..n - 1] for an odd tap count n and spread s: about
// 255^2 e^-(g^2 / 2 s^2) over n positions g evenly from -(1.1 - s) / 2, the
// centre 255^2, then divided so they add up to about 256.
void BuildSpatialWeights(SmoothingTables* tables, int32_t n, float s);

// range[255 +- i] = about 255 e^-((i x / 255)^2).
void BuildRangeWeights(SmoothingTables* tables, float x);

// The identity for t = 0; larger t blends in an S-shaped sine curve and
// lifts every level by trunc(5 t). Levels are saturated to 0..255.
void BuildToneCurve(SmoothingTables* tables, float t);

// Smooths the common rectangle of src into dst (which may be src) with the
// settings spatial a, range b, size c and tone d (nominally 0..1); the size
// grows with the picture's height, doubled for a field (fieldFlag nonzero).
// Two one-channel (format 6) images are filtered as such; anything else runs
// on 8-bit four-channel work copies in format 0 (channels 0..2 filtered),
// converted from and back to src's and dst's own formats, from allocator.
// Nothing happens, and the result is false, for a missing image, allocator
// or tables, a work image that cannot be had or a format that cannot be
// converted: a render that needs the smoothing can then end with false.
bool EdgePreservingSmooth(SmoothingTables* tables, const ImageBuffer* src, ImageBuffer* dst,
                          MemoryAllocator* allocator, float a, float b, float c, float d,
                          uint8_t fieldFlag);

}  // namespace tw
