/*
 * Tests the mosaic transition through its public render path on a fake host: the parameter table,
 * the presets, the order in which parameters are read, and rendered frames compared with a model.
 * ModelRender builds that model from the plain-picture model, the tile builder run on a white
 * canvas, and the final mix. It repeats the effect's formulas for tile scale, shape factor and
 * plain share, so a change to any of those in the effect needs the same change here. The last
 * tests check that the transition starts on the outgoing clip, that equal inputs give equal
 * pictures, and that refused allocations leave the plain cross-fade with every block returned.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "effects/fx/mosaic_tiles.h"
#include "tests/effects/support/effect_tables.h"
#include "tests/effects/support/effect_testing.h"
#include "tests/effects/support/fake_host.h"
#include "tests/effects/support/test_frames.h"

namespace tw {
namespace {

using testing::Blend8;
using testing::CheckBoxEntry;
using testing::FakeMemoryAllocator;
using testing::FakeVideoHost;
using testing::SliderEntry;
using testing::TestFrame;
using testing::TimeAt;

// Each call makes a new effect instance, so no test shares state with another through the effect
// object.
testing::Effect Mosaic() { return testing::MakeEffect(kEffectMosaic); }

TEST(Mosaic, DescribesItsParameters) {
  const testing::ParamRow rows[] = {
      testing::SliderParam("Size", 0.15f, 0, 100, 0, 0).Decimals(0),
      testing::SliderParam("Shape", 0.5f, 0, 100, 66, 0),
      testing::CheckBoxParam("Borders", false, 0, 90, 114, 10),
      testing::SliderParam("Tempo", 0.05f, 0, 100, 0, 120),
      testing::SliderParam("Cross Fade", 0.935f, 0, 100, 66, 120),
  };
  testing::Effect effect = Mosaic();
  EXPECT_STREQ(effect->GetName(), "Mosaic");
  EXPECT_EQ(effect->GetFlags(), 0x2C2);
  testing::ExpectParams(effect.get(), rows);
}

TEST(Mosaic, OffersItsFivePresets) {
  // Size, Shape, Borders, Tempo, Cross Fade.
  const testing::PresetValue off = testing::Checked(false), on = testing::Checked(true);
  const testing::PresetRow<5> presets[] = {
      {"Block Wall", {0.365f, 0, on, 0, 0.505f}},  {"Layered Tiles", {0.11f, 0, on, 0, 0.505f}},
      {"Pebbles", {0.03f, 0.99f, off, 0, 0.94f}},  {"Slate Tiles", {0.2f, 1, on, 0, 0.505f}},
      {"Small Bricks", {0, 0, on, 0, 0.505f}},
  };
  testing::Effect effect = Mosaic();
  testing::ExpectPresets(effect.get(), presets);
}

// Fields are in the order of the parameter table; borders is the only checkbox.
struct Settings {
  float size, shape;
  bool borders;
  float tempo, crossFade;
};

// The entries follow the table order checked in DescribesItsParameters, with the Borders checkbox
// third, so these settings reach the right parameters.
std::vector<ParamEntry> Params(const Settings& s) {
  return {SliderEntry(s.size), SliderEntry(s.shape), CheckBoxEntry(s.borders), SliderEntry(s.tempo),
          SliderEntry(s.crossFade)};
}

TEST(Mosaic, ReadsItsParametersInTableOrder) {
  std::vector<testing::ParamRead> reads = testing::ReadsInOrder(5, kParamSlider);
  // Only the third read, Borders, is a checkbox; the other four are sliders.
  reads[2].kind = kParamCheckBox;
  testing::ExpectParamReads(kEffectMosaic, Params({0.15f, 0.5f, true, 0.05f, 0.935f}), reads);
}

// Bands, lines and noise, so that neighbouring bricks differ.
void DrawScene(TestFrame* frame) {
  // A fixed seed draws the same scene on every call, so the render and the model start from
  // identical pixels.
  uint32_t state = 3;
  for (int32_t y = 0; y < frame->descriptor.height; ++y)
    for (int32_t x = 0; x < frame->descriptor.width; ++x) {
      // A 32-bit linear congruential step that wraps modulo 2^32; the top four bits give noise
      // from 0 to 15.
      state = state * 1664525u + 1013904223u;
      const int noise = static_cast<int>(state >> 28);
      // Every channel stays within a byte: blue at most 30 + 195 + 15 = 240, red at most 40 + 89 +
      // 60 = 189, and green alternates 180 and 60 in bands three rows high. The alpha of 90 is not
      // opaque.
      const uint8_t v[4] = {static_cast<uint8_t>(30 + (x * 5) % 200 + noise),
                            static_cast<uint8_t>((y / 3) % 2 ? 180 : 60),
                            static_cast<uint8_t>(40 + (x + y) % 90 + 4 * noise), 90};
      frame->SetPixel(x, y, v);
    }
}

// The render written out: the clip shown as both the outgoing and the
// incoming clip (the cross-fade only scales it by its whole-255th weights),
// a white canvas tiled by the builder (proven on its own), the tile scale,
// jitter factor, field rule and the plain picture's share mixed back.
std::vector<uint8_t> ModelRender(TestFrame& clip, const Settings& s, double progress, bool field) {
  ImageBuffer plain, canvas;
  // plain receives the model's cross-fade picture; the returned amount drives the tile scale and
  // the plain share.
  const double amount = testing::ModelPlainPicture(clip, progress, s.crossFade, s.tempo, &plain);
  canvas.Allocate(clip.descriptor.width, clip.descriptor.height, 4, nullptr, kFormatBgra8, false);
  // The canvas starts all white, the value the tile builder treats as uncut.
  for (int32_t y = 0; y < canvas.height; ++y) std::memset(canvas.data + y * canvas.rowBytes, 255, canvas.width * 4);
  // Tile scale grows with the amount from 0.02 up to size * 0.98 + 0.02; for example Size 0.15 at
  // amount 1 gives 0.167, the PAL case in the grid test.
  const float t = static_cast<float>(amount * s.size * 0.98f + 0.02f);
  // Shape 0 gives factor 0.88 (regular bricks), Shape 0.5 gives 0.484, and Shape 1 gives 0.088
  // (strongest jitter).
  const float k = static_cast<float>((1 - 0.9f * static_cast<double>(s.shape)) * 0.88f);
  EXPECT_TRUE(BuildMosaicTiles(field, &plain, &canvas, t, k, k, s.borders, nullptr));
  // Below the limit 0.3 * (1 - tempo) the plain picture is mixed back with share 1 - amount /
  // (limit + 0.01). With Tempo 0 and amount 0.1 that is 1 - 0.1 / 0.31, about 0.68. With Tempo 1
  // the limit is 0 and the tiles show from the start.
  const float limit = static_cast<float>(0.3f * (1 - static_cast<double>(s.tempo)));
  const float f = amount < limit ? static_cast<float>(1 - amount / (limit + static_cast<double>(0.01f))) : 0.0f;
  return testing::ModelFinalMix(plain, canvas, f);
}

TEST(Mosaic, EveryRenderStepMatchesThePlainModel) {
  const Settings defaults = {0.15f, 0.5f, false, 0.05f, 0.935f};
  const Settings wall = {0.365f, 0, true, 0, 0.505f};
  const Settings pebbles = {0.5f, 0.99f, false, 0, 0.5f};
  Settings quick = pebbles;
  quick.tempo = 1;
  Settings slow = wall;
  slow.crossFade = 0.5f;
  Settings soon = slow;
  soon.tempo = 0.5f;
  // Rows 16 high: a row jitter range trunc(16 / (6 k + 1)) of 3 with k =
  // 0.82 * 0.88, where 0.82 * 0.9 would give 2.
  const Settings nearlyRegular = {0.4f, 0.2f, true, 0, 0.5f};
  const struct {
    const char* what;
    int32_t width, height;
    bool field;
    Settings settings;
    double progress;
  } cases[] = {
      {"defaults at mid-transition", 96, 64, false, defaults, 0.5},
      {"bricks with borders", 96, 64, false, wall, 0.5},
      {"a field: rows of half height", 96, 64, true, wall, 0.5},
      {"strongly jittered pebbles", 96, 64, false, pebbles, 0.5},
      {"amount 0.1 below 0.3: two thirds plain", 96, 64, false, slow, 0.05},
      {"amount 0.298 just below 0.3: the small step of the mix", 96, 64, false, slow, 0.149},
      {"amount 0.3: all tiles", 96, 64, false, slow, 0.15},
      {"Tempo 1: tiles from the first frame", 96, 64, false, quick, 0.0},
      {"Tempo 0.5: a larger amount and a lower limit early on", 96, 64, false, soon, 0.1},
      {"Shape 0.2: the row jitter range", 96, 64, false, nearlyRegular, 0.5},
      {"Tempo below 1 at the start: the plain clip", 96, 64, false, slow, 0.0},
  };
  // Each case renders the scene as both clips and compares the result with ModelRender through
  // ExpectFrameMatches.
  for (const auto& c : cases) {
    TestFrame clip(c.width, c.height, kFormatBgra8), out(c.width, c.height, kFormatBgra8);
    DrawScene(&clip);
    FakeVideoHost host(Params(c.settings));
    const TimeRecord time = testing::FrameOrFieldAt(c.progress, c.field, 2);
    ASSERT_TRUE(Mosaic()->Render(&host, &clip.descriptor, &clip.descriptor, &out.descriptor, &time)) << c.what;
    EXPECT_TRUE(out.GuardsIntact());
    const std::vector<uint8_t> expected = ModelRender(clip, c.settings, c.progress, c.field);
    testing::ExpectFrameMatches(out, expected, c.what);
  }
}

// With a different incoming clip, the start frame shows that only the outgoing clip reaches the
// picture at amount 0.
TEST(Mosaic, StartShowsThePlainClipAndTheSameLayoutComesBack) {
  TestFrame from(48, 32, kFormatBgra8), to(48, 32, kFormatBgra8), out(48, 32, kFormatBgra8),
      again(48, 32, kFormatBgra8);
  DrawScene(&from);
  to.FillPattern(9);
  // At amount 0 with Tempo below 1 the plain share is 1: the outgoing clip
  // as the 8-bit blend reproduces it, twice over.
  FakeVideoHost host(Params({0.15f, 0.5f, true, 0.05f, 0.935f}));
  const TimeRecord start = TimeAt(0.0);
  ASSERT_TRUE(Mosaic()->Render(&host, &from.descriptor, &to.descriptor, &out.descriptor, &start));
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 48; ++x) {
      for (int k = 0; k < 3; ++k) ASSERT_EQ(out.Pixel(x, y)[k], Blend8(Blend8(from.Pixel(x, y)[k], 255), 255));
      ASSERT_EQ(out.Pixel(x, y)[3], 255);
    }
  // The generator restarts on every render: the same frame twice is the
  // same picture.
  const TimeRecord middle = TimeAt(0.4);
  // Two renders by separate instances at the same time must give identical pictures, so nothing
  // random may depend on earlier renders.
  ASSERT_TRUE(Mosaic()->Render(&host, &from.descriptor, &to.descriptor, &out.descriptor, &middle));
  ASSERT_TRUE(Mosaic()->Render(&host, &from.descriptor, &to.descriptor, &again.descriptor, &middle));
  EXPECT_EQ(out.Snapshot(), again.Snapshot());
}

TEST(Mosaic, TakesItsBlocksFromTheHostAndEndsCleanlyWhenRefused) {
  TestFrame from(64, 48, kFormatBgra8), to(64, 48, kFormatBgra8), out(64, 48, kFormatBgra8);
  DrawScene(&from);
  to.FillPattern(4);
  FakeVideoHost host(Params({0.15f, 0.5f, true, 0.05f, 0.935f}));
  FakeMemoryAllocator allocator;
  host.allocator = &allocator;
  const TimeRecord time = TimeAt(0.5);
  ASSERT_TRUE(Mosaic()->Render(&host, &from.descriptor, &to.descriptor, &out.descriptor, &time));
  EXPECT_EQ(allocator.blocksServed, 2) << "the point grid and the seed list";
  testing::ExpectAllGivenBack(allocator);

  // Without the grid or the seed list the render fails and nothing is cut:
  // the out frame, white before the tiles are cut, gets the plain cross-fade.
  for (int32_t served = 0; served < 2; ++served) {
    FakeMemoryAllocator refusing;
    refusing.blocksBeforeRefusal = served;
    host.allocator = &refusing;
    EXPECT_FALSE(Mosaic()->Render(&host, &from.descriptor, &to.descriptor, &out.descriptor, &time)) << served;
    testing::ExpectAllGivenBack(refusing, std::to_string(served) + " served:");
    // out still holds the previous render's tiles, so this check also shows the refused render
    // overwrote it with the plain cross-fade.
    testing::ExpectPlainCrossFadeLeft(out, from, to, 0.5, 0.935f, std::to_string(served) + " served");
    EXPECT_TRUE(out.GuardsIntact());
  }
}

}  // namespace
}  // namespace tw
