// The pieces "Dot Matrix" builds its screen from: the mean colour of a cell
// and the drawers of its square, round and mask shapes on an 8-bit
// four-channel canvas (format 0). Shape rectangles are in pixel units, edges
// inclusive; partly covered pixels blend by their coverage. Colours are
// 0x00RRGGBB, a cell colour as read from a pixel. With `transparent`, a
// shape keeps its own colour and lays its coverage over the alpha below
// ("over"); without, its edges blend with the colours below.
#pragma once
#include <cstdint>

#include "effects/engine/image_buffer.h"

namespace tw {

// The mean of bytes 0..2 over the cell at (x, y), width x height, clipped to
// the image but divided by the whole cell's area; byte 3 is 0. An empty cell
// or image gives 0, 0, 0, 0. Returns `out`.
uint8_t* CellAverage(const ImageBuffer* image, int32_t x, int32_t y, int32_t width, int32_t height,
                     uint8_t out[4]);

void DrawSquare(ImageBuffer* image, uint32_t colour, bool transparent, float left, float top,
                float right, float bottom);

// What the last small circle drawn with it measured: the next circle whose
// rows and columns lie at the same distances from its centre (a screen of
// equal cells) paints the same coverage without measuring again.
struct CircleCache {
  static constexpr int32_t kSide = 32;  // circles up to this many pixels across
  int32_t columns = 0, rows = 0;
  float radius = 0;
  float dx2[kSide], dy2[kSide];  // squared column and row distances, in tenths
  int16_t codes[kSide][kSide];
};

// The ellipse fitted to the rectangle. Its distances come from the five-step
// Newton root, which runs long for large radii: large dots come out smaller
// than their rectangle.
void DrawCircle(ImageBuffer* image, float left, float top, float right, float bottom,
                uint32_t colour, bool transparent, CircleCache* cache = nullptr);

// The mask stretched over the rectangle, bilinearly sampled. With
// `glyphCount` above 0 the mask is a strip of that many glyphs side by side
// and the colour's brightness picks one (darkest the first); otherwise the
// whole row is one shape. The mask's last row lands on the rectangle's
// lowest-addressed row, or on its highest on an image flagged bottom-up.
void DrawMaskShape(ImageBuffer* image, uint32_t colour, bool transparent, const uint8_t* mask,
                   int32_t rowLength, int32_t glyphCount, float left, float top, float right,
                   float bottom);

}  // namespace tw
