// "Mosaic"'s tiling: a jittered grid of points joined into rows of bricks,
// cut into a white canvas, each brick flooded with the picture's average
// colour along its centre line, the seams closed with their neighbours'
// colours and, on request, soft dark borders drawn along the outlines. The
// layout depends only on the sizes and parameters: the random sequence
// restarts from the same seed on every call.
#pragma once
#include <cstdint>

#include "effects/engine/image_buffer.h"
#include "effects/engine/memory_allocator.h"

namespace tw {

// The grid for a picture of width x height: nx bricks across (the first and
// last are halves), ny brick rows, the cell width and row height in pixels,
// and the divisors of the random horizontal and vertical jitter. Counts and
// divisors are at least 1 whatever the picture's size and the parameters.
struct MosaicGrid {
  int32_t nx, ny;
  float cellWidth, rowHeight;
  int32_t jitterX, jitterY;
};
MosaicGrid MosaicGridFor(bool field, int32_t width, int32_t height, float tileScale, float jitterFactorX,
                         float jitterFactorY);

// Tiles `canvas` (arriving white and opaque) from `picture`, both 8-bit
// B, G, R, A, over their common area. The point grid and seed list come from
// `allocator`. False, with the canvas untouched, for pictures without 4-byte
// pixels or when a buffer cannot be had.
bool BuildMosaicTiles(bool field, const ImageBuffer* picture, ImageBuffer* canvas, float tileScale,
                      float jitterFactorX, float jitterFactorY, bool borders, MemoryAllocator* allocator);

// The pieces, in the order the builder runs them. Canvases and pictures are
// 8-bit four-channel; a pixel whose four bytes are all 0 is a cut (seam).

// Zeroes the four bytes of every pixel of the line, each point clamped into
// the canvas.
void DrawCutLine(ImageBuffer* canvas, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

// The average red, green and blue along the same points as DrawCutLine, as
// 0x00RRGGBB; 0 when an end lies outside the picture.
uint32_t AverageLineColor(const ImageBuffer& picture, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

// A brick's seed: its colour (0x00RRGGBB) and where its flood starts.
struct MosaicSeed {
  uint32_t colour;
  int32_t x, y;
};

// What flooding a canvas needs, had before anything is cut into it: a
// three-channel copy of the canvas, in which the bricks are flooded, and the
// fill's work buffer.
class TileFloodWork {
 public:
  explicit TileFloodWork(const ImageBuffer& canvas);
  ~TileFloodWork();
  TileFloodWork(const TileFloodWork&) = delete;
  TileFloodWork& operator=(const TileFloodWork&) = delete;
  bool Ready() const { return tiles_ && buffer_; }

 private:
  friend bool FloodFillTiles(ImageBuffer*, const MosaicSeed*, int32_t, TileFloodWork*);
  int32_t width_, height_;
  uint8_t* tiles_ = nullptr;
  int32_t tilesStep_ = 0;
  void* buffer_ = nullptr;
  int32_t bufferBytes_ = 0;
};

// Floods every brick from its seed, in list order. A seed on a seam starts
// from its first neighbour off the seam (left, right, up, down) or is
// skipped; a later seed in a flooded brick floods it again. Seams stay cut.
bool FloodFillTiles(ImageBuffer* canvas, const MosaicSeed* seeds, int32_t count, TileFloodWork* work);

// Gives every cut pixel the mean colour of its non-cut neighbours (below,
// above, right, left), scanning rows top down; its alpha stays 0.
bool FillCutPixels(ImageBuffer* canvas);

// Multiplies a pixel's colour by f (0..1) in 255ths; false outside the canvas.
bool DarkenPixel(ImageBuffer* canvas, int32_t x, int32_t y, float f);

// An antialiased line that darkens instead of painting: a pixel is
// multiplied by its distance from the line.
void DrawSoftLine(ImageBuffer* canvas, double x0, double y0, double x1, double y1);

}  // namespace tw
