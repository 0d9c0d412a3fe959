// Porter-Duff compositing of two 8-bit four-channel images: generic build,
// the operators written out as their table gives them.
#include <cstddef>

#include "primitives/arith/arith.h"
#include "primitives/arith/arith_checks.h"
#include "primitives/arith/div255.h"
#include "primitives/core/rows.h"

namespace prim::generic {

namespace {

inline uint32_t D(uint32_t v) { return Div255(v); }
inline uint32_t Clamp255(uint32_t v) { return v > 255 ? 255 : v; }

void CompositePixel(const uint8_t* a, const uint8_t* b, uint8_t* dst, int32_t type) {
  const uint32_t aA = a[3], aB = b[3], nA = 255 - aA, nB = 255 - aB;
  const bool premultiplied = type >= 6;
  uint32_t colour[3];
  for (int c = 0; c < 3; ++c) {
    // Straight colours are multiplied by their own alpha first.
    const uint32_t A = premultiplied ? a[c] : D(a[c] * aA);
    const uint32_t B = premultiplied ? b[c] : D(b[c] * aB);
    uint32_t v = 0;
    switch (type % 6) {
      case 0: v = A + D(B * nA); break;              // over
      case 1: v = D(A * aB); break;                  // in
      case 2: v = D(A * nB); break;                  // out
      case 3: v = D(A * aB) + D(B * nA); break;      // atop
      case 4: v = D(A * nB) + D(B * nA); break;      // xor
      case 5: v = Clamp255(A + B); break;            // plus
    }
    // Straight inputs never sum above 255; premultiplied ones may hold colours
    // above their alpha, so their sums are clamped.
    colour[c] = premultiplied ? Clamp255(v) : v;
  }
  uint32_t alpha = 0;
  switch (type % 6) {
    case 0: alpha = aA + D(aB * nA); break;
    case 1: alpha = D(aB * aA); break;
    case 2: alpha = D(aA * nB); break;
    case 3: alpha = aB; break;
    case 4: alpha = D(aA * nB) + D(aB * nA); break;
    case 5: alpha = Clamp255(aA + aB); break;
  }
  // Everything is read above, so the destination may be either source.
  dst[0] = static_cast<uint8_t>(colour[0]);
  dst[1] = static_cast<uint8_t>(colour[1]);
  dst[2] = static_cast<uint8_t>(colour[2]);
  dst[3] = static_cast<uint8_t>(alpha);
}

}  // namespace

Status AlphaComposite_8u_AC4(const uint8_t* a, int32_t stepA, const uint8_t* b, int32_t stepB,
                             uint8_t* dst, int32_t dstStep, ImageSize size, int32_t type) {
  if (Status s = arith_checks::Composite(a, b, dst, size, type)) return s;
  for (int32_t y = 0; y < size.height; ++y) {
    for (ptrdiff_t x = 0; x < size.width; ++x) CompositePixel(a + 4 * x, b + 4 * x, dst + 4 * x, type);
    a = AdvanceRows(a, stepA);
    b = AdvanceRows(b, stepB);
    dst = AdvanceRows(dst, dstStep);
  }
  return StatusOk;
}

}  // namespace prim::generic
