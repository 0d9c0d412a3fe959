// Scaling of hue, saturation and value through 16-bit work planes, which keep
// the HSV conversions away from 8-bit rounding.
#pragma once
#include <cstdint>

#include "effects/engine/image_buffer.h"
#include "primitives/core/types.h"

namespace tw {

// A 16-bit image of 1..4 channels whose pixels always come from the aligned
// image allocators of the primitives, whatever the render's allocator.
struct WorkPlane16 {
  uint16_t* data = nullptr;  // first row; null when empty
  int32_t width = 0;
  int32_t height = 0;
  int32_t rowBytes = 0;  // as the allocator reported
  int32_t rowPixels = 0;  // rowBytes / (2 * channels)
  int32_t channels = 0;
  int32_t bytesPerChannel = 0;  // 2 once allocated
  bool ownsData = false;
  int32_t reserved[2] = {0, 0};
  int32_t roiWidth = 0;  // copies of width and height
  int32_t roiHeight = 0;

  WorkPlane16() = default;
  ~WorkPlane16() { Release(); }
  WorkPlane16(const WorkPlane16&) = delete;
  WorkPlane16& operator=(const WorkPlane16&) = delete;

  // Releases what the plane owns and takes width x height pixels of
  // `channels` 16-bit components; false when they cannot be allocated (or
  // the channel count is not 1..4), leaving no pixels.
  bool Allocate(int32_t channels, int32_t width, int32_t height);

  // Frees owned pixels; the plane is then empty.
  void Release();
};

// The middle of the scaling on 16-bit planes of at least `size`: rgb's
// channels 0..2 to hue, saturation and value in hsv, each multiplied by
// trunc(factor x 128) / 128 as below, and back to rgb. hsv is left holding
// the scaled HSV. False when a step fails.
bool ScaleHsvPlanes16(WorkPlane16* rgb, WorkPlane16* hsv, prim::ImageSize size, float hueFactor,
                      float saturationFactor, float valueFactor);

// src widened to 16 bits, its hue, saturation and value multiplied by
// trunc(factor x 128) / 128 (each constant keeps its low 16 bits, so 600
// acts as 88; results saturate at 65535), narrowed into dst over the common
// rectangle. Both images have 4 bytes per pixel and may be one; channel 3 is
// carried through. False, with dst unchanged, when a step fails.
bool ScaleHsv16(const ImageBuffer* src, ImageBuffer* dst, float hueFactor, float saturationFactor,
                float valueFactor);

}  // namespace tw
