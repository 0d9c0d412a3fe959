// 4-connected flood fill of a three-channel 8-bit image in place, and the size
// of the work buffer it needs. The fill allocates nothing: the caller's buffer
// holds its stack of spans.
#pragma once
#include <cstddef>
#include <cstdint>

#include "primitives/core/dispatch.h"

namespace prim {

// What a fill reports: the number of pixels filled, the new value, and the
// smallest rectangle (in region coordinates) holding every filled pixel.
struct FloodFillRegion {
  double area;
  double value[3];
  ImageRect rect;
};
static_assert(sizeof(FloodFillRegion) == 48 && offsetof(FloodFillRegion, value) == 8 &&
                  offsetof(FloodFillRegion, rect) == 32,
              "the region record's layout is shared with the effects library");

// Bytes of work buffer that a fill of a region of this size needs. Enough for
// every span the region can hold, so a fill never runs out; regions whose
// buffer would exceed 2147483647 bytes are refused with StatusSizeError.
PRIM_DISPATCHED(FloodFillBufferSize, (ImageSize roi, int32_t* size));

// Gives `newValue` to the 4-connected pixels of the seed's colour (all three
// channels equal) that contain the seed. Nothing is written, not even the
// record, when the seed already holds the new value. `buffer` holds at least
// FloodFillBufferSize bytes for this region.
PRIM_DISPATCHED(FloodFill4Connected_8u_C3, (uint8_t* image, int32_t step, ImageSize roi, ImagePoint seed,
                                            const uint8_t* newValue, FloodFillRegion* region,
                                            void* buffer));

}  // namespace prim
