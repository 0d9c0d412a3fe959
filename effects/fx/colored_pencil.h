// "Colored Pencil"'s pencil-tone table and neighbourhood step, shared with
// its tests.
#pragma once
#include <cstdint>

#include "effects/engine/image_buffer.h"

namespace tw {

// Row j (a channel's own value) by column i (its largest difference from
// its neighbours): y = ((255 - j) / (1 + i / (3 sqrt(j + 1))) - (j / 100) i)
// P + j, saturated to 0..255 and truncated. Flat areas (i = 0) move from j
// toward white by the fraction P (0.3..1); strong edges keep j, and channels
// of 100 or more darken by (j / 100) i P.
constexpr int32_t kPencilToneTableBytes = 256 * 256;
void BuildPencilToneTable(float paleness, uint8_t table[kPencilToneTableBytes]);

// For every pixel of dst (at most the padded picture's inner size): each
// colour byte = table[Q0 byte][d], Q0 the pixel at the same place of the
// inner picture of `padded` (one pixel larger on every side) and d the
// largest difference of that byte from the six pixels in its own column and
// the one to its left, in its row and the rows above and below; byte 3 is
// Q0's. Four bytes per pixel (else false).
bool ShadePencil(const ImageBuffer* padded, ImageBuffer* dst, const uint8_t table[kPencilToneTableBytes]);

}  // namespace tw
