#include "effects/fx/impressionist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "effects/engine/crt_random.h"
#include "effects/engine/effect_factory.h"
#include "effects/engine/memory_allocator.h"
#include "effects/engine/pixel_formats.h"
#include "effects/engine/render_frame.h"
#include "effects/engine/routines/color_adjust.h"
#include "effects/engine/routines/median_sharpen.h"
#include "effects/engine/routines/pixel_copies.h"
#include "effects/engine/routines/pixel_fills.h"
#include "effects/engine/routines/table_math.h"
#include "effects/engine/transition_curve.h"
#include "tests/effects/support/effect_tables.h"
#include "tests/effects/support/effect_testing.h"
#include "tests/effects/support/fake_host.h"
#include "tests/effects/support/test_frames.h"

namespace tw {
namespace {

using testing::CheckBoxEntry;
using testing::FakeMemoryAllocator;
using testing::FakeVideoHost;
using testing::SliderEntry;
using testing::TestFrame;
using testing::TimeAt;

using testing::Effect;

Effect Impressionist() { return testing::MakeEffect(kEffectImpressionist); }

TEST(Impressionist, DescribesItsThirteenParameters) {
  const testing::ParamRow rows[] = {
      testing::SliderParam("Color Shift", 0.5f, -100, 100, 0, 0, 198),
      testing::SliderParam("Color", 0.5f, -100, 100, 66, 0, 198),
      testing::SliderParam("Brightness", 0.5f, -100, 100, 132, 0, 198),
      testing::SliderParam("Contrast", 0.5f, -100, 100, 198, 0, 198),
      testing::SliderParam("Brush Size", 0.2f, 0, 100, 0, 90, 198),
      testing::SliderParam("Brush Stroke", 0.1f, 0, 100, 66, 90, 198),
      testing::SliderParam("Brush Angle", 0.0f, 0, 360, 132, 90, 198),
      testing::SliderParam("Smoothing", 0.5f, 0, 100, 198, 90, 198),
      testing::CheckBoxParam("Random Size", false, 0, 180, 198, 10),
      testing::CheckBoxParam("Random Angle", true, 0, 205, 198, 10),
      testing::CheckBoxParam("Lock Variations", true, 0, 230, 198, 10),
      testing::SliderParam("Tempo", 0.735f, 0, 100, 132, 180, 198),
      testing::SliderParam("Cross Fade", 0.95f, 0, 100, 198, 180),
  };
  Effect effect = Impressionist();
  EXPECT_STREQ(effect->GetName(), "Impressionist");
  EXPECT_EQ(effect->GetFlags(), 0x2C2);
  testing::ExpectParams(effect.get(), rows);
}

TEST(Impressionist, OffersItsTenPresets) {
  // Eight sliders, the three check boxes, Tempo and Cross Fade.
  const testing::PresetValue off = testing::Checked(false), on = testing::Checked(true);
  const testing::PresetRow<13> presets[] = {
      {"Abstract", {0.5451, 1, 0.42, 0.91, 0.855, 0.815, 0.62, 0.505, off, on, on, 1, 1}},
      {"Confetti Storm", {0.5001, 0.5001, 0.5, 0.5001, 1, 0, 0.115, 0, off, on, off, 1, 1}},
      {"Dark Murk", {0.525, 0.21, 0.47, 0.54, 0.21, 0.35, 0.63, 1, on, on, on, 1, 1}},
      {"Electrified Hair", {0.525, 0.54, 0.53, 0.525, 0.82, 1, 0.63, 0, on, on, on, 0.855, 1}},
      {"Mottled Haze", {0.695, 0.235, 0.425, 0.675, 0.19, 0.205, 0.54, 1, off, on, on, 0.5, 1}},
      {"Noise", {0.5001, 0.5001, 0.5, 0.5001, 0.135, 0, 0.115, 0, off, on, off, 0.39, 1}},
      {"Oil", {0.525, 0.675, 0.47, 0.54, 0.175, 0.155, 0.63, 0.54, on, on, on, 0.73, 1}},
      {"Reset to None", {0.5001, 0.5001, 0.5, 0.5001, 0, 0, 0, 0, off, on, on, 0, 1}},
      {"Splashed Paint", {0.5451, 1, 0.49, 1, 0.855, 0.53, 0.35, 1, off, off, on, 1, 1}},
      {"Water Color", {0.5451, 0.5951, 0.5, 0.5001, 0.125, 0, 0, 0.795, off, on, on, 0.65, 1}},
  };
  Effect effect = Impressionist();
  testing::ExpectPresets(effect.get(), presets);
}

TEST(Impressionist, StrokesDrawFromTheRuntimeFormula) {
  CrtRandom random;
  random.Srand(10);
  for (const int32_t expected : {71, 16899, 3272, 13694, 13697}) EXPECT_EQ(random.Rand(), expected);
}

// Paints one stroke of '#' into a '.' picture of w x h and returns its rows.
std::vector<std::string> Stroke(int32_t w, int32_t h, int32_t x, int32_t y, int32_t x2, int32_t y2, int32_t thick) {
  ImageBuffer image;
  EXPECT_TRUE(image.Allocate(w, h, 4, nullptr, kFormatBgra8, false));
  EXPECT_TRUE(FillImage(&image, 0));
  const uint8_t colour[4] = {1, 2, 3, 4};
  PaintStroke(&image, x, y, x2, y2, thick, colour);
  std::vector<std::string> rows(h, std::string(w, '.'));
  for (int32_t r = 0; r < h; ++r)
    for (int32_t c = 0; c < w; ++c) {
      const uint8_t* p = PixelAddress(&image, c, r, 0);
      if (std::memcmp(p, colour, 4) == 0) rows[r][c] = '#';
      else EXPECT_EQ(p[0] | p[1] | p[2] | p[3], 0) << "a pixel written in part";
    }
  return rows;
}

TEST(Impressionist, StrokesAreThickBresenhamLines) {
  const struct {
    int32_t x, y, x2, y2, thick;
    std::vector<std::string> rows;
  } cases[] = {
      // Length 0: the start pixel alone, whatever the width.
      {2, 1, 2, 1, 5, {"......", "..#...", "......", "......"}},
      // Horizontal, three across: rows y - 1 .. y + 1, both ends included.
      {1, 1, 4, 1, 3, {".####.", ".####.", ".####.", "......"}},
      // Two across: from y - 1.
      {1, 2, 4, 2, 2, {"......", ".####.", ".####.", "......"}},
      // Drawn from the end with the smaller major coordinate: the same line.
      {4, 2, 1, 2, 2, {"......", ".####.", ".####.", "......"}},
      // Vertical: runs along the rows; clipped at the top.
      {2, 0, 2, 3, 3, {".###..", ".###..", ".###..", ".###.."}},
      // Diagonal, width 3: trunc(3 / sqrt 2) = 2 across each column, from
      // one above the line.
      {0, 0, 3, 3, 3, {"##....", ".##...", "..##..", "...#.."}},
      // Shallow line: the minor step comes where Bresenham's error says.
      {0, 0, 5, 2, 1, {"##....", "..##..", "....##", "......"}},
      {0, 2, 5, 0, 1, {"....##", "..##..", "##....", "......"}},
      // An error of exactly 0 moves the minor coordinate.
      {0, 0, 4, 2, 1, {"#.....", ".##...", "...##.", "......"}},
      // Ends off the picture are clipped pixel by pixel.
      {4, 1, 9, 1, 1, {"......", "....##", "......", "......"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Stroke(6, 4, c.x, c.y, c.x2, c.y2, c.thick), c.rows)
        << c.x << "," << c.y << " -> " << c.x2 << "," << c.y2 << " x" << c.thick;
  }
}

// The stroke written out plainly: Bresenham's steps along the major axis
// from the end with the smaller major coordinate, each painting its run of
// trunc(thick * major / length) pixels (at least 1) across the line, from
// half of it before the line, pixel by pixel.
void ModelStroke(ImageBuffer* image, int32_t x, int32_t y, int32_t x2, int32_t y2, int32_t thick,
                 const uint8_t* colour) {
  const int32_t dx = x2 - x, dy = y2 - y;
  const bool xMajor = std::abs(dx) >= std::abs(dy);
  const int32_t major = std::abs(xMajor ? dx : dy), minor = std::abs(xMajor ? dy : dx);
  const float length = NewtonSqrt(static_cast<float>(dx) * dx + static_cast<float>(dy) * dy);
  const double share = length < 0.001f ? 0.0 : static_cast<float>(major) / length;
  const int32_t across = std::max(static_cast<int32_t>(std::max(thick * share, 0.0)), 1);
  const bool forward = (xMajor ? x : y) <= (xMajor ? x2 : y2);
  int32_t a = forward ? (xMajor ? x : y) : (xMajor ? x2 : y2);
  int32_t m = forward ? (xMajor ? y : x) : (xMajor ? y2 : x2);
  const int32_t end = forward ? (xMajor ? y2 : x2) : (xMajor ? y : x);
  const int32_t minorStep = end >= m ? 1 : -1;
  int32_t e = 2 * minor - major;
  for (int32_t i = 0; i <= major; ++i) {
    for (int32_t j = m - across / 2; j < m - across / 2 + across; ++j) {
      const int32_t px = xMajor ? a : j, py = xMajor ? j : a;
      if (px >= 0 && py >= 0 && px < image->width && py < image->height)
        std::memcpy(PixelAddress(image, px, py, 0), colour, image->bytesPerPixel);
    }
    ++a;
    if (e < 0) {
      e += 2 * minor;
    } else {
      m += minorStep;
      e += 2 * (minor - major);
    }
  }
}

TEST(Impressionist, StrokesMatchThePlainModelInEveryDirectionAndAtTheEdges) {
  // Random strokes of every slope, thickness and length over a small
  // picture and beyond its edges, in both pixel sizes, over earlier strokes.
  std::mt19937 rng(21);
  const auto pick = [&](int32_t lo, int32_t hi) { return lo + static_cast<int32_t>(rng() % (hi - lo + 1)); };
  for (const int32_t bytes : {4, 16}) {
    ImageBuffer painted, model;
    ASSERT_TRUE(painted.Allocate(23, 17, bytes, nullptr, bytes == 4 ? kFormatBgra8 : kFormatBgraFloat, false));
    ASSERT_TRUE(model.Allocate(23, 17, bytes, nullptr, bytes == 4 ? kFormatBgra8 : kFormatBgraFloat, false));
    for (int32_t i = 0; i < painted.rowBytes * 17; ++i) painted.data[i] = model.data[i] = static_cast<uint8_t>(i);
    for (int32_t n = 0; n < 3000; ++n) {
      const int32_t x = pick(-12, 34), y = pick(-12, 28), thick = pick(-3, 40);
      const int32_t x2 = n % 5 ? pick(-40, 62) : x, y2 = n % 7 ? pick(-40, 56) : y + pick(-2, 2);
      uint8_t colour[16];
      for (uint8_t& c : colour) c = static_cast<uint8_t>(rng());
      PaintStroke(&painted, x, y, x2, y2, thick, colour);
      ModelStroke(&model, x, y, x2, y2, thick, colour);
      ASSERT_EQ(std::memcmp(painted.data, model.data, painted.rowBytes * 17), 0)
          << bytes << "-byte pixels, " << x << "," << y << " -> " << x2 << "," << y2 << " x" << thick;
    }
  }
}

struct Settings {
  float brushSize = 0.2f, brushStroke = 0.1f, brushAngle = 0, smoothing = 0;
  bool randomSize = false, randomAngle = false, lock = true;
  float contrast = 0.5f, brightness = 0.5f, color = 0.5f, colorShift = 0.5f;
};

std::vector<ParamEntry> Params(const Settings& s) {
  return {SliderEntry(s.colorShift), SliderEntry(s.color), SliderEntry(s.brightness), SliderEntry(s.contrast),
          SliderEntry(s.brushSize), SliderEntry(s.brushStroke), SliderEntry(s.brushAngle),
          SliderEntry(s.smoothing), CheckBoxEntry(s.randomSize), CheckBoxEntry(s.randomAngle),
          CheckBoxEntry(s.lock), SliderEntry(0), SliderEntry(1)};
}

// The clips' pixels after a render; `from` is both clips, so the plain
// cross-fade is the same picture at every progress.
struct Rendered {
  bool result;
  std::vector<uint8_t> pixels;
};

Rendered Render(const Settings& s, double progress, TestFrame* clip, int32_t frameNumber = 0,
                FakeMemoryAllocator* allocator = nullptr, uint32_t flags = kTimeProgressValid,
                int16_t fieldCode = 3) {
  TestFrame out(clip->descriptor.width, clip->descriptor.height, clip->descriptor.format);
  FakeVideoHost host(Params(s));
  host.allocator = allocator;
  TimeRecord time = TimeAt(progress, flags, fieldCode);
  time.frameNumber = frameNumber;
  Rendered r;
  r.result = Impressionist()->Render(&host, &clip->descriptor, &clip->descriptor, &out.descriptor, &time);
  EXPECT_TRUE(out.GuardsIntact());
  const int32_t bytes = clip->descriptor.width * clip->descriptor.bytesPerPixel;
  for (int32_t y = 0; y < clip->descriptor.height; ++y) r.pixels.insert(r.pixels.end(), out.Row(y), out.Row(y) + bytes);
  return r;
}

// What a render without strokes and median gives: the plain cross-fade
// colour-adjusted at the faded settings (neutral: contrast gain only), opaque;
// without the adjustment, what a failed render leaves.
std::vector<uint8_t> Unpainted(TestFrame* clip, double progress, float contrast, bool adjusted = true) {
  const TimeRecord time = TimeAt(progress);
  ImageBuffer view;
  view.WrapFrame(&clip->descriptor);
  MemoryAllocator allocator(nullptr);
  TransitionResult plain;
  TransitionBlend(&time, &allocator, &plain, &view, &view, 1, 0);
  const float c = FadeTowardMiddle(contrast, plain.amount);
  if (adjusted) {
    EXPECT_TRUE(ColorAdjust(&plain.picture, &plain.picture, c, 0.5f, 0.5f, 0.5f, &allocator));
  }
  EXPECT_TRUE(SetChannel(&plain.picture, 255, AlphaChannelOf(plain.picture.format)));
  std::vector<uint8_t> pixels;
  for (int32_t y = 0; y < plain.picture.height; ++y)
    pixels.insert(pixels.end(), PixelAddress(&plain.picture, 0, y, 0),
                  PixelAddress(&plain.picture, 0, y, 0) + plain.picture.width * plain.picture.bytesPerPixel);
  plain.picture.Release();
  return pixels;
}

TEST(Impressionist, EndsCarryTheColourAdjustmentAlone) {
  // At amount 0 every stroke repaints its own start pixel and no median
  // runs; there is no final mix, so the colour adjustment stays.
  for (const int32_t format : {kFormatBgra8, kFormatArgb8, kFormatArgbFloat}) {
    TestFrame clip(10, 12, format);
    clip.FillPattern(5);
    Settings s;
    s.smoothing = 1;
    s.brushSize = 1;
    s.contrast = 0.9f;
    for (const double progress : {0.0, 1.0}) {
      const Rendered r = Render(s, progress, &clip);
      EXPECT_TRUE(r.result);
      EXPECT_EQ(r.pixels, Unpainted(&clip, progress, 0.9f)) << format << " at " << progress;
    }
  }
}

TEST(Impressionist, FloatPicturesWithAlphaLastGetNoStrokes) {
  TestFrame clip(10, 12, kFormatBgraFloat), argb(10, 12, kFormatArgbFloat);
  clip.FillPattern(5);
  argb.FillPattern(5);
  Settings s;
  s.brushSize = 1;
  const Rendered r = Render(s, 0.5, &clip);
  EXPECT_TRUE(r.result);
  EXPECT_EQ(r.pixels, Unpainted(&clip, 0.5, 0.5f));
  EXPECT_NE(Render(s, 0.5, &argb).pixels, Unpainted(&argb, 0.5, 0.5f));
}

// A picture 40 wide and 16 high, white left of column 20 and black from it.
// At amount 1 with Brush Stroke 1 the strokes are one pixel wide and
// trunc(16 * size * 0.25) long; Brush Size 1 gives 4.
struct HalfWhite {
  HalfWhite(int32_t height = 16) : clip(40, height, kFormatBgra8) {
    const uint8_t white[4] = {255, 255, 255, 255}, black[4] = {0, 0, 0, 255};
    for (int32_t y = 0; y < clip.descriptor.height; ++y)
      for (int32_t x = 0; x < 40; ++x) clip.SetPixel(x, y, x < 20 ? white : black);
  }
  // Per column, whether any pixel of it is white / black.
  static std::string Columns(const std::vector<uint8_t>& pixels, int32_t height) {
    std::string s;
    for (int32_t x = 0; x < 40; ++x) {
      bool white = false, black = false;
      for (int32_t y = 0; y < height; ++y) {
        const uint8_t v = pixels[(y * 40 + x) * 4];
        white |= v == 255;
        black |= v == 0;
      }
      s += white && black ? 'x' : white ? 'W' : 'B';
    }
    return s;
  }
  TestFrame clip;
};

TEST(Impressionist, StrokesRunAtTheBrushAngleForTheirLength) {
  HalfWhite picture;
  Settings s;
  s.brushSize = 1;
  s.brushStroke = 1;
  const std::string left(20, 'W'), right(20, 'B');
  // Angle 0: rightwards, white reaching at most 4 columns past the edge.
  s.brushAngle = 0;
  std::string cols = HalfWhite::Columns(Render(s, 0.5, &picture.clip).pixels, 16);
  EXPECT_EQ(cols.substr(0, 20), left);
  EXPECT_EQ(cols.substr(24), std::string(16, 'B'));
  EXPECT_NE(cols.substr(20, 4), std::string(4, 'B'));
  // Angle 0.5: leftwards.
  s.brushAngle = 0.5f;
  cols = HalfWhite::Columns(Render(s, 0.5, &picture.clip).pixels, 16);
  EXPECT_EQ(cols.substr(0, 16), std::string(16, 'W'));
  EXPECT_NE(cols.substr(16, 4), std::string(4, 'W'));
  EXPECT_EQ(cols.substr(20), right);
  // Angle 0.25 (downwards in the picture's rows): no column changes.
  s.brushAngle = 0.25f;
  EXPECT_EQ(HalfWhite::Columns(Render(s, 0.5, &picture.clip).pixels, 16), left + right);
  // Brush Size 0.5 halves the reach.
  s.brushAngle = 0;
  s.brushSize = 0.5f;
  cols = HalfWhite::Columns(Render(s, 0.5, &picture.clip).pixels, 16);
  EXPECT_EQ(cols.substr(22), std::string(18, 'B'));
  EXPECT_NE(cols.substr(20, 2), std::string(2, 'B'));
  // A field's strokes are measured for the whole frame: twice as long.
  cols = HalfWhite::Columns(Render(s, 0.5, &picture.clip, 0, nullptr, kTimeProgressValid | kTimeMayBeField, 1).pixels, 16);
  EXPECT_EQ(cols.substr(24), std::string(16, 'B'));
  EXPECT_NE(cols.substr(22, 2), std::string(2, 'B'));
}

// The render (Smoothing 0) told step by step: the strokes from the runtime
// formula's sequence, then the colour adjustment, all faded by the amount.
std::vector<uint8_t> Model(const Settings& s, TestFrame* clip, double progress, int32_t frameNumber, bool field) {
  const TimeRecord time = TimeAt(progress);
  ImageBuffer view;
  view.WrapFrame(&clip->descriptor);
  MemoryAllocator allocator(nullptr);
  TransitionResult plain;
  TransitionBlend(&time, &allocator, &plain, &view, &view, 1, 0);
  const float A = plain.amount;
  const int32_t bytes = view.bytesPerPixel;
  ImageBuffer out;
  EXPECT_TRUE(out.Allocate(view.width, view.height, bytes, nullptr, view.format, false));
  EXPECT_TRUE(CopyImage(&plain.picture, &out));
  const int32_t W = view.width, H = view.height;
  const double fz = field ? 2 : 1, fs = field ? 0.5 : 1;
  const float size = A * s.brushSize;
  const int32_t L1 = static_cast<int32_t>(H * static_cast<double>(size) * 0.25 * fz);
  const float stroke = (1 - A * s.brushStroke) * size;
  const int32_t W1 = static_cast<int32_t>(H * static_cast<double>(stroke) * 0.25 * fz);
  std::vector<uint8_t> taken(static_cast<size_t>(W) * H, 0);
  CrtRandom random;
  random.Srand(s.lock ? 10000 : frameNumber);
  auto r = [&] { return random.Rand() / 32768.0; };
  const float theta0 = static_cast<float>((1 - s.brushAngle) * 6.2831853);
  for (int32_t n = 0; n < static_cast<int32_t>(W * H * static_cast<double>(0.1f)); ++n) {
    int32_t x, y;
    do {
      x = static_cast<int32_t>(r() * W);
      y = static_cast<int32_t>(r() * H);
    } while (taken[y * W + x]);
    taken[y * W + x] = 1;
    const float theta = s.randomAngle ? static_cast<float>(r() * 6.2831853) : theta0;
    int32_t len = L1, thick = static_cast<int32_t>(W1 * fs);
    if (s.randomSize) {
      len = static_cast<int32_t>(r() * 2 * L1);
      thick = static_cast<int32_t>(r() * (2 * W1 * fs));
    }
    const int32_t x2 = static_cast<int32_t>(TableCosine(theta) * static_cast<double>(len) + x);
    const int32_t y2 = static_cast<int32_t>(TableSine(theta) * static_cast<double>(len) * fs + y);
    PaintStroke(&out, x, y, x2, y2, thick, PixelAddress(&plain.picture, x, y, 0));
  }
  // The median, on pictures of four bytes a pixel only: float pictures
  // keep their strokes as painted.
  const float smooth = A * s.smoothing;
  if (smooth > 0 && bytes == 4) {
    const int32_t radius = std::max(1, static_cast<int32_t>(smooth * 5.0 * H / 240 * fz));
    EXPECT_TRUE(MedianFilter(&out, &out, radius, field ? std::max(radius >> 1, 1) : radius));
  }
  const float brightness = static_cast<float>((s.brightness - 0.5) * 0.7f + 0.5);
  const float colorShift = static_cast<float>((s.colorShift - 0.5) * 0.3f + 0.5);
  EXPECT_TRUE(ColorAdjust(&out, &out, FadeTowardMiddle(s.contrast, A), FadeTowardMiddle(brightness, A),
                          FadeTowardMiddle(s.color, A), FadeTowardMiddle(colorShift, A), &allocator));
  EXPECT_TRUE(SetChannel(&out, 255, AlphaChannelOf(out.format)));
  std::vector<uint8_t> pixels;
  for (int32_t y = 0; y < H; ++y)
    pixels.insert(pixels.end(), PixelAddress(&out, 0, y, 0), PixelAddress(&out, 0, y, 0) + W * bytes);
  plain.picture.Release();
  return pixels;
}

TEST(Impressionist, PaintsTheStrokesOfItsSequence) {
  Settings plain;
  plain.brushSize = 0.9f;
  plain.brushStroke = 0.6f;
  plain.brushAngle = 0.3f;
  Settings randomSize = plain;
  randomSize.randomSize = true;
  randomSize.randomAngle = true;
  randomSize.lock = false;
  Settings coloured = plain;
  coloured.brightness = 0.8f;
  coloured.colorShift = 0.2f;
  coloured.contrast = 0.6f;
  coloured.color = 0.7f;
  // Strokes a quarter of the height long and wide: the last ones cover the
  // whole picture long before the first.
  Settings smoothed = plain;
  smoothed.smoothing = 0.8f;
  Settings broad;
  broad.brushSize = 1;
  broad.brushStroke = 0;
  broad.randomAngle = true;
  // The extremes of the range a stored value is held to: strokes half the
  // picture long and up to twice as wide as it is high.
  Settings hostile = broad;
  hostile.brushSize = 2;
  hostile.brushStroke = -1;
  hostile.randomSize = true;
  const struct {
    Settings settings;
    bool field;
    double progress;  // 0.5: amount 1; 0.25: amount 0.5
    int32_t width, height, format;
  } cases[] = {
      {plain, false, 0.5, 30, 40, kFormatBgra8},       {plain, true, 0.5, 30, 40, kFormatBgra8},
      {randomSize, false, 0.5, 30, 40, kFormatBgra8},  {randomSize, true, 0.5, 30, 40, kFormatBgra8},
      {coloured, false, 0.5, 30, 40, kFormatBgra8},    {plain, false, 0.25, 30, 40, kFormatBgra8},
      {coloured, true, 0.25, 30, 40, kFormatBgra8},    {broad, false, 0.5, 30, 40, kFormatBgra8},
      {broad, true, 0.5, 30, 40, kFormatBgra8},        {hostile, false, 0.5, 30, 40, kFormatBgra8},
      // Rows of several map words, ending inside one; 16-byte pixels.
      {randomSize, false, 0.5, 97, 21, kFormatBgra8},  {broad, false, 0.5, 97, 21, kFormatArgb8},
      {broad, true, 0.5, 70, 33, kFormatArgbFloat},    {randomSize, false, 0.5, 70, 33, kFormatArgbFloat},
      {hostile, true, 0.5, 33, 64, kFormatArgbFloat},  {plain, false, 0.5, 1, 37, kFormatBgra8},
      // Under ten pixels: no strokes at all, and nothing is missing.
      {plain, false, 0.5, 3, 3, kFormatBgra8},
      // The median, and float pictures that go without it.
      {smoothed, false, 0.5, 30, 40, kFormatBgra8},    {smoothed, true, 0.5, 30, 40, kFormatArgb8},
      {smoothed, false, 0.5, 30, 40, kFormatArgbFloat},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    TestFrame clip(cases[i].width, cases[i].height, cases[i].format);
    clip.FillPattern(21);
    const Rendered r = Render(cases[i].settings, cases[i].progress, &clip, 7, nullptr,
                              cases[i].field ? kTimeProgressValid | kTimeMayBeField : kTimeProgressValid,
                              cases[i].field ? 2 : 3);
    EXPECT_TRUE(r.result);
    EXPECT_EQ(r.pixels, Model(cases[i].settings, &clip, cases[i].progress, 7, cases[i].field)) << "case " << i;
  }
}

TEST(Impressionist, LockVariationsHoldsTheStrokesInPlace) {
  TestFrame clip(24, 20, kFormatBgra8);
  clip.FillPattern(9);
  Settings s;
  s.brushSize = 0.6f;
  s.randomAngle = true;
  s.lock = true;
  EXPECT_EQ(Render(s, 0.5, &clip, 3).pixels, Render(s, 0.5, &clip, 40).pixels);
  s.lock = false;
  EXPECT_EQ(Render(s, 0.5, &clip, 3).pixels, Render(s, 0.5, &clip, 3).pixels);
  EXPECT_NE(Render(s, 0.5, &clip, 3).pixels, Render(s, 0.5, &clip, 40).pixels);
  // Random Size draws two more numbers per stroke: every later stroke moves.
  s.lock = true;
  const std::vector<uint8_t> fixed = Render(s, 0.5, &clip).pixels;
  s.randomSize = true;
  EXPECT_NE(Render(s, 0.5, &clip).pixels, fixed);
}

TEST(Impressionist, MedianFollowsSmoothingHeightAndField) {
  // 96 rows at amount 1, no strokes, neutral colours. A frame's radius is
  // trunc(Smoothing * 5 * 96 / 240) both ways (0: no median); a field's is
  // twice that across and half of it (at least 1) down. A band two rows high
  // needs 2 down to go, a line one row high 1 down, a band two columns wide
  // 2 across.
  TestFrame clip(24, 96, kFormatBgra8);
  const uint8_t black[4] = {0, 0, 0, 255}, white[4] = {255, 255, 255, 255};
  clip.Fill(black);
  for (int32_t x = 0; x < 24; ++x) {
    clip.SetPixel(x, 40, white);
    clip.SetPixel(x, 41, white);
    clip.SetPixel(x, 70, white);
  }
  for (int32_t y = 0; y < 30; ++y) {
    clip.SetPixel(10, y, white);
    clip.SetPixel(11, y, white);
  }
  const struct {
    float smoothing;
    bool field;
    bool rowBandKept, lineKept, columnBandKept;
  } cases[] = {
      {0.0f, false, true, true, true},     // no median
      {0.5f, false, true, false, true},    // 1 across, 1 down
      {0.9f, false, true, false, true},    // trunc(1.8) = 1
      {0.25f, true, true, false, true},    // 1 across, 1 down (not 0)
      {0.5f, true, true, false, false},    // 2 across, 1 down
      {1.0f, false, false, false, false},  // 2 across, 2 down
  };
  Settings s;
  s.brushSize = 0;
  for (const auto& c : cases) {
    s.smoothing = c.smoothing;
    const Rendered r = Render(s, 0.5, &clip, 0, nullptr, c.field ? kTimeProgressValid | kTimeMayBeField : kTimeProgressValid,
                              c.field ? 2 : 3);
    EXPECT_TRUE(r.result);
    const auto white = [&](int32_t x, int32_t y) { return r.pixels[(y * 24 + x) * 4] == 255; };
    EXPECT_EQ(white(5, 40), c.rowBandKept) << c.smoothing << " " << c.field;
    EXPECT_EQ(white(5, 70), c.lineKept) << c.smoothing << " " << c.field;
    EXPECT_EQ(white(10, 15), c.columnBandKept) << c.smoothing << " " << c.field;
  }
}

TEST(Impressionist, WithoutItsImagesItLeavesThePlainCrossFadeAndSaysSo) {
  // Whichever request is refused (the occupancy map, the strokes' records,
  // the painting's row counts), the render answers false and leaves the
  // plain cross-fade, opaque.
  HalfWhite picture;
  Settings s;
  s.brushSize = 1;
  s.brushStroke = 1;
  const std::vector<uint8_t> plain = Unpainted(&picture.clip, 0.5, 0.5f, false);
  int32_t refused = 0;
  for (;; ++refused) {
    FakeMemoryAllocator allocator;
    allocator.refusedRequest = refused;
    const Rendered r = Render(s, 0.5, &picture.clip, 0, &allocator);
    if (allocator.requests <= refused) {
      EXPECT_TRUE(r.result);
      break;
    }
    EXPECT_FALSE(r.result) << refused;
    EXPECT_EQ(r.pixels, plain) << refused;
  }
  EXPECT_GE(refused, 3);
}

}  // namespace
}  // namespace tw
