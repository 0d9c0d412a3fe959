// The shape masks of "Dot Matrix": anti-aliased coverage bytes (0 outside,
// 255 inside), drawn at build time by dot_masks.py. Rows run from the
// shape's top to its bottom: the heart's lobes first and its point last,
// each digit's top first.
#pragma once
#include <cstdint>

namespace tw {

constexpr int32_t kDotMaskSide = 127;
constexpr int32_t kDigitGlyphCount = 10;
constexpr int32_t kDigitStripLength = kDotMaskSide * kDigitGlyphCount;

// 127 x 127.
extern const uint8_t kHeartMask[kDotMaskSide * kDotMaskSide];
// 1270 x 127: the glyphs "1" to "9", then "0", side by side.
extern const uint8_t kDigitStrip[kDigitStripLength * kDotMaskSide];

}  // namespace tw
