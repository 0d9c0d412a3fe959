#include "effects/fx/dot_shapes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "effects/engine/routines/table_math.h"
#include "effects/fx/dot_masks.h"

namespace tw {
namespace {

// A format-0 canvas filled with one pixel value.
struct Canvas {
  Canvas(int32_t width, int32_t height, uint32_t fill = 0, bool bottomUp = false) {
    image.Allocate(width, height, 4, nullptr, kFormatBgra8, bottomUp);
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) std::memcpy(At(x, y), &fill, 4);
  }
  uint8_t* At(int32_t x, int32_t y) { return image.data + y * image.rowBytes + x * 4; }
  ImageBuffer image;
};

TEST(DotShapes, CellAverageDividesByTheWholeCellEvenWhereTheImageCutsIt) {
  Canvas c(4, 2);
  for (int32_t x = 0; x < 4; ++x)
    for (int32_t y = 0; y < 2; ++y) {
      c.At(x, y)[0] = 100;
      c.At(x, y)[1] = static_cast<uint8_t>(10 * x);
      c.At(x, y)[2] = 7;
      c.At(x, y)[3] = 200;
    }
  uint8_t out[4];
  // Columns 1 and 2 of both rows: (10 + 20) * 2 / 4.
  ASSERT_EQ(CellAverage(&c.image, 1, 0, 2, 2, out), out);
  EXPECT_EQ(out[0], 100);
  EXPECT_EQ(out[1], 15);
  EXPECT_EQ(out[2], 7);
  EXPECT_EQ(out[3], 0);
  // A 4 x 4 cell from (2, 0) holds 2 x 2 pixels: sums over a quarter of its area.
  CellAverage(&c.image, 2, 0, 4, 4, out);
  EXPECT_EQ(out[0], 100 * 4 / 16);
  EXPECT_EQ(out[1], (20 + 30) * 2 / 16);
  for (const auto& empty : {std::array<int32_t, 4>{0, 0, 0, 2}, {0, 0, 2, 0}, {1, 1, -1, 2}, {-1, 0, 2, 2}}) {
    out[0] = out[1] = out[2] = out[3] = 9;
    CellAverage(&c.image, empty[0], empty[1], empty[2], empty[3], out);
    EXPECT_EQ(out[0] | out[1] | out[2] | out[3], 0);
  }
}

TEST(DotShapes, SquareCoversEdgePixelsByTheirShare) {
  // Rows 1..2.5 and columns 1.25..3: the left column is 3/4 covered, the
  // bottom row half.
  const uint32_t colour = 0x00C86432;  // red 200, green 100, blue 50
  for (const bool transparent : {false, true}) {
    Canvas c(6, 5, 0x00101010);
    DrawSquare(&c.image, colour, transparent, 1.25f, 1.0f, 3.0f, 2.5f);
    const uint8_t* full = c.At(2, 1);
    EXPECT_EQ(full[0], 50);
    EXPECT_EQ(full[1], 100);
    EXPECT_EQ(full[2], 200);
    EXPECT_EQ(full[3], 255);
    const uint8_t* left = c.At(1, 1);  // weight trunc(255 * 0.75) = 191
    const uint8_t* corner = c.At(1, 3);  // 0.75 * 0.5: weight 95
    if (transparent) {
      EXPECT_EQ(left[0], 50);
      EXPECT_EQ(left[3], (191 * 255) >> 8);
      EXPECT_EQ(corner[3], (95 * 255) >> 8);
    } else {
      EXPECT_EQ(left[0], (50 * 191 + 16 * 64) >> 8);
      EXPECT_EQ(corner[2], (200 * 95 + 16 * 160) >> 8);
    }
    EXPECT_EQ(c.At(0, 1)[0], 16) << "outside the square";
    EXPECT_EQ(c.At(4, 2)[0], 16) << "right edge 3 is inclusive, 4 not";
  }
}

TEST(DotShapes, TransparentSquareEdgesAddUpWhereTheyOverlap) {
  // Two squares sharing a half-covered column: the second lays its coverage
  // over the first, leaving no see-through seam between neighbours.
  Canvas c(6, 3);
  DrawSquare(&c.image, 0xFF, true, 0.0f, 0.0f, 1.5f, 1.0f);
  const int32_t once = c.At(2, 0)[3];
  EXPECT_EQ(once, (127 * 255) >> 8);
  DrawSquare(&c.image, 0xFF, true, 2.5f, 0.0f, 4.0f, 1.0f);
  EXPECT_EQ(c.At(2, 0)[3], (127 * 255 + 128 * once) >> 8);
}

TEST(DotShapes, CircleFillsItsCentreAndFadesOverOnePixel) {
  for (const bool transparent : {false, true}) {
    Canvas c(21, 21, 0);
    DrawCircle(&c.image, 5.0f, 5.0f, 15.0f, 15.0f, 0x00FFFFFF, transparent);
    for (const auto& inside : {std::array<int32_t, 2>{10, 10}, {10, 6}, {7, 12}}) {
      EXPECT_EQ(c.At(inside[0], inside[1])[0], 255);
      EXPECT_EQ(c.At(inside[0], inside[1])[3], 255);
    }
    EXPECT_EQ(c.At(10, 16)[0], 0) << "distance 6 is past the soft edge";
    EXPECT_EQ(c.At(3, 3)[3], 0) << "corner outside";
    // (14, 14) lies 5.657 from the centre of the radius-5 circle: d = 0.657,
    // g = 167 of 255 uncovered.
    EXPECT_EQ(c.At(14, 14)[0], transparent ? 255 : (88 * 255) >> 8);
    EXPECT_EQ(c.At(14, 14)[3], (88 * 255) >> 8);
  }
}

TEST(DotShapes, CircleStretchesToAWideRectangle) {
  // A 20 x 10 rectangle holds an ellipse of radius 10 across, 5 up and down.
  Canvas c(21, 15, 0);
  DrawCircle(&c.image, 0.0f, 2.0f, 20.0f, 12.0f, 0x00FFFFFF, true);
  EXPECT_EQ(c.At(10, 7)[3], 255);
  EXPECT_EQ(c.At(1, 7)[3], 255) << "9 across";
  EXPECT_EQ(c.At(10, 3)[3], 255) << "4 up";
  EXPECT_EQ(c.At(10, 1)[3], 0) << "6 up is outside";
}

TEST(DotShapes, LargeCirclesComeOutSmallerThanTheirRectangle) {
  // The five-step root runs long for large distances: 480 pixels from the
  // centre it gives about 552, so a circle of radius 500 leaves that pixel
  // out; at 400 it gives about 434, inside.
  Canvas c(1, 1001, 0);
  DrawCircle(&c.image, -500.0f, 0.0f, 500.0f, 1000.0f, 0x00FFFFFF, true);
  EXPECT_EQ(c.At(0, 500)[3], 255);
  EXPECT_EQ(c.At(0, 100)[3], 255);
  EXPECT_EQ(c.At(0, 20)[3], 0);
  EXPECT_EQ(c.At(0, 980)[3], 0);
}

// The circle drawn plainly, pixel by pixel, each with its own root.
void ModelCircle(ImageBuffer* image, float left, float top, float right, float bottom, uint32_t colour,
                 bool transparent) {
  if (!(left <= right && top <= bottom)) return;
  const float xm = (left + right) / 2, ym = (top + bottom) / 2;
  const float radius = std::max(ym - top, xm - left);
  const float aspect = std::max(1.0f, right - left) / std::max(1.0f, bottom - top);
  const float maxX = static_cast<float>(image->width - 1), maxY = static_cast<float>(image->height - 1);
  const float lastRow = std::min(maxY, bottom + 1), lastColumn = std::min(maxX, right + 1);
  const int32_t firstColumn = static_cast<int32_t>(std::max(0.0f, std::min(left - 1, maxX)));
  for (int32_t y = static_cast<int32_t>(std::max(0.0f, std::min(top - 1, maxY))); static_cast<float>(y) <= lastRow;
       ++y) {
    const float dy = 0.1f * (static_cast<float>(y) - ym) * aspect;
    for (int32_t x = firstColumn; static_cast<float>(x) <= lastColumn; ++x) {
      const float dx = 0.1f * (static_cast<float>(x) - xm);
      const float d = 10.0f * NewtonSqrt(dx * dx + dy * dy) - radius;
      if (!(d < 1.0f)) continue;
      uint8_t* p = image->data + y * image->rowBytes + x * 4;
      const int32_t weight = d <= 0.0f ? 256 : 255 - static_cast<int32_t>(255.0f * d);
      for (int k = 0; k < 3; ++k) {
        const int32_t c = (colour >> (8 * k)) & 0xFF;
        p[k] = static_cast<uint8_t>(weight == 256 || transparent ? c : (c * weight + p[k] * (255 - weight)) >> 8);
      }
      p[3] = static_cast<uint8_t>(weight == 256 ? 255 : (weight * 255 + (255 - weight) * p[3]) >> 8);
    }
  }
}

bool SamePixels(Canvas& a, Canvas& b) {
  for (int32_t y = 0; y < a.image.height; ++y)
    if (std::memcmp(a.At(0, y), b.At(0, y), 4 * static_cast<size_t>(a.image.width)) != 0) return false;
  return true;
}

// Circles of every size the screen draws, cut by the edges, in runs of equal
// cells (where the cache serves) broken by other sizes, over a busy canvas:
// every byte as the plain drawing gives it.
TEST(DotShapes, CirclesMatchThePlainDrawing) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  for (const bool transparent : {false, true}) {
    Canvas fast(300, 70), model(300, 70);
    for (int32_t y = 0; y < 70; ++y)
      for (int32_t x = 0; x < 300; ++x)
        for (int k = 0; k < 4; ++k) fast.At(x, y)[k] = model.At(x, y)[k] = static_cast<uint8_t>(rng());
    CircleCache cache;
    const float sides[] = {0.0f, 0.5f, 1.0f, 2.0f, 2.7f, 7.3f, 29.0f, 31.5f, 33.0f, 60.5f, 290.0f};
    for (int32_t shape = 0; shape < 300; ++shape) {
      const float side = sides[shape / 6 % 11], tall = shape % 5 ? side : side * 0.5f + 1.0f;
      // Six cells in a row on a grid of fractional origin, then a new size.
      const float left = -3.25f + 1.5f * (shape % 6) * (side + 1) + (shape / 66) * unit(rng);
      const float top = -2.5f + static_cast<float>(shape % 13) * 6.0f + (shape % 3 == 2 ? 0.25f : 0.0f);
      const uint32_t colour = rng() & 0xFFFFFF;
      DrawCircle(&fast.image, left, top, left + side, top + tall, colour, transparent, &cache);
      ModelCircle(&model.image, left, top, left + side, top + tall, colour, transparent);
      ASSERT_TRUE(SamePixels(fast, model)) << "shape " << shape << " side " << side
                                           << (transparent ? " transparent" : "");
    }
    // Without a cache, and shapes no cell gives: empty, inverted, far outside.
    for (const auto& r : {std::array<float, 4>{5, 5, 5, 5}, {9, 3, 2, 8}, {-90, -90, -40, -40},
                          {250, 60, 400, 90}, {-1e30f, -1e30f, 1e30f, 1e30f}}) {
      DrawCircle(&fast.image, r[0], r[1], r[2], r[3], 0x123456, transparent);
      ModelCircle(&model.image, r[0], r[1], r[2], r[3], 0x123456, transparent);
      ASSERT_TRUE(SamePixels(fast, model)) << r[0];
    }
  }
}

// The row in which a mask shape drawn over the whole canvas is widest.
int32_t WidestRow(Canvas& c) {
  int32_t best = -1, bestWidth = -1;
  for (int32_t y = 0; y < c.image.height; ++y) {
    int32_t width = 0;
    for (int32_t x = 0; x < c.image.width; ++x) width += c.At(x, y)[3] > 127;
    if (width > bestWidth) best = y, bestWidth = width;
  }
  return best;
}

TEST(DotShapes, MaskShapesPutTheMasksLastRowFirstUnlessFlaggedBottomUp) {
  // The heart's lobes are its widest rows, near the mask's top.
  Canvas plain(40, 40, 0, false), flagged(40, 40, 0, true);
  DrawMaskShape(&plain.image, 0xFFFFFF, true, kHeartMask, kDotMaskSide, -1, 0, 0, 39, 39);
  DrawMaskShape(&flagged.image, 0xFFFFFF, true, kHeartMask, kDotMaskSide, -1, 0, 0, 39, 39);
  EXPECT_GT(WidestRow(plain), 20);
  EXPECT_LT(WidestRow(flagged), 20);
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 40; ++x)
      ASSERT_EQ(plain.At(x, y)[3], flagged.At(x, 39 - y)[3]) << x << "," << y;
}

TEST(DotShapes, MaskShapeSamplesTheMaskBilinearly) {
  // A 2-column, 127-row mask: column 0 empty, column 1 full. Stretched over 5
  // columns, column x samples 0.25 x of the way across: coverage
  // trunc(255 * x / 4) in every row.
  std::vector<uint8_t> mask(2 * kDotMaskSide);
  for (int32_t r = 0; r < kDotMaskSide; ++r) mask[r * 2 + 1] = 255;
  Canvas c(5, 3, 0);
  DrawMaskShape(&c.image, 0xFFFFFF, false, mask.data(), 2, -1, 0, 0, 4, 2);
  for (int32_t x = 0; x < 5; ++x) {
    const int32_t a = static_cast<int32_t>(255.0f * x / 4);
    EXPECT_EQ(c.At(x, 1)[0], (255 * a) >> 8) << x;
    EXPECT_EQ(c.At(x, 1)[3], 0) << "opaque drawing leaves alpha alone";
  }
}

TEST(DotShapes, DigitFollowsTheColoursBrightness) {
  // The strip holds ten glyphs; a one-column mask per glyph, glyph g filled
  // with the value 10 g + 5, shows which glyph a colour picks.
  std::vector<uint8_t> strip(10 * kDotMaskSide);
  for (int32_t r = 0; r < kDotMaskSide; ++r)
    for (int32_t g = 0; g < 10; ++g) strip[r * 10 + g] = static_cast<uint8_t>(10 * g + 5);
  const struct {
    uint32_t colour;
    int32_t glyph;
  } cases[] = {{0x000000, 0}, {0x808080, 5}, {0xFFFFFF, 9}, {0xFF0000, 3}, {0x0E0E0E, 0}, {0x0F0F0F, 1}};
  for (const auto& k : cases) {
    Canvas c(1, 1, 0);
    DrawMaskShape(&c.image, k.colour, true, strip.data(), 10, 10, 0, 0, 0, 0);
    EXPECT_EQ(c.At(0, 0)[3], ((10 * k.glyph + 5) * 255) >> 8) << std::hex << k.colour;
  }
}

TEST(DotShapes, ShapesOutsideTheImageDrawNothing) {
  for (const float at : {-30.0f, 40.0f}) {
    Canvas c(10, 10, 0x01020304);
    DrawMaskShape(&c.image, 0xFFFFFF, true, kHeartMask, kDotMaskSide, -1, at, 2, at + 8, 9);
    DrawMaskShape(&c.image, 0xFFFFFF, false, kDigitStrip, kDigitStripLength, kDigitGlyphCount, 2, at, 9,
                  at + 8);
    for (int32_t y = 0; y < 10; ++y)
      for (int32_t x = 0; x < 10; ++x) ASSERT_EQ(c.At(x, y)[0], 4) << at << ": " << x << "," << y;
  }
}

TEST(DotShapes, SquareEdgesOfEveryKind) {
  // Transparent squares over a clear canvas: each pixel's alpha is its
  // coverage a as (trunc(255 a) * 255) >> 8.
  const struct {
    const char* what;
    float left, top, right, bottom;
    int32_t x, y;
    float cover;
  } cases[] = {
      {"a top edge three quarters down its row", 1.0f, 1.75f, 2.0f, 3.0f, 1, 1, 0.25f},
      {"and the row below it whole", 1.0f, 1.75f, 2.0f, 3.0f, 1, 2, 1.0f},
      {"one column wide: half of the column it starts in", 2.5f, 0.0f, 2.5f, 1.0f, 2, 0, 0.5f},
      {"and half of the next", 2.5f, 0.0f, 2.5f, 1.0f, 3, 0, 0.5f},
  };
  for (const auto& c : cases) {
    Canvas canvas(6, 5);
    DrawSquare(&canvas.image, 0xFF, true, c.left, c.top, c.right, c.bottom);
    const int32_t weight = static_cast<int32_t>(255 * c.cover);
    EXPECT_EQ(canvas.At(c.x, c.y)[3], weight == 255 ? 255 : (weight * 255) >> 8) << c.what;
  }
}

TEST(DotShapes, CirclePixelsExactlyOnTheRimAreInside) {
  // Radius 10 about (10, 10): the pixels 10 across or up sit at distance
  // 10 exactly (d = 0) and take the colour whole.
  for (const auto& at : {std::array<int32_t, 2>{0, 10}, {20, 10}, {10, 0}, {10, 20}}) {
    Canvas c(21, 21, 0x40404040);
    DrawCircle(&c.image, 0.0f, 0.0f, 20.0f, 20.0f, 0x00C86432, false);
    const uint8_t* p = c.At(at[0], at[1]);
    EXPECT_EQ(p[0], 0x32) << at[0] << "," << at[1];
    EXPECT_EQ(p[2], 0xC8) << at[0] << "," << at[1];
    EXPECT_EQ(p[3], 255) << at[0] << "," << at[1];
  }
}

TEST(DotShapes, CachedCircleOfAnotherRadiusIsMeasuredAfresh) {
  // Clipped by a 13 x 13 canvas, the rectangles 4..12 and 4.5..11.5 visit
  // the same pixels at the same distances but have radii 4 and 3.5.
  Canvas cached(13, 13), plain(13, 13);
  CircleCache cache;
  DrawCircle(&cached.image, 4.0f, 4.0f, 12.0f, 12.0f, 0xFFFFFF, true, &cache);
  DrawCircle(&cached.image, 4.5f, 4.5f, 11.5f, 11.5f, 0x0000FF, true, &cache);
  DrawCircle(&plain.image, 4.0f, 4.0f, 12.0f, 12.0f, 0xFFFFFF, true);
  DrawCircle(&plain.image, 4.5f, 4.5f, 11.5f, 11.5f, 0x0000FF, true);
  EXPECT_TRUE(SamePixels(cached, plain));
}

// A 128-wide, 127-row mask holding row + column: sampled bilinearly it
// gives exactly 126 - J + O at mask row J (counted from its last row) and
// column O.
std::vector<uint8_t> RampMask() {
  std::vector<uint8_t> mask(128 * kDotMaskSide);
  for (int32_t r = 0; r < kDotMaskSide; ++r)
    for (int32_t c = 0; c < 128; ++c) mask[r * 128 + c] = static_cast<uint8_t>(r + c);
  return mask;
}

TEST(DotShapes, MaskShapeInterpolatesBetweenRowsAndColumns) {
  // Rows ceil(top)..floor(bottom) and columns ceil(left)..floor(right):
  // J = (i - top) 126 / (bottom - top), O = (x - left) 127 / (right - left).
  const std::vector<uint8_t> mask = RampMask();
  const float left = 0.3f, top = 0.6f, right = 9.7f, bottom = 7.2f;
  Canvas c(12, 10, 0x11000000);
  DrawMaskShape(&c.image, 0xFFFFFF, true, mask.data(), 128, -1, left, top, right, bottom);
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 12; ++x) {
      const uint8_t alpha = c.At(x, y)[3];
      if (x < 1 || x > 9 || y < 1 || y > 7) {
        EXPECT_EQ(alpha, 0x11) << "outside: " << x << "," << y;
        continue;
      }
      const double j = (y - top) * (126.0f / (bottom - top));
      const double o = (x - left) * (127.0f / (right - left));
      const double cover = 126 - j + o;
      // Laid over alpha 0x11.
      bool ok = false;
      for (const double k : {cover - 1e-3, cover + 1e-3}) {
        const int32_t a = static_cast<int32_t>(std::floor(k));
        ok |= alpha == ((a * 255 + (255 - a) * 0x11) >> 8);
      }
      EXPECT_TRUE(ok) << x << "," << y << ": alpha " << int{alpha} << " for coverage " << cover;
    }
}

TEST(DotShapes, TransparentMaskShapeKeepsTheColourBelowWhereItIsEmpty) {
  // Full coverage blends the colour by 255/256 as an opaque shape does;
  // partial coverage takes the colour whole; none leaves the pixel's colour.
  const struct {
    uint8_t value;
    uint8_t blue;  // of the colour 0x00C86432 over blue 0x10
  } cases[] = {{255, (0x32 * 255) >> 8}, {100, 0x32}, {0, 0x10}};
  for (const auto& k : cases) {
    const std::vector<uint8_t> mask(kDotMaskSide, k.value);
    Canvas c(3, 3, 0x80402010);
    DrawMaskShape(&c.image, 0x00C86432, true, mask.data(), 1, -1, 0, 0, 2, 2);
    EXPECT_EQ(c.At(1, 1)[0], k.blue) << int{k.value};
    EXPECT_EQ(c.At(1, 1)[3], (k.value * 255 + (255 - k.value) * 0x80) >> 8) << int{k.value};
  }
}

TEST(DotShapes, ClippedMaskShapeOnABottomUpImageIsTheWholeShapeTurnedOver) {
  // The shape rows -4.25..9 cut by a 12-row image flagged bottom-up: row r
  // shows what row 5 - r of the whole shape shows unturned (rows -4 and 9
  // swap ends), here drawn 10 rows lower on a taller plain image.
  const std::vector<uint8_t> mask = RampMask();
  Canvas turned(12, 12, 0, true), whole(12, 24, 0, false);
  DrawMaskShape(&turned.image, 0xFFFFFF, true, mask.data(), 128, -1, 1.5f, -4.25f, 10.5f, 9.0f);
  DrawMaskShape(&whole.image, 0xFFFFFF, true, mask.data(), 128, -1, 1.5f, 5.75f, 10.5f, 19.0f);
  for (int32_t r = 0; r <= 9; ++r)
    for (int32_t x = 0; x < 12; ++x)
      ASSERT_EQ(turned.At(x, r)[3], whole.At(x, 5 - r + 10)[3]) << x << "," << r;
}

}  // namespace
}  // namespace tw
