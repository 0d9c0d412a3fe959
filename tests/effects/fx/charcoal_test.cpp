#include "effects/fx/charcoal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "effects/engine/memory_allocator.h"
#include "effects/engine/routines/blends.h"
#include "effects/engine/routines/charcoal_strokes.h"
#include "effects/engine/routines/edge_preserving_smooth.h"
#include "effects/engine/transition_curve.h"
#include "primitives/core/portable_math.h"
#include "tests/effects/engine/engine_testing.h"
#include "tests/effects/support/effect_tables.h"
#include "tests/effects/support/effect_testing.h"
#include "tests/effects/support/fake_host.h"
#include "tests/effects/support/test_frames.h"

namespace tw {
namespace {

using testing::ColourEntry;
using testing::FakeMemoryAllocator;
using testing::FakeVideoHost;
using testing::SliderEntry;
using testing::TestFrame;
using testing::TimeAt;

using testing::Effect;

Effect Charcoal() { return testing::MakeEffect(kEffectCharcoal); }

TEST(Charcoal, DescribesItsSixSlidersAndTwoColours) {
  const testing::ParamRow rows[] = {
      testing::SliderParam("Details", 0.25f, 0, 100, 0, 0),
      testing::SliderParam("Thickness", 0.525f, 0, 100, 66, 0),
      testing::SliderParam("Contrast", 0.6f, 0, 100, 132, 0),
      testing::ColourParam("Charcoal", 0x000000, 0, 90),
      testing::ColourParam("Surface", 0xFFFFFF, 66, 90),
      testing::SliderParam("Color", 0.735f, 0, 100, 132, 90),
      testing::SliderParam("Tempo", 0.735f, 0, 100, 0, 180),
      testing::SliderParam("Cross Fade", 0.735f, 0, 100, 66, 180),
  };
  Effect effect = Charcoal();
  EXPECT_STREQ(effect->GetName(), "Charcoal");
  EXPECT_EQ(effect->GetFlags(), 706);
  testing::ExpectParams(effect.get(), rows);
}

TEST(Charcoal, OffersItsElevenPresets) {
  using testing::Colour;
  // Two presets hold a colour's bits in a slider's place.
  const auto Bits = Colour;
  const testing::PresetRow<8> presets[] = {
      {"Charcoal", {0.395, 0.63, 0.235, Colour(0x000000), Colour(0xE6E6E6), 0, 0.205, 0.96}},
      {"Colored Chalk", {0.7, 0.785, 0.465, Colour(0xFFFFFF), Colour(0x000000), 1, 0.28, 0.885}},
      {"Colored Pencils", {0.84, 0.805, 0.315, Colour(0x000000), Colour(0xFFFFFF), 1, 0.245, 1}},
      {"Faded Parchment", {1, 0.635, 0, Colour(0x0452BB), Colour(0x61C8F3), 0.375, 0.07, 0.67}},
      {"Green", {Bits(0x00CF8A63), 1, 1, Colour(0xCF8A63), Colour(0x40FF00), 0.59, 0.055, 0.7}},
      {"Light Gray", {1, 0.365, 0, Colour(0x0000FF), Colour(0xB4B4B4), 1, 0.14, 0.7}},
      {"Light Sketch", {1, 0.27, 0, Colour(0x000000), Colour(0xFFFFFF), 0.44, Bits(0x00C13E44), 1}},
      {"Scratched Blue", {0.75, 0.395, 0.605, Colour(0xCF8A63), Colour(0xC13E44), 1, 0.19, 0.78}},
      {"Soft Pink", {0.76, 0.94, 0, Colour(0x0000FF), Colour(0xCCCCFF), 1, 0.195, 0.84}},
      {"Turquoise", {1, 0.92, 0.4, Colour(0xD38F6A), Colour(0xC6FFC6), 0.31, 0.195, 0.63}},
      {"Yellow", {0.795, 0.93, 0.485, Colour(0x0000FF), Colour(0x00FFFF), 1, 0.105, 0.59}},
  };
  Effect effect = Charcoal();
  testing::ExpectPresets(effect.get(), presets);
  // The bit patterns read as sliders are effectively 0.
  ParamValue green, sketch;
  ASSERT_TRUE(effect->GetPresetValue(4, 0, &green));
  ASSERT_TRUE(effect->GetPresetValue(6, 6, &sketch));
  EXPECT_LT(green.slider, 1e-37f);
  EXPECT_GT(green.slider, 0.0f);
  EXPECT_LT(sketch.slider, 1e-37f);
}

TEST(Charcoal, StrokeWidthFollowsThicknessAmountAndHeight) {
  const struct {
    float amount, thickness;
    int32_t height, field;
    double width;
    int32_t kernelWidth, kernelHeight;
  } cases[] = {
      // Defaults at mid-transition: sqrt(2.4), sqrt(4.5).
      {1, 0.525f, 576, 0, 1.06 * std::sqrt(2.4), 13, 13},
      {1, 0.525f, 1080, 0, 1.06 * std::sqrt(4.5), 17, 17},
      // A field of a 1080-line frame: the whole frame's width, half the rows.
      {1, 0.525f, 540, 1, 1.06 * std::sqrt(4.5), 17, 9},
      // The ends of the transition: only the 0.01 floor.
      {0, 1, 240, 0, 0.01, 5, 5},
      {0.5f, 1, 960, 0, 1.01 * 2, 17, 17},
  };
  for (const auto& c : cases) {
    const float width = CharcoalStrokeWidth(c.amount, c.thickness, c.height, c.field);
    EXPECT_NEAR(width, c.width, 1e-6) << c.height;
    const prim::ImageSize kernel = StrokeKernelSize(width, c.field != 0, 4000);
    EXPECT_EQ(kernel.width, c.kernelWidth) << c.height;
    EXPECT_EQ(kernel.height, c.kernelHeight) << c.height;
  }
}

TEST(Charcoal, ContrastCurve) {
  uint8_t table[256];
  // Strength 0: the plain ramp, its upper half one lower, 255 at the top.
  BuildCharcoalContrastCurve(0, table);
  for (int32_t i = 0; i < 256; ++i)
    EXPECT_EQ(table[i], i < 128 ? i : i == 255 ? 255 : i - 1) << i;

  // Any strength: rising, point-symmetric about the middle; a stronger
  // curve pushes the quarter tones further out. Against a double model.
  int previousQuarter = 64;
  for (const float a : {0.1f, 0.235f, 0.6f, 1.0f}) {
    BuildCharcoalContrastCurve(a, table);
    const double g = std::atan2(1.25 * a, 0.1) + 0.005;
    for (int32_t i = 0; i < 128; ++i) {
      const double c = i / 255.0, e = a * (2.5 * c - 1.25), s = std::sin(c * 0.15707964);
      const double y = ((1 - s) * std::atan2(e, 0.1) + 3.4 * e * s + g) / (2 * g);
      const double value = (1 - a) * c + a * y;
      EXPECT_NEAR(table[i], std::trunc(256 * value), 1) << a << " " << i;
      EXPECT_NEAR(table[255 - i], std::trunc(255 - 256 * value), 1) << a << " " << i;
    }
    // Rising; where the strongest curve dips just below 0 near black, its
    // mirror image near white reaches 255 just before the top's 254.
    for (int32_t i = 1; i < 256; ++i) EXPECT_GE(table[i] + 1, table[i - 1]) << a << " " << i;
    EXPECT_LT(table[64], previousQuarter) << a;
    previousQuarter = table[64];
  }

  // The same in single precision, as the curve is made: rounding each step
  // to float as it goes (with the library's portable sine and arctangent,
  // which every build shares), every entry is exact.
  for (const float a : {0.1f, 0.235f, 0.6f, 0.845f, 1.0f}) {
    BuildCharcoalContrastCurve(a, table);
    const double g = pm::Atan2(1.25f * a, 0.1) + 0.005;
    for (int32_t i = 0; i < 128; ++i) {
      const float c = i / 255.0f, e = a * (2.5f * c - 1.25f);
      const float s = static_cast<float>(pm::Sin(c * 0.15707964f)), f = static_cast<float>(pm::Atan2(e, 0.1));
      const float y = static_cast<float>(((1 - s) * f + 3.4f * e * s + g) / (2 * g));
      const float value = (1 - a) * c + a * y;
      EXPECT_EQ(table[i], static_cast<uint8_t>(static_cast<int32_t>(256 * value))) << a << " " << i;
      EXPECT_EQ(table[255 - i], static_cast<uint8_t>(static_cast<int32_t>(255 - 256 * value))) << a << " " << i;
    }
  }

  // A strength from a file beyond 0..1 is the nearer end's curve: the
  // table never wraps (256 y below -1 would turn black into white).
  uint8_t clamped[256];
  const struct {
    float strength, as;
  } outside[] = {{1.5f, 1}, {10, 1}, {1e30f, 1}, {-0.0004f, 0}, {-3, 0},
                 {std::numeric_limits<float>::quiet_NaN(), 0}};
  for (const auto& o : outside) {
    BuildCharcoalContrastCurve(o.strength, table);
    BuildCharcoalContrastCurve(o.as, clamped);
    EXPECT_EQ(std::memcmp(table, clamped, 256), 0) << o.strength;
  }
}

TEST(Charcoal, ApplyContrastMapsColourBytesAndCopiesTheFourth) {
  ImageBuffer src, dst;
  testing::MakeImage(&src, 7, 5, 4, kFormatBgra8, 3);
  testing::MakeImage(&dst, 6, 6, 4, kFormatBgra8, 4);
  const std::vector<uint8_t> before = testing::Bytes(dst);
  uint8_t table[256];
  BuildCharcoalContrastCurve(0.8f, table);
  ASSERT_TRUE(ApplyCharcoalContrast(&dst, &src, 0.8f));
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 6; ++x)
      for (int32_t k = 0; k < 4; ++k) {
        const uint8_t got = *testing::Byte(dst, x, y, k);
        if (y == 5)  // outside the common rectangle
          EXPECT_EQ(got, before[y * dst.rowBytes + x * 4 + k]);
        else
          EXPECT_EQ(got, k == 3 ? *testing::Byte(src, x, y, 3) : table[*testing::Byte(src, x, y, k)]);
      }
  ImageBuffer grey;
  testing::MakeImage(&grey, 6, 6, 1, kFormatGray8);
  EXPECT_FALSE(ApplyCharcoalContrast(&grey, &src, 0.5f));
  EXPECT_FALSE(ApplyCharcoalContrast(&dst, &grey, 0.5f));
}

struct Sliders {
  float details, thickness, contrast;
  int32_t charcoal, surface;
  float color, tempo, crossFade;
};
constexpr Sliders kDefaults = {0.25f, 0.525f, 0.6f, 0x000000, 0xFFFFFF, 0.735f, 0.735f, 0.735f};

std::vector<ParamEntry> Params(const Sliders& s) {
  return {SliderEntry(s.details), SliderEntry(s.thickness), SliderEntry(s.contrast),
          ColourEntry(s.charcoal), ColourEntry(s.surface),  SliderEntry(s.color),
          SliderEntry(s.tempo),    SliderEntry(s.crossFade)};
}

TEST(Charcoal, ReadsItsParametersInTableOrderWithTheirKinds) {
  std::vector<testing::ParamRead> reads = testing::ReadsInOrder(8, kParamSlider);
  reads[3].kind = reads[4].kind = kParamColour;
  testing::ExpectParamReads(kEffectCharcoal, Params(kDefaults), reads);
}

// Byte `channel` (0 blue, 1 green, 2 red) of a colour 0x00BBGGRR.
int ColourByte(int32_t colour, int channel) { return (colour >> (8 * (2 - channel))) & 0xFF; }

// The pipeline written out plainly from the Part's steps. The shared
// routines (grey, smoothing, edges, stroke spread, cross-fade) are proven on
// their own and called here; the settings handed to them, the stroke width,
// the ramp, the colouring, the contrast curve's use, the final mix and the
// alpha are this model's own.
std::vector<uint8_t> ModelRender(TestFrame& from, TestFrame& to, const Sliders& s, double progress,
                                 int32_t field) {
  ImageBuffer fromView, toView, plain;
  fromView.WrapFrame(&from.descriptor);
  toView.WrapFrame(&to.descriptor);
  const int32_t w = fromView.width, h = fromView.height;
  const TransitionCurveValues curve = TransitionCurve(static_cast<float>(progress), s.crossFade, s.tempo);
  const float a = curve.amount;
  plain.Allocate(w, h, 4, nullptr, kFormatBgra8, false);
  EXPECT_TRUE(WeightedBlend(&fromView, &toView, &plain, 1 - curve.weight, curve.weight));

  ImageBuffer grey, edges, strokes;
  grey.Allocate(w, h, 1, nullptr, kFormatGray8, false);
  edges.Allocate(w, h, 1, nullptr, kFormatGray8, false);
  strokes.Allocate(w, h, 1, nullptr, kFormatGray8, false);
  EXPECT_TRUE(GreyFixed(&plain, &grey));
  SmoothingTables tables;
  MemoryAllocator allocator(nullptr);
  EdgePreservingSmooth(&tables, &grey, &grey, &allocator, 1.0f, 0.5f * (1 - s.details), 0.11f, 0.0f,
                       static_cast<uint8_t>(field));
  EXPECT_TRUE(EdgeImage(&grey, &edges));
  const float width = static_cast<float>((2.0 * a * s.thickness + 0.01) * std::sqrt(h * (field + 1) / 240.0));
  EXPECT_TRUE(StrokeBlur(&edges, &strokes, width, field != 0));

  uint8_t contrast[256];
  BuildCharcoalContrastCurve(s.contrast, contrast);
  const int k = static_cast<int>(255 * s.color);
  const int wf = static_cast<int>((1 - a) * 255), ws = static_cast<int>(a * 255);
  std::vector<uint8_t> out;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const int g = 255 - *testing::Byte(strokes, x, y, 0);
      const int v = static_cast<int>(255 * std::clamp((3 * g >> 3) / 96.0f, 0.0f, 1.0f));
      const int e = ((255 - v) * k) >> 8, c = 255 - v - e;
      for (int b = 0; b < 3; ++b) {
        const int m = *testing::Byte(plain, x, y, b);
        const int drawn = contrast[(m * e + ColourByte(s.surface, b) * v + ColourByte(s.charcoal, b) * c) >> 8];
        out.push_back(static_cast<uint8_t>((m * wf + drawn * ws) >> 8));
      }
      out.push_back(255);
    }
  return out;
}

// Bands and lines of several widths (edges the strokes follow) over noise,
// in colours that differ per channel.
void DrawSketch(TestFrame* frame, uint32_t seed) {
  uint32_t state = seed;
  for (int32_t y = 0; y < frame->descriptor.height; ++y)
    for (int32_t x = 0; x < frame->descriptor.width; ++x) {
      state = state * 1664525u + 1013904223u;
      const int noise = static_cast<int>(state >> 28);
      const bool band = (y / (1 + (y / 8) % 4)) % 2 != 0;
      const bool line = (x % 11) < 1 + (x / 11) % 3;
      const uint8_t v[4] = {static_cast<uint8_t>((band ? 200 : 40) + noise),
                            static_cast<uint8_t>((line ? 220 : 30) + noise),
                            static_cast<uint8_t>((band != line ? 160 : 90) + 2 * noise), 77};
      frame->SetPixel(x, y, v);
    }
}

TEST(Charcoal, EveryPipelineStepMatchesThePlainModel) {
  Sliders colours = kDefaults;
  colours.charcoal = 0x2040C0, colours.surface = 0xD0E8F8;
  Sliders noColor = colours;
  noColor.color = 0;  // strokes of the charcoal colour alone
  Sliders fullColor = colours;
  fullColor.color = 1;
  Sliders flat = colours;
  flat.contrast = 0, flat.details = 0.9f, flat.thickness = 1;
  Sliders smooth = colours;
  smooth.details = 0, smooth.thickness = 0.1f;
  Sliders quick = colours;
  quick.tempo = 0, quick.crossFade = 1;
  const struct {
    const char* what;
    int32_t width, height, field;
    Sliders sliders;
    double progress;
  } cases[] = {
      {"defaults at mid-transition", 24, 40, 0, kDefaults, 0.5},
      {"own colours", 24, 40, 0, colours, 0.5},
      {"field", 24, 40, 1, colours, 0.5},
      // The smoothing window is 3 taps for 150 rows, 5 for a field of them.
      {"field of 150 rows", 12, 150, 1, colours, 0.5},
      {"Color 0", 24, 40, 0, noColor, 0.5},
      {"Color 1", 24, 40, 0, fullColor, 0.5},
      {"Contrast 0, little smoothing, thick strokes", 24, 40, 0, flat, 0.5},
      {"strongest smoothing, thin strokes", 24, 40, 0, smooth, 0.5},
      {"amount 0.6: a linear mix with the plain picture", 24, 40, 0, quick, 0.3},
      {"amount 0.1", 24, 40, 0, quick, 0.05},
      {"576 rows", 6, 576, 0, colours, 0.5},
  };
  for (const auto& c : cases) {
    TestFrame from(c.width, c.height, kFormatBgra8), to(c.width, c.height, kFormatBgra8),
        out(c.width, c.height, kFormatBgra8);
    DrawSketch(&from, 1);
    DrawSketch(&to, 2);
    FakeVideoHost host(Params(c.sliders));
    const TimeRecord time = testing::FrameOrFieldAt(c.progress, c.field, 2);
    ASSERT_TRUE(Charcoal()->Render(&host, &from.descriptor, &to.descriptor, &out.descriptor, &time)) << c.what;
    const std::vector<uint8_t> expected = ModelRender(from, to, c.sliders, c.progress, c.field);
    testing::ExpectFrameMatches(out, expected, c.what);
  }
}

// A uniform picture has no edges, so no strokes: every pixel takes the ramp's
// top share 252 of the surface, and the rest ((3 k) >> 8 of the picture, the
// remainder of the charcoal colour), then the contrast curve.
TEST(Charcoal, UniformPictureIsPaperColouredInClosedForm) {
  const uint8_t colour[4] = {30, 140, 220, 0};
  const struct {
    float color;
    int32_t charcoal, surface;
    float contrast;
  } cases[] = {{0, 0x0000FF, 0xCCCCFF, 0}, {1, 0x000000, 0x808080, 0}, {0.5f, 0x123456, 0x00FFFF, 0.7f}};
  for (const auto& c : cases) {
    TestFrame from(16, 12, kFormatBgra8), to(16, 12, kFormatBgra8), out(16, 12, kFormatBgra8);
    from.Fill(colour);
    to.Fill(colour);
    Sliders s = kDefaults;
    s.color = c.color, s.charcoal = c.charcoal, s.surface = c.surface, s.contrast = c.contrast;
    FakeVideoHost host(Params(s));
    const TimeRecord time = TimeAt(0.5);
    ASSERT_TRUE(Charcoal()->Render(&host, &from.descriptor, &to.descriptor, &out.descriptor, &time));
    uint8_t table[256];
    BuildCharcoalContrastCurve(c.contrast, table);
    const int e = (3 * static_cast<int>(255 * c.color)) >> 8;
    for (int b = 0; b < 3; ++b) {
      const int m = (colour[b] * 254) >> 8;  // the cross-fade at 127 + 127
      const int drawn = table[(m * e + ColourByte(c.surface, b) * 252 + ColourByte(c.charcoal, b) * (3 - e)) >> 8];
      EXPECT_EQ(out.Pixel(7, 5)[b], (drawn * 255) >> 8) << "Color " << c.color << " channel " << b;
    }
    EXPECT_EQ(out.Pixel(7, 5)[3], 255);
  }
}

TEST(Charcoal, EndsOfTheTransitionShowThePlainClips) {
  testing::ExpectPlainClipsAtTheEnds(kEffectCharcoal, Params(kDefaults));
}

TEST(Charcoal, OutOfRangeSlidersFromAFileAreTakenAtTheirEnds) {
  TestFrame from(24, 18, kFormatBgra8), to(24, 18, kFormatBgra8);
  DrawSketch(&from, 3);
  DrawSketch(&to, 4);
  const TimeRecord time = TimeAt(0.5);
  auto render = [&](const Sliders& s) {
    TestFrame out(24, 18, kFormatBgra8);
    FakeVideoHost host(Params(s));
    EXPECT_TRUE(Charcoal()->Render(&host, &from.descriptor, &to.descriptor, &out.descriptor, &time));
    return out.Snapshot();
  };
  const struct {
    float Sliders::*slider;
    float outside, end;
  } cases[] = {
      {&Sliders::contrast, 7.5f, 1}, {&Sliders::contrast, -2, 0}, {&Sliders::color, 1e30f, 1},
      {&Sliders::color, -4, 0},      {&Sliders::thickness, 1e30f, 1}, {&Sliders::thickness, -1e30f, 0},
  };
  for (const auto& c : cases) {
    Sliders outside = kDefaults, end = kDefaults;
    outside.*c.slider = c.outside;
    end.*c.slider = c.end;
    EXPECT_EQ(render(outside), render(end)) << c.outside;
  }
}

TEST(Charcoal, DrawsOnlyTheWorkingAreaOfALargerOutFrame) {
  // Clips of 32 x 20 and an out frame of 40 x 26 (in both formats' paths):
  // the colouring reads the plain picture only where it exists, and out
  // keeps what the host put beyond it.
  for (const int32_t format : {kFormatBgra8, kFormatBgraFloat}) {
    TestFrame from(32, 20, format), to(32, 20, format), out(40, 26, format);
    from.FillPattern(7);
    to.FillPattern(8);
    const uint8_t hostPixel[4] = {1, 2, 3, 4};
    out.Fill(hostPixel);
    FakeVideoHost host(Params(kDefaults));
    const TimeRecord time = TimeAt(0.5);
    ASSERT_TRUE(Charcoal()->Render(&host, &from.descriptor, &to.descriptor, &out.descriptor, &time)) << format;
    EXPECT_TRUE(out.GuardsIntact());
    const uint8_t* beyond = format == kFormatBgra8 ? out.Pixel(35, 22) : nullptr;
    if (beyond) {
      EXPECT_EQ(std::memcmp(beyond, hostPixel, 3), 0);
      EXPECT_EQ(std::memcmp(out.Pixel(35, 3), hostPixel, 3), 0);
      EXPECT_EQ(out.Pixel(31, 19)[3], 255);
    } else {
      EXPECT_EQ(out.FloatPixel(35, 22)[0], 1 / 255.0f);
      EXPECT_EQ(out.FloatPixel(31, 19)[3], 1.0f);
    }
  }
}

TEST(Charcoal, TakesEveryBufferFromTheHostAllocatorAndGivesItBack) {
  TestFrame from(40, 30, kFormatBgra8), to(40, 30, kFormatBgra8), out(40, 30, kFormatBgra8);
  from.FillPattern(3);
  to.FillPattern(4);
  FakeVideoHost host(Params(kDefaults));
  const TimeRecord time = TimeAt(0.4);
  FakeMemoryAllocator allocator;
  host.allocator = &allocator;
  ASSERT_TRUE(Charcoal()->Render(&host, &from.descriptor, &to.descriptor, &out.descriptor, &time));
  // The cross-fade, three grey images and the smoothing's work image, packed
  // weights and line block.
  EXPECT_EQ(allocator.imagesServed, 7);
  testing::ExpectAllGivenBack(allocator);
  testing::ExpectEachRefusalFails(kEffectCharcoal, host, from, to, out, time, 7);
}

}  // namespace
}  // namespace tw
