/*
 * Tests the mosaic tile builder and each of its helpers: grid sizing from tile scale and shape
 * factor, integer cut lines, colours averaged along lines, seam repair, darkening, soft border
 * lines, and flood filling from seeds. Canvases are 8-bit B, G, R, A, read as native 32-bit words.
 * A word of 0 marks a cut (seam) pixel and 0xFFFFFFFF an untouched one. The helpers are checked on
 * tiny canvases with hand-traced values. ModelTiles then rebuilds the whole builder from those
 * helpers plus its own grid, random draws, jitter, untangling, seeds and flood, and
 * BuildMosaicTiles must match it word for word. The last test checks the two scratch blocks taken
 * from the host allocator and their return.
 */
#include "effects/fx/mosaic_tiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <utility>
#include <vector>

#include "tests/effects/engine/engine_testing.h"
#include "tests/effects/support/fake_host.h"

namespace tw {
namespace {

using testing::Byte;
using testing::FakeMemoryAllocator;
using testing::FakeVideoHost;

// An 8-bit B, G, R, A canvas of one colour.
void MakeCanvas(ImageBuffer* image, int32_t width, int32_t height, uint32_t bgra = 0xFFFFFFFFu) {
  // An ASSERT here leaves only this helper; the calling test goes on with whatever the buffer
  // holds.
  ASSERT_TRUE(image->Allocate(width, height, 4, nullptr, kFormatBgra8, false));
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) std::memcpy(Byte(*image, x, y, 0), &bgra, 4);
}

// The alpha byte is the top byte of the word; the seam count in EveryStepMatchesThePlainModel uses
// this.
uint32_t Word(const ImageBuffer& image, int32_t x, int32_t y) {
  uint32_t w;
  std::memcpy(&w, Byte(image, x, y, 0), 4);
  return w;
}

// Bands and lines of mid-range colours with a little noise: every brick's
// centre line averages to its own colour.
void DrawScene(ImageBuffer* image, int32_t width, int32_t height, uint32_t seed = 7) {
  // The canvas is first made white, then every pixel is overwritten. Blue and green follow x and y
  // with noise from 0 to 31, red alternates 50 and 200 in blocks six wide and four high, and alpha
  // is 77. The default seed makes the picture the same on every call.
  MakeCanvas(image, width, height);
  uint32_t state = seed;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      state = state * 1664525u + 1013904223u;
      const int noise = static_cast<int>(state >> 27);
      uint8_t* p = Byte(*image, x, y, 0);
      p[0] = static_cast<uint8_t>(40 + (x * 7) % 180 + noise);
      p[1] = static_cast<uint8_t>(60 + (y * 5) % 150 + noise);
      p[2] = static_cast<uint8_t>((x / 6 + y / 4) % 2 ? 200 : 50);
      p[3] = 77;
    }
}

TEST(MosaicGrid, CountsCellsRowsAndJitterDivisors) {
  // For this factor 6k + 1 = 3.904; the jitter divisors in the cases below are trunc(cell width /
  // 3.904) and trunc(row height / 3.904).
  const float shapeHalf = static_cast<float>((1.0 - 0.9f * 0.5) * 0.88f);  // a = 3.904
  const struct {
    const char* what;
    bool field;
    int32_t width, height;
    float t, k;
    int32_t nx, ny;
    float cellWidth, rowHeight;
    int32_t jx, jy;
  } cases[] = {
      {"PAL frame, default size at mid-transition", false, 720, 576, 0.167f, shapeHalf, 24, 11, 30.0f,
       static_cast<float>(576.0 / 11), 7, 13},
      {"a field of it: rows of half the height", true, 720, 288, 0.167f, shapeHalf, 24, 11, 30.0f,
       static_cast<float>(288.0 / 11), 7, 6},
      {"full HD, smallest tiles", false, 1920, 1080, 0.02f, shapeHalf, 296, 97, static_cast<float>(1920.0 / 296),
       static_cast<float>(1080.0 / 97), 1, 2},
      {"a tile scale just above the smallest is kept", false, 1920, 1080, 0.025f, shapeHalf, 237, 78,
       static_cast<float>(1920.0 / 237), static_cast<float>(1080.0 / 78), 2, 3},
      {"a tile scale below the smallest counts as the smallest", false, 1920, 1080, -4.0f, shapeHalf, 296, 97,
       static_cast<float>(1920.0 / 296), static_cast<float>(1080.0 / 97), 1, 2},
      {"Shape 0: regular", false, 720, 576, 0.167f, 0.88f, 24, 11, 30.0f, static_cast<float>(576.0 / 11), 4, 8},
      // Mends: a picture narrower than a cell, or lower than a row, still
      // has one brick across and one row; cells and rows keep their minimum.
      {"narrower than a cell", false, 3, 100, 1.0f, shapeHalf, 1, 19, 3.0f, static_cast<float>(100.0 / 19), 1, 1},
      {"three rows high", false, 100, 3, 0.02f, shapeHalf, 50, 1, 2.0f, 3.0f, 1, 1},
      {"one pixel", false, 1, 1, 0.02f, shapeHalf, 1, 1, 2.0f, 3.0f, 1, 1},
      {"tile scale beyond any picture", false, 640, 480, FLT_MAX, shapeHalf, 1, 1, 640.0f, 480.0f, 163, 122},
      {"NaN tile scale is the smallest", false, 1920, 1080, std::numeric_limits<float>::quiet_NaN(), shapeHalf, 296,
       97, static_cast<float>(1920.0 / 296), static_cast<float>(1080.0 / 97), 1, 2},
      // Shape values from files: negative and huge factors give divisor 1,
      // a factor just below -1/6 a bounded one.
      {"factor far below zero", false, 720, 576, 0.167f, -1e30f, 24, 11, 30.0f, static_cast<float>(576.0 / 11), 1, 1},
      {"factor far above one", false, 720, 576, 0.167f, 1e30f, 24, 11, 30.0f, static_cast<float>(576.0 / 11), 1, 1},
      {"factor making the divisor tiny", false, 720, 576, 0.167f, -0.16666666f, 24, 11, 30.0f,
       static_cast<float>(576.0 / 11), 1 << 20, 1 << 20},
  };
  for (const auto& c : cases) {
    // The same factor is passed for both axes, as the effect does.
    const MosaicGrid g = MosaicGridFor(c.field, c.width, c.height, c.t, c.k, c.k);
    EXPECT_EQ(g.nx, c.nx) << c.what;
    EXPECT_EQ(g.ny, c.ny) << c.what;
    EXPECT_FLOAT_EQ(g.cellWidth, c.cellWidth) << c.what;
    EXPECT_FLOAT_EQ(g.rowHeight, c.rowHeight) << c.what;
    EXPECT_EQ(g.jitterX, c.jx) << c.what;
    EXPECT_EQ(g.jitterY, c.jy) << c.what;
  }
}

using Pixels = std::set<std::pair<int32_t, int32_t>>;

// Collects the pixels cut to word 0 and fails on any pixel that is neither 0 nor white, so a line
// that writes any other value is caught.
Pixels CutPixels(const ImageBuffer& canvas) {
  Pixels cut;
  for (int32_t y = 0; y < canvas.height; ++y)
    for (int32_t x = 0; x < canvas.width; ++x)
      if (Word(canvas, x, y) == 0) {
        cut.insert({x, y});
      } else {
        EXPECT_EQ(Word(canvas, x, y), 0xFFFFFFFFu) << x << "," << y;
      }
  return cut;
}

// Worked case for 0,0 to 4,2: y moves by trunc(2x / 4), so x = 1..4 give y = 0, 1, 1, 2. Drawn
// back from 4,2, the offset -1.5 at x = 1 truncates to -1, giving y = 1 there, not 0.
TEST(MosaicCutLine, StepsTheMinorAxisByTruncatedShares) {
  const struct {
    const char* what;
    int32_t x0, y0, x1, y1;
    Pixels expected;
  } cases[] = {
      {"shallow, left to right", 0, 0, 4, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
      {"the same line drawn back truncates toward its own start", 4, 2, 0, 0,
       {{4, 2}, {3, 2}, {2, 1}, {1, 1}, {0, 0}}},
      {"steep", 1, 0, 2, 4, {{1, 0}, {1, 1}, {1, 2}, {1, 3}, {2, 4}}},
      {"a diagonal is stepped along x", 0, 3, 3, 0, {{0, 3}, {1, 2}, {2, 1}, {3, 0}}},
      {"one point", 2, 2, 2, 2, {{2, 2}}},
      {"ends outside are clamped onto the edge", -3, 1, 2, 1, {{0, 1}, {1, 1}, {2, 1}}},
      {"past the bottom right corner", 4, 3, 7, 6, {{4, 3}, {5, 4}}},
  };
  for (const auto& c : cases) {
    ImageBuffer canvas;
    // Each line is drawn on a fresh white 6 x 5 canvas, so only its own pixels are cut.
    MakeCanvas(&canvas, 6, 5);
    DrawCutLine(&canvas, c.x0, c.y0, c.x1, c.y1);
    EXPECT_EQ(CutPixels(canvas), c.expected) << c.what;
  }
}

TEST(MosaicLineColour, AveragesEachChannelAlongTheLineTruncated) {
  ImageBuffer picture;
  MakeCanvas(&picture, 6, 5);
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 6; ++x) {
      uint8_t* p = Byte(picture, x, y, 0);
      p[0] = 7;                                   // blue
      p[1] = static_cast<uint8_t>(10 * y + 1);    // green
      p[2] = static_cast<uint8_t>(x);             // red
      p[3] = 0;
    }
  // Red 0+1+2+3 over 4 points: 1.5, truncated; green along the steep line
  // (rows 0..4) 1+11+21+31+41 over 5: 21.
  EXPECT_EQ(AverageLineColor(picture, 0, 0, 3, 0), 0x00010107u);
  EXPECT_EQ(AverageLineColor(picture, 1, 0, 2, 4), 0x00011507u);
  // A one-point line is that pixel alone: red 5, green 41 (0x29), blue 7.
  EXPECT_EQ(AverageLineColor(picture, 5, 4, 5, 4), 0x00052907u);
  // An end outside the picture gives black.
  for (const auto& line : {std::vector<int32_t>{-1, 0, 3, 0}, {0, 0, 6, 0}, {0, -1, 3, 0}, {0, 0, 3, 5}})
    EXPECT_EQ(AverageLineColor(picture, line[0], line[1], line[2], line[3]), 0u);
}

TEST(MosaicSeams, TakeTheMeanOfTheirUncutNeighbours) {
  // Rows of B values; 0 marks a seam. The top-left seam sees 10 and 30
  // (neighbours clamped at the edge are itself); the middle seam its four;
  // the run on row 2 takes the repaired pixel on its left into account;
  // the corner seam with only seams around stays a seam.
  ImageBuffer canvas;
  MakeCanvas(&canvas, 4, 4);
  const int rows[4][4] = {{0, 10, 40, 41}, {30, 0, 50, 0}, {60, 0, 0, 0}, {70, 80, 90, 0}};
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x) {
      const uint32_t v = static_cast<uint32_t>(rows[y][x]);
      // A nonzero value becomes an opaque grey word; 0 becomes the whole-word cut marker.
      const uint32_t word = v ? (0xFF000000u | v << 16 | v << 8 | v) : 0;
      std::memcpy(Byte(canvas, x, y, 0), &word, 4);
    }
  // Seams are repaired in row order, and a repaired pixel counts as a neighbour for the seams
  // after it. This is why the expected values below use 30, 56, 45 and 65, not the original zeros.
  ASSERT_TRUE(FillCutPixels(&canvas));
  const struct {
    int32_t x, y, value;
  } expected[] = {
      {0, 0, (10 + 30) / 2},
      {1, 1, (10 + 30 + 50) / 3},  // its lower neighbour is still a seam
      {3, 1, (41 + 50) / 2},
      {1, 2, (80 + 30 + 60) / 3},  // the seam above was repaired to 30
      {2, 2, (90 + 50 + 56) / 3},  // and the one left of it to 56
      {3, 2, (45 + 65) / 2},       // (3, 1) is 45 by now, (2, 2) 65
      {3, 3, (55 + 90) / 2},
  };
  for (const auto& e : expected) {
    const uint8_t* p = Byte(canvas, e.x, e.y, 0);
    EXPECT_EQ(p[0], e.value) << e.x << "," << e.y;
    EXPECT_EQ(p[1], e.value) << e.x << "," << e.y;
    EXPECT_EQ(p[2], e.value) << e.x << "," << e.y;
    // Repaired seams keep alpha 0, so later steps, and the seam count in
    // EveryStepMatchesThePlainModel, can still tell them apart from bricks.
    EXPECT_EQ(p[3], 0) << "a repaired seam keeps alpha 0";
  }
  EXPECT_EQ(Word(canvas, 1, 0), 0xFF0A0A0Au) << "bricks are untouched";

  ImageBuffer allCut;
  // A canvas that is all seam has no uncut neighbour to average: it stays 0, and the call still
  // succeeds.
  MakeCanvas(&allCut, 3, 2, 0);
  ASSERT_TRUE(FillCutPixels(&allCut));
  EXPECT_EQ(Word(allCut, 1, 1), 0u);
}

TEST(MosaicDarken, MultipliesTheColourByWholeTwoHundredFiftyFifths) {
  const struct {
    float f;
    uint32_t expected;
  } cases[] = {
      {1.0f, 0x40C7C763u},   // d 255: 200 -> 199, 100 -> 99
      {0.5f, 0x40636331u},   // d trunc(127.5) = 127
      {0.0f, 0x40000000u},
      {0.3f, 0x403B3B1Du},   // d 76
  };
  for (const auto& c : cases) {
    ImageBuffer canvas;
    MakeCanvas(&canvas, 3, 2, 0x40C8C864u);
    EXPECT_TRUE(DarkenPixel(&canvas, 2, 1, c.f));
    EXPECT_EQ(Word(canvas, 2, 1), c.expected) << c.f;
    EXPECT_EQ(Word(canvas, 1, 1), 0x40C8C864u);
  }
  ImageBuffer canvas;
  MakeCanvas(&canvas, 3, 2, 0x40C8C864u);
  for (const auto& p : {std::pair<int32_t, int32_t>{-1, 0}, {3, 0}, {0, -1}, {0, 2}})
    EXPECT_FALSE(DarkenPixel(&canvas, p.first, p.second, 0.0f));
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(Word(canvas, x, y), 0x40C8C864u);
}

TEST(MosaicSoftLine, DarkensByDistanceFromTheLine) {
  // Values of the blue channel after darkening a white canvas: 0 on the
  // line, 254 (d 255) for a neighbour at distance 1, 126 (d 127) at 1/2;
  // the ends take half weight. Every pixel not listed stays 255.
  const struct {
    const char* what;
    double x0, y0, x1, y1;
    std::vector<std::vector<int>> changed;  // x, y, value
  } cases[] = {
      {"horizontal: one pixel at each end", 1, 2, 5, 2,
       {{1, 2, 0}, {5, 2, 0}, {2, 2, 0}, {3, 2, 0}, {4, 2, 0}, {2, 3, 254}, {3, 3, 254}, {4, 3, 254}}},
      {"vertical: two pixels at each end", 2, 1, 2, 4,
       {{2, 1, 0}, {3, 1, 126}, {2, 4, 0}, {3, 4, 126}, {2, 2, 0}, {3, 2, 254}, {2, 3, 0}, {3, 3, 254}}},
      {"slope 1/2, drawn either way", 4, 2, 0, 0,
       {{0, 0, 0}, {4, 2, 0}, {1, 0, 126}, {1, 1, 126}, {2, 1, 0}, {2, 2, 254}, {3, 1, 126}, {3, 2, 126}}},
      {"diagonal: y-major, two pixels at each end", 1, 1, 4, 4,
       {{1, 1, 0}, {2, 1, 126}, {4, 4, 0}, {5, 4, 126}, {2, 2, 0}, {3, 2, 254}, {3, 3, 0}, {4, 3, 254}}},
      // Ends 1.3 and 5.1 after rounding: gaps 0.7 and 0.9 times the minor
      // share 1/4 (d 44 and 57); the middle shares 1/4 and 3/4 (d 63, 191).
      {"fractional ends weigh by the share of their pixel", 0.8, 2.25, 4.6, 2.25,
       {{1, 2, 43}, {5, 2, 56}, {2, 2, 62}, {3, 2, 62}, {4, 2, 62}, {2, 3, 190}, {3, 3, 190}, {4, 3, 190}}},
      {"a point draws nothing", 3, 3, 3, 3, {}},
  };
  for (const auto& c : cases) {
    ImageBuffer canvas;
    MakeCanvas(&canvas, 7, 6);
    DrawSoftLine(&canvas, c.x0, c.y0, c.x1, c.y1);
    // Pixels not listed stay 255; only the blue channel is compared with the list, and alpha is
    // checked to stay 255.
    std::vector<int> expected(7 * 6, 255);
    for (const auto& e : c.changed) expected[e[1] * 7 + e[0]] = e[2];
    for (int32_t y = 0; y < 6; ++y)
      for (int32_t x = 0; x < 7; ++x) {
        EXPECT_EQ(*Byte(canvas, x, y, 0), expected[y * 7 + x]) << c.what << " at " << x << "," << y;
        EXPECT_EQ(*Byte(canvas, x, y, 3), 255) << "alpha is left alone";
      }
  }
  // A line running off the canvas darkens only what lies on it.
  ImageBuffer canvas;
  MakeCanvas(&canvas, 4, 3);
  // The line runs from x = -2 to 6 on a canvas four wide; only its on-canvas part, row 1, is
  // darkened fully.
  DrawSoftLine(&canvas, -2, 1, 6, 1);
  for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(*Byte(canvas, x, 1, 0), 0);
}

// Two bricks, columns 0..2 and 4..7 of three rows, split by a seam at
// column 3. Seeds are given as {colour, x, y}; the result is the colour of
// each brick and of the seam after the flood.
struct FloodResult {
  uint32_t left, right, seam;
};

// The seam at column 3 splits the 8 x 3 canvas into bricks of columns 0..2 and 4..7. TileFloodWork
// takes its size from the canvas and must be ready before the flood. The checks inside make sure
// each brick is one colour, so the three samples stand for the whole result.
FloodResult FloodTwoBricks(std::vector<MosaicSeed> seeds) {
  ImageBuffer canvas;
  MakeCanvas(&canvas, 8, 3);
  DrawCutLine(&canvas, 3, 0, 3, 2);
  TileFloodWork work(canvas);
  EXPECT_TRUE(work.Ready());
  EXPECT_TRUE(FloodFillTiles(&canvas, seeds.data(), static_cast<int32_t>(seeds.size()), &work));
  for (int32_t y = 0; y < 3; ++y) {
    EXPECT_EQ(Word(canvas, 0, y), Word(canvas, 2, 0)) << "a brick takes one colour";
    EXPECT_EQ(Word(canvas, 4, y), Word(canvas, 7, 2)) << "a brick takes one colour";
    EXPECT_EQ(Word(canvas, 3, y), Word(canvas, 3, 0)) << "the seam is one line";
  }
  return {Word(canvas, 1, 1), Word(canvas, 5, 1), Word(canvas, 3, 1)};
}

TEST(MosaicFlood, FillsEachBrickFromItsSeedAndLeavesTheSeams) {
  // Seed colours are 24-bit. A filled brick comes out with alpha 0xFF, a brick no seed reaches
  // stays 0xFFFFFFFF, and the seam stays 0.
  const uint32_t red = 0xC81E14u, blue = 0x1428C8u, green = 0x32B43Cu;
  const struct {
    const char* what;
    std::vector<MosaicSeed> seeds;
    FloodResult expected;
  } cases[] = {
      {"one seed in each brick", {{red, 1, 1}, {blue, 6, 0}}, {0xFF000000u | red, 0xFF000000u | blue, 0}},
      {"a later seed in a flooded brick floods it again", {{red, 1, 1}, {blue, 6, 0}, {green, 0, 2}},
       {0xFF000000u | green, 0xFF000000u | blue, 0}},
      {"a seed on the seam starts from its left neighbour", {{red, 3, 1}}, {0xFF000000u | red, 0xFFFFFFFFu, 0}},
      {"a seed on the seam at the edge clamps its upper neighbour onto itself, then goes left",
       {{blue, 3, 0}}, {0xFF000000u | blue, 0xFFFFFFFFu, 0}},
      {"seeds outside the canvas are taken onto its edge", {{red, -5, 1}, {blue, 40, 9}},
       {0xFF000000u | red, 0xFF000000u | blue, 0}},
      {"a black brick", {{0, 1, 1}, {blue, 6, 0}}, {0xFF000000u, 0xFF000000u | blue, 0}},
      // A brick flooded black matches the seams of the colour copy: a later
      // seed in it must not run along the seams into other bricks.
      {"a later seed in a black brick stays in it", {{0, 1, 1}, {0, 6, 0}, {green, 0, 0}},
       {0xFF000000u | green, 0xFF000000u, 0}},
  };
  for (const auto& c : cases) {
    const FloodResult r = FloodTwoBricks(c.seeds);
    EXPECT_EQ(r.left, c.expected.left) << c.what;
    EXPECT_EQ(r.right, c.expected.right) << c.what;
    EXPECT_EQ(r.seam, c.expected.seam) << c.what;
  }
}

TEST(MosaicFlood, ASeedWithSeamsAllAroundIsSkipped) {
  ImageBuffer canvas;
  MakeCanvas(&canvas, 5, 5);
  // Three cut rows of three pixels make a 3 x 3 seam block around the seed at (2, 2).
  for (int32_t y = 1; y <= 3; ++y) DrawCutLine(&canvas, 1, y, 3, y);  // a 3 x 3 block of seam
  TileFloodWork work(canvas);
  const MosaicSeed seeds[] = {{0x102030u, 2, 2}};
  // A seed with seams on all four sides is skipped, not an error: the flood still reports success
  // and nothing changes.
  ASSERT_TRUE(FloodFillTiles(&canvas, seeds, 1, &work));
  EXPECT_EQ(Word(canvas, 0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(Word(canvas, 2, 2), 0u);
}

// The tile builder written out step by step as a plain model. The line,
// colour, seam and border helpers are proven above; the grid, the random
// draws, the jitter, the untangling, which lines are cut, the seeds and
// their colours, the flood and the order of the steps are the model's own.
std::vector<uint32_t> ModelTiles(const ImageBuffer& picture, bool field, float t, float k, bool borders) {
  const int32_t W = picture.width, H = picture.height;
  ImageBuffer canvas;
  MakeCanvas(&canvas, W, H);
  // The generator restarts from state 10 on every build and returns 15 bits, 0 to 32767. Two draws
  // are made per point in row order. A different order or count of draws in the builder moves
  // every later point.
  uint32_t state = 10;
  auto rnd = [&state] {
    state = state * 214013u + 2531011u;
    return static_cast<int32_t>((state >> 16) & 0x7FFF);
  };
  const MosaicGrid g = MosaicGridFor(field, W, H, t, k, k);
  const int32_t nx = g.nx, ny = g.ny;
  // ny + 2 rows of nx + 1 points: row 0 and row ny + 1 hold the top and bottom edges, and columns
  // 0 and nx the left and right ones.
  std::vector<std::vector<std::pair<int32_t, int32_t>>> pt(ny + 2, std::vector<std::pair<int32_t, int32_t>>(nx + 1));
  for (int32_t j = 0; j <= ny + 1; ++j)
    for (int32_t i = 0; i <= nx; ++i) {
      const int32_t r1 = rnd();
      // The x shift runs from trunc(0.85) to trunc(0.85 * jitterX), and only to the right. With
      // jitterX 7, r1 % 7 of 0..6 gives shifts of 5 down to 0.
      int32_t mx = static_cast<int32_t>(0.85f * static_cast<double>(g.jitterX - r1 % g.jitterX));
      const int32_t my = rnd() % g.jitterY;
      // The y shift alternates sign like a checkerboard and truncates toward zero; for example my
      // 12 gives 12 * 0.73 = 8.76, so plus or minus 8.
      const int32_t sign = (i % 2 != j % 2) ? 1 : -1;
      const int32_t dy = static_cast<int32_t>(my * sign * static_cast<double>(0.73f));
      if (i == 0 || i == nx || j == 0 || j == ny + 1) mx = 0;
      // Points in row j sit half a row above j * rowHeight. With rowHeight 52.36, row 1 is at
      // 26.18 plus its shift.
      int32_t x = static_cast<int32_t>(i * static_cast<double>(g.cellWidth) + mx);
      int32_t y = static_cast<int32_t>(dy + j * static_cast<double>(g.rowHeight) - g.rowHeight / 2.0);
      // Points are clamped onto the picture, and the outermost rows and columns are pinned to its
      // edges.
      if (y < 0 || j == 0) y = 0;
      if (y >= H || j == ny + 1) y = H - 1;
      if (x < 0 || i == 0) x = 0;
      if (x >= W || i == nx) x = W - 1;
      pt[j][i] = {x, y};
    }
  // Untangling works in place, in row order, so a point moved here is what later comparisons see.
  for (int32_t j = 0; j <= ny + 1; ++j)
    for (int32_t i = 0; i < nx; ++i) {
      auto& a = pt[j][i];
      // A point right of its right-hand neighbour is split around their midpoint: x values 40 and
      // 36 give m = 38, then 37 and 39. Row 0 is skipped.
      if (j > 0 && a.first > pt[j][i + 1].first) {
        const int32_t m = (a.first + pt[j][i + 1].first) >> 1;
        a.first = m - 1;
        pt[j][i + 1].first = m + 1;
      }
      if (j <= ny) {
        auto& b = pt[j + 1][i];
        // A point below, or one row above, the point under it is split around the midpoint: y
        // values 30 and 31 give m = 30, then 29 and 31. Both points also take their mean x, so the
        // vertical cut between them is straight.
        if (a.second > b.second || a.second + 1 == b.second) {
          const int32_t m = (a.second + b.second) >> 1, mxs = (a.first + b.first) >> 1;
          a.second = m - 1;
          b.second = m + 1;
          a.first = b.first = mxs;
        }
      }
    }
  std::vector<std::vector<int32_t>> lines;  // x0, y0, x1, y1 in cutting order
  for (int32_t j = 0; j <= ny + 1; ++j)
    for (int32_t i = 0; i < nx; ++i) {
      // Horizontal edges are cut only for rows 1..ny; rows 0 and ny + 1 are the picture's edges.
      if (j >= 1 && j <= ny) lines.push_back({pt[j][i].first, pt[j][i].second, pt[j][i + 1].first, pt[j][i + 1].second});
      // Vertical edges are cut only where i and j differ in parity, which staggers the bricks from
      // row to row. Column 0 is never cut, and column nx is not reached.
      if (j <= ny && i >= 1 && i % 2 != j % 2)
        lines.push_back({pt[j][i].first, pt[j][i].second, pt[j + 1][i].first, pt[j + 1][i].second});
    }
  // Every cut writes 0, so overlapping cuts agree. The same list, in the same order, draws the
  // borders at the end.
  for (const auto& l : lines) DrawCutLine(&canvas, l[0], l[1], l[2], l[3]);

  struct ModelSeed {
    uint32_t colour;
    int32_t x, y;
  };
  std::vector<ModelSeed> seeds;
  // Per-channel mean of two 24-bit colours, truncated, with alpha dropped; for example 0x0A and
  // 0x0D give 0x0B.
  auto half = [](uint32_t a, uint32_t b) {
    uint32_t r = 0;
    for (int s = 0; s < 24; s += 8) r |= ((((a >> s) & 255) + ((b >> s) & 255)) >> 1) << s;
    return r;
  };
  for (int32_t j = 0; j <= ny; ++j)
    for (int32_t i = 0; i <= nx; ++i) {
      // Seeds lie on the vertical segments that are not cut, where i and j share parity. Such a
      // segment runs through the middle of a brick, and its average colour is the brick's colour.
      if (i % 2 != j % 2) continue;
      const auto a = pt[j][i], b = pt[j + 1][i];
      int32_t x = (a.first + b.first) / 2, y = (a.second + b.second) / 2;
      if (i == 0) x = 0;
      if (j == 0) y = 0;
      if (i == nx) x = W - 1;
      if (j == ny) y = H - 1;
      uint32_t colour;
      // Edge bricks have no inner segment; they average the two lines from the edge midpoint to
      // the points of column 1 or nx - 1 at rows j and j + 1.
      if (i == 0 || i == nx) {
        const int32_t ex = i == 0 ? 0 : W - 1, in = i == 0 ? 1 : nx - 1;
        const int32_t yy = (a.second + b.second) / 2;
        colour = half(AverageLineColor(picture, ex, yy, pt[j][in].first, pt[j][in].second),
                      AverageLineColor(picture, ex, yy, pt[j + 1][in].first, pt[j + 1][in].second));
      } else {
        colour = AverageLineColor(picture, a.first, a.second, b.first, b.second);
      }
      seeds.push_back({colour, x, y});
    }

  // Flood: a breadth-first fill of the colour copy, seams black in it.
  std::vector<uint32_t> tiles(static_cast<size_t>(W) * H);
  // tiles holds only the colour: seams are 0 and uncut pixels 0xFFFFFF. The canvas itself is
  // unchanged while the seeds are placed.
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) tiles[y * W + x] = Word(canvas, x, y) & 0xFFFFFF;
  auto cut = [&](int32_t x, int32_t y) { return Word(canvas, x, y) == 0; };
  for (ModelSeed s : seeds) {
    s.x = std::clamp(s.x, 0, W - 1);
    s.y = std::clamp(s.y, 0, H - 1);
    // A seed on a seam moves to the first uncut pixel among left, right, up and down, each clamped
    // at the edge. A neighbour clamped onto the seed itself is cut too and falls through. With
    // none free, the seed is skipped.
    if (cut(s.x, s.y)) {
      const int32_t l = std::max(s.x - 1, 0), r = std::min(s.x + 1, W - 1), u = std::max(s.y - 1, 0),
                    d = std::min(s.y + 1, H - 1);
      if (!cut(l, s.y)) {
        s.x = l;
      } else if (!cut(r, s.y)) {
        s.x = r;
      } else if (!cut(s.x, u)) {
        s.y = u;
      } else if (!cut(s.x, d)) {
        s.y = d;
      } else {
        continue;
      }
    }
    const uint32_t old = tiles[s.y * W + s.x];
    // A seed matching the colour under it is skipped. Otherwise recolouring to the same value
    // would keep matching old and the loop would not end.
    if (old == s.colour) continue;
    // Recolours the four-connected region of pixels equal to old; the order of visits does not
    // change which pixels that region holds.
    std::vector<std::pair<int32_t, int32_t>> todo = {{s.x, s.y}};
    tiles[s.y * W + s.x] = s.colour;
    while (!todo.empty()) {
      const auto [x, y] = todo.back();
      todo.pop_back();
      const std::pair<int32_t, int32_t> next[] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
      for (const auto& [nxp, nyp] : next)
        if (nxp >= 0 && nxp < W && nyp >= 0 && nyp < H && tiles[nyp * W + nxp] == old) {
          tiles[nyp * W + nxp] = s.colour;
          todo.push_back({nxp, nyp});
        }
    }
  }
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) {
      // The canvas alpha is put back: 0 on seams, 0xFF elsewhere. Seam words therefore stay 0 for
      // FillCutPixels to repair.
      const uint32_t word = (Word(canvas, x, y) & 0xFF000000u) | tiles[y * W + x];
      std::memcpy(Byte(canvas, x, y, 0), &word, 4);
    }
  FillCutPixels(&canvas);
  if (borders)
    for (const auto& l : lines) DrawSoftLine(&canvas, l[0], l[1], l[2], l[3]);
  std::vector<uint32_t> words;
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) words.push_back(Word(canvas, x, y));
  return words;
}

TEST(MosaicTiles, EveryStepMatchesThePlainModel) {
  const float regular = 0.88f, jittered = static_cast<float>((1.0 - 0.9f) * 0.88f),
              middle = static_cast<float>((1.0 - 0.9f * 0.5) * 0.88f);
  const struct {
    const char* what;
    int32_t width, height;
    bool field, borders;
    float t, k;
  } cases[] = {
      {"small tiles", 64, 48, false, false, 0.02f, middle},
      {"small tiles with borders", 64, 48, false, true, 0.02f, middle},
      {"large regular bricks with borders", 96, 60, false, true, 0.4f, regular},
      {"strongly jittered", 80, 64, false, false, 0.15f, jittered},
      {"strongly jittered with borders", 80, 64, false, true, 0.15f, jittered},
      {"a field: rows of half height", 72, 40, true, true, 0.1f, middle},
      {"tall and narrow", 9, 70, false, true, 0.3f, middle},
      {"three rows high", 40, 3, false, true, 0.02f, middle},
      {"one brick", 5, 4, false, true, 1.0f, middle},
      {"large strongly jittered bricks", 160, 120, false, true, 0.5f, jittered},
      // Shape beyond its slider (from a file): jitter wider than a cell
      // pushes points past their neighbours, which are untangled.
      {"points pushed past their neighbours", 160, 120, false, false, 0.5f, -0.07f},
      {"points pushed past their neighbours, small tiles", 120, 90, false, true, 0.05f, -0.07f},
      {"points pushed far past their neighbours", 160, 120, false, true, 0.3f, -0.14f},
  };
  for (const auto& c : cases) {
    ImageBuffer picture, canvas;
    DrawScene(&picture, c.width, c.height);
    MakeCanvas(&canvas, c.width, c.height);
    ASSERT_TRUE(BuildMosaicTiles(c.field, &picture, &canvas, c.t, c.k, c.k, c.borders, nullptr)) << c.what;
    const std::vector<uint32_t> expected = ModelTiles(picture, c.field, c.t, c.k, c.borders);
    // Reporting stops after five mismatches so one broken step does not flood the output.
    int wrong = 0, seams = 0;
    for (int32_t y = 0; y < c.height && wrong < 5; ++y)
      for (int32_t x = 0; x < c.width && wrong < 5; ++x) {
        // Repaired seams keep alpha 0, so this counts the cut outline even after repair and
        // borders.
        if (Word(canvas, x, y) >> 24 == 0) ++seams;
        if (Word(canvas, x, y) != expected[y * c.width + x]) {
          ADD_FAILURE() << c.what << ": pixel " << x << "," << y << " is " << std::hex << Word(canvas, x, y)
                        << ", the model says " << expected[y * c.width + x];
          ++wrong;
        }
      }
    // The 5 x 4 single-brick case has no inner cut, so only larger pictures must show a seam.
    if (c.width * c.height > 20) {
      EXPECT_GT(seams, 0) << c.what << ": no brick outline was cut";
    }
  }
}

TEST(MosaicTiles, TakesThePointGridAndSeedListFromTheAllocator) {
  // Two int32 a point, (nx + 1) x (ny + 2) points; three int32 a seed, room
  // for trunc((ny + 3)(nx + 3) / 2) seeds. Both given back.
  ImageBuffer picture, canvas;
  DrawScene(&picture, 64, 48);
  MakeCanvas(&canvas, 64, 48);
  const float k = static_cast<float>((1.0 - 0.9f * 0.5) * 0.88f);
  FakeMemoryAllocator hostAllocator;
  FakeVideoHost host;
  host.allocator = &hostAllocator;
  {
    // The counts are read only after this allocator's scope has closed.
    MemoryAllocator allocator(&host);
    ASSERT_TRUE(BuildMosaicTiles(false, &picture, &canvas, 0.1f, k, k, false, &allocator));
  }
  const MosaicGrid g = MosaicGridFor(false, 64, 48, 0.1f, k, k);
  // Bytes requested: 8 per point for the point grid, and 12 per seed for the seed list.
  const std::vector<uint32_t> expected = {8u * (g.nx + 1) * (g.ny + 2), 12u * ((g.ny + 3) * (g.nx + 3) / 2)};
  EXPECT_EQ(hostAllocator.blockRequests, expected);
  EXPECT_EQ(hostAllocator.blocksFreed, 2);
}

}  // namespace
}  // namespace tw
