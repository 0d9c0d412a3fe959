// In-place reorder of the four channels of every pixel: generic build.
#include "primitives/copy/copy.h"
#include "primitives/copy/copy_checks.h"
#include "primitives/core/rows.h"

namespace prim::generic {

Status SwapChannels_8u_C4_InPlace(uint8_t* image, int32_t step, ImageSize size,
                                  const int32_t* order) {
  if (Status s = copy_checks::SwapChannels(image, step, size, order)) return s;
  const int32_t o0 = order[0], o1 = order[1], o2 = order[2], o3 = order[3];
  for (int32_t y = 0; y < size.height; ++y, image = AdvanceRows(image, step)) {
    uint8_t* p = image;
    for (int32_t x = 0; x < size.width; ++x, p += 4) {
      // All four are read before any is written: indices may repeat.
      const uint8_t old[4] = {p[0], p[1], p[2], p[3]};
      p[0] = old[o0];
      p[1] = old[o1];
      p[2] = old[o2];
      p[3] = old[o3];
    }
  }
  return StatusOk;
}

}  // namespace prim::generic
