#include "effects/fx/dot_matrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "effects/engine/effect_factory.h"
#include "effects/engine/routines/hsv_conversions.h"
#include "effects/fx/dot_masks.h"
#include "tests/effects/support/effect_tables.h"
#include "tests/effects/support/effect_testing.h"
#include "tests/effects/support/fake_host.h"
#include "tests/effects/support/test_frames.h"

namespace tw {
namespace {

using testing::CheckBoxEntry;
using testing::Effect;
using testing::ChoiceEntry;
using testing::ColourEntry;
using testing::FakeMemoryAllocator;
using testing::FakeVideoHost;
using testing::SliderEntry;
using testing::TestFrame;
using testing::TimeAt;

Effect DotMatrix() { return testing::MakeEffect(kEffectDotMatrix); }

TEST(DotMatrix, DescribesItsEightParameters) {
  const testing::ParamRow rows[] = {
      testing::ChoiceParam("Shape", 1, {"Square", "Circle", "Heart", "Number"}, 0, 90, 80, 20),
      testing::SliderParam("Size", 0.52f, 0, 100, 0, 0),
      testing::SliderParam("Overlap", 0.205f, 0, 100, 66, 0),
      testing::SliderParam("Color", 0.665f, -100, 100, 132, 0),
      testing::ColourParam("Background", 0xFFFFFF, 0, 140),
      testing::CheckBoxParam("Transparent", false, 99, 100, 80, 10),
      testing::SliderParam("Tempo", 0.6f, 0, 100, 66, 140),
      testing::SliderParam("Cross Fade", 0.74f, 0, 100, 132, 140),
  };
  Effect effect = DotMatrix();
  EXPECT_STREQ(effect->GetName(), "Dot Matrix");
  EXPECT_EQ(effect->GetFlags(), 0x2C6);
  testing::ExpectParams(effect.get(), rows);
}

TEST(DotMatrix, OffersItsElevenPresets) {
  using testing::Choice;
  using testing::Colour;
  // "Transparent" as whole words whose low byte is the check box.
  const testing::PresetValue off = testing::PresetValue::Word(0x3F800000);
  const testing::PresetValue on = testing::PresetValue::Word(0x3F800001);
  const testing::PresetValue onToo = testing::PresetValue::Word(0x3EF85101);
  // Shape, Size, Overlap, Color, Background, Transparent, Tempo, Cross Fade.
  const testing::PresetRow<8> presets[] = {
      {"Gray On Black", {Choice(0), 0.38f, 0.31f, 0.07f, Colour(0x000000), off, 0.16f, 0.505f}},
      {"Gray On Transparent", {Choice(0), 0.38f, 0.31f, 0.07f, Colour(0xFFFFFF), on, 0.16f, 0.505f}},
      {"Gray On White", {Choice(0), 0.38f, 0.31f, 0.07f, Colour(0xFFFFFF), off, 0.16f, 0.505f}},
      {"Half Tone", {Choice(1), 0, 0.11f, 0, Colour(0xFFFFFF), off, 0.16f, 0.505f}},
      {"Huge Dots", {Choice(1), 1, 1, 1, Colour(0xFFFFFF), off, 0.16f, 0.505f}},
      {"Numbers", {Choice(3), 0.465f, 0.155f, 0.625f, Colour(0xFFFFFF), off, 0.505f, 0.155f}},
      {"Pixelate", {Choice(0), 0.205f, 1, 0.665f, Colour(0xFFFFFF), onToo, 0.16f, 0.85f}},
      {"Small Dots", {Choice(1), 0, 0.735f, 0.665f, Colour(0xFFFFFF), off, 0.16f, 0.505f}},
      {"Tiny Numbers", {Choice(3), 0.005f, 0.735f, 0.665f, Colour(0x000000), off, 0.16f, 0.505f}},
      {"Valentines", {Choice(2), 0.205f, 1, 0.665f, Colour(0xFFEAFF), off, 0.16f, 0.85f}},
      {"Vivid Tone Transparent", {Choice(1), 0, 0.41f, 1, Colour(0xFFFFFF), on, 0.16f, 0.505f}},
  };
  Effect effect = DotMatrix();
  testing::ExpectPresets(effect.get(), presets);
}

struct Params {
  int32_t shape = 1;
  float size = 0.52f, overlap = 0.205f, color = 0.665f;
  int32_t background = 0xFFFFFF;
  bool transparent = false;
  float crossFade = 0.74f;

  std::vector<ParamEntry> Entries() const {
    return {ChoiceEntry(shape),      SliderEntry(size),        SliderEntry(overlap),
            SliderEntry(color),      ColourEntry(background),  CheckBoxEntry(transparent),
            SliderEntry(0.6f),       SliderEntry(crossFade)};
  }
};

bool Render(TestFrame& from, TestFrame& to, TestFrame& out, const Params& params, double progress,
            FakeMemoryAllocator* allocator = nullptr, uint32_t flags = kTimeProgressValid, int16_t fieldCode = 3) {
  FakeVideoHost host(params.Entries());
  host.allocator = allocator;
  const TimeRecord time = TimeAt(progress, flags, fieldCode);
  return DotMatrix()->Render(&host, &from.descriptor, &to.descriptor, &out.descriptor, &time);
}

// The canvas seen alone: no shape (an unknown Shape draws nothing), a black
// background, neutral Color and the clip itself as the picture (Cross Fade
// 0 up to the middle); the output is then the picture weighted by 1 - s in
// whole 255ths.
Params CanvasOnly() {
  Params params;
  params.shape = 9;
  params.background = 0;
  params.color = 0.5f;
  params.crossFade = 0.0f;
  return params;
}

// The share trunc(255 (1 - s)) the canvas keeps of the picture.
int PictureShare(double progress) {
  return static_cast<int>(static_cast<double>(1.0f - DotMatrixAmount(static_cast<float>(progress))) * 255);
}

// Every pixel of a frame from its position: bytes distinct across the frame.
void FillGradient(TestFrame& f, int seed) {
  for (int32_t y = 0; y < f.descriptor.height; ++y)
    for (int32_t x = 0; x < f.descriptor.width; ++x) {
      const uint8_t v[4] = {static_cast<uint8_t>(seed + 17 * x + 5 * y), static_cast<uint8_t>(seed * 3 + 29 * y + x),
                            static_cast<uint8_t>(90 + 11 * x - 7 * y), 77};
      f.SetPixel(x, y, v);
    }
}

void FillUniform(TestFrame& f, uint8_t b, uint8_t g, uint8_t r) {
  const uint8_t v[4] = {b, g, r, 255};
  f.Fill(v);
}

TEST(DotMatrix, ReadsItsParametersInItsOwnOrderAndNotTempo) {
  testing::ExpectParamReads(kEffectDotMatrix, Params().Entries(),
                            {{1, kParamSlider}, {7, kParamSlider}, {3, kParamSlider}, {0, kParamChoice},
                             {5, kParamCheckBox}, {2, kParamSlider}, {4, kParamColour}});
}

TEST(DotMatrix, RefusesMissingArgumentsWithoutWriting) {
  TestFrame from(4, 4, kFormatBgra8), to(4, 4, kFormatBgra8), out(4, 4, kFormatBgra8);
  FillGradient(out, 3);
  const std::vector<uint8_t> before = out.Snapshot();
  FakeVideoHost host(Params().Entries());
  const TimeRecord time = TimeAt(0.5);
  Effect effect = DotMatrix();
  EXPECT_FALSE(effect->Render(nullptr, &from.descriptor, &to.descriptor, &out.descriptor, &time));
  EXPECT_FALSE(effect->Render(&host, nullptr, &to.descriptor, &out.descriptor, &time));
  EXPECT_FALSE(effect->Render(&host, &from.descriptor, nullptr, &out.descriptor, &time));
  EXPECT_FALSE(effect->Render(&host, &from.descriptor, &to.descriptor, nullptr, &time));
  EXPECT_FALSE(effect->Render(&host, &from.descriptor, &to.descriptor, &out.descriptor, nullptr));
  EXPECT_EQ(out.Snapshot(), before);
}

TEST(DotMatrix, AtTheEndsSquaresOnAnEvenWidthShowTheClipButItsLastColumnAndRow) {
  // One-pixel cells whose two-pixel squares each cover their own pixel and
  // the next; the last column and row repeat the ones before them.
  for (const double progress : {0.0, 1.0}) {
    TestFrame from(8, 6, kFormatBgra8), to(8, 6, kFormatBgra8), out(8, 6, kFormatBgra8);
    FillGradient(from, 1);
    FillGradient(to, 60);
    Params params;
    params.shape = 0;
    ASSERT_TRUE(Render(from, to, out, params, progress));
    TestFrame& clip = progress == 0.0 ? from : to;
    for (int32_t y = 0; y < 6; ++y)
      for (int32_t x = 0; x < 8; ++x) {
        const uint8_t* expected = clip.Pixel(std::min(x, 6), std::min(y, 4));
        for (int k = 0; k < 3; ++k) ASSERT_EQ(out.Pixel(x, y)[k], expected[k]) << progress << ": " << x << "," << y;
        ASSERT_EQ(out.Pixel(x, y)[3], 255);
      }
  }
}

TEST(DotMatrix, OnAnOddWidthSquaresStraddleTwoPixels) {
  // With an odd width the grid sits on whole pixels and each square half
  // covers its neighbours: the next cell's half lies over this one.
  TestFrame from(7, 6, kFormatBgra8), out(7, 6, kFormatBgra8);
  FillGradient(from, 1);
  Params params;
  params.shape = 0;
  ASSERT_TRUE(Render(from, from, out, params, 0.0));
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 5; ++x)
      for (int k = 0; k < 3; ++k)
        ASSERT_EQ(out.Pixel(x, y)[k], (from.Pixel(x + 1, y)[k] * 127 + from.Pixel(x, y)[k] * 128) >> 8)
            << x << "," << y << " channel " << k;
}

TEST(DotMatrix, PictureIsItsOwnCrossFadeFadingToTheBackground) {
  const struct {
    float crossFade;
    double progress;
    int expected;  // of a from clip at 200 and a to clip at 40
  } cases[] = {
      {0.0f, 0.5, 200},     // Cross Fade 0: the from clip up to and including the middle
      {0.0f, 0.5001, 40},   // and the to clip after it
      {0.74f, 0.12, 200},   // before the window 0.13..0.87
      {0.74f, 0.88, 40},    // after it
      {1.0f, 0.25, (200 * 191 + 40 * 63) >> 8},  // weights trunc(255 * 3/4), trunc(255 / 4)
      // The window's edges blend, at weights 255 and 0: not quite the clip.
      {1.0f, 0.0, (200 * 255) >> 8},
      {1.0f, 1.0, (40 * 255) >> 8},
      {0.74f, 0.13, (200 * 255) >> 8},  // 0.13 is the window's start in single precision
      {0.74f, 0.87, (40 * 255) >> 8},   // and 0.87 its end
  };
  for (const auto& c : cases) {
    TestFrame from(6, 5, kFormatBgra8), to(6, 5, kFormatBgra8), out(6, 5, kFormatBgra8);
    FillUniform(from, 200, 200, 200);
    FillUniform(to, 40, 40, 40);
    Params params = CanvasOnly();
    params.crossFade = c.crossFade;
    ASSERT_TRUE(Render(from, to, out, params, c.progress));
    const int keep = PictureShare(c.progress);
    for (int32_t y = 0; y < 5; ++y)
      for (int32_t x = 0; x < 6; ++x) {
        ASSERT_EQ(out.Pixel(x, y)[0], (c.expected * keep) >> 8) << c.crossFade << " at " << c.progress;
        ASSERT_EQ(out.Pixel(x, y)[3], 255);
      }
  }
}

TEST(DotMatrix, CanvasRebuildsThePicturesOutermostRowsAndColumns) {
  // The padded picture replaces the picture's edge rows and columns with
  // the ones inside them; seen through the canvas with no shapes drawn.
  TestFrame clip(7, 6, kFormatBgra8), out(7, 6, kFormatBgra8);
  FillGradient(clip, 3);
  ASSERT_TRUE(Render(clip, clip, out, CanvasOnly(), 0.3));
  const int keep = PictureShare(0.3);
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 7; ++x)
      for (int k = 0; k < 3; ++k)
        ASSERT_EQ(out.Pixel(x, y)[k], (clip.Pixel(std::clamp(x, 1, 5), std::clamp(y, 1, 4))[k] * keep) >> 8)
            << x << "," << y;
}

// A byte of the picture at an edge of the cross-fade window: the blend of the
// clips at weights 255 and 0, not quite the clip.
int AtWindowEdge(int byte) { return (byte * 255) >> 8; }

// Transparent squares of the clip at mid-transition (s = 1), with neutral
// Color, on a frame or a field. Cross Fade 0 puts the middle on the edge of
// the window: the picture is the clip as AtWindowEdge gives it.
bool RenderSquaresAtTheMiddle(TestFrame& clip, TestFrame& out, float size, float overlap, bool field) {
  Params params;
  params.shape = 0;
  params.size = size;
  params.overlap = overlap;
  params.color = 0.5f;
  params.crossFade = 0.0f;
  params.transparent = true;
  return Render(clip, clip, out, params, 0.5, nullptr, kTimeProgressValid | kTimeMayBeField, field ? 1 : 3);
}

TEST(DotMatrix, BrighterCellsDrawSmallerShapes) {
  // Shape sides f C and f Cy with f = (1 - L / 255 s v)(2 - s) and the luma
  // L = (76 R + 149 G + 30 B) >> 8: pure red, green and blue cells (255 at
  // the window's edge is 254: L 75, 147, 29) draw squares of three sizes. A transparent square's middle row
  // and column add up to its width and height, less a few 255ths lost to its
  // two edge pixels; on a field the rows are half as high plus one.
  const float s = DotMatrixAmount(0.5f);
  const struct {
    uint8_t b, g, r;
    int luma;
  } colours[] = {{0, 0, 255, 75}, {0, 255, 0, 147}, {255, 0, 0, 29}};
  for (const bool field : {false, true}) {
    const int32_t h = field ? 50 : 100;
    const DotGrid grid = DotMatrixGrid(100, h, field, s, 0.6f);
    // The cell from column 1, row 1: clear of its neighbours' shapes.
    const float x0 = grid.Left(1), y0 = grid.Top(1);
    const int32_t xc = static_cast<int32_t>(x0 + grid.cellWidth / 2);
    const int32_t yc = static_cast<int32_t>(y0 + grid.cellHeight / 2);
    for (const auto& c : colours) {
      TestFrame clip(100, h, kFormatBgra8), out(100, h, kFormatBgra8);
      FillUniform(clip, c.b, c.g, c.r);
      ASSERT_TRUE(RenderSquaresAtTheMiddle(clip, out, 0.6f, 0.0f, field));
      const double f = (1 - c.luma / 255.0 * s) * (2 - s);
      double width = 0, height = 0;
      for (int32_t x = static_cast<int32_t>(x0); x <= static_cast<int32_t>(x0 + grid.cellWidth); ++x)
        width += out.Pixel(x, yc)[3] / 255.0;
      for (int32_t y = static_cast<int32_t>(y0); y <= static_cast<int32_t>(y0 + grid.cellHeight); ++y)
        height += out.Pixel(xc, y)[3] / 255.0;
      const char* what = field ? "field" : "frame";
      EXPECT_NEAR(width, f * grid.cellWidth - 2 / 255.0, 2.5 / 255.0) << what << " luma " << c.luma;
      EXPECT_NEAR(height, f * grid.cellHeight - 2 / 255.0, 2.5 / 255.0) << what << " luma " << c.luma;
    }
  }
}

TEST(DotMatrix, EachCellShowsTheMeanOfItsOwnPixels) {
  // With Overlap 1 every square fills its cell exactly in the middle of the
  // transition, so the output is a mosaic of the cell means. A cell spans
  // the columns trunc(x0) up to trunc(trunc(x0) + C), kept below the last
  // column (and row): the picture's last column and row never count.
  // Sizes chosen so that the last column and row of cells reach past the
  // picture's edge with whole pixels of their own to show.
  for (const bool field : {false, true}) {
    const int32_t w = 45, h = field ? 19 : 24;
    TestFrame clip(w, h, kFormatBgra8), out(w, h, kFormatBgra8);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const bool edge = x == w - 1 || y == h - 1;
        const uint8_t v[4] = {static_cast<uint8_t>(edge ? 255 : 3 * x), static_cast<uint8_t>(edge ? 255 : 5 * y),
                              static_cast<uint8_t>(edge ? 255 : 2 * x + 3 * y), 255};
        clip.SetPixel(x, y, v);
      }
    ASSERT_TRUE(RenderSquaresAtTheMiddle(clip, out, 0.3f, 1.0f, field));
    const DotGrid grid = DotMatrixGrid(w, h, field, DotMatrixAmount(0.5f), 0.3f);
    ASSERT_GT(grid.columns, 4);
    for (int64_t j = 0; j < grid.rows; ++j)
      for (int64_t i = 0; i < grid.columns; ++i) {
        const float x0 = grid.Left(i), y0 = grid.Top(j);
        const int32_t xa = static_cast<int32_t>(std::min(x0, w - 2.0f));
        const int32_t ya = static_cast<int32_t>(std::min(y0, h - 2.0f));
        const int32_t xb = static_cast<int32_t>(std::min(xa + grid.cellWidth, w - 1.0f));
        const int32_t yb = static_cast<int32_t>(std::min(ya + grid.cellHeight, h - 1.0f));
        const int32_t xs = std::max(xa, 0), ys = std::max(ya, 0);
        int sum[3] = {0, 0, 0};
        for (int32_t y = ys; y < yb; ++y)
          for (int32_t x = xs; x < xb; ++x)
            for (int k = 0; k < 3; ++k) sum[k] += AtWindowEdge(clip.Pixel(x, y)[k]);
        // The pixels the square covers whole, one in from its edges.
        for (int32_t y = std::max(static_cast<int32_t>(std::ceil(y0)) + 1, 0);
             y < std::min(static_cast<int32_t>(y0 + grid.cellHeight) - 1, h); ++y)
          for (int32_t x = std::max(static_cast<int32_t>(std::ceil(x0)) + 1, 0);
               x < std::min(static_cast<int32_t>(x0 + grid.cellWidth) - 1, w); ++x)
            for (int k = 0; k < 3; ++k)
              ASSERT_EQ(out.Pixel(x, y)[k], sum[k] / ((xb - xs) * (yb - ys)))
                  << (field ? "field" : "frame") << " cell " << i << "," << j << " at " << x << "," << y;
      }
  }
}

TEST(DotMatrix, ColorChangesTheSaturationMostInTheMiddle) {
  const uint8_t colour[4] = {60, 120, 180, 255};
  for (const float color : {0.5f, 0.9f, 0.1f}) {
    for (const double progress : {0.5, 0.2}) {
      TestFrame clip(5, 4, kFormatBgra8), out(5, 4, kFormatBgra8);
      clip.Fill(colour);
      Params params = CanvasOnly();
      params.color = color;
      ASSERT_TRUE(Render(clip, clip, out, params, progress));
      // The model: the clip through the saturation curve by (2 Color - 1) s.
      const float s = DotMatrixAmount(static_cast<float>(progress));
      ImageBuffer pixel;
      pixel.Allocate(1, 1, 4, nullptr, kFormatBgra8, false);
      std::memcpy(pixel.data, colour, 4);
      SaturationCurve(&pixel, &pixel, static_cast<float>(2.0 * color - 1.0) * s);
      const int keep = PictureShare(progress);
      for (int k = 0; k < 3; ++k) EXPECT_EQ(out.Pixel(2, 2)[k], (pixel.data[k] * keep) >> 8) << color << " " << k;
      if (color == 0.5f) {
        EXPECT_EQ(std::memcmp(pixel.data, colour, 3), 0);
      }
    }
  }
}

TEST(DotMatrix, TransparentLeavesTheBackgroundClearAndTheShapesOpaque) {
  for (const bool transparent : {true, false}) {
    TestFrame clip(40, 30, kFormatBgra8), out(40, 30, kFormatBgra8);
    FillUniform(clip, 200, 200, 200);
    Params params;
    params.shape = 0;
    params.overlap = 0.3f;
    params.color = 0.5f;
    params.background = 0x123456;  // red 0x56, green 0x34, blue 0x12
    params.transparent = transparent;
    params.crossFade = 0.0f;
    ASSERT_TRUE(Render(clip, clip, out, params, 0.5));
    int clear = 0, covered = 0;
    for (int32_t y = 0; y < 30; ++y)
      for (int32_t x = 0; x < 40; ++x) {
        const uint8_t* p = out.Pixel(x, y);
        if (!transparent) {
          ASSERT_EQ(p[3], 255);
        } else if (p[3] == 0) {
          ++clear;
          ASSERT_EQ(p[0], 0x12);
          ASSERT_EQ(p[1], 0x34);
          ASSERT_EQ(p[2], 0x56);
        } else {
          ++covered;
          ASSERT_EQ(p[0], (200 * 255) >> 8) << "shapes keep the picture's colour (the clip blended at weight 0)";
        }
      }
    if (transparent) {
      EXPECT_GT(clear, 0);
      EXPECT_GT(covered, 0);
    }
  }
}

// A host that hands the render a built-in preset's values as they are, all
// eight bytes: the render takes "Transparent" from the word's low byte, so
// 0x3F800000 is off and 0x3F800001 and 0x3EF85101 are on.
TEST(DotMatrix, PresetWordsReachTheRenderAsTheirLowByte) {
  Effect effect = DotMatrix();
  for (int32_t preset = 0; effect->GetPresetName(preset); ++preset) {
    std::vector<ParamEntry> entries(8);
    for (int32_t i = 0; i < 8; ++i) {
      ASSERT_TRUE(effect->GetPresetValue(preset, i, &entries[i].value));
      ParamDescriptor d = {};
      ASSERT_TRUE(effect->GetParamInfo(i, &d));
      entries[i].kind = d.kind;
    }
    const bool on = entries[5].value.checked != 0;
    TestFrame clip(40, 30, kFormatBgra8), out(40, 30, kFormatBgra8);
    FillUniform(clip, 90, 140, 200);
    FakeVideoHost host(entries);
    const TimeRecord time = TimeAt(0.5);
    ASSERT_TRUE(effect->Render(&host, &clip.descriptor, &clip.descriptor, &out.descriptor, &time));
    // Off: every pixel opaque; on: the canvas is clear and only the shapes
    // (whole or in part) cover it.
    int seeThrough = 0;
    for (int32_t y = 0; y < 30; ++y)
      for (int32_t x = 0; x < 40; ++x) seeThrough += out.Pixel(x, y)[3] != 255;
    EXPECT_EQ(seeThrough > 0, on) << effect->GetPresetName(preset) << ": " << seeThrough << " pixels not opaque";
  }
}

// What a frame shows on screen: row y counted from the top, whichever way
// the host stores its rows.
uint8_t ScreenAlpha(TestFrame& f, int32_t x, int32_t y) {
  const int32_t h = f.descriptor.height;
  return f.Pixel(x, f.descriptor.bottomUp ? h - 1 - y : y)[3];
}

struct Blob {
  double centreX = 0, centreY = 0;  // coverage centroid
  int32_t top = 1 << 30, bottom = -1, left = 1 << 30, right = -1;
  double topRowsX = 0, bottomRowsX = 0;  // centroid x of the upper and lower thirds
};

Blob Measure(TestFrame& f, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  Blob b;
  double sum = 0;
  for (int32_t y = y0; y <= y1; ++y)
    for (int32_t x = x0; x <= x1; ++x)
      if (const int a = ScreenAlpha(f, x, y); a > 0) {
        sum += a;
        b.centreX += a * x;
        b.centreY += a * y;
        b.top = std::min(b.top, y), b.bottom = std::max(b.bottom, y);
        b.left = std::min(b.left, x), b.right = std::max(b.right, x);
      }
  b.centreX /= sum;
  b.centreY /= sum;
  const int32_t third = (b.bottom - b.top + 1) / 3;
  double upper = 0, upperSum = 0, lower = 0, lowerSum = 0;
  for (int32_t x = b.left; x <= b.right; ++x) {
    for (int32_t y = b.top; y < b.top + third; ++y) upper += ScreenAlpha(f, x, y) * x, upperSum += ScreenAlpha(f, x, y);
    for (int32_t y = b.bottom - third + 1; y <= b.bottom; ++y)
      lower += ScreenAlpha(f, x, y) * x, lowerSum += ScreenAlpha(f, x, y);
  }
  b.topRowsX = upper / upperSum;
  b.bottomRowsX = lower / lowerSum;
  return b;
}

TEST(DotMatrix, HeartsPointDownAndDigitsStandUprightOnScreen) {
  // A 100 x 100 frame at mid-transition with cells about 40 pixels wide: the
  // shape of the cell around (30, 30) lies wholly inside the window
  // 8..52 whichever way the rows run.
  for (const bool upward : {false, true}) {
    for (const bool bottomUp : {false, true}) {
      for (const int32_t shape : {2, 3}) {
        TestFrame clip(100, 100, kFormatBgra8), out(100, 100, kFormatBgra8, 8, upward);
        FillUniform(clip, 170, 170, 170);  // the digit "7"
        out.descriptor.bottomUp = bottomUp;
        Params params;
        params.shape = shape;
        params.size = 0.6f;
        params.overlap = 0.4f;
        params.color = 0.5f;
        params.transparent = true;
        ASSERT_TRUE(Render(clip, clip, out, params, 0.5));
        const int32_t near = upward != bottomUp ? 100 - 1 - 52 : 8;
        const Blob b = Measure(out, 8, near, 52, near + 44);
        const double middle = (b.top + b.bottom) / 2.0;
        const char* layout = upward ? (bottomUp ? "upward, bottom-up" : "upward") : (bottomUp ? "bottom-up" : "plain");
        ASSERT_GT(b.bottom - b.top, 15) << layout;
        EXPECT_LT(b.centreY, middle) << layout << ": shape " << shape << " is heavier at its foot";
        if (shape == 3) {
          // The "7": its bar on top, its stem running down to the left.
          EXPECT_GT(b.topRowsX, b.bottomRowsX) << layout;
        } else {
          // The point: the lowest rows are narrow and centred.
          int32_t width = 0;
          for (int32_t x = b.left; x <= b.right; ++x) width += ScreenAlpha(out, x, b.bottom) > 0;
          EXPECT_LT(width, (b.right - b.left) / 4) << layout;
        }
      }
    }
  }
}

TEST(DotMatrix, AMidGreyCellDrawsTheDigitSix) {
  // Glyph trunc(128 / 255 * 9 + 0.5) = 5, the sixth: "6". The drawn
  // coverage, its box laid over each glyph's own box, matches glyph 5
  // better than any other.
  TestFrame clip(100, 100, kFormatBgra8), out(100, 100, kFormatBgra8);
  FillUniform(clip, 129, 129, 129);  // the middle is the window's edge: (129 * 255) >> 8 = 128
  Params params;
  params.shape = 3;
  params.size = 0.6f;
  params.overlap = 0.0f;
  params.color = 0.5f;
  params.transparent = true;
  params.crossFade = 0.0f;
  ASSERT_TRUE(Render(clip, clip, out, params, 0.5));
  const Blob b = Measure(out, 8, 8, 52, 52);
  ASSERT_GT(b.bottom - b.top, 10);
  int32_t best = -1;
  double bestScore = 0;
  for (int32_t g = 0; g < kDigitGlyphCount; ++g) {
    const uint8_t* glyph = kDigitStrip + g * kDotMaskSide;
    int32_t top = kDotMaskSide, bottom = -1, left = kDotMaskSide, right = -1;
    for (int32_t y = 0; y < kDotMaskSide; ++y)
      for (int32_t x = 0; x < kDotMaskSide; ++x)
        if (glyph[y * kDigitStripLength + x] > 0) {
          top = std::min(top, y), bottom = std::max(bottom, y);
          left = std::min(left, x), right = std::max(right, x);
        }
    double score = 0;
    for (int32_t y = b.top; y <= b.bottom; ++y)
      for (int32_t x = b.left; x <= b.right; ++x) {
        const int32_t my = top + (y - b.top) * (bottom - top) / (b.bottom - b.top);
        const int32_t mx = left + (x - b.left) * (right - left) / (b.right - b.left);
        score += std::abs(glyph[my * kDigitStripLength + mx] - ScreenAlpha(out, x, y));
      }
    if (best < 0 || score < bestScore) best = g, bestScore = score;
  }
  EXPECT_EQ(best, 5);
}

TEST(DotMatrix, AmountIsZeroAtBothEndsAndASineBetween) {
  EXPECT_EQ(DotMatrixAmount(0.0f), 0.0f);
  EXPECT_EQ(DotMatrixAmount(1.0f), 0.0f) << "sin(3.1415) would leave a trace of the look";
  // sin(3.1415 p) to single precision, worked out apart from the code; in
  // the middle sin(1.57075) lies closer to 1 than any float below it.
  const struct {
    float progress, amount;
  } cases[] = {{0.02f, 0.06278866529464722f}, {0.25f, 0.7070903778076172f}, {0.5f, 1.0f}, {0.9f, 0.3090963661670685f}};
  for (const auto& c : cases) EXPECT_EQ(DotMatrixAmount(c.progress), c.amount) << c.progress;
}

TEST(DotMatrix, GridCellsGrowWithTheFrameAndStayWithinBounds) {
  // A field's cells follow the whole frame's height; their rows are half as
  // high plus one.
  const DotGrid frame = DotMatrixGrid(720, 576, 0, 0.8f, 0.52f);
  const DotGrid field = DotMatrixGrid(720, 288, 1, 0.8f, 0.52f);
  EXPECT_EQ(field.cellWidth, frame.cellWidth);
  EXPECT_EQ(field.cellHeight, static_cast<float>(0.5 * frame.cellWidth + 1));
  EXPECT_FLOAT_EQ(frame.cellWidth, 1 + 576 * 0.8f * (0.15f * (4 * 0.52f + 0.02f) + 0.025f));
  // The grid is centred: a cell edge on the picture's centre, (w + 1) / 2.
  const double centre = (720 + 1) / 2.0;
  const double cells = (centre - frame.originX) / frame.cellWidth;
  EXPECT_NEAR(cells, std::round(cells), 1e-3);
  EXPECT_LE(frame.originX, 0.0f);
  EXPECT_GT(frame.originX + frame.cellWidth, 0.0f);
  // At the ends the cells are single pixels; a stored Size below 0 keeps
  // them so; a huge one keeps every coordinate finite.
  for (const auto& g : {DotMatrixGrid(1920, 1080, 0, 0.0f, 0.52f), DotMatrixGrid(1920, 1080, 0, 1.0f, -5.0f),
                        DotMatrixGrid(1920, 1080, 0, 0.0f, std::numeric_limits<float>::max())}) {
    EXPECT_EQ(g.cellWidth, 1.0f);
    EXPECT_EQ(g.columns, 1920);
    EXPECT_EQ(g.rows, 1080);
  }
  for (const float size : {1e30f, std::numeric_limits<float>::max()}) {
    const DotGrid huge = DotMatrixGrid(1920, 1080, 1, 1.0f, size);
    EXPECT_TRUE(std::isfinite(huge.cellWidth) && std::isfinite(huge.originX) && std::isfinite(huge.originY)) << size;
    EXPECT_LE(huge.columns, 2) << size;
    EXPECT_LE(huge.rows, 3) << size;  // rows half as high on a field
  }
}

TEST(DotMatrix, BuffersThatCannotBeHadLeaveThePlainCrossFadeAndAnswerFalse) {
  const struct {
    const char* what;
    int32_t imagesBeforeRefusal, blocksBeforeRefusal;
  } cases[] = {{"cell colours", -1, 0}, {"canvas", 1, -1}, {"padded picture", 2, -1}};
  for (const auto& c : cases) {
    // Opaque also where the drawing would have left the background clear.
    for (const bool transparent : {false, true}) {
      TestFrame clip(9, 7, kFormatBgra8), out(9, 7, kFormatBgra8);
      FillGradient(clip, 5);
      FillGradient(out, 9);
      FakeMemoryAllocator allocator;
      allocator.imagesBeforeRefusal = c.imagesBeforeRefusal;
      allocator.blocksBeforeRefusal = c.blocksBeforeRefusal;
      Params params;
      params.transparent = transparent;
      EXPECT_FALSE(Render(clip, clip, out, params, 0.5, &allocator)) << c.what;
      testing::ExpectAllGivenBack(allocator, c.what);
      testing::ExpectPlainCrossFadeLeft(out, clip, clip, 0.5, params.crossFade, c.what);
    }
  }
}

TEST(DotMatrix, NegativeSizeOrProgressOutsideTheTransitionStaysWithinItsBlock) {
  // A stored Size below 0 and a progress past either end once made the cell
  // size negative and the cell block too small for the grid.
  for (const double progress : {-0.01, 0.5, 1.01}) {
    TestFrame clip(12, 9, kFormatBgra8), out(12, 9, kFormatBgra8);
    FillGradient(clip, 2);
    FakeMemoryAllocator allocator;
    Params params;
    params.size = -5.0f;
    ASSERT_TRUE(Render(clip, clip, out, params, progress, &allocator)) << progress;
    ASSERT_EQ(allocator.blockRequests.size(), 1u);
    EXPECT_LE(allocator.blockRequests[0], 4u * 12 * 9) << progress;
    EXPECT_TRUE(out.GuardsIntact());
  }
}

}  // namespace
}  // namespace tw
