/*
 * Checks the watercolour transition effect: its declared sliders and presets, its median-radius
 * function, and its render against two models. Tests build a parameter list with Params and render
 * through a FakeVideoHost into TestFrames. Each result is compared with a closed-form model for a
 * uniform picture (UniformModel) or with ModelRender, which redoes colour adjustment, median
 * passes, sharpen and the final mix using brute-force helpers. Other tests cover the order in
 * which sliders are read, the plain clips at both ends of the transition, float and mismatched
 * frame sizes, and the return of every buffer taken from the host allocator, even when the
 * allocator refuses.
 */
#include "effects/fx/watercolor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "effects/engine/effect_factory.h"
#include "effects/engine/routines/color_adjust.h"
#include "effects/engine/transition_curve.h"
#include "tests/effects/engine/engine_testing.h"
#include "tests/effects/support/effect_tables.h"
#include "tests/effects/support/effect_testing.h"
#include "tests/effects/support/fake_host.h"
#include "tests/effects/support/test_frames.h"

namespace tw {
namespace {

using testing::FakeMemoryAllocator;
using testing::FakeVideoHost;
using testing::SliderEntry;
using testing::TestFrame;
using testing::TimeAt;
using testing::BruteMedian;
using testing::BruteSharpen;
using testing::Blend8;

// Each call makes a new effect instance, so no render sees state left over from an earlier test.
testing::Effect Watercolor() { return testing::MakeEffect(kEffectWatercolor); }

TEST(Watercolor, DescribesItsSevenSliders) {
  // Each row gives a slider's name, its stored default in 0..1, its shown minimum and maximum, and
  // two more numbers. Those step by 66 across the first four rows and put the last three in a
  // second row at 90.
  const testing::ParamRow rows[] = {
      testing::SliderParam("Color Shift", 0.53f, -100, 100, 0, 0),
      testing::SliderParam("Color", 0.69f, -100, 100, 66, 0),
      testing::SliderParam("Brightness", 0.435f, -100, 100, 132, 0),
      testing::SliderParam("Contrast", 0.64f, -100, 100, 198, 0),
      testing::SliderParam("Brush Width", 0.595f, 1, 10, 0, 90),
      testing::SliderParam("Tempo", 0.335f, 0, 100, 132, 90),
      testing::SliderParam("Cross Fade", 0.935f, 0, 100, 198, 90),
  };
  testing::Effect effect = Watercolor();
  EXPECT_STREQ(effect->GetName(), "Watercolor");
  EXPECT_EQ(effect->GetFlags(), 706);
  testing::ExpectParams(effect.get(), rows);
}

TEST(Watercolor, OffersItsTenPresets) {
  // The seven values of each preset follow the slider table's order: Color Shift, Color,
  // Brightness, Contrast, Brush Width, Tempo, Cross Fade.
  const testing::PresetRow<7> presets[] = {
      {"Bright Colors", {0.5001, 1, 0.5001, 0.5001, 0.5701, 0.125, 0.73}},
      {"Burnt", {0, 0.23, 0.285, 1, 0.53, 0.5, 0.5}},
      {"Color Cycle", {0.74, 1, 0.2401, 0.8001, 0.3751, 0, 0.5}},
      {"Fade to Black", {0.49, 1, 0, 0.075, 0.78, 0.47, 0.2}},
      {"Glow in the Dark", {0.5001, 0.715, 0.015, 1, 0.32, 1, 0.42}},
      {"Noir", {0.525, 0, 0.22, 1, 0, 0.43, 0.545}},
      {"Pastels", {0.5001, 0.715, 0.37, 1, 0.575, 0.34, 0.715}},
      {"Posterize", {0.525, 1, 0.24, 1, 0, 0.56, 0.615}},
      {"Smokey", {0.6101, 0, 0.5001, 0.5001, 1, 0, 0.545}},
      {"White Out", {0.49, 1, 0.7, 1, 0.78, 0.135, 0.2}},
  };
  testing::Effect effect = Watercolor();
  testing::ExpectPresets(effect.get(), presets);
}

// The expected radii follow the formula ModelRender writes out: (height / 240 × (1 + field)) ×
// (brush × 5 + 1) + 0.5, truncated. For example, brush 0.595 gives 3.975, height 576 gives scale
// 2.4, and 9.54 + 0.5 gives 10. Height 480 gives 8.45, so 8. Brush 0 at height 100 gives 0.92, so
// 0. Brush 1 at 1080 gives 27.5, so 27. Negative brushes give 0, and huge ones stop at the larger
// side.
TEST(Watercolor, MedianRadiusFollowsBrushAndHeight) {
  const struct {
    float brush;
    int32_t height, field, largerSide, expected;
  } cases[] = {
      {0.595f, 576, 0, 720, 10},    // 21 x 21
      {0.595f, 480, 0, 720, 8},     // 17 x 17
      {0.595f, 288, 1, 720, 10},    // a field of a 576-line frame
      {0.0f, 100, 0, 160, 0},       // no median
      {1.0f, 1080, 0, 1920, 27},
      {-3.0f, 576, 0, 720, 0},
      {1e30f, 576, 0, 720, 720},    // hostile values stop at the larger side
      {2e9f, 540, 1, 1920, 1920},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WatercolorMedianRadius(c.brush, c.height, c.field, c.largerSide), c.expected)
        << c.brush << " " << c.height;
}

// The default parameters with some sliders changed.
std::vector<ParamEntry> Params(float contrast, float brightness, float color, float colorShift,
                               float brush, float tempo, float crossFade) {
  // The arguments arrive as contrast, brightness, colour, colour shift, but are stored in the
  // effect's slider index order, with Color Shift first and Contrast fourth. Swapping the entries
  // here would quietly test other settings.
  return {SliderEntry(colorShift), SliderEntry(color), SliderEntry(brightness), SliderEntry(contrast),
          SliderEntry(brush), SliderEntry(tempo), SliderEntry(crossFade)};
}

// On a uniform picture the median and the sharpen change nothing, so the
// output at mid-transition is the colour adjustment of the cross-fade, mixed
// back at full weight: with neutral colour and hue, (x + offset) x gain,
// saturated.
uint8_t UniformModel(uint8_t x, float contrast, float brightness) {
  // Brightness is pulled toward 0.5 before use. The default 0.435 becomes 0.5 − 0.065 × 0.7 =
  // 0.4545, and the full range 0..1 maps to 0.15..0.85.
  const double b = (brightness - 0.5) * 0.7 + 0.5;
  // At contrast 0.5 the gain is 0.25 × 3.8 + 0.2 = 1.15, and at 0.64 it is about 1.756. Brightness
  // 0.5 gives offset 0, so only the gain acts.
  const double gain = contrast * contrast * 3.8 + 0.2, offset = b * 512 - 256;
  // The first Blend8 is the cross-fade's result at mid-transition. Rounding and the 0..255 clamp
  // make the saturation the header comment describes.
  const long adjusted = std::clamp(std::lround((Blend8(x, 254) + offset) * gain), 0L, 255L);
  return static_cast<uint8_t>(Blend8(static_cast<int>(adjusted), 255));
}

TEST(Watercolor, ReadsItsSlidersBrushFirstThenColoursThenTiming) {
  std::vector<testing::ParamRead> reads;
  // The expected read order is Brush Width (index 4), then Contrast, Brightness, Color and Color
  // Shift (3 down to 0), then Tempo and Cross Fade. A reordering of reads in the effect fails this
  // test.
  for (const int32_t index : {4, 3, 2, 1, 0, 5, 6}) reads.push_back({index, kParamSlider});
  testing::ExpectParamReads(kEffectWatercolor, Params(0.64f, 0.435f, 0.69f, 0.53f, 0.595f, 0.335f, 0.935f), reads);
}

// From and to are both one solid colour, so the median and the sharpen change nothing. Each
// sampled pixel must then equal UniformModel within 1 for every colour channel.
TEST(Watercolor, UniformPictureAtMidTransitionFollowsTheColourModel) {
  const uint8_t colour[4] = {40, 120, 200, 9};
  const struct {
    float contrast, brightness;
  } cases[] = {{0.5f, 0.5f}, {0.64f, 0.435f}, {0.3f, 0.8f}, {0.9f, 0.2f}};
  for (const auto& c : cases) {
    TestFrame from(40, 30, kFormatBgra8), to(40, 30, kFormatBgra8), out(40, 30, kFormatBgra8);
    from.Fill(colour);
    to.Fill(colour);
    FakeVideoHost host(Params(c.contrast, c.brightness, 0.5f, 0.5f, 0.595f, 0.335f, 0.935f));
    const TimeRecord time = TimeAt(0.5);
    ASSERT_TRUE(Watercolor()->Render(&host, &from.descriptor, &to.descriptor, &out.descriptor, &time));
    // Samples a grid every 7 rows and 9 columns instead of every pixel.
    for (int32_t y = 0; y < 30; y += 7)
      for (int32_t x = 0; x < 40; x += 9) {
        const uint8_t* p = out.Pixel(x, y);
        for (int k = 0; k < 3; ++k)
          EXPECT_NEAR(p[k], UniformModel(colour[k], c.contrast, c.brightness), 1)
              << "contrast " << c.contrast << " brightness " << c.brightness << " channel " << k;
        // Output alpha is fully opaque, even though the input alpha is 9.
        EXPECT_EQ(p[3], 255);
      }
    EXPECT_TRUE(out.GuardsIntact());
  }
}

TEST(Watercolor, EndsOfTheTransitionShowThePlainClips) {
  // Sliders well away from neutral make any effect that leaks into either end of the transition
  // show up in the shared check.
  testing::ExpectPlainClipsAtTheEnds(kEffectWatercolor, Params(0.9f, 0.9f, 0.9f, 0.1f, 0.8f, 0.335f, 0.935f));
}

// Covers float and ARGB 8-bit frames, and a BGRA out frame larger than the 32 × 20 clips.
TEST(Watercolor, RendersFloatFramesAndMismatchedSizes) {
  const uint8_t colour[4] = {90, 60, 30, 0};
  // Float frames, and an out frame larger than the clips.
  const struct {
    int32_t format, outWidth, outHeight;
    uint32_t flags;
    int16_t fieldCode;
  } cases[] = {
      {kFormatBgraFloat, 32, 20, kTimeProgressValid, 3},
      {kFormatArgb8, 32, 20, kTimeProgressValid, 3},
      {kFormatBgra8, 40, 26, kTimeProgressValid, 3},
  };
  for (const auto& c : cases) {
    TestFrame from(32, 20, c.format), to(32, 20, c.format), out(c.outWidth, c.outHeight, c.format);
    from.Fill(colour);
    to.Fill(colour);
    const uint8_t hostPixel[4] = {1, 2, 3, 4};
    // Prefills the out frame with host bytes, so any pixel the render leaves alone can be seen
    // afterwards.
    out.Fill(hostPixel);
    FakeVideoHost host(Params(0.5f, 0.5f, 0.5f, 0.5f, 0.595f, 0.335f, 0.935f));
    const TimeRecord time = TimeAt(0.5, c.flags, c.fieldCode);
    ASSERT_TRUE(Watercolor()->Render(&host, &from.descriptor, &to.descriptor, &out.descriptor, &time))
        << "format " << c.format;
    EXPECT_TRUE(out.GuardsIntact());
    // Values are checked only for 8-bit BGRA; the other formats must just render and keep the out
    // frame's guards intact.
    if (c.format == kFormatBgra8) {
      EXPECT_NEAR(out.Pixel(5, 5)[0], UniformModel(colour[0], 0.5f, 0.5f), 1);
      EXPECT_EQ(out.Pixel(5, 5)[3], 255);
      if (c.outWidth > 32) {
        // Column 35 lies beyond the clips' width of 32 and must keep the host's prefilled byte.
        EXPECT_EQ(out.Pixel(35, 5)[0], 1) << "outside the working area";
      }
    }
  }
}

// The pipeline written out plainly, for a format-0 clip shown as both the
// outgoing and the incoming clip (so the cross-fade only scales it by its
// two whole-255th weights), at a progress where the cross-fade weight is 0
// or 1/2. Colour comes from the colour-adjust routine (proven on its own);
// the fading, brightness scale, radius, field rules, median passes, sharpen,
// mix-back and alpha are this model's own.
struct Sliders {
  // The field order follows Params' arguments, not the effect's slider indices.
  float contrast, brightness, color, colorShift, brush, tempo, crossFade;
};

// Computes the expected output one step at a time. The colour sliders are faded toward neutral by
// the look's amount, then come the median passes, the sharpen, and a mix-back of the plain
// picture.
std::vector<uint8_t> ModelRender(TestFrame& clip, const Sliders& s, double progress, int32_t field) {
  const int32_t w = clip.descriptor.width, h = clip.descriptor.height;
  ImageBuffer plain, work;
  const float amount = testing::ModelPlainPicture(clip, progress, s.crossFade, s.tempo, &plain);
  work.Allocate(w, h, 4, nullptr, kFormatBgra8, false);

  // Pulls a slider toward 0.5 by the amount: contrast 0.8 at amount 0.5 becomes 0.65, and at
  // amount 0 every slider is neutral.
  auto fade = [amount](double v) { return static_cast<float>(0.5 + (v - 0.5) * amount); };
  const float brightness = static_cast<float>((static_cast<double>(s.brightness) - 0.5) * 0.7 + 0.5);
  EXPECT_TRUE(ColorAdjust(&plain, &work, fade(s.contrast), fade(brightness), fade(s.color), fade(s.colorShift), nullptr));

  const float k = static_cast<float>(static_cast<double>(s.brush) * 5 + 1);
  // For a 100-row frame with the default brush: 100 / 240 × 3.975 + 0.5 = 2.16, so radius 2. For a
  // field, the scale doubles, giving 3.81, so radius 3. With brush 2, k is 11 and the radius is 5.
  const float scale = static_cast<float>(h / 240.0 * (1 + field));
  // A window never wider than the picture's larger side.
  const double wanted = static_cast<double>(scale) * k + 0.5;
  // The radius is capped at the larger of width and height, the same rule the radius table tests
  // with huge brushes.
  const int32_t r = wanted < std::max(w, h) ? static_cast<int32_t>(wanted) : std::max(w, h);
  if (r > 0) {
    // A field halves the vertical radius but keeps at least one row, so radius 1 still filters one
    // row down.
    const int32_t ry = std::max(field ? r / 2 : r, 1);
    // Two passes run only when the frame height, doubled for a field, exceeds 500. So 500 rows
    // means one pass and 501 means two. A field of 240 counts as 480 (one pass) and a field of 260
    // as 520 (two).
    for (int pass = 0; pass < (h * (1 + field) > 500 ? 2 : 1); ++pass) {
      ImageBuffer before;
      before.Allocate(w, h, 4, nullptr, kFormatBgra8, false);
      // The median reads a snapshot taken before the pass. Without it, each pixel would see
      // neighbours that were already filtered.
      std::memcpy(before.data, work.data, static_cast<size_t>(work.rowBytes) * h);
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
          for (int c = 0; c < 3; ++c) work.data[y * work.rowBytes + x * 4 + c] = BruteMedian(before, x, y, c, r, ry);
    }
  }
  ImageBuffer unsharp;
  unsharp.Allocate(w, h, 4, nullptr, kFormatBgra8, false);
  // The sharpen also reads from an unchanged copy, for the same reason as the median.
  std::memcpy(unsharp.data, work.data, static_cast<size_t>(work.rowBytes) * h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) work.data[y * work.rowBytes + x * 4 + c] = BruteSharpen(unsharp, x, y, c);

  // The plain picture is mixed back only while the amount is below 0.2. Amount 0.04 gives weight
  // 0.8, 0.17 gives 0.15, 0.19 gives 0.05, and 0.2 or more gives 0.
  const float f = amount < 0.2f ? static_cast<float>(1.0 - amount / 0.2) : 0.0f;
  return testing::ModelFinalMix(plain, work, f);
}

// Bands one to four rows high and columns one to three wide (a median of
// one radius keeps what one of another erases), hard edges, and noise, in
// mid-range colours so that nothing saturates.
void DrawBandsAndLines(TestFrame* frame) {
  // A fixed seed makes the linear congruential generator draw the same noise on every run. The top
  // four bits give noise from 0 to 15.
  uint32_t state = 5;
  for (int32_t y = 0; y < frame->descriptor.height; ++y)
    for (int32_t x = 0; x < frame->descriptor.width; ++x) {
      state = state * 1664525u + 1013904223u;
      const int noise = static_cast<int>(state >> 28);
      // Band height cycles 1, 2, 3, 4 every eight rows. For rows 8 to 15 the height is 2, so rows
      // 8 and 9 are background and rows 10 and 11 are band.
      const bool band = (y / (1 + (y / 8) % 4)) % 2 != 0;
      // Within each 9-column block, the line is 1, 2 or 3 columns wide, cycling from block to
      // block.
      const bool line = (x % 9) < 1 + (x / 9) % 3;
      // The largest values are 165, 185 and 170 and the smallest is 60, so no channel reaches 0 or
      // 255 before colour adjustment.
      const uint8_t v[4] = {static_cast<uint8_t>((band ? 150 : 70) + noise),
                            static_cast<uint8_t>((line ? 170 : 60) + noise),
                            static_cast<uint8_t>((band != line ? 140 : 90) + 2 * noise), 200};
      frame->SetPixel(x, y, v);
    }
}

// Each case shows one patterned clip as both the outgoing and incoming clip and compares every
// pixel of the render with ModelRender.
TEST(Watercolor, EveryPipelineStepMatchesThePlainModel) {
  const Sliders defaults = {0.64f, 0.435f, 0.69f, 0.53f, 0.595f, 0.335f, 0.935f};
  Sliders colourful = defaults;
  colourful.contrast = 0.8f, colourful.brightness = 0.7f, colourful.color = 0.9f, colourful.colorShift = 0.3f;
  Sliders noBrush = defaults;
  noBrush.brush = 0.0f;
  Sliders quick = colourful;
  quick.tempo = 0.0f;  // the look's amount is twice the progress near the start
  Sliders quickNarrow = quick;
  quickNarrow.crossFade = 0.5f;  // the clips do not cross-fade before progress 0.25
  Sliders widest = defaults;
  widest.brush = 2;  // the largest a stored value is read as
  Sliders narrow = defaults;
  narrow.crossFade = 0.5f;  // Tempo 0.335: amount 1 - (1 - 2 p)^2.005
  const struct {
    const char* what;
    int32_t width, height, field;
    Sliders sliders;
    double progress;
  } cases[] = {
      {"radius 2, one pass", 24, 100, 0, defaults, 0.5},
      {"field: radius 3 across, 1 down", 24, 100, 1, defaults, 0.5},
      {"500 rows: one pass", 10, 500, 0, defaults, 0.5},
      {"501 rows: two passes", 10, 501, 0, defaults, 0.5},
      {"510 rows: two passes", 10, 510, 0, defaults, 0.5},
      {"field of 240 rows: one pass", 10, 240, 1, defaults, 0.5},
      {"field of 260 rows: two passes", 10, 260, 1, defaults, 0.5},
      {"no median: colour and sharpen only", 24, 100, 0, noBrush, 0.5},
      {"the widest brush: radius 5", 24, 100, 0, widest, 0.5},
      {"colour sliders away from neutral", 24, 100, 0, colourful, 0.5},
      {"field with radius 1: at least one row down", 24, 100, 1, noBrush, 0.5},
      {"faded colours, amount 0.04: mostly the plain picture", 24, 100, 0, quick, 0.02},
      {"amount 0.17: 15% plain picture", 24, 100, 0, quickNarrow, 0.085},
      {"Tempo early on, amount 0.19: a little plain picture", 24, 100, 0, narrow, 0.05},
      {"Tempo early on, amount 0.36: none", 24, 100, 0, narrow, 0.1},
  };
  for (const auto& c : cases) {
    TestFrame clip(c.width, c.height, kFormatBgra8), out(c.width, c.height, kFormatBgra8);
    DrawBandsAndLines(&clip);
    const Sliders& s = c.sliders;
    FakeVideoHost host(Params(s.contrast, s.brightness, s.color, s.colorShift, s.brush, s.tempo, s.crossFade));
    const TimeRecord time = testing::FrameOrFieldAt(c.progress, c.field, 1);
    // The same descriptor is passed as from and to, which is what ModelRender assumes.
    ASSERT_TRUE(Watercolor()->Render(&host, &clip.descriptor, &clip.descriptor, &out.descriptor, &time)) << c.what;
    const std::vector<uint8_t> expected = ModelRender(clip, s, c.progress, c.field);
    testing::ExpectFrameMatches(out, expected, c.what);
  }
}

// Float frames make the effect need working buffers. The counting allocator must have served some
// images, and must have every one back after the render.
TEST(Watercolor, TakesEveryBufferFromTheHostAllocatorAndGivesItBack) {
  TestFrame from(64, 48, kFormatBgraFloat), to(64, 48, kFormatBgraFloat), out(64, 48, kFormatBgraFloat);
  from.FillPattern(3);
  to.FillPattern(4);
  FakeMemoryAllocator allocator;
  FakeVideoHost host(Params(0.64f, 0.435f, 0.69f, 0.53f, 0.595f, 0.335f, 0.935f));
  host.allocator = &allocator;
  const TimeRecord time = TimeAt(0.4);
  ASSERT_TRUE(Watercolor()->Render(&host, &from.descriptor, &to.descriptor, &out.descriptor, &time));
  EXPECT_GT(allocator.imagesServed, 0);
  testing::ExpectAllGivenBack(allocator);

  // A host allocator that runs dry ends the render without a crash or a leak.
  for (int32_t served = 0; served < 6; ++served) {
    FakeMemoryAllocator refusing;
    refusing.imagesBeforeRefusal = served;
    host.allocator = &refusing;
    // The render's result is ignored because a refusal may make it fail. After each refusal point
    // from 0 to 5, only the returned buffers and the out frame's guards are checked.
    Watercolor()->Render(&host, &from.descriptor, &to.descriptor, &out.descriptor, &time);
    testing::ExpectAllGivenBack(refusing, std::to_string(served) + " served:");
    EXPECT_TRUE(out.GuardsIntact());
  }
}

}  // namespace
}  // namespace tw
