// Argument checks and size settlement shared by both resizers.
#pragma once
#include <cstdint>

#include "primitives/core/types.h"

namespace prim {

// The checks both resizers make first, in order: pointers, sizes and region
// origin, region origin inside the source (a warning), destination size,
// factors. A factor that is not a finite number above 0 is refused: a NaN
// would otherwise settle a size of 1 and place samples far outside the source.
Status CheckResizeArguments(const void* source, ImageSize sourceSize, ImageRect region,
                            const void* destination, ImageSize destinationSize,
                            double xFactor, double yFactor);

// The region cut at the source image's right and bottom edges, and the
// destination size actually written.
struct ResizeExtent {
  int32_t regionWidth;
  int32_t regionHeight;
  int32_t width;
  int32_t height;
};

// Width first, then height; StatusResizeTooSmall when the region would become
// less than half a pixel wide (then the height is not examined) or high.
// Expects arguments that passed CheckResizeArguments.
Status SettleResizeExtent(ImageSize sourceSize, ImageRect region, ImageSize destinationSize,
                          double xFactor, double yFactor, ResizeExtent* extent);

}  // namespace prim
