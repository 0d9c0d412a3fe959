#include "effects/fx/lumenvale.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "effects/engine/effect_factory.h"
#include "effects/engine/routines/color_adjust.h"
#include "effects/engine/routines/pixel_copies.h"
#include "effects/engine/transition_curve.h"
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

using Effect = testing::Effect;

Effect Lumenvale() { return testing::MakeEffect(kEffectLumenvalePlus); }

TEST(Lumenvale, DescribesItsSevenSliders) {
  const testing::ParamRow rows[] = {
      testing::SliderParam("Color", 0.575f, -100, 100, 0, 0),
      testing::SliderParam("Brightness", 0.44f, -100, 100, 66, 0),
      testing::SliderParam("Contrast", 0.54f, -100, 100, 132, 0),
      testing::SliderParam("Halo", 0.36f, 0, 100, 0, 90),
      testing::SliderParam("Edges", 0.735f, 0, 100, 66, 90),
      testing::SliderParam("Tempo", 0.735f, 0, 100, 132, 90),
      testing::SliderParam("Cross Fade", 0.735f, 0, 100, 198, 90),
  };
  Effect effect = Lumenvale();
  EXPECT_STREQ(effect->GetName(), "Lumenvale Plus");
  EXPECT_EQ(effect->GetFlags(), 0x2C2);
  testing::ExpectParams(effect.get(), rows);
}

TEST(Lumenvale, OffersItsElevenPresets) {
  const testing::PresetRow<7> presets[] = {
      {"Angelic Vision", {0.665f, 0.3601f, 0.6551f, 0.8401f, 0.705f, 0.56f, 1}},
      {"Bright Edges", {1, 0.4501f, 0.9151f, 0.4401f, 0.905f, 0.5f, 1}},
      {"Cotton", {0.3551f, 0.4151f, 0.7651f, 0.8801f, 0, 1, 1}},
      {"Edgy Blobs", {0.5001f, 0.5001f, 0.5001f, 0.8051f, 0.845f, 1, 1}},
      {"Glowing Edges", {0.31f, 0.51f, 0.545f, 0, 1, 0.75f, 1}},
      {"Heaven", {0.9551f, 0.395f, 0.715f, 0.525f, 0.865f, 0.58f, 1}},
      {"Noir Abstract", {0, 0.27f, 1, 0.56f, 1, 1, 1}},
      {"Reset to None", {0.5001f, 0.5001f, 0.5001f, 0, 0, 0, 1}},
      {"Soft Halos", {0.5001f, 0.4151f, 0.6251f, 0.8051f, 0.845f, 0.335f, 1}},
      {"Vibrant Texture", {0.9551f, 0.395f, 0.825f, 0, 1, 0.69f, 1}},
      {"Vivi Blur", {1, 0.305f, 1, 0.56f, 0.63f, 1, 1}},
  };
  Effect effect = Lumenvale();
  testing::ExpectPresets(effect.get(), presets);
}

TEST(Lumenvale, HaloWindowFollowsHaloAndHeight) {
  const struct {
    float halo, amount;
    int32_t height, field, window;
  } cases[] = {
      {1, 1, 480, 0, 49},       // g0 48
      {0.36f, 1, 1080, 0, 39},  // g0 38
      {0.36f, 1, 540, 1, 39},   // a field counts the frame's rows
      {1, 1, 390, 0, 39},       // g0 39: the low bit goes
      {0.36f, 0, 1080, 0, 1},   // the ends of the transition
      {0, 1, 1080, 0, 1},
      {-0.5f, 1, 1080, 0, 1},   // a negative halo from a file counts as none
      {7, 1, 480, 0, 49},       // an oversized one as the largest
  };
  for (const auto& c : cases)
    EXPECT_EQ(LumenvaleHaloWindow(c.halo, c.amount, c.height, c.field), c.window) << c.halo << " " << c.height;
}

struct Sliders {
  float color, brightness, contrast, halo, edges, tempo, crossFade;
};
// Colours that leave black black and white white.
constexpr Sliders kPlain = {0.5f, 0.5714286f, 0.5f, 0, 0, 0.735f, 0.735f};

std::vector<ParamEntry> Params(const Sliders& s) {
  return {SliderEntry(s.color), SliderEntry(s.brightness), SliderEntry(s.contrast), SliderEntry(s.halo),
          SliderEntry(s.edges), SliderEntry(s.tempo),      SliderEntry(s.crossFade)};
}

// Renders `clip` as both clips at `progress`; the out frame starts as `held`.
void RenderClip(TestFrame& clip, TestFrame& out, const Sliders& s, double progress, bool field = false,
                bool expected = true) {
  FakeVideoHost host(Params(s));
  const TimeRecord time = testing::FrameOrFieldAt(progress, field, 1);
  EXPECT_EQ(Lumenvale()->Render(&host, &clip.descriptor, &clip.descriptor, &out.descriptor, &time), expected);
  EXPECT_TRUE(out.GuardsIntact());
}

// How far the light of a single bright pixel at (c, c) reaches across and down.
struct Reach {
  int32_t across, down;
};
Reach LightOfOnePixel(float halo, bool field) {
  const int32_t n = 61, c = 30;
  TestFrame clip(n, n, kFormatBgra8), out(n, n, kFormatBgra8);
  const uint8_t white[4] = {255, 255, 255, 255};
  clip.SetPixel(c, c, white);
  Sliders s = kPlain;
  s.halo = halo;
  RenderClip(clip, out, s, 0.5, field);
  Reach r = {0, 0};
  while (c + r.across + 1 < n && out.Pixel(c + r.across + 1, c)[1] > 0) ++r.across;
  while (c + r.down + 1 < n && out.Pixel(c, c + r.down + 1)[1] > 0) ++r.down;
  return r;
}

TEST(Lumenvale, HaloSpreadsLightThroughAnEllipse) {
  // Halo 0: only the soft filter's one pixel, on a field too (the element
  // stays one row high).
  for (const bool field : {false, true}) {
    const Reach none = LightOfOnePixel(0, field);
    EXPECT_EQ(none.across, 1) << field;
    EXPECT_EQ(none.down, 1) << field;
  }
  // Halo 1 on 61 rows: a window of 7, radius 3, plus the soft pixel.
  const Reach frame = LightOfOnePixel(1, false);
  EXPECT_EQ(frame.across, 4);
  EXPECT_EQ(frame.down, 4);
  // A field: the window from twice the rows (13 across), half as high (6).
  const Reach field = LightOfOnePixel(1, true);
  EXPECT_EQ(field.across, 7);
  EXPECT_EQ(field.down, 4);
}

// A step from 60 to 180 at column 10.
void DrawStep(TestFrame* frame) {
  for (int32_t y = 0; y < frame->descriptor.height; ++y)
    for (int32_t x = 0; x < frame->descriptor.width; ++x) {
      const uint8_t v = x < 10 ? 60 : 180;
      const uint8_t p[4] = {v, v, v, 255};
      frame->SetPixel(x, y, p);
    }
}

TEST(Lumenvale, EdgesMixTheEdgeImageWithTheHalo) {
  TestFrame clip(20, 12, kFormatBgra8), soft(20, 12, kFormatBgra8), edged(20, 12, kFormatBgra8);
  DrawStep(&clip);
  Sliders s = kPlain;
  RenderClip(clip, soft, s, 0.5);
  s.edges = 1;
  RenderClip(clip, edged, s, 0.5);
  // Flat areas keep their level in both (both kernels sum to 1).
  EXPECT_EQ(soft.Pixel(3, 6)[1], edged.Pixel(3, 6)[1]);
  EXPECT_EQ(soft.Pixel(16, 6)[1], edged.Pixel(16, 6)[1]);
  // Edges 0: the soft filter blends the step across one pixel each way.
  const uint8_t dark = soft.Pixel(3, 6)[1], bright = soft.Pixel(16, 6)[1];
  EXPECT_GT(soft.Pixel(9, 6)[1], dark);
  EXPECT_LT(soft.Pixel(10, 6)[1], bright);
  EXPECT_EQ(soft.Pixel(8, 6)[1], dark);
  // Edges 1: the outline glows on the dark side and darkens on the bright one.
  EXPECT_GT(edged.Pixel(9, 6)[1], soft.Pixel(9, 6)[1] + 50);
  EXPECT_LT(edged.Pixel(10, 6)[1] + 50, soft.Pixel(10, 6)[1]);
}

TEST(Lumenvale, EdgeWeightIsEdgesInWhole255ths) {
  // White with one black column: beside it the halo is 255 and the edge
  // image 0, on it 0 and 255, so the mix gives 255 - e and e there, and the
  // soft filter makes the white column beside the black one
  // (10 (255 - e) + 3 e + 2 (255 - e) + 3 255) / 18 = 212.5 - e / 2, a hair
  // less in single precision, truncated. An even e shows a half step.
  for (const float edges : {0.3f, 0.45f, 0.5f, 0.7f, 0.999f}) {
    TestFrame clip(12, 9, kFormatBgra8), out(12, 9, kFormatBgra8);
    const uint8_t white[4] = {255, 255, 255, 255}, black[4] = {0, 0, 0, 255};
    clip.Fill(white);
    for (int32_t y = 0; y < 9; ++y) clip.SetPixel(5, y, black);
    Sliders s = kPlain;
    s.edges = edges;
    s.crossFade = 0;
    RenderClip(clip, out, s, 0.5);
    const int e = static_cast<int>(255 * static_cast<double>(edges));
    EXPECT_GE(out.Pixel(6, 4)[1], 212.5 - e / 2.0 - 1) << edges;
    EXPECT_LE(out.Pixel(6, 4)[1], 212.5 - e / 2.0 - 0.5) << edges;
  }
}

TEST(Lumenvale, EdgesFadeWithTheAmount) {
  // Edges 1 at an amount A below 1 draws as Edges A at amount 1: with no
  // halo, neutral colours and the final mix past, nothing else depends on A.
  TestFrame clip(20, 12, kFormatBgra8), early(20, 12, kFormatBgra8), middle(20, 12, kFormatBgra8);
  DrawStep(&clip);
  Sliders s = kPlain;
  s.tempo = 0;
  s.crossFade = 0;  // the outgoing clip at both times
  const float a = TransitionCurve(0.3f, 0, 0).amount;
  ASSERT_GT(a, 0.2f);
  ASSERT_LT(a, 0.9f);
  s.edges = 1;
  RenderClip(clip, early, s, 0.3);
  s.edges = a;
  RenderClip(clip, middle, s, 0.5);
  EXPECT_EQ(early.Snapshot(), middle.Snapshot());
}

TEST(Lumenvale, ThePicturesTwoOutermostRowsAndColumnsAreRebuiltFromInside) {
  // A grey picture in a two-pixel white frame renders as the grey picture
  // alone: the frame is replaced by the rows and columns inside it before
  // the halo, edge and soft filters see it.
  const uint8_t grey[4] = {90, 90, 90, 255}, white[4] = {255, 255, 255, 255};
  for (const float halo : {0.0f, 1.0f}) {
    TestFrame framed(14, 11, kFormatBgra8), plain(14, 11, kFormatBgra8), a(14, 11, kFormatBgra8),
        b(14, 11, kFormatBgra8);
    plain.Fill(grey);
    framed.Fill(grey);
    for (int32_t y = 0; y < 11; ++y)
      for (int32_t x = 0; x < 14; ++x)
        if (x < 2 || y < 2 || x > 11 || y > 8) framed.SetPixel(x, y, white);
    Sliders s = kPlain;
    s.halo = halo;
    s.edges = 0.5f;
    RenderClip(framed, a, s, 0.5);
    RenderClip(plain, b, s, 0.5);
    EXPECT_EQ(a.Snapshot(), b.Snapshot()) << "halo " << halo;
  }
}

// A uniform picture stays uniform through the halo, edges and softening:
// the output is the colour adjustment of the cross-fade, mixed back with
// the plain picture below amount 0.2.
TEST(Lumenvale, UniformPictureFollowsTheColourModel) {
  const uint8_t colour[4] = {40, 120, 200, 9};
  const Sliders defaults = {0.575f, 0.44f, 0.54f, 0.36f, 0.735f, 0.735f, 0.735f};
  Sliders quick = {0.8f, 0.3f, 0.7f, 0.9f, 0.5f, 0, 0.735f};
  const struct {
    Sliders s;
    double progress;
  } cases[] = {{defaults, 0.5}, {defaults, 0.1}, {quick, 0.5}, {quick, 0.05}, {quick, 0.0}};
  for (const auto& c : cases) {
    TestFrame clip(24, 16, kFormatBgra8), out(24, 16, kFormatBgra8);
    clip.Fill(colour);
    RenderClip(clip, out, c.s, c.progress);
    ImageBuffer plain, adjusted;
    const float a = testing::ModelPlainPicture(clip, c.progress, c.s.crossFade, c.s.tempo, &plain);
    ASSERT_TRUE(adjusted.Allocate(24, 16, 4, nullptr, kFormatBgra8, false));
    ASSERT_TRUE(CopyImage(&plain, &adjusted));
    auto fade = [a](double v) { return static_cast<float>(0.5 + (v - 0.5) * a); };
    ASSERT_TRUE(ColorAdjust(&adjusted, &adjusted, fade(c.s.contrast),
                            fade(static_cast<float>(0.7 * (c.s.brightness - 0.5) + 0.45)), fade(c.s.color), 0.5f,
                            nullptr));
    const float f = a < 0.2f ? static_cast<float>(1.0 - a / 0.2) : 0.0f;
    const std::vector<uint8_t> model = testing::ModelFinalMix(plain, adjusted, f);
    for (int32_t y = 0; y < 16; y += 5)
      for (int32_t x = 0; x < 24; x += 7) {
        for (int k = 0; k < 3; ++k)
          EXPECT_NEAR(out.Pixel(x, y)[k], model[(y * 24 + x) * 4 + k], 1)
              << "progress " << c.progress << " channel " << k;
        EXPECT_EQ(out.Pixel(x, y)[3], 255);
      }
  }
}

// The look needs two rows and columns beyond the border it rebuilds: a
// picture narrower or lower than five pixels keeps what the out frame held,
// mixed as usual (at full weight a byte x comes out as x * 255 >> 8).
TEST(Lumenvale, PicturesUnderFivePixelsGetThePlainPicture) {
  // Nothing of what the host left in the out frame shows: a picture too
  // small for the look is the plain cross-fade, opaque.
  const uint8_t held[4] = {7, 8, 9, 10};
  const struct {
    int32_t width, height;
    bool plain;
  } cases[] = {{4, 8, true}, {8, 4, true}, {1, 1, true}, {5, 8, false}, {8, 5, false}};
  for (const auto& c : cases) {
    TestFrame clip(c.width, c.height, kFormatBgra8), out(c.width, c.height, kFormatBgra8);
    clip.FillPattern(4);
    out.Fill(held);
    RenderClip(clip, out, kPlain, 0.5);
    const std::string what = std::to_string(c.width) + " x " + std::to_string(c.height);
    if (c.plain) {
      testing::ExpectPlainCrossFadeLeft(out, clip, clip, 0.5, kPlain.crossFade, what);
    } else {
      EXPECT_NE(out.Pixel(1, 1)[0], (clip.Pixel(1, 1)[0] * 254) >> 8) << what;
    }
  }
}

// The glow images are the frames' own pixels (float frames make float
// images), from the host's allocator; when they cannot be had the render
// says it could not do its work and leaves the plain cross-fade.
TEST(Lumenvale, WorksInTheFramesFormatAndReportsImagesItCannotHave) {
  TestFrame from(12, 10, kFormatBgraFloat), to(12, 10, kFormatBgraFloat), out(12, 10, kFormatBgraFloat);
  from.FillPattern(1);
  to.FillPattern(2);
  FakeMemoryAllocator allocator;
  FakeVideoHost host(Params({0.575f, 0.44f, 0.54f, 0.36f, 0.735f, 0.735f, 0.735f}));
  host.allocator = &allocator;
  const TimeRecord time = TimeAt(0.5);
  ASSERT_TRUE(Lumenvale()->Render(&host, &from.descriptor, &to.descriptor, &out.descriptor, &time));
  ASSERT_FALSE(allocator.imageRequests.empty());
  for (const auto& r : allocator.imageRequests) EXPECT_EQ(r.bytesPerPixel, 16);
  testing::ExpectAllGivenBack(allocator);

  TestFrame clip(12, 10, kFormatBgra8), held(12, 10, kFormatBgra8);
  const uint8_t mark[4] = {7, 8, 9, 10};
  clip.FillPattern(3);
  held.Fill(mark);
  FakeMemoryAllocator refusing;
  refusing.imagesBeforeRefusal = 1;  // the cross-fade, then no glow images
  host.allocator = &refusing;
  EXPECT_FALSE(Lumenvale()->Render(&host, &clip.descriptor, &clip.descriptor, &held.descriptor, &time));
  testing::ExpectPlainCrossFadeLeft(held, clip, clip, 0.5, 0.735f, "no glow images");
  EXPECT_EQ(refusing.OutstandingImages(), 0);
  EXPECT_TRUE(held.GuardsIntact());
}

}  // namespace
}  // namespace tw
