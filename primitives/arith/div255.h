// Division by 255 of the 8-bit multiplications and of compositing.
#pragma once
#include <cstdint>

namespace prim {

// floor(v / 255) for every v from 0 to 65025, every product of two bytes, by
// shifts and adds.
constexpr uint32_t Div255(uint32_t v) { return (v + (v >> 8) + 1) >> 8; }

}  // namespace prim
