#include "effects/fx/pencil_rubbing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "effects/engine/routines/color_adjust.h"
#include "tests/effects/engine/engine_testing.h"
#include "tests/effects/support/effect_tables.h"
#include "tests/effects/support/effect_testing.h"
#include "tests/effects/support/fake_host.h"
#include "tests/effects/support/test_frames.h"

namespace tw {
namespace {

using testing::FakeMemoryAllocator;
using testing::FakeVideoHost;
using testing::FilterByte;
using testing::ReplicatedAt;
using testing::SliderEntry;
using testing::TestFrame;
using testing::TimeAt;

testing::Effect Rubbing() { return testing::MakeEffect(kEffectPencilRubbing); }

TEST(PencilRubbing, DescribesItsSevenSliders) {
  const testing::ParamRow rows[] = {
      testing::SliderParam("Color Shift", 0.5f, -100, 100, 0, 0),
      testing::SliderParam("Color", 0.5f, -100, 100, 66, 0),
      testing::SliderParam("Brightness", 0.5f, -100, 100, 132, 0),
      testing::SliderParam("Contrast", 0.5f, -100, 100, 198, 0),
      testing::SliderParam("Angle", 0.5f, 0, 360, 0, 90).Decimals(0),
      testing::SliderParam("Tempo", 0.05f, 0, 100, 132, 90),
      testing::SliderParam("Cross Fade", 0.935f, 0, 100, 198, 90),
  };
  testing::Effect effect = Rubbing();
  EXPECT_STREQ(effect->GetName(), "Pencil Rubbing");
  EXPECT_EQ(effect->GetFlags(), 0x2C2);
  testing::ExpectParams(effect.get(), rows);
}

TEST(PencilRubbing, OffersItsSevenPresets) {
  const testing::PresetRow<7> presets[] = {
      {"Black and White", {0.425f, 0, 0.45f, 0.75f, 0.5f, 0.75f, 0.5f}},
      {"Bleached", {0.47f, 1, 0.95f, 0.32f, 0.69f, 0.75f, 0.5f}},
      {"Bright Colors", {0.5001f, 1.0001f, 0.3751f, 0.55f, 0, 0.75f, 0.5f}},
      {"Changed Colors", {0, 0.5001f, 0.3401f, 0.5851f, 0.6834f, 0.75f, 0.5f}},
      {"Faded", {0, 0.325f, 0.5351f, 0.5f, 0.15f, 0.75f, 0.5f}},
      {"Gray", {0.5701f, 0.43f, 1, 0, 0.575f, 0.75f, 0.5f}},
      {"High Contrast", {0.47f, 1, 0.165f, 1, 0.48f, 0.75f, 0.5f}},
  };
  testing::Effect effect = Rubbing();
  testing::ExpectPresets(effect.get(), presets);
}

// The unturned kernel, one ring place on, one back, and half a place on.
constexpr float kUnturned[9] = {-4, -2, 4, -2, 10, -2, 4, -2, -4};
constexpr float kOnePlace[9] = {-2, 4, -2, -4, 10, -4, -2, 4, -2};
constexpr float kOneBack[9] = {-2, -4, -2, 4, 10, 4, -2, -4, -2};
constexpr float kHalfPlace[9] = {-3, 1, 1, -3, 10, -3, 1, 1, -3};

TEST(PencilRubbing, AngleTurnsTheKernelRing) {
  const struct {
    float angle;
    const float* expected;
  } cases[] = {
      {0.0f, kUnturned},    {0.5f, kUnturned},    {1.0f, kUnturned},  // t = 0, 4 and 8 -> 0
      {0.125f, kOnePlace},  {0.625f, kOnePlace},  {0.0625f, kHalfPlace},
      {0.875f, kOneBack},
      // Negative and huge turns from a file stay on the ring.
      {-0.125f, kOneBack},  {-0.875f, kOnePlace}, {-1.0f, kUnturned},
      {-0.9375f, kHalfPlace},  // t = -7.5: whole part -8, fraction 0.5
      {1e30f, kUnturned},   {-3e9f, kUnturned},
      // Turns whose place overflows a float, or is none, leave the ring.
      {3.4028235e38f, kUnturned}, {-3.4028235e38f, kUnturned},
      {std::numeric_limits<float>::infinity(), kUnturned}, {-std::numeric_limits<float>::infinity(), kUnturned},
      {std::numeric_limits<float>::quiet_NaN(), kUnturned},
  };
  for (const auto& c : cases) {
    float kernel[9];
    std::copy(kReliefKernel, kReliefKernel + 9, kernel);
    RotateKernelRing(kernel, c.angle);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(kernel[i], c.expected[i]) << c.angle << " element " << i;
  }
}

struct Sliders {
  float colorShift = 0.5f, color = 0.5f, brightness = 0.5f, contrast = 0.5f, angle = 0.5f;
  float tempo = 0.05f, crossFade = 0.935f;
  std::vector<ParamEntry> Entries() const {
    return {SliderEntry(colorShift), SliderEntry(color),  SliderEntry(brightness), SliderEntry(contrast),
            SliderEntry(angle),      SliderEntry(tempo),  SliderEntry(crossFade)};
  }
};

// A plain model of the render of a format-0 clip shown as both clips, at a
// progress where the cross-fade weight is 0 or 1/2 (so the 8-bit cross-fade
// scales every byte by 255 or 254 256ths): edge-replicated 3 x 3 sums with
// the given kernel, stored as the 8-bit filters store them, the colour
// adjustment of the faded sliders, and the final mix in whole 255ths.
std::vector<uint8_t> ModelRender(TestFrame& clip, const Sliders& s, const float kernel[9], double progress) {
  const int32_t w = clip.descriptor.width, h = clip.descriptor.height;
  ImageBuffer plain, work;
  const float amount = testing::ModelPlainPicture(clip, progress, s.crossFade, s.tempo, &plain);
  work.Allocate(w, h, 4, nullptr, kFormatBgra8, false);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      for (int k = 0; k < 4; ++k) {
        double sum = 0;
        for (int j = 0; j < 3; ++j)
          for (int i = 0; i < 3; ++i) sum += kernel[j * 3 + i] * ReplicatedAt(plain, x + i - 1, y + j - 1, k);
        *testing::Byte(work, x, y, k) = FilterByte(sum);
      }
  auto fade = [amount](double v) { return static_cast<float>(0.5 + (v - 0.5) * amount); };
  const float brightness = static_cast<float>((static_cast<double>(s.brightness) - 0.5) * 0.7f + 0.45f);
  EXPECT_TRUE(ColorAdjust(&work, &work, fade(s.contrast), fade(brightness), fade(s.color), fade(s.colorShift), nullptr));
  const float f = amount < 0.3f ? static_cast<float>(1.0 - amount / static_cast<double>(0.3f)) : 0.0f;
  return testing::ModelFinalMix(plain, work, f);
}

// Bands, lines and single pixels the relief kernel turns into ridges, over a
// seeded pattern, so each turned kernel leaves its own mark.
void PaintRelief(TestFrame& clip) {
  clip.FillPattern(7);
  const uint8_t dark[4] = {20, 30, 40, 255}, light[4] = {230, 220, 210, 255};
  for (int32_t y = 0; y < clip.descriptor.height; ++y) clip.SetPixel(2, y, light);
  for (int32_t x = 0; x < clip.descriptor.width; ++x) clip.SetPixel(x, 3, dark);
  clip.SetPixel(clip.descriptor.width - 2, clip.descriptor.height - 2, light);
}

TEST(PencilRubbing, EveryPipelineStepMatchesThePlainModel) {
  Sliders tinted;
  tinted.colorShift = 0.3f;
  tinted.color = 0.8f;
  tinted.brightness = 0.62f;
  tinted.contrast = 0.41f;
  // Tempo 0 keeps the triangle: progress 0.125 gives amount 0.25, where 1/6
  // of the plain picture stays, and progress 0.2 gives 0.4, where the
  // sliders are faded part way and none of it stays.
  Sliders linear = tinted;
  linear.tempo = 0;
  linear.crossFade = 0.5f;
  const struct {
    const char* what;
    Sliders s;
    float angle;
    const float* kernel;
    int32_t width, height;
    double progress;
  } cases[] = {
      {"defaults, unturned", Sliders(), 0.5f, kUnturned, 9, 7, 0.5},
      {"one place", tinted, 0.125f, kOnePlace, 9, 7, 0.5},
      {"half a place", tinted, 0.0625f, kHalfPlace, 9, 7, 0.5},
      {"negative angle", tinted, -0.125f, kOneBack, 9, 7, 0.5},
      {"plain share 1/6", linear, 0.125f, kOnePlace, 9, 7, 0.125},
      {"sliders part faded", linear, 0.125f, kOnePlace, 9, 7, 0.2},
      {"end of the transition", tinted, 0.125f, kOnePlace, 9, 7, 0.0},
      {"one pixel wide", tinted, 0.125f, kOnePlace, 1, 6, 0.5},
      {"one row high", tinted, 0.875f, kOneBack, 6, 1, 0.5},
  };
  for (const auto& c : cases) {
    Sliders s = c.s;
    s.angle = c.angle;
    TestFrame clip(c.width, c.height, kFormatBgra8), out(c.width, c.height, kFormatBgra8);
    if (c.width > 2 && c.height > 3) PaintRelief(clip); else clip.FillPattern(3);
    FakeVideoHost host(s.Entries());
    const TimeRecord time = TimeAt(c.progress);
    ASSERT_TRUE(Rubbing()->Render(&host, &clip.descriptor, &clip.descriptor, &out.descriptor, &time)) << c.what;
    testing::ExpectFrameMatches(out, ModelRender(clip, s, c.kernel, c.progress), c.what);
    EXPECT_TRUE(out.GuardsIntact()) << c.what;
  }
}

TEST(PencilRubbing, FlatGreyDoublesAtMidTransition) {
  // Grey 100 cross-fades to 99 (254/256) and the kernel sum 2 doubles it;
  // the default sliders' colour step, (198 - 25.6) x 1.15, keeps 198, and
  // the final mix at full weight takes 255/256 of it.
  TestFrame clip(5, 4, kFormatBgra8), out(5, 4, kFormatBgra8);
  const uint8_t grey[4] = {100, 100, 100, 255};
  clip.Fill(grey);
  FakeVideoHost host(Sliders().Entries());
  const TimeRecord time = TimeAt(0.5);
  ASSERT_TRUE(Rubbing()->Render(&host, &clip.descriptor, &clip.descriptor, &out.descriptor, &time));
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 5; ++x) {
      for (int k = 0; k < 3; ++k) EXPECT_EQ(out.Pixel(x, y)[k], (198 * 255) >> 8) << x << "," << y;
      EXPECT_EQ(out.Pixel(x, y)[3], 255);
    }
}

TEST(PencilRubbing, FieldsAreRenderedAsWholePictures) {
  TestFrame clip(8, 6, kFormatBgra8), frameOut(8, 6, kFormatBgra8), fieldOut(8, 6, kFormatBgra8);
  PaintRelief(clip);
  Sliders s;
  s.angle = 0.125f;
  FakeVideoHost host(s.Entries());
  const TimeRecord frame = TimeAt(0.5), field = TimeAt(0.5, kTimeProgressValid | kTimeMayBeField, 1);
  ASSERT_TRUE(Rubbing()->Render(&host, &clip.descriptor, &clip.descriptor, &frameOut.descriptor, &frame));
  ASSERT_TRUE(Rubbing()->Render(&host, &clip.descriptor, &clip.descriptor, &fieldOut.descriptor, &field));
  EXPECT_EQ(frameOut.Snapshot(), fieldOut.Snapshot());
}

TEST(PencilRubbing, FloatSumsAreClampedBeforeTheColourStep) {
  // 0.8 doubles to 1.6; clamped to 1 first, the darkening offset of
  // Brightness 0.3 brings it below 1, where an unclamped sum would stay at 1.
  for (const int32_t format : {kFormatBgraFloat, kFormatArgbFloat}) {
    TestFrame clip(4, 3, format), out(4, 3, format);
    const uint8_t light[4] = {204, 204, 204, 204};
    clip.Fill(light);
    Sliders s;
    s.brightness = 0.3f;
    FakeVideoHost host(s.Entries());
    const TimeRecord time = TimeAt(0.5);
    ASSERT_TRUE(Rubbing()->Render(&host, &clip.descriptor, &clip.descriptor, &out.descriptor, &time));
    ImageBuffer model;
    const float one[4] = {1, 1, 1, 1};
    model.Allocate(1, 1, 16, nullptr, format, false);
    std::memcpy(model.data, one, sizeof one);
    const float brightness = static_cast<float>((0.3 - 0.5) * 0.7f + 0.45f);
    ASSERT_TRUE(ColorAdjust(&model, &model, 0.5f, brightness, 0.5f, 0.5f, nullptr));
    const float* expected = reinterpret_cast<const float*>(model.data);
    ASSERT_LT(expected[1], 0.9f);
    const int32_t alpha = format == kFormatArgbFloat ? 0 : 3;
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < 4; ++x)
        for (int k = 0; k < 4; ++k)
          EXPECT_FLOAT_EQ(out.FloatPixel(x, y)[k], k == alpha ? 1.0f : expected[k]) << format << " " << x << "," << y;
    EXPECT_TRUE(out.GuardsIntact());
  }
}

TEST(PencilRubbing, ReversedOrderGivesTheSamePicture) {
  // The kernel and a hue-neutral colour step treat every channel alike.
  TestFrame clip(7, 5, kFormatBgra8), reversed(7, 5, kFormatArgb8), out(7, 5, kFormatBgra8),
      reversedOut(7, 5, kFormatArgb8);
  PaintRelief(clip);
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 7; ++x)
      for (int k = 0; k < 4; ++k) reversed.Pixel(x, y)[k] = clip.Pixel(x, y)[3 - k];
  Sliders s;
  s.angle = 0.125f;
  s.color = 0.7f;
  FakeVideoHost host(s.Entries());
  const TimeRecord time = TimeAt(0.5);
  ASSERT_TRUE(Rubbing()->Render(&host, &clip.descriptor, &clip.descriptor, &out.descriptor, &time));
  ASSERT_TRUE(Rubbing()->Render(&host, &reversed.descriptor, &reversed.descriptor, &reversedOut.descriptor, &time));
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 7; ++x)
      for (int k = 0; k < 4; ++k) EXPECT_EQ(reversedOut.Pixel(x, y)[k], out.Pixel(x, y)[3 - k]) << x << "," << y;
}

// The cross-fade's image, then the padded strips along the four edges (a
// picture this small is padded whole): any of them refused ends the render
// with false and the plain cross-fade in the out frame.
TEST(PencilRubbing, EndsWithFalseWhenAWorkImageCannotBeHad) {
  const struct {
    int32_t w, h;
    size_t requests;
  } sizes[] = {{6, 5, 5}, {4, 5, 2}};
  for (const auto& size : sizes) {
    TestFrame clip(size.w, size.h, kFormatBgra8), out(size.w, size.h, kFormatBgra8);
    clip.FillPattern(5);
    FakeVideoHost host(Sliders().Entries());
    const TimeRecord time = TimeAt(0.5);
    FakeMemoryAllocator allocator;
    host.allocator = &allocator;
    ASSERT_TRUE(Rubbing()->Render(&host, &clip.descriptor, &clip.descriptor, &out.descriptor, &time));
    ASSERT_EQ(allocator.imageRequests.size(), size.requests);
    testing::ExpectAllGivenBack(allocator);

    for (int32_t refused = 0; refused < static_cast<int32_t>(size.requests); ++refused) {
      FakeMemoryAllocator refusing;
      refusing.refusedRequest = refused;
      host.allocator = &refusing;
      TestFrame held(size.w, size.h, kFormatBgra8);
      held.FillPattern(9);
      EXPECT_FALSE(Rubbing()->Render(&host, &clip.descriptor, &clip.descriptor, &held.descriptor, &time)) << refused;
      testing::ExpectPlainCrossFadeLeft(held, clip, clip, 0.5, Sliders().crossFade, std::to_string(refused));
      testing::ExpectAllGivenBack(refusing, "refusing request " + std::to_string(refused) + ":");
    }
  }
}

}  // namespace
}  // namespace tw
