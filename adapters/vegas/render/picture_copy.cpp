/*
 * Copies locked 32-bit pictures row by row and premultiplies straight alpha in place, stepping
 * each row by the picture's own stride so padded rows work.
 */
#include "adapters/vegas/render/picture_copy.h"

#include <cstring>

namespace tw::vegas {

void CopyPicture(const FrameDescriptor& from, const FrameDescriptor& to) {
  // The row length comes from `to` alone, so `from` must be at least as wide and as tall.
  const size_t rowBytes = static_cast<size_t>(to.width) * 4;
  for (int32_t y = 0; y < to.height; ++y) {
    std::memcpy(to.pixels + static_cast<ptrdiff_t>(y) * to.rowStride,
                from.pixels + static_cast<ptrdiff_t>(y) * from.rowStride, rowBytes);
  }
}

void PremultiplyPicture(const FrameDescriptor& picture) {
  for (int32_t y = 0; y < picture.height; ++y) {
    uint8_t* pixel = picture.pixels + static_cast<ptrdiff_t>(y) * picture.rowStride;
    for (int32_t x = 0; x < picture.width; ++x, pixel += 4) {
      const uint32_t alpha = pixel[3];
      if (alpha == 255) continue;
      // For example c = 200, a = 128: (25600 + 127) / 255 = 100; the added 127 rounds to the
      // nearest value.
      for (int c = 0; c < 3; ++c) pixel[c] = static_cast<uint8_t>((pixel[c] * alpha + 127) / 255);
    }
  }
}

}  // namespace tw::vegas
