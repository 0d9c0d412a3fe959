/*
 * Computes a cell's mean colour and draws anti-aliased squares, ellipses and mask shapes onto an
 * 8-bit, four-byte-per-pixel canvas. Each drawer rejects a bad rectangle, clips it to the image,
 * works out a coverage of 0..255 for each pixel and writes it through PutColour, BlendColour and
 * CoverAlpha. DrawCircle turns distances past the rim into codes (-1 outside, 256 inside, else a
 * weight) and can reuse them through a CircleCache that the caller passes to one circle after
 * another. DrawMaskShape samples a coverage table bilinearly, picks a glyph by brightness and
 * turns rows over for bottom-up images.
 */
#include "effects/fx/dot_shapes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "effects/engine/routines/image_area.h"
#include "effects/engine/routines/table_math.h"

namespace tw {

namespace {

// The mask rows: 127 of them, the last one 126.
constexpr int32_t kMaskLastRow = 126;

// Four bytes per pixel and no bounds check: every caller clips x and y to the image first.
uint8_t* PixelAt(const ImageBuffer& image, int32_t x, int32_t y) { return RowOf(image, y) + x * 4; }

// Colour 0x00RRGGBB goes to bytes 0, 1, 2 as BB, GG, RR; alpha is left alone.
void PutColour(uint8_t* pixel, uint32_t colour) {
  pixel[0] = static_cast<uint8_t>(colour);
  pixel[1] = static_cast<uint8_t>(colour >> 8);
  pixel[2] = static_cast<uint8_t>(colour >> 16);
}

// Each colour byte (colour * weight + old * (255 - weight)) >> 8.
void BlendColour(uint8_t* pixel, uint32_t colour, int32_t weight) {
  // The shift divides by 256, not 255, so full weight never quite reaches the colour: 200 at
  // weight 255 over 0 gives (200 * 255) >> 8 = 199.
  for (int k = 0; k < 3; ++k) {
    const int32_t c = static_cast<int32_t>((colour >> (8 * k)) & 0xFF);
    pixel[k] = static_cast<uint8_t>((c * weight + pixel[k] * (255 - weight)) >> 8);
  }
}

// Coverage `weight` (0..255) laid over the alpha below.
void CoverAlpha(uint8_t* pixel, int32_t weight) {
  // Weight 128 over alpha 0 gives 127; over alpha 255 it gives (32640 + 32385) >> 8 = 254.
  pixel[3] = static_cast<uint8_t>((weight * 255 + (255 - weight) * pixel[3]) >> 8);
}

}  // namespace

uint8_t* CellAverage(const ImageBuffer* image, int32_t x, int32_t y, int32_t width, int32_t height,
                     uint8_t out[4]) {
  // Zeroed first, so every early return hands back black with alpha 0.
  out[0] = out[1] = out[2] = out[3] = 0;
  if (!HasPixelsOf(image, 4) || width <= 0 || height <= 0 || x < 0 || y < 0) return out;
  // Widened to 64 bits so that x + width cannot overflow; x and y are already known to be
  // non-negative.
  const int32_t x0 = std::min(x, image->width), x1 = static_cast<int32_t>(std::min<int64_t>(int64_t{x} + width, image->width));
  const int32_t y0 = std::min(y, image->height), y1 = static_cast<int32_t>(std::min<int64_t>(int64_t{y} + height, image->height));
  uint64_t sums[3] = {0, 0, 0};
  for (int32_t row = y0; row < y1; ++row) {
    const uint8_t* p = PixelAt(*image, x0, row);
    for (int32_t col = x0; col < x1; ++col, p += 4) {
      sums[0] += p[0];
      sums[1] += p[1];
      sums[2] += p[2];
    }
  }
  // A cell cut by the picture's edge still divides by its whole area.
  const uint64_t area = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  // The area is never 0, because width and height are positive. Example: a 4 x 4 cell with only 8
  // pixels of 200 inside the image gives 1600 / 16 = 100.
  for (int k = 0; k < 3; ++k) out[k] = static_cast<uint8_t>(sums[k] / area);
  return out;
}

void DrawSquare(ImageBuffer* image, uint32_t colour, bool transparent, float left, float top,
                float right, float bottom) {
  // Written as a negated test so that a NaN edge also draws nothing.
  if (!HasPixelsOf(image, 4) || !(left <= right && top <= bottom)) return;
  const float maxX = static_cast<float>(image->width - 1);
  const float maxY = static_cast<float>(image->height - 1);
  // Clamping can swap an edge past its opposite, for example a rectangle wholly right of the
  // image; the test below catches that.
  left = std::min(std::max(left, 0.0f), maxX);
  right = std::max(std::min(right, maxX), 0.0f);
  top = std::min(std::max(top, 0.0f), maxY);
  bottom = std::max(std::min(bottom, maxY), 0.0f);
  if (left > right || top > bottom) return;

  // Partial pixels at both ends: with top 2.25 row 2 gets 0.75, and with bottom 5.5 row 6 (the
  // ceiling) gets 5.5 + 1 - 6 = 0.5.
  const int32_t lastRow = static_cast<int32_t>(std::ceil(bottom));
  const int32_t lastColumn = static_cast<int32_t>(std::ceil(right));
  for (int32_t y = static_cast<int32_t>(top); y <= lastRow; ++y) {
    float rowCover = 1.0f;
    if (top > y) {
      rowCover = 1.0f - top + static_cast<float>(y);
    } else if (bottom < y) {
      rowCover = bottom + 1.0f - static_cast<float>(y);
    }
    for (int32_t x = static_cast<int32_t>(left); x <= lastColumn; ++x) {
      float cover = rowCover;
      if (left > x) {
        cover *= 1.0f - left + static_cast<float>(x);
      } else if (right < x) {
        cover *= right + 1.0f - static_cast<float>(x);
      }
      uint8_t* pixel = PixelAt(*image, x, y);
      // Fully covered pixels become opaque whatever lay below.
      if (cover >= 1.0f) {
        PutColour(pixel, colour);
        pixel[3] = 255;
        continue;
      }
      // Truncated: a cover of 0.5 gives weight 127.
      const int32_t weight = static_cast<int32_t>(255.0f * cover);
      // When transparent, the colour is written whole and only alpha carries the partial coverage.
      if (transparent) {
        PutColour(pixel, colour);
      } else {
        BlendColour(pixel, colour, weight);
      }
      // Over what lies below, as the other drawers do: overlapping edges of
      // neighbouring squares leave no see-through seam.
      CoverAlpha(pixel, weight);
    }
  }
}

namespace {

// What a circle does to one pixel, from its distance d past the rim.
constexpr int16_t kOutside = -1, kInside = 256;
// The negated test also sends NaN outside. Example: d = 0.25 gives 255 - 63 = 192.
int16_t CoverageCode(float d) {
  if (!(d < 1.0f)) return kOutside;  // outside, or too far to measure (past float's range)
  if (d <= 0.0f) return kInside;
  return static_cast<int16_t>(255 - static_cast<int32_t>(255.0f * d));
}

// The codes of one row of a circle: its squared row distance dy2 against the
// columns' squared distances dx2.
void CodeRow(const float* dx2, int32_t count, float dy2, float radius, int16_t* codes) {
  // Sums and roots are held in fixed stack arrays, so rows are done 64 columns at a time.
  constexpr int32_t kBatch = 64;
  float sums[kBatch], roots[kBatch];
  for (int32_t first = 0; first < count; first += kBatch) {
    const int32_t n = std::min(kBatch, count - first);
    for (int32_t i = 0; i < n; ++i) sums[i] = dx2[first + i] + dy2;
    NewtonSqrtRow(sums, roots, n);
    for (int32_t i = 0; i < n; ++i) codes[first + i] = CoverageCode(10.0f * roots[i] - radius);
  }
}

// The same per-pixel rule as DrawSquare, with the code as the weight.
void PaintCode(uint8_t* pixel, int16_t code, uint32_t colour, bool transparent) {
  if (code == kOutside) return;
  if (code == kInside) {
    PutColour(pixel, colour);
    pixel[3] = 255;
    return;
  }
  if (transparent) {
    PutColour(pixel, colour);
  } else {
    BlendColour(pixel, colour, code);
  }
  CoverAlpha(pixel, code);
}

}  // namespace

void DrawCircle(ImageBuffer* image, float left, float top, float right, float bottom,
                uint32_t colour, bool transparent, CircleCache* cache) {
  if (!HasPixelsOf(image, 4) || !(left <= right && top <= bottom)) return;
  const float xm = (left + right) / 2;
  const float ym = (top + bottom) / 2;
  // The larger half-side is the radius, and aspect stretches row distances to match. A 20 x 10
  // rectangle gives radius 10 and aspect 2, so a row 5 away counts as 10.
  const float radius = std::max(ym - top, xm - left);
  const float aspect = std::max(1.0f, right - left) / std::max(1.0f, bottom - top);
  const float maxX = static_cast<float>(image->width - 1);
  const float maxY = static_cast<float>(image->height - 1);
  // One pixel beyond the rectangle on each side leaves room for the anti-aliased rim, held inside
  // the image.
  const float lastRow = std::min(maxY, bottom + 1);
  const float lastColumn = std::min(maxX, right + 1);
  const int32_t firstColumn = static_cast<int32_t>(std::max(0.0f, std::min(left - 1, maxX)));
  const int32_t firstRow = static_cast<int32_t>(std::max(0.0f, std::min(top - 1, maxY)));
  int32_t columns = 0, rows = 0;
  while (static_cast<float>(firstColumn + columns) <= lastColumn) ++columns;
  while (static_cast<float>(firstRow + rows) <= lastRow) ++rows;
  // If the margin lies wholly before the image, no column or row passes the count and nothing is
  // drawn.
  if (columns == 0 || rows == 0) return;

  // A pixel's distance from the centre follows from its column's and its
  // row's alone: 10 NewtonSqrt(dx^2 + dy^2) - radius, in tenths.
  auto dxSquared = [&](int32_t i) {
    // Distances are scaled to tenths before the root, and CodeRow multiplies the root by 10, which
    // brings them back to pixels.
    const float dx = 0.1f * (static_cast<float>(firstColumn + i) - xm);
    return dx * dx;
  };
  auto dySquared = [&](int32_t j) {
    const float dy = 0.1f * (static_cast<float>(firstRow + j) - ym) * aspect;
    return dy * dy;
  };
  auto paintRow = [&](int32_t j, const int16_t* codes) {
    uint8_t* pixel = PixelAt(*image, firstColumn, firstRow + j);
    for (int32_t i = 0; i < columns; ++i, pixel += 4) PaintCode(pixel, codes[i], colour, transparent);
  };

  // The cache holds at most kSide x kSide codes; anything larger takes the batched path below.
  if (cache && columns <= CircleCache::kSide && rows <= CircleCache::kSide) {
    // A circle whose rows and columns lie at the distances of the last one
    // cached has its codes already.
    float dx2[CircleCache::kSide], dy2[CircleCache::kSide];
    for (int32_t i = 0; i < columns; ++i) dx2[i] = dxSquared(i);
    for (int32_t j = 0; j < rows; ++j) dy2[j] = dySquared(j);
    // Exact bit patterns are compared, so any difference in the float values forces a fresh
    // measurement.
    const bool same = cache->columns == columns && cache->rows == rows &&
                      std::memcmp(&cache->radius, &radius, sizeof radius) == 0 &&
                      std::memcmp(cache->dx2, dx2, sizeof(float) * columns) == 0 &&
                      std::memcmp(cache->dy2, dy2, sizeof(float) * rows) == 0;
    if (!same) {
      cache->columns = columns;
      cache->rows = rows;
      cache->radius = radius;
      std::memcpy(cache->dx2, dx2, sizeof(float) * columns);
      std::memcpy(cache->dy2, dy2, sizeof(float) * rows);
      for (int32_t j = 0; j < rows; ++j) CodeRow(dx2, columns, dy2[j], radius, cache->codes[j]);
    }
    // Both the cached and the freshly filled codes are painted from the cache.
    for (int32_t j = 0; j < rows; ++j) paintRow(j, cache->codes[j]);
    return;
  }

  // Larger circles row by row, the columns' distances in batches.
  constexpr int32_t kBatch = 256;
  float dx2[kBatch];
  int16_t codes[kBatch];
  // Column batches bound the stack arrays; each row's codes are recomputed within each batch.
  for (int32_t first = 0; first < columns; first += kBatch) {
    const int32_t n = std::min(kBatch, columns - first);
    for (int32_t i = 0; i < n; ++i) dx2[i] = dxSquared(first + i);
    for (int32_t j = 0; j < rows; ++j) {
      CodeRow(dx2, n, dySquared(j), radius, codes);
      uint8_t* pixel = PixelAt(*image, firstColumn + first, firstRow + j);
      for (int32_t i = 0; i < n; ++i, pixel += 4) PaintCode(pixel, codes[i], colour, transparent);
    }
  }
}

void DrawMaskShape(ImageBuffer* image, uint32_t colour, bool transparent, const uint8_t* mask,
                   int32_t rowLength, int32_t glyphCount, float left, float top, float right,
                   float bottom) {
  // The negated comparison turns away NaN edges as well.
  if (!HasPixelsOf(image, 4) || !mask || rowLength < 1 || !(left <= right && top <= bottom)) return;
  // Only the part of the rectangle inside the image is drawn; a shape wholly
  // outside draws nothing (pulled onto the edge, it would sample the mask
  // outside its rows).
  const float firstColumnF = std::max(0.0f, std::ceil(left));
  const float lastColumnF = std::min(static_cast<float>(image->width - 1), std::floor(right));
  const float firstRowF = std::max(0.0f, std::ceil(top));
  const float lastRowF = std::min(static_cast<float>(image->height - 1), std::floor(bottom));
  if (firstColumnF > lastColumnF || firstRowF > lastRowF) return;
  const int32_t firstColumn = static_cast<int32_t>(firstColumnF);
  const int32_t lastColumn = static_cast<int32_t>(lastColumnF);
  const int32_t firstRow = static_cast<int32_t>(firstRowF);
  const int32_t lastRow = static_cast<int32_t>(lastRowF);

  // For the digit strip this is 1270 / 10 = 127 columns per glyph.
  const int32_t glyphWidth = glyphCount > 0 ? rowLength / glyphCount : 0;
  // Maps the rectangle's height onto mask rows 0..126. A single-row rectangle samples only j = 0,
  // which is the mask's last row.
  const float scaleY = firstRow == lastRow ? 0.0f : static_cast<float>(kMaskLastRow) / (bottom - top);
  const float scaleX = firstColumn == lastColumn
                           ? 0.0f
                           : static_cast<float>((glyphWidth > 0 ? glyphWidth : rowLength) - 1) / (right - left);
  int32_t glyphOffset = 0;
  if (glyphCount > 0) {
    // Example: grey 128 in each channel gives 128 / 255 * 9 + 0.5 = 5.02, so glyph 5, the sixth in
    // the strip.
    const float brightness = static_cast<float>((colour & 0xFF) + ((colour >> 8) & 0xFF) + ((colour >> 16) & 0xFF));
    const int32_t glyph =
        static_cast<int32_t>(brightness / 3.0f / 255.0f * static_cast<float>(glyphCount - 1) + 0.5f);
    glyphOffset = glyph * glyphWidth;
  }

  // On a bottom-up image the shape is turned over: its rows are written from
  // the last one back, sampled as the mirrored rows of the whole rectangle.
  const bool turned = image->bottomUp;
  // Keeps the sampling of a clipped rectangle the same as for the whole one when rows are written
  // in reverse.
  const float mirror = turned ? std::ceil(top) + std::floor(bottom) - static_cast<float>(firstRow + lastRow) : 0.0f;
  for (int32_t i = firstRow; i <= lastRow; ++i) {
    const float j = (static_cast<float>(i) - top + mirror) * scaleY;
    const float jFloor = std::floor(j);
    const int32_t l = static_cast<int32_t>(jFloor);
    const float wy = 1.0f - (j - jFloor);
    // Sample row l reads mask row 126 - l, so j = 0 reads the last row. The next sample row lies
    // one mask row earlier in memory.
    const uint8_t* rowL = mask + static_cast<ptrdiff_t>(kMaskLastRow - l) * rowLength;
    const uint8_t* rowNext = l >= kMaskLastRow ? mask : rowL - rowLength;
    const int32_t row = turned ? firstRow + lastRow - i : i;
    for (int32_t x = firstColumn; x <= lastColumn; ++x) {
      const float o = (static_cast<float>(x) - left) * scaleX;
      const float oFloor = std::floor(o);
      const int32_t c = static_cast<int32_t>(oFloor) + glyphOffset;
      const float wx = 1.0f - (o - oFloor);
      // Held to the row's last column so the right-hand tap stays inside the mask.
      const int32_t c1 = std::min(rowLength - 1, c + 1);
      // wy weights row l and wx weights column c; the opposite fractions go to their neighbours.
      const float sample = (1.0f - wy) * ((1.0f - wx) * rowNext[c1] + wx * rowNext[c]) +
                           wy * (wx * rowL[c] + (1.0f - wx) * rowL[c1]);
      // Truncated to a whole weight of 0..255.
      const int32_t a = static_cast<int32_t>(sample / 255.0f * 255.0f);
      uint8_t* pixel = PixelAt(*image, x, row);
      // Opaque or non-transparent pixels blend by a. Transparent partial pixels take the colour
      // whole and record a in alpha alone.
      if (a >= 255 || !transparent) {
        BlendColour(pixel, colour, a);
      } else if (a > 0) {
        PutColour(pixel, colour);
      }
      if (transparent) CoverAlpha(pixel, a);
    }
  }
}

}  // namespace tw
