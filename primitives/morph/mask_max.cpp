// Output rows of the element-by-element evaluation of general masks.
#include <limits>

#include "primitives/morph/morph_drivers.h"
#include "primitives/morph/running_max_impl.h"

namespace prim {
namespace {

// Every channel starts at `start`; a candidate replaces the current maximum
// unless the current one compares greater, so on equality and NaN the later
// value wins.
template <class T>
void MaskMaxRow(const T* src, int32_t srcStep, T* dst, int32_t count, const uint8_t* mask,
                int32_t maskWidth, int32_t maskHeight, T start) {
  using morph::kPixel;
  for (int32_t i = 0; i < count; ++i) {
    T acc[kPixel] = {start, start, start, start};
    for (int32_t j = 0; j < maskHeight; ++j) {
      const T* row = morph::RowAt(src, srcStep, j) + kPixel * i;
      const uint8_t* m = mask + static_cast<int64_t>(j) * maskWidth;
      for (int32_t k = 0; k < maskWidth; ++k)
        if (m[k]) morph::TakeMaxPixel(acc, row + kPixel * k);
    }
    morph::CopyPixel(acc, dst + kPixel * i);
  }
}

}  // namespace

void MaskMaxRow_8u_C4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t count,
                      const uint8_t* mask, int32_t maskWidth, int32_t maskHeight) {
  MaskMaxRow<uint8_t>(src, srcStep, dst, count, mask, maskWidth, maskHeight, 0);
}

void MaskMaxRow_32f_C4(const float* src, int32_t srcStep, float* dst, int32_t count,
                       const uint8_t* mask, int32_t maskWidth, int32_t maskHeight) {
  MaskMaxRow<float>(src, srcStep, dst, count, mask, maskWidth, maskHeight,
                    std::numeric_limits<float>::lowest());
}

}  // namespace prim
