#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "effects/engine/routines/hsv_scaling.h"
#include "primitives/color/quantize.h"
#include "tests/effects/engine/engine_testing.h"
#include "tests/effects/support/effect_tables.h"
#include "tests/effects/support/effect_testing.h"
#include "tests/effects/support/fake_host.h"
#include "tests/effects/support/test_frames.h"

namespace tw {
namespace {

using testing::CheckBoxEntry;
using testing::ChoiceEntry;
using testing::FakeMemoryAllocator;
using testing::FakeVideoHost;
using testing::SliderEntry;
using testing::TestFrame;
using testing::TimeAt;

testing::Effect Posterize() { return testing::MakeEffect(kEffectPosterize); }

TEST(Posterize, DescribesItsParameters) {
  const testing::ParamRow rows[] = {
      testing::SliderParam("Color Shift", 0.43f, -100, 100, 0, 0),
      testing::SliderParam("Color", 0.555f, -100, 100, 66, 0),
      testing::SliderParam("Brightness", 0.48f, -100, 100, 132, 0),
      testing::ChoiceParam("Levels", 0, {"2", "3", "4", "5", "6", "7", "8", "9"}, 0, 90, 53, 20),
      testing::CheckBoxParam("Dither", false, 0, 150, 114, 10),
      testing::SliderParam("Tempo", 0.05f, 0, 100, 66, 90),
      testing::SliderParam("Cross Fade", 0.935f, 0, 100, 132, 90),
  };
  testing::Effect effect = Posterize();
  EXPECT_STREQ(effect->GetName(), "Posterize");
  EXPECT_EQ(effect->GetFlags(), 0x2C2);
  testing::ExpectParams(effect.get(), rows);
}

TEST(Posterize, OffersItsEightPresets) {
  using testing::Choice;
  // Color Shift, Color, Brightness, Levels, Dither, Tempo, Cross Fade.
  const testing::PresetValue off = testing::Checked(false), on = testing::Checked(true);
  const testing::PresetRow<7> presets[] = {
      {"6 Colors", {0.47f, 0.5f, 0.555f, Choice(0), off, 0.185f, 0.71f}},
      {"Bright Faded", {0.47f, 0, 1, Choice(4), on, 0, 0.455f}},
      {"Dark", {0.49f, 0, 0.03f, Choice(0), off, 0.44f, 0.235f}},
      {"Dots", {0.47f, 0.5f, 0.555f, Choice(0), on, 0, 0.54f}},
      {"Mix", {0.49f, 0, 0.51f, Choice(7), off, 0.245f, 1}},
      {"Offset Printing", {0.485f, 0, 0.7001f, Choice(0), on, 0, 0.55f}},
      {"Swapped Palette", {0.185f, 0.51f, 0.51f, Choice(0), off, 0, 0.235f}},
      {"Wash Out", {0.5f, 0, 0.985f, Choice(0), off, 0.44f, 0.625f}},
  };
  testing::Effect effect = Posterize();
  testing::ExpectPresets(effect.get(), presets);
}

struct Settings {
  float colorShift = 0.5f, color = 0.5f, brightness = 0.5f;
  int32_t levels = 0;
  bool dither = false;
  float tempo = 0.05f, crossFade = 0.935f;
  std::vector<ParamEntry> Entries() const {
    return {SliderEntry(colorShift), SliderEntry(color), SliderEntry(brightness), ChoiceEntry(levels),
            CheckBoxEntry(dither),   SliderEntry(tempo), SliderEntry(crossFade)};
  }
};

// A plain model of the render of a format-0 clip shown as both clips, at a
// progress where the cross-fade weight is 0 or 1/2: the HSV scaling with the
// faded factors, the level quantiser of the primitives (proven with them)
// with the chosen count and dither, and the final mix in whole 255ths.
std::vector<uint8_t> ModelRender(TestFrame& clip, const Settings& s, double progress) {
  const int32_t w = clip.descriptor.width, h = clip.descriptor.height;
  ImageBuffer plain, poster;
  const float amount = testing::ModelPlainPicture(clip, progress, s.crossFade, s.tempo, &plain);
  poster.Allocate(w, h, 4, nullptr, kFormatBgra8, false);
  auto factor = [amount](double v) {
    return static_cast<float>(static_cast<double>(static_cast<float>((v - 0.5) * amount + 0.5)) + 0.5);
  };
  EXPECT_TRUE(ScaleHsv16(&plain, &poster, factor(s.colorShift), factor(s.color), factor(s.brightness)));
  EXPECT_EQ(prim::QuantizeLevels_8u_AC4(poster.data, poster.rowBytes, poster.data, poster.rowBytes, {w, h}, 0,
                                        s.dither ? 4 : 0, s.levels + 2),
            prim::StatusOk);
  const float f = amount < 0.5f ? static_cast<float>(1.0 - 2.0 * amount) : 0.0f;
  return testing::ModelFinalMix(plain, poster, f);
}

// A sweep of grey, primaries and seeded colours.
void PaintSweep(TestFrame& clip) {
  clip.FillPattern(11);
  for (int32_t x = 0; x < clip.descriptor.width; ++x) {
    const uint8_t grey = static_cast<uint8_t>(x * 255 / (clip.descriptor.width - 1));
    const uint8_t ramp[4] = {grey, grey, grey, 255};
    const uint8_t red[4] = {0, 0, grey, 255};
    clip.SetPixel(x, 0, ramp);
    clip.SetPixel(x, 1, red);
  }
}

TEST(Posterize, EveryPipelineStepMatchesThePlainModel) {
  Settings tinted;
  tinted.colorShift = 0.7f;
  tinted.color = 0.3f;
  tinted.brightness = 0.62f;
  // Tempo 0 keeps the triangle: progress 0.2 gives amount 0.4, where the
  // factors are faded part way and a fifth of the plain picture stays;
  // progress 0.225 gives 0.45 and a tenth.
  Settings linear = tinted;
  linear.tempo = 0;
  linear.crossFade = 0.5f;
  Settings early = tinted;
  early.crossFade = 0.5f;
  const struct {
    const char* what;
    Settings s;
    int32_t levels;
    bool dither;
    double progress;
  } cases[] = {
      {"defaults", Settings(), 0, false, 0.5},
      {"two levels tinted", tinted, 0, false, 0.5},
      {"five levels", tinted, 3, false, 0.5},
      {"nine levels dithered", tinted, 7, true, 0.5},
      {"three levels dithered", tinted, 1, true, 0.5},
      {"part faded", linear, 4, true, 0.2},
      {"a tenth of the plain picture", linear, 5, false, 0.225},
      {"Tempo 0.05 early on: amount above the triangle's", early, 4, false, 0.2},
      {"start", tinted, 2, true, 0.0},
      {"ten levels, beyond the table's labels", tinted, 8, false, 0.5},
      {"256 levels dithered, the most a channel holds", tinted, 254, true, 0.5},
  };
  for (const auto& c : cases) {
    Settings s = c.s;
    s.levels = c.levels;
    s.dither = c.dither;
    TestFrame clip(13, 9, kFormatBgra8), out(13, 9, kFormatBgra8);
    PaintSweep(clip);
    FakeVideoHost host(s.Entries());
    const TimeRecord time = TimeAt(c.progress);
    ASSERT_TRUE(Posterize()->Render(&host, &clip.descriptor, &clip.descriptor, &out.descriptor, &time)) << c.what;
    testing::ExpectFrameMatches(out, ModelRender(clip, s, c.progress), c.what);
    EXPECT_TRUE(out.GuardsIntact()) << c.what;
  }
}

TEST(Posterize, TwoLevelsWithoutDitherGiveOnlyBlackAndFull) {
  TestFrame clip(16, 8, kFormatBgra8), out(16, 8, kFormatBgra8);
  clip.FillPattern(4);
  FakeVideoHost host(Settings().Entries());
  const TimeRecord time = TimeAt(0.5);
  ASSERT_TRUE(Posterize()->Render(&host, &clip.descriptor, &clip.descriptor, &out.descriptor, &time));
  std::set<int> seen;
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 16; ++x)
      for (int k = 0; k < 3; ++k) seen.insert(out.Pixel(x, y)[k]);
  // The final mix at full weight takes 255/256 of the full level.
  EXPECT_EQ(seen, (std::set<int>{0, (255 * 255) >> 8}));
}

// With Dither on, a flat area between two levels becomes a pattern of the
// two that repeats every 4 pixels both ways, in 8-bit and float pictures.
TEST(Posterize, DitherOnAFlatAreaRepeatsEveryFourPixels) {
  for (const int32_t format : {kFormatBgra8, kFormatArgb8, kFormatArgbFloat}) {
    SCOPED_TRACE(format);
    TestFrame clip(11, 10, format), out(11, 10, format);
    const uint8_t grey[4] = {100, 100, 100, 100};
    clip.Fill(grey);
    Settings s;
    s.dither = true;
    FakeVideoHost host(s.Entries());
    const TimeRecord time = TimeAt(0.5);
    ASSERT_TRUE(Posterize()->Render(&host, &clip.descriptor, &clip.descriptor, &out.descriptor, &time));
    const int32_t colour = AlphaChannelOf(format) == 0 ? 1 : 0;
    auto at = [&](int32_t x, int32_t y) {
      return IsQuadFloat(format) ? out.FloatPixel(x, y)[colour] : out.Pixel(x, y)[colour] / 255.0f;
    };
    std::set<float> seen;
    int32_t lit = 0;
    for (int32_t y = 0; y < 10; ++y)
      for (int32_t x = 0; x < 11; ++x) {
        seen.insert(at(x, y));
        if (x + 4 < 11) {
          EXPECT_EQ(at(x, y), at(x + 4, y)) << x << "," << y;
        }
        if (y + 4 < 10) {
          EXPECT_EQ(at(x, y), at(x, y + 4)) << x << "," << y;
        }
        if (x < 4 && y < 4 && at(x, y) > 0) ++lit;
      }
    EXPECT_EQ(seen.size(), 2u);
    // Grey 99 of 255 lies 0.39 of the way up: the cells whose threshold is
    // below it, 0..5 of fifteen, light up.
    EXPECT_EQ(lit, 6);
    EXPECT_GT(at(0, 0), 0.0f);  // threshold 0
    EXPECT_GT(at(3, 3), 0.0f);  // threshold 5/15
    EXPECT_EQ(at(2, 1), 0.0f);  // threshold 14/15
    EXPECT_EQ(at(0, 3), 0.0f);  // threshold 15/15
  }
}

// The same picture in every pixel format: the reversed 8-bit order comes out
// as the adapters' order reversed; the float paths keep their own rules.
TEST(Posterize, EveryPixelFormatHasItsPath) {
  Settings s;
  s.colorShift = 0.8f;  // hue x 1.3: a wrong channel order moves the hues elsewhere
  s.color = 0.2f;  // saturation x 0.7: lifts the least channel of a pale colour past the middle
  TestFrame clip(8, 6, kFormatBgra8), out(8, 6, kFormatBgra8);
  const uint8_t colours[][4] = {{0, 0, 230, 255},   {0, 230, 0, 255},  {230, 0, 0, 255}, {0, 230, 230, 255},
                                {230, 0, 230, 255}, {240, 200, 100, 255}, {250, 250, 250, 255}, {0, 180, 240, 255}};
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 8; ++x) clip.SetPixel(x, y, colours[(x + y) % 8]);
  FakeVideoHost host(s.Entries());
  const TimeRecord time = TimeAt(0.5);
  ASSERT_TRUE(Posterize()->Render(&host, &clip.descriptor, &clip.descriptor, &out.descriptor, &time));

  for (const int32_t format : {kFormatArgb8, kFormatArgbFloat, kFormatBgraFloat}) {
    SCOPED_TRACE(format);
    const bool reversed = AlphaChannelOf(format) == 0;
    TestFrame other(8, 6, format), otherOut(8, 6, format);
    for (int32_t y = 0; y < 6; ++y)
      for (int32_t x = 0; x < 8; ++x) {
        const uint8_t* c = clip.Pixel(x, y);
        const uint8_t turned[4] = {c[3], c[2], c[1], c[0]};
        other.SetPixel(x, y, reversed ? turned : c);
      }
    ASSERT_TRUE(Posterize()->Render(&host, &other.descriptor, &other.descriptor, &otherOut.descriptor, &time));
    for (int32_t y = 0; y < 6; ++y)
      for (int32_t x = 0; x < 8; ++x)
        for (int k = 0; k < 4; ++k) {
          const int32_t slot = reversed ? 3 - k : k;
          if (format == kFormatBgraFloat) {
            // No posterizing: the plain cross-fade of a clip with itself.
            EXPECT_EQ(otherOut.FloatPixel(x, y)[slot], k == 3 ? 1.0f : clip.Pixel(x, y)[k] / 255.0f) << x << "," << y;
          } else if (format == kFormatArgbFloat) {
            // Two levels in 16 bits, mixed back at full weight in float.
            EXPECT_EQ(otherOut.FloatPixel(x, y)[slot] > 0.5f, out.Pixel(x, y)[k] > 127) << x << "," << y << " " << k;
          } else {
            EXPECT_EQ(otherOut.Pixel(x, y)[slot], out.Pixel(x, y)[k]) << x << "," << y << " " << k;
          }
        }
    EXPECT_TRUE(otherOut.GuardsIntact());
  }
}

// Float pictures are quantised in 16 bits: greys just either side of a
// level's threshold, once widened and rounded to 0..65535, land on their own
// sides, and the levels come back as sixteen-bit values scaled by 1/65535.
TEST(Posterize, FloatPicturesAreQuantisedInSixteenBits) {
  // With four levels the first threshold lies between 10922 and 10923: a
  // value of exactly 10922.5 rounds away from zero into the upper level.
  const struct {
    int32_t n;
    float greys[6];
  } cases[] = {
      {9, {0.3126f, 20479.7f / 65535, 20479.3f / 65535, 0.0f, 0.93f, 1.0f}},
      {4, {static_cast<float>(10922.5 / 65535), static_cast<float>(10921.5 / 65535), 0.2f, 0.5f, 0.75f, 1.0f}},
  };
  for (const auto& c : cases) {
    const int32_t n = c.n;
    TestFrame clip(6, 2, kFormatArgbFloat), out(6, 2, kFormatArgbFloat);
    for (int32_t y = 0; y < 2; ++y)
      for (int32_t x = 0; x < 6; ++x)
        for (int k = 0; k < 4; ++k) clip.FloatPixel(x, y)[k] = c.greys[x];
    Settings s;
    s.levels = n - 2;
    FakeVideoHost host(s.Entries());
    const TimeRecord time = TimeAt(0.5);
    ASSERT_TRUE(Posterize()->Render(&host, &clip.descriptor, &clip.descriptor, &out.descriptor, &time));
    for (int32_t x = 0; x < 6; ++x) {
      const double wide = static_cast<float>(c.greys[x] * 65535.0);
      const int sixteen = wide > 0 ? static_cast<int>(wide + 0.5) : 0;
      // The 16-bit nearest level, which rounds an exact half down.
      const double unit = sixteen / 65535.0, step = 1.0 / (n - 1);
      double level = static_cast<int>((n - 1) * unit) * step;
      if (unit - level > step / 2) level += step;
      const int value = std::min(65535, static_cast<int>(level * 65535 + 0.5));
      const float expected = static_cast<float>(static_cast<double>(value) * 1.5259022e-05f);
      for (int32_t y = 0; y < 2; ++y) {
        EXPECT_EQ(out.FloatPixel(x, y)[0], 1.0f);
        for (int k = 1; k < 4; ++k)
          EXPECT_EQ(out.FloatPixel(x, y)[k], expected) << n << " levels: " << c.greys[x] << " channel " << k;
      }
    }
  }
}

// Float pictures go through in strips of a multiple of 4 rows. A picture of
// several strips (the last one short) must come out as its bands of 4 rows
// do when each is rendered alone, in one piece, with and without dither.
TEST(Posterize, FloatStripsGiveWhatTheWholeBandsGive) {
  const int32_t width = 1000, height = 22;
  for (const bool dither : {false, true}) {
    SCOPED_TRACE(dither);
    Settings s;
    s.colorShift = 0.7f, s.color = 0.3f, s.brightness = 0.62f, s.levels = 3, s.dither = dither;
    FakeVideoHost host(s.Entries());
    const TimeRecord time = TimeAt(0.5);
    TestFrame clip(width, height, kFormatArgbFloat), out(width, height, kFormatArgbFloat);
    clip.FillPattern(21);
    ASSERT_TRUE(Posterize()->Render(&host, &clip.descriptor, &clip.descriptor, &out.descriptor, &time));
    for (int32_t top = 0; top < height; top += 4) {
      const int32_t rows = std::min(4, height - top);
      TestFrame band(width, rows, kFormatArgbFloat), bandOut(width, rows, kFormatArgbFloat);
      for (int32_t y = 0; y < rows; ++y) std::memcpy(band.Pixel(0, y), clip.Pixel(0, top + y), width * 16);
      host.paramCalls.clear();
      ASSERT_TRUE(Posterize()->Render(&host, &band.descriptor, &band.descriptor, &bandOut.descriptor, &time));
      for (int32_t y = 0; y < rows; ++y)
        ASSERT_EQ(std::memcmp(bandOut.Pixel(0, y), out.Pixel(0, top + y), width * 16), 0) << "row " << top + y;
    }
  }
}

TEST(Posterize, FloatPicturesWiderThanAStripStillGoInFourRowStrips) {
  // Over 2048 pixels a row, a strip still holds 4 rows, so the dither keeps
  // its 4-row pattern: the left part of a wide picture comes out as the same
  // part rendered alone.
  Settings s;
  s.levels = 3;
  s.dither = true;
  FakeVideoHost host(s.Entries());
  const TimeRecord time = TimeAt(0.5);
  TestFrame wide(2100, 8, kFormatArgbFloat), wideOut(2100, 8, kFormatArgbFloat);
  TestFrame part(100, 8, kFormatArgbFloat), partOut(100, 8, kFormatArgbFloat);
  wide.FillPattern(5);
  for (int32_t y = 0; y < 8; ++y) std::memcpy(part.Pixel(0, y), wide.Pixel(0, y), 100 * 16);
  ASSERT_TRUE(Posterize()->Render(&host, &wide.descriptor, &wide.descriptor, &wideOut.descriptor, &time));
  ASSERT_TRUE(Posterize()->Render(&host, &part.descriptor, &part.descriptor, &partOut.descriptor, &time));
  for (int32_t y = 0; y < 8; ++y) ASSERT_EQ(std::memcmp(partOut.Pixel(0, y), wideOut.Pixel(0, y), 100 * 16), 0) << y;
}

TEST(Posterize, FieldsAreRenderedAsWholePictures) {
  TestFrame clip(8, 6, kFormatBgra8), frameOut(8, 6, kFormatBgra8), fieldOut(8, 6, kFormatBgra8);
  PaintSweep(clip);
  Settings s;
  s.dither = true;
  s.levels = 2;
  FakeVideoHost host(s.Entries());
  const TimeRecord frame = TimeAt(0.5), field = TimeAt(0.5, kTimeProgressValid | kTimeMayBeField, 1);
  ASSERT_TRUE(Posterize()->Render(&host, &clip.descriptor, &clip.descriptor, &frameOut.descriptor, &frame));
  ASSERT_TRUE(Posterize()->Render(&host, &clip.descriptor, &clip.descriptor, &fieldOut.descriptor, &field));
  EXPECT_EQ(frameOut.Snapshot(), fieldOut.Snapshot());
}

TEST(Posterize, LevelChoicesBeyondTwoHundredFiftySixLevelsAreRefused) {
  for (const int32_t choice : {255, 256, INT_MAX, -1, -2, INT_MIN}) {
    TestFrame clip(6, 5, kFormatBgra8), out(6, 5, kFormatBgra8);
    clip.FillPattern(2);
    out.FillPattern(3);
    const std::vector<uint8_t> before = out.Snapshot();
    Settings s;
    s.levels = choice;
    FakeVideoHost host(s.Entries());
    const TimeRecord time = TimeAt(0.5);
    EXPECT_FALSE(Posterize()->Render(&host, &clip.descriptor, &clip.descriptor, &out.descriptor, &time)) << choice;
    EXPECT_EQ(out.Snapshot(), before) << choice;
  }
}

TEST(Posterize, AWorkImageRefusedEndsTheRenderWithFalse) {
  // Requests: the cross-fade, then the float path's work strip (the 8-bit
  // paths work in the output image itself). The out frame is left with the
  // plain cross-fade of the clip with itself: the clip, alpha (first) opaque.
  for (const int32_t format : {kFormatArgbFloat}) {
    TestFrame clip(6, 5, format), out(6, 5, format);
    clip.FillPattern(2);
    FakeVideoHost host(Settings().Entries());
    FakeMemoryAllocator refusing;
    refusing.refusedRequest = 1;
    host.allocator = &refusing;
    const TimeRecord time = TimeAt(0.5);
    EXPECT_FALSE(Posterize()->Render(&host, &clip.descriptor, &clip.descriptor, &out.descriptor, &time)) << format;
    for (int32_t y = 0; y < 5; ++y)
      for (int32_t x = 0; x < 6; ++x)
        for (int32_t k = 0; k < 4; ++k)
          EXPECT_NEAR(out.FloatPixel(x, y)[k], k == 0 ? 1.0f : clip.FloatPixel(x, y)[k], 1e-6) << x << "," << y;
    EXPECT_TRUE(out.GuardsIntact());
    EXPECT_EQ(refusing.requests, 2) << format;
    testing::ExpectAllGivenBack(refusing, "format " + std::to_string(format) + ":");
  }
}

}  // namespace
}  // namespace tw
