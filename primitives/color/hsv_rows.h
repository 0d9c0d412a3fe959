// Per-row HSV kernels of the generic build; the processor builds finish each
// row's tail with them.
#pragma once
#include <cstdint>

namespace prim::color_detail {

// Rounding constant of the HSV conversions: added before truncation, so exact
// halves round down. Held in single precision, used in double.
constexpr float kHsvHalf = 0.499999f;

void RgbToHsvRow_8u(const uint8_t* src, uint8_t* dst, int32_t width);
void HsvToRgbRow_8u(const uint8_t* src, uint8_t* dst, int32_t width);
void RgbToHsvRow_16u(const uint16_t* src, uint16_t* dst, int32_t width);
void HsvToRgbRow_16u(const uint16_t* src, uint16_t* dst, int32_t width);

}  // namespace prim::color_detail
