// "Watercolor"'s one derived size, shared with its tests.
#pragma once
#include <cstdint>

namespace tw {

// Radius of the median window for "Brush Width" on a picture of `height` rows
// (`field` 1 for one field of an interlaced frame), at most `largerSide`.
int32_t WatercolorMedianRadius(float brushWidth, int32_t height, int32_t field, int32_t largerSide);

}  // namespace tw
