// The resizers behind the entries: the general driver (nearest, linear, cubic,
// six-tap) and area-averaging supersampling for reductions. T is uint8_t or
// float; steps are in bytes.
#pragma once
#include <cstdint>

#include "primitives/core/types.h"

namespace prim {

template <class T>
Status ResizeGeneral(const T* source, ImageSize sourceSize, int32_t sourceStep,
                     ImageRect sourceRegion, T* destination, int32_t destinationStep,
                     ImageSize destinationSize, double xFactor, double yFactor,
                     int32_t interpolation);

template <class T>
Status ResizeSupersample(const T* source, ImageSize sourceSize, int32_t sourceStep,
                         ImageRect sourceRegion, T* destination, int32_t destinationStep,
                         ImageSize destinationSize, double xFactor, double yFactor);

}  // namespace prim
