// Scaling of a region of a four-channel image, 8-bit or float, by independent
// horizontal and vertical factors (destination pixels per source pixel).
#pragma once
#include <cstdint>

#include "primitives/core/dispatch.h"

namespace prim {

// Interpolation codes of the resize entries.
enum : int32_t {
  InterpolationNearest = 1,
  InterpolationLinear = 2,
  InterpolationCubic = 4,
  InterpolationSupersample = 8,  // area averaging; reductions only
  InterpolationLanczos = 16,     // six taps, a = 3
};

// source points at the whole source image (not the region) of sourceSize
// pixels; destination at the destination region, of which at most
// destinationSize is written. Steps are in bytes. The kernels read up to three
// pixels beyond the region, never beyond the source image.
PRIM_FORWARDED(Resize_8u_C4,
               (const uint8_t* source, ImageSize sourceSize, int32_t sourceStep,
                ImageRect sourceRegion, uint8_t* destination, int32_t destinationStep,
                ImageSize destinationSize, double xFactor, double yFactor,
                int32_t interpolation));
PRIM_DISPATCHED(Resize_32f_C4,
                (const float* source, ImageSize sourceSize, int32_t sourceStep,
                 ImageRect sourceRegion, float* destination, int32_t destinationStep,
                 ImageSize destinationSize, double xFactor, double yFactor,
                 int32_t interpolation));

}  // namespace prim
