// In-place reorder of the four channels of every pixel: SSSE3 build, one byte
// shuffle per four pixels. This file is compiled for SSSE3, so it shares no
// inline code with the other builds.
#include <tmmintrin.h>

#include <cstddef>

#include "primitives/copy/copy.h"
#include "primitives/copy/copy_checks.h"

namespace prim::ssse3 {

Status SwapChannels_8u_C4_InPlace(uint8_t* image, int32_t step, ImageSize size,
                                  const int32_t* order) {
  if (Status s = copy_checks::SwapChannels(image, step, size, order)) return s;
  const int32_t o0 = order[0], o1 = order[1], o2 = order[2], o3 = order[3];
  // Byte 4p + k of four pixels takes byte 4p + order[k].
  alignas(16) uint8_t shuffle[16];
  for (int p = 0; p < 4; ++p)
    for (int k = 0; k < 4; ++k) shuffle[4 * p + k] = static_cast<uint8_t>(4 * p + order[k]);
  const __m128i control = _mm_load_si128(reinterpret_cast<const __m128i*>(shuffle));
  const ptrdiff_t width = size.width;
  for (int32_t y = 0; y < size.height; ++y, image += step) {
    ptrdiff_t x = 0;
    for (; x + 4 <= width; x += 4) {
      __m128i* p = reinterpret_cast<__m128i*>(image + 4 * x);
      _mm_storeu_si128(p, _mm_shuffle_epi8(_mm_loadu_si128(p), control));
    }
    for (; x < width; ++x) {
      uint8_t* p = image + 4 * x;
      const uint8_t old[4] = {p[0], p[1], p[2], p[3]};
      p[0] = old[o0];
      p[1] = old[o1];
      p[2] = old[o2];
      p[3] = old[o3];
    }
  }
  return StatusOk;
}

}  // namespace prim::ssse3
