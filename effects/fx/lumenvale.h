// "Lumenvale Plus"'s halo window, shared with its tests.
#pragma once
#include <cstdint>

namespace tw {

// The halo's odd window (and border) in pixels for a picture of `height`
// rows (`field` 1 for one field of an interlaced frame) at the look's
// strength `amount`; "Halo" is held to 0..1 first.
int32_t LumenvaleHaloWindow(float halo, float amount, int32_t height, int32_t field);

}  // namespace tw
