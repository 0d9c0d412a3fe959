// Generic builds of the resize entries: area averaging for reductions that ask
// for it, the general driver for everything else.
#include "resample/resize.h"

#include "resample/resize_general.h"

namespace prim::generic {

namespace {

template <class T>
Status Resize(const T* source, ImageSize sourceSize, int32_t sourceStep, ImageRect sourceRegion,
              T* destination, int32_t destinationStep, ImageSize destinationSize, double xFactor,
              double yFactor, int32_t interpolation) {
  // A NaN factor fails the comparison and reaches the general driver, which
  // refuses it.
  if (interpolation == InterpolationSupersample && xFactor <= 1 && yFactor <= 1)
    return ResizeSupersample(source, sourceSize, sourceStep, sourceRegion, destination,
                             destinationStep, destinationSize, xFactor, yFactor);
  return ResizeGeneral(source, sourceSize, sourceStep, sourceRegion, destination, destinationStep,
                       destinationSize, xFactor, yFactor, interpolation);
}

}  // namespace

Status Resize_8u_C4(const uint8_t* source, ImageSize sourceSize, int32_t sourceStep,
                    ImageRect sourceRegion, uint8_t* destination, int32_t destinationStep,
                    ImageSize destinationSize, double xFactor, double yFactor,
                    int32_t interpolation) {
  return Resize(source, sourceSize, sourceStep, sourceRegion, destination, destinationStep,
                destinationSize, xFactor, yFactor, interpolation);
}

Status Resize_32f_C4(const float* source, ImageSize sourceSize, int32_t sourceStep,
                     ImageRect sourceRegion, float* destination, int32_t destinationStep,
                     ImageSize destinationSize, double xFactor, double yFactor,
                     int32_t interpolation) {
  return Resize(source, sourceSize, sourceStep, sourceRegion, destination, destinationStep,
                destinationSize, xFactor, yFactor, interpolation);
}

}  // namespace prim::generic
