#include "resample/resize_extent.h"

#include <algorithm>
#include <cmath>

#include "primitives/core/memory.h"

namespace prim {

namespace {

bool UsableFactor(double factor) { return factor > 0 && std::isfinite(factor); }

// Written count in one direction: the region's length times the factor, up to
// 1e-7 short of a whole number counting as that number, at most the
// destination's length and at least one pixel from half a pixel up. The limit
// is compared before truncating, so a product beyond int32 still gives the
// destination's length.
Status SettleLength(int32_t regionLength, double factor, int32_t destinationLength,
                    int32_t* written) {
  const double p = regionLength * factor + 1e-7;
  if (p >= destinationLength) {
    *written = destinationLength;
    return StatusOk;
  }
  const int32_t n = TruncToInt(p);
  if (n >= 1) {
    *written = n;
  } else if (p < 0.5) {
    return StatusResizeTooSmall;
  } else {
    *written = 1;
  }
  return StatusOk;
}

}  // namespace

Status CheckResizeArguments(const void* source, ImageSize sourceSize, ImageRect region,
                            const void* destination, ImageSize destinationSize,
                            double xFactor, double yFactor) {
  if (!source || !destination) return StatusNullPointer;
  if (sourceSize.width < 1 || sourceSize.height < 1 || region.x < 0 || region.y < 0 ||
      region.width < 1 || region.height < 1)
    return StatusSizeError;
  if (region.x >= sourceSize.width || region.y >= sourceSize.height) return StatusRoiOutsideSource;
  if (destinationSize.width < 1 || destinationSize.height < 1) return StatusSizeError;
  if (!UsableFactor(xFactor) || !UsableFactor(yFactor)) return StatusBadResizeFactor;
  return StatusOk;
}

Status SettleResizeExtent(ImageSize sourceSize, ImageRect region, ImageSize destinationSize,
                          double xFactor, double yFactor, ResizeExtent* extent) {
  extent->regionWidth = std::min(region.width, sourceSize.width - region.x);
  extent->regionHeight = std::min(region.height, sourceSize.height - region.y);
  const Status status =
      SettleLength(extent->regionWidth, xFactor, destinationSize.width, &extent->width);
  if (status != StatusOk) return status;
  return SettleLength(extent->regionHeight, yFactor, destinationSize.height, &extent->height);
}

}  // namespace prim
