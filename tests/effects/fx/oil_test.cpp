#include "effects/fx/oil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "effects/engine/effect_factory.h"
#include "effects/engine/routines/hsv_scaling.h"
#include "tests/effects/engine/engine_testing.h"
#include "tests/effects/support/effect_tables.h"
#include "tests/effects/support/effect_testing.h"
#include "tests/effects/support/fake_host.h"
#include "tests/effects/support/test_frames.h"

namespace tw {
namespace {

using testing::BruteMedian;
using testing::FakeMemoryAllocator;
using testing::FakeVideoHost;
using testing::ReplicatedAt;
using testing::SliderEntry;
using testing::TestFrame;
using testing::TimeAt;

using Effect = testing::Effect;

Effect Oil() { return testing::MakeEffect(kEffectOil); }

TEST(Oil, DescribesItsSevenSliders) {
  const testing::ParamRow rows[] = {
      testing::SliderParam("Color Shift", 0.47f, -100, 100, 0, 0),
      testing::SliderParam("Color", 0.595f, -100, 100, 66, 0),
      testing::SliderParam("Brightness", 0.48f, -100, 100, 132, 0),
      testing::SliderParam("Brush Size", 0.21f, 1, 100, 0, 90),
      testing::SliderParam("Smoothing", 0.38f, 0, 100, 66, 90),
      testing::SliderParam("Tempo", 0.05f, 0, 100, 132, 90),
      testing::SliderParam("Cross Fade", 0.935f, 0, 100, 198, 90),
  };
  Effect effect = Oil();
  EXPECT_STREQ(effect->GetName(), "Oil");
  EXPECT_EQ(effect->GetFlags(), 0x2C2);
  testing::ExpectParams(effect.get(), rows);
}

TEST(Oil, OffersItsEightPresets) {
  const testing::PresetRow<7> presets[] = {
      {"Bright", {0.5f, 0.98f, 0.77f, 0.1f, 0.575f, 0.75f, 0.75f}},
      {"Broad Strokes", {0.5f, 0.64f, 0.555f, 1, 0.39f, 1, 0.75f}},
      {"Dark", {0.745f, 0.09f, 0, 0.1f, 0.34f, 0.58f, 0.75f}},
      {"Dreary", {0.46f, 0, 0.52f, 0.1f, 0.34f, 0.75f, 0.75f}},
      {"Fine Details", {0.5f, 1, 0.59f, 0, 0.39f, 0.525f, 0.75f}},
      {"Gritty", {0.47f, 1, 0.98f, 0, 0, 1, 0.75f}},
      {"Modified Palette", {0.205f, 1, 0.54f, 0.115f, 0.475f, 0.82f, 0.75f}},
      {"Reset to None", {0.5001f, 0.5001f, 0.5001f, 0.0001f, 0.0001f, 0.0001f, 0.75f}},
  };
  Effect effect = Oil();
  testing::ExpectPresets(effect.get(), presets);
}

TEST(Oil, WindowsFollowBrushSmoothingAndHeight) {
  const struct {
    float amount, brush, smoothing;
    int32_t height, field;
    float scale;
    int32_t halfWidth, halfHeight, median;
  } cases[] = {
      {1, 0.21f, 0.38f, 1080, 0, 4.5f, 11, 11, 6},  // defaults at full strength
      {0, 0.21f, 0.38f, 1080, 0, 4.5f, 9, 9, 4},    // the ends of the transition
      {1, 0.21f, 0.38f, 540, 1, 4.5f, 11, 5, 6},    // a field: half the rows
      {1, 1, 1, 480, 0, 2, 10, 10, 4},
      {1, 0, 0, 60, 1, 0.5f, 1, 1, 0},              // no median; at least one row
      {1, -5, 0, 1080, 0, 4.5f, 0, 1, 4},           // a negative brush from a file
      {1, 3e9f, 0, 1080, 0, 4.5f, 1920, 1920, 4},   // a hostile one stops at the larger side
      {1, 0.21f, 1e4f, 1080, 0, 4.5f, 11, 11, 1920},  // as does a hostile smoothing
  };
  for (const auto& c : cases) {
    const OilWindows w = OilWindowsFor(c.amount, c.brush, c.smoothing, c.height, c.field, 1920);
    EXPECT_EQ(w.scale, c.scale) << c.height;
    EXPECT_EQ(w.halfWidth, c.halfWidth) << c.brush << " " << c.height;
    EXPECT_EQ(w.halfHeight, c.halfHeight) << c.brush << " " << c.height;
    EXPECT_EQ(w.median, c.median) << c.smoothing << " " << c.height;
  }
}

// A four-byte image of the given pixels, row by row.
void MakePixels(ImageBuffer* image, int32_t width, int32_t height, const std::vector<uint32_t>& pixels) {
  ASSERT_TRUE(image->Allocate(width, height, 4, nullptr, kFormatBgra8, false));
  for (int32_t y = 0; y < height; ++y)
    std::memcpy(image->data + y * image->rowBytes, &pixels[y * width], static_cast<size_t>(width) * 4);
}

using ModeFilter = bool (*)(const ImageBuffer*, ImageBuffer*, int32_t, int32_t, MemoryAllocator*);
const struct {
  const char* name;
  ModeFilter filter;
} kForms[] = {{"literal", OilModeFilterLiteral}, {"fast", OilModeFilter}};

TEST(Oil, ModeOfEqualCountsIsTheOneThatReachedItFirst) {
  // Brightness 0 as 0x00000000, 0x00000001 and 0x00000002 (blue weighs 29/256),
  // brightness 150 as 0x0000FF00 and 0x0000FF01, one pixel of brightness 76.
  const uint32_t a0 = 0x11000000, a1 = 0x22000001, a2 = 0x33000002;
  const uint32_t b0 = 0x4400FF00, b1 = 0x5500FF01, c = 0x66FF0000;
  const struct {
    const char* what;
    std::vector<uint32_t> window;
    uint32_t expected;
  } cases[] = {
      {"a reaches 4 at the 8th pixel, b at the 9th", {a0, b0, b1, a1, b0, a2, c, a1, b1}, a0},
      {"b, first met later, reaches 4 before a", {a0, a1, b0, b1, b0, b1, c, a1, a2}, b0},
      {"a single winner keeps its first colour", {c, a1, a0, a2, b0, a1, b1, c, c}, a1},
      {"uniform window", {a2, a2, a2, a2, a2, a2, a2, a2, a2}, a2},
  };
  for (const auto& form : kForms)
    for (const auto& k : cases) {
      // The centre pixel's window is the whole picture.
      ImageBuffer picture, out;
      MakePixels(&picture, 3, 3, k.window);
      MakePixels(&out, 3, 3, std::vector<uint32_t>(9, 0));
      ASSERT_TRUE(form.filter(&picture, &out, 1, 1, nullptr)) << form.name;
      uint32_t got;
      std::memcpy(&got, out.data + out.rowBytes + 4, 4);
      EXPECT_EQ(got, k.expected) << form.name << ": " << k.what;
    }
}

TEST(Oil, ModeFilterRefusesWhatItCannotFill) {
  ImageBuffer picture, out, grey;
  MakePixels(&picture, 3, 3, std::vector<uint32_t>(9, 0));
  MakePixels(&out, 2, 2, {1, 2, 3, 4});
  ASSERT_TRUE(grey.Allocate(2, 2, 1, nullptr, kFormatGray8, false));
  for (const auto& form : kForms) {
    EXPECT_FALSE(form.filter(&picture, &out, -1, 1, nullptr)) << form.name;
    EXPECT_FALSE(form.filter(&picture, &out, 1, -1, nullptr)) << form.name;
    EXPECT_FALSE(form.filter(&picture, &grey, 1, 1, nullptr)) << form.name;
    EXPECT_FALSE(form.filter(&grey, &out, 1, 1, nullptr)) << form.name;
    uint32_t first;
    std::memcpy(&first, out.data, 4);
    EXPECT_EQ(first, 1u) << form.name;
  }
}

// Pictures for the mode filter: noise over every brightness, few
// brightnesses (ties everywhere), smooth gradients with grain (the leader
// changes often), stripes, one brightness with a few others, one colour,
// blocks of narrow ranges far apart (the brightnesses a window meets jump
// between its steps) and the extremes with levels either side of the fast
// form's pieces of 16 bins, and flat bands between bands of noise (along a
// row the highest count climbs and falls through every value, past where the
// fast form's byte counts would wrap). Colours of one brightness differ in the
// low bits of blue and in alpha, so the first pixel of the winner shows in
// the result.
enum class ModePicture {
  Noise, TwoLevels, ThreeLevels, GradientGrain, Stripes, MostlyOne, Uniform, Blocks, Extremes, FlatAndNoise
};
constexpr ModePicture kModePictures[] = {
    ModePicture::Noise,     ModePicture::TwoLevels, ModePicture::ThreeLevels, ModePicture::GradientGrain,
    ModePicture::Stripes,   ModePicture::MostlyOne, ModePicture::Uniform,     ModePicture::Blocks,
    ModePicture::Extremes,  ModePicture::FlatAndNoise};

std::vector<uint32_t> ModePixels(ModePicture kind, int32_t width, int32_t height, std::mt19937& rng) {
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      uint32_t grey = 0;
      switch (kind) {
        case ModePicture::Noise: grey = rng() & 0xFF; break;
        case ModePicture::TwoLevels: grey = rng() % 2 * 255; break;
        case ModePicture::ThreeLevels: grey = rng() % 3 * 127; break;
        case ModePicture::GradientGrain: grey = (x / 3 + y / 2 + rng() % 6) & 0xFF; break;
        case ModePicture::Stripes: grey = (x / 2 + y) % 3 * 90; break;
        case ModePicture::MostlyOne: grey = (x + 2 * y) % 5 == 1 ? rng() & 0xFF : 77; break;
        case ModePicture::Uniform: grey = 77; break;
        case ModePicture::Blocks: grey = ((x / 7 * 5 + y / 6 * 3) % 4) * 70 + rng() % 12; break;
        case ModePicture::Extremes: {
          const uint32_t levels[] = {0, 1, 15, 16, 17, 31, 32, 33, 127, 128, 224, 239, 240, 255};
          grey = levels[rng() % 14];
          break;
        }
        case ModePicture::FlatAndNoise: grey = (x / 29) % 2 ? rng() & 0xFF : 60 + (x / 58 + y / 9) % 2 * 100; break;
      }
      pixels[static_cast<size_t>(y) * width + x] = (rng() & 0xFF000003u) | (grey << 16) | (grey << 8) | (grey & 0xFCu);
    }
  return pixels;
}

// The fast form against the literal one: every window the effect asks for on
// small pictures (half-heights equal for frames, halved for fields), windows
// whose rows end at every place in the fast form's 16-byte pieces, widths
// 1..40, wide pictures that end anywhere in its strips of 512 columns, tall
// ones, the tallest windows byte columns hold and the next, the widest
// windows searched four rows at a time on noise and the next, the largest
// window 16-bit counts hold and windows too large for them.
TEST(Oil, FastModeFilterMatchesTheLiteralOne) {
  struct Case {
    int32_t width, height, halfWidth, halfHeight;
  };
  std::vector<Case> cases;
  for (int32_t r = 0; r <= 12; ++r)
    for (const int32_t v : {std::max(r, 1), std::max(r >> 1, 1)}) cases.push_back({17, 11, r, v});
  const Case windows[] = {{0, 0, 7, 3}, {0, 0, 8, 4}, {0, 0, 15, 7}, {0, 0, 16, 8}, {0, 0, 10, 10}, {0, 0, 11, 5}, {0, 0, 23, 2}};
  for (int32_t width = 1; width <= 40; ++width) {
    const Case& w = windows[width % 7];
    cases.push_back({width, 3, w.halfWidth, w.halfHeight});
  }
  for (const Case c : {Case{301, 3, 10, 10}, Case{517, 2, 11, 5}, Case{700, 2, 3, 3}, Case{512, 2, 11, 11},
                       Case{1025, 2, 9, 4}, Case{3, 60, 10, 10}, Case{1, 90, 2, 12}, Case{4, 3, 90, 90},
                       Case{4, 3, 100, 90}, Case{90, 12, 11, 11}, Case{64, 9, 11, 5}, Case{70, 7, 15, 15},
                       Case{5, 40, 1, 63}, Case{5, 40, 1, 64}, Case{9, 1, 1, 63}, Case{9, 1, 1, 64},
                       Case{200, 3, 15, 1}, Case{200, 3, 16, 1}})
    cases.push_back(c);

  std::mt19937 rng(7);
  for (const Case& c : cases)
    for (const ModePicture kind : kModePictures) {
      ImageBuffer picture, literal, fast;
      MakePixels(&picture, c.width, c.height, ModePixels(kind, c.width, c.height, rng));
      const std::vector<uint32_t> zeros(static_cast<size_t>(c.width) * c.height, 0);
      MakePixels(&literal, c.width, c.height, zeros);
      MakePixels(&fast, c.width, c.height, zeros);
      ASSERT_TRUE(OilModeFilterLiteral(&picture, &literal, c.halfWidth, c.halfHeight, nullptr));
      ASSERT_TRUE(OilModeFilter(&picture, &fast, c.halfWidth, c.halfHeight, nullptr));
      ASSERT_EQ(testing::Pixels(literal), testing::Pixels(fast))
          << c.width << " x " << c.height << ", window " << c.halfWidth << " x " << c.halfHeight << ", picture "
          << static_cast<int>(kind);
    }
}

// A brightness whose count climbs a whole column a step to exactly 256 in the
// default 23 x 23 window: 3 pixels of it beside a flat area of it, then ten
// columns (233), then the eleventh (256). Counts kept in bytes would wrap.
TEST(Oil, FastModeFilterCountsPastAByteExactly) {
  const int32_t width = 40, height = 23;
  const uint32_t flat = 0x00606060u;  // brightness 96
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
  std::mt19937 rng(11);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t grey = rng() % 90;  // never 96
      pixels[static_cast<size_t>(y) * width + x] =
          x >= 14 || (x == 13 && y % 8 == 0) ? flat : (grey << 16) | (grey << 8) | grey;
    }
  ImageBuffer picture, literal, fast;
  MakePixels(&picture, width, height, pixels);
  MakePixels(&literal, width, height, std::vector<uint32_t>(pixels.size(), 0));
  MakePixels(&fast, width, height, std::vector<uint32_t>(pixels.size(), 0));
  ASSERT_TRUE(OilModeFilterLiteral(&picture, &literal, 11, 11, nullptr));
  ASSERT_TRUE(OilModeFilter(&picture, &fast, 11, 11, nullptr));
  EXPECT_EQ(testing::Pixels(literal), testing::Pixels(fast));
}

// The default parameters with some sliders changed.
struct Sliders {
  float colorShift, color, brightness, brush, smoothing, tempo, crossFade;
};
constexpr Sliders kDefaults = {0.47f, 0.595f, 0.48f, 0.21f, 0.38f, 0.05f, 0.935f};
constexpr Sliders kResetToNone = {0.5001f, 0.5001f, 0.5001f, 0.0001f, 0.0001f, 0.0001f, 0.75f};

std::vector<ParamEntry> Params(const Sliders& s) {
  return {SliderEntry(s.colorShift), SliderEntry(s.color), SliderEntry(s.brightness), SliderEntry(s.brush),
          SliderEntry(s.smoothing),  SliderEntry(s.tempo), SliderEntry(s.crossFade)};
}

// The mode of the window around (x, y), edges replicated, written plainly:
// counts in scan order, the first brightness to reach the final highest
// count, and its first pixel.
uint32_t BruteMode(const ImageBuffer& image, int32_t x, int32_t y, int32_t rx, int32_t ry) {
  std::vector<int> counts(256, 0);
  std::vector<uint32_t> firstColour(256, 0);
  int best = -1, highest = 0;
  for (int32_t dy = -ry; dy <= ry; ++dy)
    for (int32_t dx = -rx; dx <= rx; ++dx) {
      uint8_t p[4];
      for (int c = 0; c < 4; ++c) p[c] = ReplicatedAt(image, x + dx, y + dy, c);
      const int b = (77 * p[2] + 150 * p[1] + 29 * p[0]) >> 8;
      if (counts[b]++ == 0) std::memcpy(&firstColour[b], p, 4);
      if (counts[b] > highest) highest = counts[b], best = b;
    }
  return firstColour[best];
}

// Both forms against the plain mode: windows reach past every border of the
// whole source (replicated there) also where the destination is smaller,
// and a larger destination keeps what lies outside the source.
TEST(Oil, ModeFilterReplicatesTheSourceEdges) {
  std::mt19937 rng(3);
  ImageBuffer picture;
  MakePixels(&picture, 9, 7, ModePixels(ModePicture::ThreeLevels, 9, 7, rng));
  const struct {
    int32_t width, height, halfWidth, halfHeight;
  } cases[] = {{5, 4, 2, 3}, {12, 9, 6, 1}, {9, 7, 10, 8}};
  for (const auto& form : kForms)
    for (const auto& c : cases) {
      ImageBuffer out;
      MakePixels(&out, c.width, c.height, std::vector<uint32_t>(static_cast<size_t>(c.width) * c.height, 0xABCDEF01u));
      ASSERT_TRUE(form.filter(&picture, &out, c.halfWidth, c.halfHeight, nullptr)) << form.name;
      for (int32_t y = 0; y < c.height; ++y)
        for (int32_t x = 0; x < c.width; ++x) {
          uint32_t got;
          std::memcpy(&got, out.data + y * out.rowBytes + x * 4, 4);
          const uint32_t expected = x < 9 && y < 7 ? BruteMode(picture, x, y, c.halfWidth, c.halfHeight) : 0xABCDEF01u;
          ASSERT_EQ(got, expected) << form.name << " " << c.width << " x " << c.height << " at " << x << "," << y;
        }
    }
}

// The pipeline written out plainly for a format-0 clip shown as both clips
// (so the cross-fade only scales it by whole-255th weights), at a progress
// where the cross-fade weight is 0 or 1/2. The HSV scaling is the routine's
// (proven on its own); factors, windows, mode, median passes, field rules,
// mix-back and alpha are the model's own.
std::vector<uint8_t> ModelRender(TestFrame& clip, const Sliders& s, double progress, int32_t field) {
  const int32_t w = clip.descriptor.width, h = clip.descriptor.height;
  ImageBuffer plain, work;
  const float a = testing::ModelPlainPicture(clip, progress, s.crossFade, s.tempo, &plain);
  work.Allocate(w, h, 4, nullptr, kFormatBgra8, false);

  const float scale = static_cast<float>(h / 240.0 * (1 + field));
  const int32_t rx = static_cast<int32_t>((3.0 * (a * s.brush) + 2) * scale);
  const int32_t ry = std::max(field ? rx / 2 : rx, 1);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t colour = BruteMode(plain, x, y, rx, ry);
      std::memcpy(work.data + y * work.rowBytes + x * 4, &colour, 4);
    }

  auto factor = [a](double x) { return static_cast<float>((x - 0.5) * a + 0.5) + 0.5f; };
  EXPECT_TRUE(ScaleHsv16(&work, &work, factor(s.colorShift), factor(static_cast<float>(s.color + 0.5)),
                         factor(static_cast<float>(s.brightness + 0.5))));

  const int32_t q = static_cast<int32_t>((a * s.smoothing + 1.0) * scale);
  if (q > 0) {
    const int32_t qy = std::max(field ? q / 2 : q, 1);
    for (int pass = 0; pass < (h * (1 + field) > 500 ? 2 : 1); ++pass) {
      ImageBuffer before;
      before.Allocate(w, h, 4, nullptr, kFormatBgra8, false);
      std::memcpy(before.data, work.data, static_cast<size_t>(work.rowBytes) * h);
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
          for (int c = 0; c < 3; ++c) work.data[y * work.rowBytes + x * 4 + c] = BruteMedian(before, x, y, c, q, qy);
    }
  }

  const float f = a < 0.3f ? static_cast<float>(1.0 - a / static_cast<double>(0.3f)) : 0.0f;
  return testing::ModelFinalMix(plain, work, f);
}

// Bands and lines of a few brightnesses a small window keeps and a large one
// paints over, with noise in the colours.
void DrawBandsAndLines(TestFrame* frame) {
  uint32_t state = 5;
  for (int32_t y = 0; y < frame->descriptor.height; ++y)
    for (int32_t x = 0; x < frame->descriptor.width; ++x) {
      state = state * 1664525u + 1013904223u;
      const int noise = static_cast<int>(state >> 29);
      const bool band = (y / (1 + (y / 8) % 4)) % 2 != 0;
      const bool line = (x % 9) < 1 + (x / 9) % 3;
      const uint8_t v[4] = {static_cast<uint8_t>((band ? 150 : 70) + 8 * noise),
                            static_cast<uint8_t>(line ? 170 : 60),
                            static_cast<uint8_t>((band != line ? 140 : 90) + noise), 200};
      frame->SetPixel(x, y, v);
    }
}

TEST(Oil, EveryPipelineStepMatchesThePlainModel) {
  Sliders colourful = kDefaults;
  colourful.colorShift = 0.3f, colourful.color = 0.2f, colourful.brightness = 0.7f, colourful.brush = 0.6f;
  Sliders quick = kDefaults;
  quick.tempo = 0.0f, quick.crossFade = 0.5f;  // amount twice the progress, no cross-fade before 0.25
  Sliders noMedian = kDefaults;
  noMedian.smoothing = -1.0f;
  const struct {
    const char* what;
    int32_t width, height, field;
    Sliders sliders;
    double progress;
  } cases[] = {
      {"defaults", 24, 100, 0, kDefaults, 0.5},
      {"field: windows halved down", 24, 100, 1, kDefaults, 0.5},
      {"colour sliders away from the middle", 24, 100, 0, colourful, 0.5},
      {"Reset to None", 24, 100, 0, kResetToNone, 0.5},
      {"no median", 24, 100, 0, noMedian, 0.5},
      {"500 rows: one median pass", 6, 500, 0, kDefaults, 0.5},
      {"510 rows: two passes", 6, 510, 0, kDefaults, 0.5},
      {"field of 260 rows: two passes", 6, 260, 1, kDefaults, 0.5},
      {"amount 0: the plain blend", 24, 60, 0, quick, 0.0},
      {"amount 0.15: half the plain picture", 24, 60, 0, quick, 0.075},
      {"amount 0.27: a tenth of the plain picture, just below the threshold", 24, 60, 0, quick, 0.135},
      {"amount 0.3: the oil picture alone", 24, 60, 0, quick, 0.15},
  };
  for (const auto& c : cases) {
    TestFrame clip(c.width, c.height, kFormatBgra8), out(c.width, c.height, kFormatBgra8);
    DrawBandsAndLines(&clip);
    FakeVideoHost host(Params(c.sliders));
    const TimeRecord time = testing::FrameOrFieldAt(c.progress, c.field, 1);
    ASSERT_TRUE(Oil()->Render(&host, &clip.descriptor, &clip.descriptor, &out.descriptor, &time)) << c.what;
    EXPECT_TRUE(out.GuardsIntact());
    testing::ExpectFrameMatches(out, ModelRender(clip, c.sliders, c.progress, c.field), c.what);
  }
}

TEST(Oil, UniformPictureStaysUniformAndResetToNoneStillPaints) {
  const uint8_t colour[4] = {60, 80, 100, 7};
  for (const Sliders& s : {kDefaults, kResetToNone}) {
    TestFrame from(30, 20, kFormatBgra8), to(30, 20, kFormatBgra8), out(30, 20, kFormatBgra8);
    from.Fill(colour);
    to.Fill(colour);
    FakeVideoHost host(Params(s));
    const TimeRecord time = TimeAt(0.5);
    ASSERT_TRUE(Oil()->Render(&host, &from.descriptor, &to.descriptor, &out.descriptor, &time));
    for (int32_t y = 0; y < 20; ++y)
      for (int32_t x = 0; x < 30; ++x) ASSERT_EQ(std::memcmp(out.Pixel(x, y), out.Pixel(0, 0), 4), 0);
    // Saturation and value scaled by about 1.5: brighter, and further from grey.
    const uint8_t* p = out.Pixel(0, 0);
    EXPECT_GT(p[2], 140) << "value";
    EXPECT_GT(p[2] - p[0], 60) << "saturation";
    EXPECT_EQ(p[3], 255);
  }
}

TEST(Oil, RendersEveryFormatAndGivesEveryBufferBack) {
  for (const int32_t format : {kFormatBgra8, kFormatArgb8, kFormatBgraFloat}) {
    TestFrame from(40, 24, format), to(40, 24, format), out(40, 24, format);
    from.FillPattern(3);
    to.FillPattern(4);
    FakeMemoryAllocator allocator;
    FakeVideoHost host(Params(kDefaults));
    host.allocator = &allocator;
    const TimeRecord time = TimeAt(0.4);
    ASSERT_TRUE(Oil()->Render(&host, &from.descriptor, &to.descriptor, &out.descriptor, &time)) << format;
    EXPECT_GT(allocator.blocksServed, 0);
    testing::ExpectAllGivenBack(allocator, "format " + std::to_string(format) + ":");
    EXPECT_TRUE(out.GuardsIntact());
  }
}

// When the mode filter's arrays cannot be had the render says so instead of
// painting with memory it does not hold.
TEST(Oil, EndsWithFalseWhenTheModeArraysCannotBeHad) {
  TestFrame from(20, 12, kFormatBgra8), to(20, 12, kFormatBgra8), out(20, 12, kFormatBgra8);
  from.FillPattern(5);
  to.FillPattern(6);
  FakeMemoryAllocator refusing;
  refusing.blocksBeforeRefusal = 0;
  FakeVideoHost host(Params(kDefaults));
  host.allocator = &refusing;
  const TimeRecord time = TimeAt(0.5);
  EXPECT_FALSE(Oil()->Render(&host, &from.descriptor, &to.descriptor, &out.descriptor, &time));
  EXPECT_GT(refusing.blockRequests.size(), 0u);
  testing::ExpectAllGivenBack(refusing);
  EXPECT_TRUE(out.GuardsIntact());
}

}  // namespace
}  // namespace tw
