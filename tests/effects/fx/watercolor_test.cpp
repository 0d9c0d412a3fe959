#include "effects/fx/watercolor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "effects/engine/effect_factory.h"
#include "tests/effects/support/fake_host.h"
#include "tests/effects/support/test_frames.h"

namespace tw {
namespace {

using testing::FakeMemoryAllocator;
using testing::FakeVideoHost;
using testing::SliderEntry;
using testing::TestFrame;
using testing::TimeAt;

struct EffectDeleter {
  void operator()(IVideoEffect* e) const { e->Release(); }
};
using Effect = std::unique_ptr<IVideoEffect, EffectDeleter>;

Effect Watercolor() {
  Effect effect(NewEffect(kEffectWatercolor));
  EXPECT_NE(effect, nullptr);
  return effect;
}

struct SliderRow {
  const char* name;
  float value, minimum, maximum;
  int32_t x, y;
};

TEST(Watercolor, DescribesItsSevenSliders) {
  const SliderRow rows[] = {
      {"Color Shift", 0.53f, -100, 100, 0, 0},  {"Color", 0.69f, -100, 100, 66, 0},
      {"Brightness", 0.435f, -100, 100, 132, 0}, {"Contrast", 0.64f, -100, 100, 198, 0},
      {"Brush Width", 0.595f, 1, 10, 0, 90},     {"Tempo", 0.335f, 0, 100, 132, 90},
      {"Cross Fade", 0.935f, 0, 100, 198, 90},
  };
  Effect effect = Watercolor();
  EXPECT_STREQ(effect->GetName(), "Watercolor");
  EXPECT_EQ(effect->GetFlags(), 706);
  for (int32_t i = 0; i < 7; ++i) {
    ParamDescriptor d = {};
    ASSERT_TRUE(effect->GetParamInfo(i, &d));
    EXPECT_STREQ(d.name, rows[i].name);
    EXPECT_EQ(d.kind, kParamSlider);
    EXPECT_EQ(d.defaultValue.slider, rows[i].value);
    EXPECT_EQ(d.minimum, rows[i].minimum);
    EXPECT_EQ(d.maximum, rows[i].maximum);
    EXPECT_EQ(d.decimals, 1);
    EXPECT_EQ(d.x, rows[i].x);
    EXPECT_EQ(d.y, rows[i].y);
    EXPECT_EQ(d.w, 48);
    EXPECT_EQ(d.h, 30);
    EXPECT_EQ(d.described, 1);
  }
  ParamDescriptor zero = {}, past = {};
  EXPECT_FALSE(effect->GetParamInfo(7, &past));
  EXPECT_EQ(std::memcmp(&zero, &past, sizeof past), 0);
  EXPECT_FALSE(effect->GetParamInfo(-1, &past));
}

TEST(Watercolor, OffersItsTenPresets) {
  const struct {
    const char* name;
    double values[7];
  } presets[] = {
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
  Effect effect = Watercolor();
  for (int32_t p = 0; p < 10; ++p) {
    ASSERT_STREQ(effect->GetPresetName(p), presets[p].name);
    for (int32_t i = 0; i < 7; ++i) {
      ParamValue v;
      std::memset(&v, 0xEE, sizeof v);
      ASSERT_TRUE(effect->GetPresetValue(p, i, &v));
      EXPECT_NEAR(v.slider, presets[p].values[i], 1e-7) << presets[p].name << " " << i;
      const uint8_t zeros[4] = {};
      EXPECT_EQ(std::memcmp(v.bytes + 4, zeros, 4), 0);
    }
  }
  ParamValue v;
  EXPECT_EQ(effect->GetPresetName(10), nullptr);
  EXPECT_EQ(effect->GetPresetName(-1), nullptr);
  EXPECT_FALSE(effect->GetPresetValue(0, 0, nullptr));
  EXPECT_FALSE(effect->GetPresetValue(10, 0, &v));
  EXPECT_FALSE(effect->GetPresetValue(0, 7, &v));
  EXPECT_FALSE(effect->GetPresetValue(-1, 0, &v));
}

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
  return {SliderEntry(colorShift), SliderEntry(color), SliderEntry(brightness), SliderEntry(contrast),
          SliderEntry(brush), SliderEntry(tempo), SliderEntry(crossFade)};
}

// The 8-bit cross-fade and final mix weigh by whole 255ths and divide by 256:
// at weights 127 + 127 (mid-transition) and at full weight 255 a byte x comes
// out as (x * weights) >> 8.
int Blend8(int x, int weights) { return (x * weights) >> 8; }

// On a uniform picture the median and the sharpen change nothing, so the
// output at mid-transition is the colour adjustment of the cross-fade, mixed
// back at full weight: with neutral colour and hue, (x + offset) x gain,
// saturated.
uint8_t UniformModel(uint8_t x, float contrast, float brightness) {
  const double b = (brightness - 0.5) * 0.7 + 0.5;
  const double gain = contrast * contrast * 3.8 + 0.2, offset = b * 512 - 256;
  const long adjusted = std::clamp(std::lround((Blend8(x, 254) + offset) * gain), 0L, 255L);
  return static_cast<uint8_t>(Blend8(static_cast<int>(adjusted), 255));
}

TEST(Watercolor, ReadsItsSlidersBrushFirstThenColoursThenTiming) {
  TestFrame from(8, 6, kFormatBgra8), to(8, 6, kFormatBgra8), out(8, 6, kFormatBgra8);
  FakeVideoHost host(Params(0.64f, 0.435f, 0.69f, 0.53f, 0.595f, 0.335f, 0.935f));
  const TimeRecord time = TimeAt(0.5);
  ASSERT_TRUE(Watercolor()->Render(&host, &from.descriptor, &to.descriptor, &out.descriptor, &time));
  const int32_t order[] = {4, 3, 2, 1, 0, 5, 6};
  ASSERT_EQ(host.paramCalls.size(), 7u);
  for (size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(host.paramCalls[i].index, order[i]) << "call " << i;
    EXPECT_EQ(host.paramCalls[i].kind, kParamSlider) << "call " << i;
  }
}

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
    for (int32_t y = 0; y < 30; y += 7)
      for (int32_t x = 0; x < 40; x += 9) {
        const uint8_t* p = out.Pixel(x, y);
        for (int k = 0; k < 3; ++k)
          EXPECT_NEAR(p[k], UniformModel(colour[k], c.contrast, c.brightness), 1)
              << "contrast " << c.contrast << " brightness " << c.brightness << " channel " << k;
        EXPECT_EQ(p[3], 255);
      }
    EXPECT_TRUE(out.GuardsIntact());
  }
}

TEST(Watercolor, EndsOfTheTransitionShowThePlainClips) {
  TestFrame from(24, 16, kFormatBgra8), to(24, 16, kFormatBgra8), out(24, 16, kFormatBgra8);
  from.FillPattern(1);
  to.FillPattern(2);
  for (const double progress : {0.0, 1.0}) {
    FakeVideoHost host(Params(0.9f, 0.9f, 0.9f, 0.1f, 0.8f, 0.335f, 0.935f));
    const TimeRecord time = TimeAt(progress);
    ASSERT_TRUE(Watercolor()->Render(&host, &from.descriptor, &to.descriptor, &out.descriptor, &time));
    TestFrame& clip = progress == 0.0 ? from : to;
    for (int32_t y = 0; y < 16; ++y)
      for (int32_t x = 0; x < 24; ++x)
        for (int k = 0; k < 3; ++k)
          ASSERT_EQ(out.Pixel(x, y)[k], Blend8(Blend8(clip.Pixel(x, y)[k], 255), 255)) << "progress " << progress;
  }
}

TEST(Watercolor, RendersFieldsFloatFramesAndMismatchedSizes) {
  const uint8_t colour[4] = {90, 60, 30, 0};
  // A field of a taller frame, float frames, and an out frame larger than the clips.
  const struct {
    int32_t format, outWidth, outHeight;
    uint32_t flags;
    int16_t fieldCode;
  } cases[] = {
      {kFormatBgra8, 32, 20, kTimeProgressValid | kTimeMayBeField, 1},
      {kFormatBgraFloat, 32, 20, kTimeProgressValid, 3},
      {kFormatArgb8, 32, 20, kTimeProgressValid, 3},
      {kFormatBgra8, 40, 26, kTimeProgressValid, 3},
  };
  for (const auto& c : cases) {
    TestFrame from(32, 20, c.format), to(32, 20, c.format), out(c.outWidth, c.outHeight, c.format);
    from.Fill(colour);
    to.Fill(colour);
    const uint8_t hostPixel[4] = {1, 2, 3, 4};
    out.Fill(hostPixel);
    FakeVideoHost host(Params(0.5f, 0.5f, 0.5f, 0.5f, 0.595f, 0.335f, 0.935f));
    const TimeRecord time = TimeAt(0.5, c.flags, c.fieldCode);
    ASSERT_TRUE(Watercolor()->Render(&host, &from.descriptor, &to.descriptor, &out.descriptor, &time))
        << "format " << c.format;
    EXPECT_TRUE(out.GuardsIntact());
    if (c.format == kFormatBgra8) {
      EXPECT_NEAR(out.Pixel(5, 5)[0], UniformModel(colour[0], 0.5f, 0.5f), 1);
      EXPECT_EQ(out.Pixel(5, 5)[3], 255);
      if (c.outWidth > 32) {
        EXPECT_EQ(out.Pixel(35, 5)[0], 1) << "outside the working area";
      }
    }
  }
}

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
  EXPECT_EQ(allocator.OutstandingImages(), 0);
  EXPECT_EQ(allocator.OutstandingBlocks(), 0);
  EXPECT_EQ(allocator.strayFrees, 0);
  EXPECT_EQ(allocator.references, 0);

  // A host allocator that runs dry ends the render without a crash or a leak.
  for (int32_t served = 0; served < 6; ++served) {
    FakeMemoryAllocator refusing;
    refusing.imagesBeforeRefusal = served;
    host.allocator = &refusing;
    Watercolor()->Render(&host, &from.descriptor, &to.descriptor, &out.descriptor, &time);
    EXPECT_EQ(refusing.OutstandingImages(), 0) << served;
    EXPECT_TRUE(out.GuardsIntact());
  }
}

}  // namespace
}  // namespace tw
