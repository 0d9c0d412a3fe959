#include "effects/fx/inkbright_plus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "effects/engine/effect_factory.h"
#include "effects/engine/memory_allocator.h"
#include "effects/engine/pixel_formats.h"
#include "effects/engine/routines/blends.h"
#include "effects/engine/routines/border_convolve_dilate.h"
#include "effects/engine/routines/grey_invert.h"
#include "effects/engine/routines/edge_preserving_smooth.h"
#include "effects/engine/routines/hsv_conversions.h"
#include "effects/engine/routines/median_sharpen.h"
#include "effects/engine/routines/pixel_copies.h"
#include "effects/engine/routines/pixel_fills.h"
#include "effects/engine/routines/tent_blur.h"
#include "effects/engine/transition_curve.h"
#include "primitives/color/color_conversion.h"
#include "tests/effects/support/effect_tables.h"
#include "tests/effects/support/effect_testing.h"
#include "tests/effects/support/fake_host.h"
#include "tests/effects/support/test_frames.h"

namespace tw {
namespace {

using namespace inkbright;
using testing::FakeMemoryAllocator;
using testing::FakeVideoHost;
using testing::SliderEntry;
using testing::TestFrame;
using testing::TimeAt;

using testing::Effect;
using testing::ExpectFrameMatches;

// The tone curve applied twice to every value, as the steps apply it.
bool ApplyToneCurve(const ImageBuffer* src, ImageBuffer* dst, float weight, float shape, float base) {
  uint8_t table[256];
  BuildTwiceToneTable(weight, shape, base, table);
  return ApplyTable(src, dst, table);
}

Effect Inkbright() { return testing::MakeEffect(kEffectInkbrightPlus); }

// An owning 8-bit image from the library's allocators.
struct Picture {
  Picture(int32_t w, int32_t h, int32_t bytes = 4) {
    EXPECT_TRUE(image.Allocate(w, h, bytes, nullptr, bytes == 1 ? kFormatGray8 : kFormatBgra8, false));
  }
  uint8_t* At(int32_t x, int32_t y) { return image.data + y * image.rowBytes + x * image.bytesPerPixel; }
  void Fill(uint8_t b, uint8_t g, uint8_t r, uint8_t a = 200) {
    for (int32_t y = 0; y < image.height; ++y)
      for (int32_t x = 0; x < image.width; ++x) Set(x, y, b, g, r, a);
  }
  void Set(int32_t x, int32_t y, uint8_t b, uint8_t g, uint8_t r, uint8_t a = 200) {
    uint8_t* p = At(x, y);
    p[0] = b, p[1] = g, p[2] = r, p[3] = a;
  }
  ImageBuffer image;
};

// ---------------------------------------------------------------- tables

TEST(InkbrightPlus, DescribesItsParameters) {
  const testing::ParamRow rows[] = {
      testing::GroupParam("Lines", 0, 0, 30, -18, 30),
      testing::SliderParam("Density", 0.485f, 0, 100, 11, 20),
      testing::SliderParam("Clean Up", 0.285f, 1, 100, 77, 20),
      testing::SliderParam("Width", 0.28f, 0, 100, 143, 20),
      testing::SliderParam("Mix", 0.485f, 0, 100, 209, 20),
      testing::GroupParam("Lines", 1, 0, 0, 264, 110),
      testing::GroupParam("Paint", 0, 0, 270, -18, 30),
      testing::SliderParam("Layers", 1.0f, 0, 100, 11, 135),
      testing::SliderParam("Smooth", 0.38f, 0, 100, 77, 135),
      testing::SliderParam("Sharpen", 0.0f, 0, 100, 143, 135),
      testing::SliderParam("Shading", 1.0f, 1, 100, 209, 135),
      testing::SliderParam("Color Shift", 0.49f, -100, 100, 11, 225),
      testing::SliderParam("Color", 0.545f, -100, 100, 77, 225),
      testing::SliderParam("Brightness", 0.305f, -100, 100, 143, 225),
      testing::SliderParam("Contrast", 0.665f, -100, 100, 209, 225),
      testing::GroupParam("Paint", 1, 0, 120, 264, 200),
      testing::SliderParam("Tempo", 0.735f, 0, 100, 275, 135),
      testing::SliderParam("Cross Fade", 0.735f, 0, 100, 275, 225),
  };
  Effect effect = Inkbright();
  EXPECT_STREQ(effect->GetName(), "Inkbright Plus");
  EXPECT_EQ(effect->GetFlags(), 0x2C2);
  testing::ExpectParams(effect.get(), rows);
}

TEST(InkbrightPlus, OffersItsTwentyOnePresets) {
  // The Lines heading, Density, Clean Up, Width, Mix, the Lines frame, the
  // Paint heading, Layers, Smooth, Sharpen, Shading, Color Shift, Color,
  // Brightness, Contrast, the Paint frame, Tempo, Cross Fade; the groups hold
  // no value.
  const testing::PresetRow<18> presets[] = {
      {"Cel Animation", {{}, 0.585f, 0.545f, 0.08f, 0.87f, {}, {}, 0.26f, 0.405f, 0, 0, 0.5001f, 0.57f, 0.58f, 0.375f, {}, 0.21f, 0.595f}},
      {"Dense Texture", {{}, 1, 0, 0, 0.795f, {}, {}, 1, 0.38f, 0, 0.235f, 0.5001f, 0.48f, 0.615f, 0.565f, {}, 0.705f, 0.44f}},
      {"Electric Night", {{}, 0.495f, 0, 0, 0.55f, {}, {}, 0, 0, 0.425f, 0, 0.5001f, 0.145f, 0, 1, {}, 0.245f, 0.585f}},
      {"Gothic", {{}, 0.985f, 0.43f, 1, 1, {}, {}, 1, 0.51f, 1, 0, 1, 0, 0.1f, 1, {}, 0.2f, 0.725f}},
      {"Hallucination", {{}, 0.255f, 0.165f, 0.075f, 0.64f, {}, {}, 0.34f, 0.78f, 0.43f, 0.655f, 0, 0.635f, 0.595f, 0.71f, {}, 0.27f, 0.56f}},
      {"Hard", {{}, 0.48f, 0.145f, 0.855f, 1, {}, {}, 1, 0, 0.675f, 0.42f, 0.5001f, 0.26f, 0.505f, 1, {}, 0.285f, 0.565f}},
      {"Illustrations", {{}, 0.66f, 0.4f, 0.08f, 1, {}, {}, 0, 0.405f, 0, 0.12f, 0.5001f, 1, 0.8f, 1, {}, 0.23f, 0.565f}},
      {"Lava", {{}, 0.62f, 0.34f, 0.155f, 0, {}, {}, 1, 0.725f, 0, 0.125f, 1, 1, 0.1f, 0.555f, {}, 0, 0.725f}},
      {"Light Cartoon", {{}, 0.505f, 0.325f, 0.08f, 0.7f, {}, {}, 0.37f, 0.405f, 0, 0, 0.5001f, 0.3f, 0.605f, 0.625f, {}, 0.1f, 0.43f}},
      {"Light Drawing", {{}, 0.67f, 0.255f, 0.135f, 0.27f, {}, {}, 1, 0.35f, 0.045f, 0.905f, 0.55f, 0.515f, 0.655f, 0.71f, {}, 0.495f, 0.56f}},
      {"Night", {{}, 0.745f, 0.605f, 1, 0.42f, {}, {}, 1, 0, 0, 0.525f, 0.5001f, 0.145f, 0, 1, {}, 0.735f, 0.66f}},
      {"Paint Blobs", {{}, 0.275f, 0, 0.155f, 0, {}, {}, 0.235f, 0.555f, 0, 0, 0.5001f, 0.665f, 0.61f, 0.71f, {}, 0, 0.895f}},
      {"Pencil Test", {{}, 0.565f, 0.615f, 0.165f, 1, {}, {}, 0.73f, 0.405f, 0.49f, 0, 0.5001f, 0, 1, 1, {}, 0.575f, 0.545f}},
      {"Radioactive", {{}, 0.415f, 0.16f, 0.155f, 0.505f, {}, {}, 0.26f, 0.41f, 0, 0.375f, 0.2951f, 0.665f, 0.525f, 1, {}, 0.235f, 0.995f}},
      {"Really Bad Dream", {{}, 0.495f, 0, 0, 0.55f, {}, {}, 0.375f, 0, 1, 0.545f, 1, 0.985f, 0, 1, {}, 0.19f, 1}},
      {"Rich Colors", {{}, 0.43f, 0.25f, 0.085f, 0.245f, {}, {}, 0.275f, 0.29f, 0, 0.19f, 0.5001f, 0.645f, 0.61f, 0.69f, {}, 0.355f, 0.88f}},
      {"Rough Texture", {{}, 0, 0, 0, 0, {}, {}, 1, 0.35f, 1, 1, 0.55f, 0.635f, 0.595f, 0.71f, {}, 0.185f, 0.825f}},
      {"Sketch", {{}, 0.62f, 0.34f, 0.155f, 1, {}, {}, 0, 0.585f, 0, 0.125f, 0, 0, 0.845f, 1, {}, 0, 0.725f}},
      {"Soft", {{}, 0.51f, 0.6f, 0.155f, 0.38f, {}, {}, 1, 0.2f, 0, 0, 0.5001f, 0.515f, 0.535f, 0.71f, {}, 0.41f, 0.74f}},
      {"Splashy Paint", {{}, 0.34f, 0.28f, 0.155f, 0.545f, {}, {}, 0.295f, 0.94f, 0, 0.28f, 0.5001f, 0.705f, 0.61f, 0.805f, {}, 0.035f, 0.525f}},
      {"Vivid", {{}, 0.725f, 0.545f, 0.08f, 0.33f, {}, {}, 1, 0.22f, 0, 1, 0.5001f, 0.81f, 0.58f, 0.375f, {}, 0, 0}},
  };
  Effect effect = Inkbright();
  testing::ExpectPresets(effect.get(), presets);
}

// ---------------------------------------------------------------- tone curve

// The curve written out in double precision.
int ToneModel(int i, double a, double b, double c) {
  const double d = static_cast<float>(std::pow(c, 2 * b - 1));
  const double x = static_cast<float>(std::pow(i / 256.0, d));
  const double pi = 3.14159265358979323846;
  const double y = a * (std::sin(pi * x - pi / 2) + 1) / 2 + (1 - a) * x;
  return static_cast<int>(static_cast<long>(256 * y) & 0xFF);
}

TEST(InkbrightToneCurve, FollowsTheSineCurve) {
  const struct {
    float a, b, c;
  } cases[] = {{0, 0.5f, 2}, {1, 0.5f, 2}, {0.665f, 0.35f, 3}, {0.99f, 0.75f, 5}, {0.3f, 0.9f, 1.5f}, {1.04f, 1.02f, 5}};
  for (const auto& c : cases) {
    uint8_t table[256];
    BuildToneCurve(c.a, c.b, c.c, table);
    for (int i = 0; i < 256; ++i)
      ASSERT_EQ(table[i], ToneModel(i, c.a, c.b, c.c)) << c.a << " " << c.b << " " << c.c << " at " << i;
  }
  // Weight 0 with shape 0.5 is the identity; weight 1 the pure sine.
  uint8_t table[256];
  BuildToneCurve(0, 0.5f, 2, table);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(table[i], i);
  BuildToneCurve(1, 0.5f, 2, table);
  EXPECT_EQ(table[128], 128);
  EXPECT_EQ(table[64], 37);  // 128 (1 - cos(pi / 4))
  // A weight above 1 overshoots near the top and wraps to the low byte.
  BuildToneCurve(1.5f, 0.5f, 2, table);
  EXPECT_EQ(table[250], static_cast<uint8_t>(ToneModel(250, 1.5, 0.5, 2)));
  EXPECT_LT(table[250], 16);
}

TEST(InkbrightToneCurve, AppliesTheTableTwiceAndKeepsAlpha) {
  uint8_t table[256];
  BuildToneCurve(0.8f, 0.3f, 2, table);
  Picture quad(3, 2), mask(3, 2, 1);
  for (int32_t x = 0; x < 3; ++x)
    for (int32_t y = 0; y < 2; ++y) {
      quad.Set(x, y, static_cast<uint8_t>(10 + 40 * x), static_cast<uint8_t>(90 + y), 250, 17);
      *mask.At(x, y) = static_cast<uint8_t>(60 * x + y);
    }
  Picture quadOut(3, 2), maskOut(3, 2, 1);
  ASSERT_TRUE(ApplyToneCurve(&quad.image, &quadOut.image, 0.8f, 0.3f, 2));
  ASSERT_TRUE(ApplyToneCurve(&mask.image, &maskOut.image, 0.8f, 0.3f, 2));
  for (int32_t x = 0; x < 3; ++x)
    for (int32_t y = 0; y < 2; ++y) {
      for (int k = 0; k < 3; ++k) EXPECT_EQ(quadOut.At(x, y)[k], table[table[quad.At(x, y)[k]]]);
      EXPECT_EQ(quadOut.At(x, y)[3], 17);
      EXPECT_EQ(*maskOut.At(x, y), table[table[*mask.At(x, y)]]);
    }
  EXPECT_FALSE(ApplyToneCurve(&quad.image, &maskOut.image, 0.8f, 0.3f, 2));
  ImageBuffer empty;
  EXPECT_FALSE(ApplyToneCurve(&empty, &quadOut.image, 0.8f, 0.3f, 2));
}

// Tables map every width of both pixel sizes, into another picture whose
// extra column stays as it was and onto the picture itself.
TEST(InkbrightToneCurve, TablesMapEveryWidthInPlaceOrNot) {
  uint8_t table[256];
  for (int32_t i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i * 37 + 11);
  std::mt19937 rng(5);
  for (const int32_t bytes : {1, 4})
    for (int32_t width = 1; width <= 40; ++width)
      for (const bool inPlace : {false, true}) {
        Picture src(width, 2, bytes), dst(width + 1, 2, bytes);
        for (ImageBuffer* image : {&src.image, &dst.image})
          for (int32_t y = 0; y < 2; ++y)
            for (int32_t i = 0; i < image->width * bytes; ++i)
              image->data[y * image->rowBytes + i] = static_cast<uint8_t>(rng());
        const std::vector<uint8_t> before(src.image.data, src.image.data + 2 * src.image.rowBytes);
        const std::vector<uint8_t> extra = {dst.At(width, 0), dst.At(width, 0) + bytes};
        ImageBuffer* target = inPlace ? &src.image : &dst.image;
        ASSERT_TRUE(ApplyTable(&src.image, target, table));
        for (int32_t y = 0; y < 2; ++y)
          for (int32_t x = 0; x < width; ++x)
            for (int32_t k = 0; k < bytes; ++k) {
              const uint8_t was = before[y * src.image.rowBytes + x * bytes + k];
              const uint8_t got = inPlace ? src.At(x, y)[k] : dst.At(x, y)[k];
              ASSERT_EQ(got, k == 3 ? was : table[was]) << bytes << " bytes, width " << width << " at " << x;
            }
        if (!inPlace) {
          EXPECT_EQ(std::vector<uint8_t>(dst.At(width, 0), dst.At(width, 0) + bytes), extra);
        }
      }
}

// ---------------------------------------------------------------- levels

TEST(InkbrightLevels, MapsEveryBandToItsWeightedMean) {
  int32_t histogram[256] = {};
  histogram[40] = 3, histogram[100] = 1;  // lower band: mean (120 + 100) / 4 = 55
  histogram[200] = 5;                     // upper band: 200
  int32_t table[256];
  BuildLevelTable(histogram, table, 0.0f, 1.0f);  // two bands
  for (int j = 0; j < 128; ++j) ASSERT_EQ(table[j], 55) << j;
  for (int j = 128; j < 256; ++j) ASSERT_EQ(table[j], 200) << j;

  // Half strength: halfway between the value and its band's mean.
  BuildLevelTable(histogram, table, 0.0f, 0.5f);
  EXPECT_EQ(table[0], (55 * 128) >> 8);
  EXPECT_EQ(table[101], (55 * 128 + 128 * 101) >> 8);

  // 1.96 gives 29 bands of 8 or 9 values; an empty band maps to 0 at full strength.
  BuildLevelTable(histogram, table, 1.96f, 1.0f);
  EXPECT_EQ(table[40], 40);
  EXPECT_EQ(table[100], 100);
  EXPECT_EQ(table[200], 200);
  EXPECT_EQ(table[8], 0);
  // Band limits k * 256 / 29: 35..43 holds 40, 44..52 does not.
  EXPECT_EQ(table[35], 40);
  EXPECT_EQ(table[43], 40);
  EXPECT_EQ(table[44], 0);

  // Three bands split at 256 / 3 = 85 and 512 / 3 = 170: 85 opens the middle
  // band and 170 the upper one.
  int32_t thirds[256] = {};
  thirds[84] = 1, thirds[85] = 1, thirds[169] = 1, thirds[170] = 1;
  BuildLevelTable(thirds, table, 0.0715f, 1.0f);  // trunc(3.001) = 3 bands
  EXPECT_EQ(table[0], 84);
  EXPECT_EQ(table[84], 84);
  EXPECT_EQ(table[85], 127);  // (85 + 169) / 2
  EXPECT_EQ(table[169], 127);
  EXPECT_EQ(table[170], 170);
  EXPECT_EQ(table[255], 170);
}

// ---------------------------------------------------------------- sharpen and radial kernels

TEST(InkbrightKernels, SharpenSumsToOneWithInverseSquareWeights) {
  float kernel[25];
  BuildSharpenKernel(kernel, 3.0f, 5);
  float inverse = 0;
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 5; ++c)
      if (r != 2 || c != 2) inverse += 1.0f / static_cast<float>((r - 2) * (r - 2) + (c - 2) * (c - 2));
  EXPECT_EQ(kernel[12], 4.0f);
  EXPECT_FLOAT_EQ(kernel[7], -3.0f / inverse);          // distance 1
  EXPECT_FLOAT_EQ(kernel[6], -3.0f / 2 / inverse);      // diagonal
  EXPECT_FLOAT_EQ(kernel[0], -3.0f / 8 / inverse);      // corner
  double sum = 0;
  for (float k : kernel) sum += k;
  EXPECT_NEAR(sum, 1.0, 1e-5);
}

TEST(InkbrightKernels, RadialWeighsByTheFourthRootOfDistance) {
  float kernel[9];
  BuildRadialKernel(kernel, 3, 0.48);
  const double edge = 0.48, diagonal = 0.48 / std::sqrt(std::sqrt(2.0)), sum = 1 + 4 * edge + 4 * diagonal;
  EXPECT_NEAR(kernel[4], 1 / sum, 1e-6);
  EXPECT_NEAR(kernel[1], edge / sum, 1e-6);
  EXPECT_NEAR(kernel[0], diagonal / sum, 1e-6);
  float wide[25];
  BuildRadialKernel(wide, 5, 0.48);
  EXPECT_NEAR(wide[0] / wide[12], 0.48 / std::sqrt(std::sqrt(8.0)), 1e-6);
}

TEST(InkbrightKernels, RadialFilterOfRadiusZeroCopies) {
  Picture src(4, 3, 1), dst(4, 3, 1);
  for (int32_t i = 0; i < 12; ++i) *src.At(i % 4, i / 4) = static_cast<uint8_t>(i * 20);
  ASSERT_TRUE(RadialFilter(0, &src.image, &dst.image, 0.48));
  for (int32_t i = 0; i < 12; ++i) EXPECT_EQ(*dst.At(i % 4, i / 4), i * 20);

  // Radius 1 (a hostile negative Width can ask for it) filters already: a
  // lone bright pixel keeps only its kernel's centre share.
  Picture dot(5, 5, 1), spread(5, 5, 1);
  FillImage(&dot.image, 0);
  *dot.At(2, 2) = 255;
  ASSERT_TRUE(RadialFilter(1, &dot.image, &spread.image, 0.48));
  float kernel[9];
  BuildRadialKernel(kernel, 3, 0.48);
  EXPECT_EQ(*spread.At(2, 2), std::nearbyint(255 * kernel[4]));
}

// The sharpen written out on an edge-replicated picture.
uint8_t SharpenModel(Picture& p, int32_t x, int32_t y, int c, float strength) {
  float kernel[25];
  BuildSharpenKernel(kernel, strength, 5);
  double sum = 0;
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx) {
      const int32_t sx = std::clamp(x + dx, 0, p.image.width - 1), sy = std::clamp(y + dy, 0, p.image.height - 1);
      sum += kernel[(dy + 2) * 5 + dx + 2] * p.At(sx, sy)[c];
    }
  return static_cast<uint8_t>(std::clamp(std::nearbyint(sum), 0.0, 255.0));
}

TEST(InkbrightKernels, SharpenOfAnEdgeLandsAtTheTopLeftOfALargerDestination) {
  Picture edge(8, 6);
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 8; ++x) edge.Set(x, y, x < 4 ? 60 : 180, x < 4 ? 70 : 170, 100, 255);
  Picture padded(12, 10);
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 12; ++x)
      std::memcpy(padded.At(x, y), edge.At(std::clamp(x - 2, 0, 7), std::clamp(y - 2, 0, 5)), 4);
  // A destination wider and taller than the picture: the result sits at its
  // top-left and the rest keeps what it held.
  Picture dst(11, 9);
  dst.Fill(1, 2, 3, 4);
  ASSERT_TRUE(SharpenFromPadded(&padded.image, &dst.image, 2.5f));
  for (int32_t y = 0; y < 9; ++y)
    for (int32_t x = 0; x < 11; ++x)
      for (int c = 0; c < 3; ++c) {
        const int expected = x < 8 && y < 6 ? SharpenModel(edge, x, y, c, 2.5f) : c + 1;
        ASSERT_EQ(dst.At(x, y)[c], expected) << x << "," << y << " channel " << c;
      }
  EXPECT_LT(dst.At(3, 2)[0], 60);   // dark side of the edge darkened
  EXPECT_GT(dst.At(4, 2)[0], 180);  // bright side brightened
}

// ---------------------------------------------------------------- paint layer

// Contrast 0 and brightness 0.5 make every tone curve the identity, so the
// paint layer's other steps show alone.
constexpr float kFlat = 0.0f, kMid = 0.5f;

// One pixel through the paint layer's steps after the (identity) tone curve,
// for a uniform picture: HSV, saturation table, hue offset, back to RGB.
std::vector<uint8_t> UniformPaintModel(const uint8_t bgr[3], float color, float colorShift) {
  Picture p(1, 1);
  p.Set(0, 0, bgr[0], bgr[1], bgr[2], 200);
  EXPECT_TRUE(ConvertToHsv(&p.image, &p.image));
  const float k = static_cast<float>(std::pow(2.0, 4.0 * color - 2.0));
  const float s = static_cast<float>(p.At(0, 0)[1]) * k;
  p.At(0, 0)[1] = s > 255 ? 255 : static_cast<uint8_t>(s);
  p.At(0, 0)[0] = static_cast<uint8_t>(p.At(0, 0)[0] + static_cast<int>((colorShift - 0.5) * 64));
  EXPECT_TRUE(ConvertFromHsv(&p.image, &p.image));
  return {p.At(0, 0)[0], p.At(0, 0)[1], p.At(0, 0)[2], p.At(0, 0)[3]};
}

TEST(InkbrightPaint, UniformPicturesTakeSaturationAndHue) {
  const uint8_t colour[3] = {60, 110, 190};
  const struct {
    float color, colorShift;
  } cases[] = {{0.5f, 0.5f}, {0.8f, 0.5f}, {0.2f, 0.5f}, {0.5f, 0.9f}, {0.5f, 0.05f}, {0.75f, 0.3f}};
  for (const auto& c : cases) {
    Picture src(9, 7), dst(9, 7);
    src.Fill(colour[0], colour[1], colour[2], 200);
    ASSERT_TRUE(InkPaintLayer(&src.image, &dst.image, 1.0f, 3.0f, 0.38f, c.colorShift, c.color, 0, kFlat, kMid, false));
    const std::vector<uint8_t> expected = UniformPaintModel(colour, c.color, c.colorShift);
    for (int32_t y = 0; y < 7; ++y)
      for (int32_t x = 0; x < 9; ++x)
        for (int k = 0; k < 3; ++k)
          ASSERT_EQ(dst.At(x, y)[k], expected[k]) << "color " << c.color << " shift " << c.colorShift;
  }
}

TEST(InkbrightPaint, ToneCurvesRunBeforeAndAfterTheColours) {
  // A grey picture keeps saturation 0, so its value goes through the curve
  // of base 2 (3 when the levels are off), and again through base 1.5.
  const struct {
    float layers, contrast, brightness, firstBase;
  } cases[] = {{3.0f, 0.8f, 0.3f, 3}, {3.0f, 0.4f, 0.7f, 3}, {0.0f, 0.8f, 0.3f, 2}};
  for (const auto& c : cases) {
    Picture src(6, 5), dst(6, 5);
    src.Fill(90, 90, 90, 7);
    ASSERT_TRUE(InkPaintLayer(&src.image, &dst.image, 1.0f, c.layers, 0.1f, 0.5f, 0.5f, 0, c.contrast, c.brightness, false));
    uint8_t first[256], last[256];
    BuildToneCurve(c.contrast, 1 - c.brightness, c.firstBase, first);
    BuildToneCurve(c.contrast, 1 - c.brightness, 1.5f, last);
    const int expected = last[last[first[first[90]]]];
    EXPECT_EQ(dst.At(2, 2)[0], expected) << c.layers << " " << c.contrast;
    EXPECT_EQ(dst.At(2, 2)[2], expected);
  }
}

TEST(InkbrightPaint, LevelsFollowTheHistogramBelowTheWideThreshold) {
  // Grey halves 40 and 100: two bands (Layers' 0) map both to their mean 70;
  // 29 bands (1.96) keep them apart. Halves 40 and 42 share a band of 29
  // (35..43) and meet at 41; above 1.96 there are no levels at all.
  const struct {
    float layers;
    uint8_t low, high;
    int left, right;
  } cases[] = {{0.0f, 40, 100, 70, 70}, {1.96f, 40, 100, 40, 100}, {0.5f, 40, 100, 40, 100},
               {1.96f, 40, 42, 41, 41}, {1.97f, 40, 42, 40, 42}};
  for (const auto& c : cases) {
    Picture src(8, 6), dst(8, 6);
    for (int32_t y = 0; y < 6; ++y)
      for (int32_t x = 0; x < 8; ++x) {
        const uint8_t v = x < 4 ? c.low : c.high;
        src.Set(x, y, v, v, v);
      }
    ASSERT_TRUE(InkPaintLayer(&src.image, &dst.image, 1.0f, c.layers, 0.0f, 0.5f, 0.5f, 0, kFlat, kMid, false));
    EXPECT_EQ(dst.At(1, 3)[1], c.left) << c.layers;
    EXPECT_EQ(dst.At(6, 3)[1], c.right) << c.layers;
  }
  // Strength scales the pull toward the mean.
  Picture src(8, 6), dst(8, 6);
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 8; ++x) src.Set(x, y, x < 4 ? 40 : 100, x < 4 ? 40 : 100, x < 4 ? 40 : 100);
  ASSERT_TRUE(InkPaintLayer(&src.image, &dst.image, 0.5f, 0.0f, 0.0f, 0.5f, 0.5f, 0, kFlat, kMid, false));
  EXPECT_EQ(dst.At(1, 3)[1], (70 * 128 + 128 * 40) >> 8);
}

TEST(InkbrightPaint, MedianRadiusFollowsSmoothHeightAndField) {
  // A one-row line is erased by a median of vertical radius 1 or more and
  // kept by radius 0 (a field with r = 1); a two-column band is erased from
  // r = 2 across. 20 rows, Smooth 1: r = trunc(20 * 0.05 + 1) = 2, field 3 (1 down).
  // A three-column band outlives radius 2 across and goes from 3.
  const struct {
    float smooth;
    bool field;
    bool lineKept, bandKept, wideBandKept;
  } cases[] = {
      {0.0f, false, false, true, true},    // r 1
      {0.99f, false, false, true, true},   // trunc(1.99) = 1
      {0.0f, true, true, true, true},      // field: r trunc(1) = 1 across, 0 down
      {1.0f, false, false, false, true},   // r 2
      {1.0f, true, false, false, false},   // r 3 across, 1 down
  };
  for (const auto& c : cases) {
    Picture src(24, 20), dst(24, 20);
    src.Fill(50, 50, 50);
    for (int32_t x = 0; x < 24; ++x) src.Set(x, 10, 200, 200, 200);
    for (int32_t y = 0; y < 20; ++y) {
      for (int32_t x = 10; x < 12; ++x) src.Set(x, y, 120, 120, 120);
      for (int32_t x = 17; x < 20; ++x) src.Set(x, y, 160, 160, 160);
    }
    ASSERT_TRUE(InkPaintLayer(&src.image, &dst.image, 1.0f, 3.0f, c.smooth, 0.5f, 0.5f, 0, kFlat, kMid, c.field));
    EXPECT_EQ(dst.At(3, 10)[0] == 200, c.lineKept) << c.smooth << " " << c.field;
    EXPECT_EQ(dst.At(11, 4)[0] == 120, c.bandKept) << c.smooth << " " << c.field;
    EXPECT_EQ(dst.At(18, 4)[0] == 160, c.wideBandKept) << c.smooth << " " << c.field;
  }
}

TEST(InkbrightPaint, SharpensAnEdgeTenTimesTheSlider) {
  Picture src(10, 8), dst(10, 8), expected(10, 8);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 10; ++x) src.Set(x, y, x < 5 ? 70 : 160, x < 5 ? 70 : 160, x < 5 ? 70 : 160, 9);
  ASSERT_TRUE(InkPaintLayer(&src.image, &dst.image, 1.0f, 3.0f, 0.0f, 0.5f, 0.5f, 0.25f, kFlat, kMid, false));
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 10; ++x) ASSERT_EQ(dst.At(x, y)[0], SharpenModel(src, x, y, 0, 2.5f)) << x << "," << y;
}

TEST(InkbrightPaint, BoundsHostileSmoothingAndRefusesMasks) {
  // A Smooth far outside 0..1 still gets a window that can be filtered.
  Picture src(6, 6), dst(6, 6);
  src.Fill(10, 20, 30);
  for (const float smooth : {3e9f, -3e9f}) {
    dst.Fill(1, 2, 3, 4);
    EXPECT_TRUE(InkPaintLayer(&src.image, &dst.image, 1.0f, 3.0f, smooth, 0.5f, 0.5f, 0, kFlat, kMid, false));
    EXPECT_EQ(dst.At(3, 3)[0], 10);
  }
  dst.Fill(1, 2, 3, 4);
  Picture mask(6, 6, 1);
  EXPECT_FALSE(InkPaintLayer(&src.image, &mask.image, 1.0f, 3.0f, 0.3f, 0.5f, 0.5f, 0, kFlat, kMid, false));
  EXPECT_FALSE(InkPaintLayer(&mask.image, &dst.image, 1.0f, 3.0f, 0.3f, 0.5f, 0.5f, 0, kFlat, kMid, false));
  EXPECT_EQ(dst.At(3, 3)[0], 1);
}

// The sizes the sliders drive on 1080 rows of 1920: the paint median's
// radius trunc(1080 smooth 0.05 (field + 1) + 1) and the line mask's border
// trunc(1080 width 0.02 + 2). The extremes of the range every slider is read
// in, -1 and 2, stay well inside the picture; hostile values stop at its
// larger side.
TEST(InkbrightSizes, FollowTheHeightAndStayWithinThePicture) {
  const float largest = std::numeric_limits<float>::max(), inf = std::numeric_limits<float>::infinity();
  const struct {
    float value;
    bool field;
    int32_t median, border;
  } cases[] = {
      {0.28f, false, 16, 8},  {0, false, 1, 2},        {1, false, 55, 23},          {1, true, 109, 23},
      {2, false, 109, 45},    {2, true, 217, 45},      {-1, true, 0, 0},            {largest, false, 1921, 1922},
      {inf, true, 1921, 1922}, {-largest, false, 0, 0}, {std::numeric_limits<float>::quiet_NaN(), false, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PaintMedianRadius(1080, c.value, c.field, 1920), c.median) << c.value << " field " << c.field;
    EXPECT_EQ(LineBorder(1080, c.value, 1920), c.border) << c.value;
  }
}

// The paint layer step by step over whole pictures, each step its own pass:
// the median into a picture of its own (starting as a copy of dst, whose
// alpha the layer keeps), the first tone curve, the HSV form, the levels
// from the whole histogram, saturation and hue, the RGB form into dst (or
// the sharpen of the padded paint), the last tone curve over all of dst.
void StepByStepPaint(const ImageBuffer& src, ImageBuffer* dst, float layers, float smooth, float colorShift,
                     float color, float sharpen, float contrast, float brightness, bool field) {
  const int32_t w = std::min(src.width, dst->width), h = std::min(src.height, dst->height);
  const bool wide = layers > 1.96f;
  ImageBuffer paint;
  ASSERT_TRUE(paint.Allocate(w, h, 4, nullptr, src.format, false));
  ASSERT_TRUE(CopyImage(dst, &paint));
  paint.format = src.format;
  const int32_t r = static_cast<int32_t>(h * smooth * 0.05 * (field ? 2 : 1) + 1);
  ASSERT_TRUE(MedianFilter(&src, &paint, r, field ? r / 2 : r));
  const float u = static_cast<float>(1.0 - brightness);
  ASSERT_TRUE(ApplyToneCurve(&paint, &paint, contrast, u, wide ? 3.0f : 2.0f));
  ASSERT_TRUE(ConvertToHsv(&paint, &paint));
  int32_t histogram[256] = {}, levels[256];
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) ++histogram[paint.data[y * paint.rowBytes + 4 * x + 2]];
  BuildLevelTable(histogram, levels, layers, 1.0f);
  const float k = static_cast<float>(std::pow(2.0, 4.0 * color - 2.0));
  const int hue = static_cast<int>((static_cast<double>(colorShift) - 0.5) * 64);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* p = paint.data + y * paint.rowBytes + 4 * x;
      if (!wide) p[2] = static_cast<uint8_t>(levels[p[2]]);
      const float saturated = static_cast<float>(p[1]) * k;
      p[1] = saturated > 255 ? 255 : static_cast<uint8_t>(saturated);
      p[0] = static_cast<uint8_t>(p[0] + hue);
    }
  if (sharpen > 0) {
    ASSERT_TRUE(ConvertFromHsv(&paint, &paint));
    ImageBuffer padded;
    MakePaddedCopy(&paint, &padded, 2, 2);
    ASSERT_TRUE(SharpenFromPadded(&padded, dst, 10 * sharpen));
  } else {
    ASSERT_TRUE(ConvertFromHsv(&paint, dst));
  }
  ASSERT_TRUE(ApplyToneCurve(dst, dst, contrast, u, 1.5f));
}

// A noisy picture with flat patches, so the median, the levels and every hue
// sector all have work.
void PaintNoise(Picture* p, uint32_t seed) {
  for (int32_t y = 0; y < p->image.height; ++y)
    for (int32_t x = 0; x < p->image.width; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const bool flat = (x / 5 + y / 4) % 3 == 0;
      p->Set(x, y, flat ? 40 : static_cast<uint8_t>(seed >> 24), flat ? 200 : static_cast<uint8_t>(seed >> 16),
             flat ? 90 : static_cast<uint8_t>(seed >> 8), static_cast<uint8_t>(seed));
    }
}

TEST(InkbrightPaint, MatchesTheStepByStepFormOnNoise) {
  // Sizes from one pixel to vector tails and strips; layers with and without
  // levels; the sharpen; fields; a destination larger than the picture.
  const struct {
    int32_t w, h, dstW, dstH;
    float layers, smooth, sharpen;
    bool field;
  } cases[] = {
      {1, 1, 1, 1, 3.0f, 0.38f, 0, false},    {7, 5, 7, 5, 0.5f, 0.38f, 0, false},
      {33, 21, 33, 21, 3.0f, 0.38f, 0, true}, {40, 9, 40, 9, 0.3f, 1.0f, 0, false},
      {17, 30, 17, 30, 1.96f, 0.2f, 0.3f, false}, {19, 13, 19, 13, 3.0f, 0.0f, 0.5f, true},
      {12, 8, 21, 11, 3.0f, 0.38f, 0, false}, {12, 8, 21, 11, 0.5f, 0.38f, 0.4f, false},
      {13, 9, 13, 15, 1.0f, 0.38f, 0, false},
  };
  for (const auto& c : cases) {
    for (const float contrast : {0.665f, 0.2f}) {
      Picture src(c.w, c.h), dst(c.dstW, c.dstH), expected(c.dstW, c.dstH);
      PaintNoise(&src, static_cast<uint32_t>(c.w * 31 + c.h));
      PaintNoise(&dst, 5);
      PaintNoise(&expected, 5);
      ASSERT_TRUE(InkPaintLayer(&src.image, &dst.image, 1.0f, c.layers, c.smooth, 0.8f, 0.6f, c.sharpen, contrast,
                                0.35f, c.field));
      StepByStepPaint(src.image, &expected.image, c.layers, c.smooth, 0.8f, 0.6f, c.sharpen, contrast, 0.35f, c.field);
      // The sharpen filters the paint's alpha too, which is not the layer's.
      const int channels = c.sharpen > 0 ? 3 : 4;
      for (int32_t y = 0; y < c.dstH; ++y)
        for (int32_t x = 0; x < c.dstW; ++x)
          for (int k = 0; k < channels; ++k)
            ASSERT_EQ(dst.At(x, y)[k], expected.At(x, y)[k])
                << c.w << "x" << c.h << " into " << c.dstW << "x" << c.dstH << " layers " << c.layers << " sharpen "
                << c.sharpen << " at " << x << "," << y << " channel " << k;
    }
  }
}

TEST(InkbrightPaint, InPlaceAndReversedOrdersMatchTheStepByStepForm) {
  // src and dst one picture; an alpha-first destination. The colour bytes
  // are compared (the layer's own paint leaves alpha unset).
  const struct {
    int32_t dstFormat;
    bool inPlace;
    int firstColour;
  } cases[] = {{kFormatBgra8, true, 0}, {kFormatArgb8, false, 1}};
  for (const auto& c : cases) {
    Picture src(23, 14), dst(23, 14), expected(23, 14);
    PaintNoise(&src, 77);
    PaintNoise(&dst, 78);
    PaintNoise(&expected, 78);
    dst.image.format = expected.image.format = c.dstFormat;
    ImageBuffer& into = c.inPlace ? src.image : dst.image;
    StepByStepPaint(src.image, &expected.image, 0.5f, 0.38f, 0.3f, 0.7f, 0, 0.665f, 0.35f, false);
    ASSERT_TRUE(InkPaintLayer(&src.image, &into, 1.0f, 0.5f, 0.38f, 0.3f, 0.7f, 0, 0.665f, 0.35f, false));
    Picture& got = c.inPlace ? src : dst;
    for (int32_t y = 0; y < 14; ++y)
      for (int32_t x = 0; x < 23; ++x)
        for (int k = c.firstColour; k < c.firstColour + 3; ++k)
          ASSERT_EQ(got.At(x, y)[k], expected.At(x, y)[k])
              << c.dstFormat << " " << c.inPlace << " at " << x << "," << y << " channel " << k;
  }
}

// ---------------------------------------------------------------- line mask

// The mask far from any line, where the picture is uniform white: grey 255
// stays through the smoothing, its negative 0 blurs to 0, the dodge gives
// 255, then the two tone curves.
int FarFromLines(float cleanUp, float density, float cap = 1.04f) {
  const float s = static_cast<float>(std::pow((0.3 * cleanUp + 1) * density, 0.8));
  const float t = std::min(s, cap), u = static_cast<float>(0.5 * t + 0.5);
  uint8_t first[256], second[256];
  BuildToneCurve(0.99f, u, 5, first);
  BuildToneCurve(t, u, 5, second);
  return second[second[first[first[255]]]];
}

TEST(InkbrightLines, ASingleLineIsDarkAndTheRestUniform) {
  MemoryAllocator allocator(nullptr);
  const struct {
    float cleanUp, density, width;
    bool field;
  } cases[] = {{0.2423f, 0.485f, 0.28f, false}, {0.2423f, 0.485f, 0.28f, true}, {0.0f, 0.8f, 1.0f, false}};
  for (const auto& c : cases) {
    Picture src(40, 30), mask(40, 30, 1);
    src.Fill(255, 255, 255);
    for (int32_t y = 0; y < 30; ++y) src.Set(20, y, 30, 30, 30);
    FillImage(&mask.image, 77);
    ASSERT_TRUE(InkLineMask(&src.image, &mask.image, c.cleanUp, c.density, c.width, c.field, &allocator));
    const int far = FarFromLines(c.cleanUp, c.density);
    EXPECT_GT(far, 200);
    for (int32_t y = 0; y < 30; ++y) {
      EXPECT_EQ(*mask.At(2, y), far) << "row " << y;
      EXPECT_EQ(*mask.At(37, y), far) << "row " << y;
      EXPECT_LT(*mask.At(20, y), far - 60) << "row " << y;
    }
  }
}

// The line mask written out: grey in a border of r, the border rebuilt from
// one pixel further in, the smoothing (proven on its own), the negative, the
// radial kernel summed by hand, the dodge (proven on its own), two curves.
std::vector<uint8_t> ModelLineMask(Picture& src, float cleanUp, float density, float width, bool field) {
  MemoryAllocator allocator(nullptr);
  const int32_t w = src.image.width, h = src.image.height;
  const int32_t r = static_cast<int32_t>(h * static_cast<double>(width) * 0.02 + 2);
  const int32_t pw = w + 2 * r, ph = h + 2 * r;
  const float s = static_cast<float>(std::pow((0.3 * cleanUp + 1) * density, 0.8));
  const float t = std::min(s, 1.04f), u = static_cast<float>(0.5 * t + 0.5);
  Picture a(pw, ph, 1), b(pw, ph, 1), c(pw, ph, 1);
  FillImage(&a.image, 0);
  FillImage(&b.image, 0);
  const float weights[3] = {0.114f, 0.587f, 0.299f};
  Picture grey(w, h, 1);
  EXPECT_EQ(prim::ColorToGray_8u_AC4C1(src.image.data, src.image.rowBytes, grey.image.data, grey.image.rowBytes,
                                       {w, h}, weights), prim::StatusOk);
  for (int32_t y = 0; y < ph; ++y)
    for (int32_t x = 0; x < pw; ++x)
      *c.At(x, y) = *grey.At(std::clamp(x - r, 1, w - 2), std::clamp(y - r, 1, h - 2));
  SmoothingTables tables;
  EXPECT_TRUE(EdgePreservingSmooth(&tables, &c.image, &a.image, &allocator, 1.0f, cleanUp * 0.5f, 0.11f, 0.0f, field));
  for (int32_t y = 0; y < ph; ++y)
    for (int32_t x = 0; x < pw; ++x) *c.At(x, y) = static_cast<uint8_t>(255 - *a.At(x, y));
  const int32_t n = 2 * r + 1;
  std::vector<float> kernel(n * n);
  float sum = 0;
  for (int32_t dy = -r; dy <= r; ++dy)
    for (int32_t dx = -r; dx <= r; ++dx) {
      const float q = std::sqrt(std::sqrt(static_cast<float>(dx * dx + dy * dy)));
      const float cell = q == 0 ? 1.0f : static_cast<float>(0.48 / q);
      kernel[(dy + r) * n + dx + r] = cell;
      sum += cell;
    }
  for (float& k : kernel) k /= sum;
  for (int32_t y = r; y < ph - r; ++y)
    for (int32_t x = r; x < pw - r; ++x) {
      double v = 0;
      for (int32_t dy = -r; dy <= r; ++dy)
        for (int32_t dx = -r; dx <= r; ++dx) v += kernel[(dy + r) * n + dx + r] * *c.At(x + dx, y + dy);
      *b.At(x, y) = static_cast<uint8_t>(std::clamp(std::nearbyint(v), 0.0, 255.0));
    }
  EXPECT_TRUE(ColorDodge(&a.image, &b.image, &b.image));
  uint8_t first[256], second[256];
  BuildToneCurve(0.99f, u, 5, first);
  BuildToneCurve(t, u, 5, second);
  std::vector<uint8_t> mask;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) mask.push_back(second[second[first[first[*b.At(x + r, y + r)]]]]);
  return mask;
}

TEST(InkbrightLines, EveryStepMatchesThePlainModel) {
  MemoryAllocator allocator(nullptr);
  const struct {
    float cleanUp, density, width;
    bool field;
  } cases[] = {{0.2423f, 0.485f, 0.28f, false}, {0.2423f, 0.485f, 0.28f, true}, {0.6f, 0.7f, 1.0f, false},
               {0.0f, 0.3f, 0.0f, false}};
  for (const auto& c : cases) {
    // 200 rows give the field's smoothing five taps, one size short of
    // seven; the dark outermost column is replaced by its neighbour before
    // any filter sees it.
    Picture src(34, 200), mask(34, 200, 1);
    for (int32_t y = 0; y < 200; ++y)
      for (int32_t x = 0; x < 34; ++x) {
        const bool disc = (x - 12) * (x - 12) + (y - 25) * (y - 25) < 80;
        const bool line = x == 27 || x == 0;
        src.Set(x, y, disc || line ? 40 : 220, line ? 20 : (disc ? 90 : 210), static_cast<uint8_t>(50 + y), 255);
      }
    ASSERT_TRUE(InkLineMask(&src.image, &mask.image, c.cleanUp, c.density, c.width, c.field, &allocator));
    const std::vector<uint8_t> expected = ModelLineMask(src, c.cleanUp, c.density, c.width, c.field);
    int wrong = 0;
    for (int32_t y = 0; y < 200 && wrong < 5; ++y)
      for (int32_t x = 0; x < 34 && wrong < 5; ++x)
        if (*mask.At(x, y) != expected[y * 34 + x]) {
          ADD_FAILURE() << "width " << c.width << " field " << c.field << ": " << x << "," << y << " is "
                        << int{*mask.At(x, y)} << ", the model says " << int{expected[y * 34 + x]};
          ++wrong;
        }
  }
}

// The bytes of a one-byte image, row after row.
std::vector<uint8_t> Bytes(const ImageBuffer& image) {
  std::vector<uint8_t> bytes;
  for (int32_t y = 0; y < image.height; ++y)
    bytes.insert(bytes.end(), image.data + y * image.rowBytes, image.data + y * image.rowBytes + image.width);
  return bytes;
}

TEST(InkbrightLines, SmallStepsFollowCleanUpAndTheCurveCap) {
  // Steps of a few levels are where the smoothing's range setting (half the
  // Clean Up) decides how far an edge spreads, and mid greys are where the
  // curves' weight (capped at 1.04 from Clean Up 0.85 and Density 1) shows.
  MemoryAllocator allocator(nullptr);
  const struct {
    float cleanUp, density;
  } cases[] = {{0.2423f, 0.485f}, {0.6f, 0.7f}, {0.85f, 1.0f}, {0.7f, 0.95f}};
  for (const auto& c : cases) {
    Picture src(30, 24), mask(30, 24, 1);
    for (int32_t y = 0; y < 24; ++y)
      for (int32_t x = 0; x < 30; ++x) {
        const uint8_t v = static_cast<uint8_t>(90 + 5 * (x / 4) + 3 * (y / 6));
        src.Set(x, y, v, v, v, 255);
      }
    ASSERT_TRUE(InkLineMask(&src.image, &mask.image, c.cleanUp, c.density, 0.28f, false, &allocator));
    EXPECT_EQ(Bytes(mask.image), ModelLineMask(src, c.cleanUp, c.density, 0.28f, false))
        << "clean up " << c.cleanUp << " density " << c.density;
  }
}

// The line mask step by step over the whole padded work images, each
// cleared first: tiny pictures, whose border cannot be rebuilt, keep it black.
std::vector<uint8_t> StepByStepLineMask(const ImageBuffer& src, float cleanUp, float density, float width, bool field) {
  MemoryAllocator allocator(nullptr);
  const int32_t w = src.width, h = src.height;
  const int32_t r = static_cast<int32_t>(h * static_cast<double>(width) * 0.02 + 2);
  const float s = static_cast<float>(std::pow((0.3 * cleanUp + 1) * density, 0.8));
  const float t = std::min(s, 1.04f), u = static_cast<float>(0.5 * t + 0.5);
  Picture a(w + 2 * r, h + 2 * r, 1), b(w + 2 * r, h + 2 * r, 1), c(w + 2 * r, h + 2 * r, 1), mask(w, h, 1);
  FillImage(&a.image, 0);
  FillImage(&b.image, 0);
  FillImage(&c.image, 0);
  const float weights[3] = {0.114f, 0.587f, 0.299f};
  EXPECT_EQ(prim::ColorToGray_8u_AC4C1(src.data, src.rowBytes, c.At(r, r), c.image.rowBytes, {w, h}, weights),
            prim::StatusOk);
  ReplicateBorder(&c.image, &c.image, r + 1, r + 1);
  SmoothingTables tables;
  EXPECT_TRUE(EdgePreservingSmooth(&tables, &c.image, &a.image, &allocator, 1.0f, cleanUp * 0.5f, 0.11f, 0.0f, field));
  EXPECT_TRUE(InvertImage(&a.image, &c.image));
  EXPECT_TRUE(RadialFilter(static_cast<uint8_t>(r), &c.image, &b.image, 0.48));
  EXPECT_TRUE(ColorDodge(&a.image, &b.image, &b.image));
  EXPECT_TRUE(ApplyToneCurve(&b.image, &b.image, 0.99f, u, 5.0f));
  ImageBuffer inner;
  inner.SubRect(b.image, r, r, w, h);
  EXPECT_TRUE(ApplyToneCurve(&inner, &mask.image, t, u, 5.0f));
  return Bytes(mask.image);
}

TEST(InkbrightLines, TinyAndOddPicturesMatchTheStepByStepForm) {
  MemoryAllocator allocator(nullptr);
  const struct {
    int32_t w, h;
    float width;
    bool field;
  } cases[] = {{1, 1, 0.28f, false}, {2, 2, 0.28f, false}, {1, 6, 0.0f, false}, {6, 1, 1.0f, true},
               {2, 9, 0.28f, true},  {9, 2, 0.28f, false}, {3, 3, 0.28f, false}, {4, 3, 1.0f, false},
               {3, 41, 0.5f, true},  {41, 3, 0.28f, false}, {37, 23, 1.0f, false}};
  for (const auto& c : cases) {
    Picture src(c.w, c.h), mask(c.w, c.h, 1);
    PaintNoise(&src, static_cast<uint32_t>(c.w + 100 * c.h));
    FillImage(&mask.image, 7);
    ASSERT_TRUE(InkLineMask(&src.image, &mask.image, 0.2423f, 0.485f, c.width, c.field, &allocator));
    EXPECT_EQ(Bytes(mask.image), StepByStepLineMask(src.image, 0.2423f, 0.485f, c.width, c.field))
        << c.w << "x" << c.h << " width " << c.width << " field " << c.field;
  }
}

TEST(InkbrightLines, FullCleanUpAndDensityCapTheCurve) {
  // Clean Up 1 (0.85 after scaling) and Density 1: s = 1.255^0.8 = 1.199,
  // and t is capped at 1.04.
  MemoryAllocator allocator(nullptr);
  Picture src(20, 16), mask(20, 16, 1);
  src.Fill(255, 255, 255);
  ASSERT_TRUE(InkLineMask(&src.image, &mask.image, 0.85f, 1.0f, 0.28f, false, &allocator));
  EXPECT_EQ(*mask.At(10, 8), FarFromLines(0.85f, 1.0f));
  EXPECT_NE(FarFromLines(0.85f, 1.0f), FarFromLines(0.85f, 1.0f, 2.0f)) << "the cap must matter here";
}

TEST(InkbrightLines, WithoutWorkImagesTheMaskIsUntouched) {
  Picture src(20, 16), mask(20, 16, 1);
  src.Fill(255, 255, 255);
  FillImage(&mask.image, 255);
  FakeMemoryAllocator refusing;
  refusing.imagesBeforeRefusal = 1;
  FakeVideoHost host;
  host.allocator = &refusing;
  {
    MemoryAllocator allocator(&host);
    EXPECT_FALSE(InkLineMask(&src.image, &mask.image, 0.2f, 0.5f, 0.28f, false, &allocator));
  }
  EXPECT_EQ(*mask.At(10, 8), 255);
  EXPECT_EQ(refusing.OutstandingImages(), 0);
}

// ---------------------------------------------------------------- darkening

// The weight of the lines in a darkening: 255 mix, truncated, at most 255,
// of which only the low byte counts (so a negative mix gives a large weight).
int DarkenWeight(float mix) { return static_cast<int>(std::min(255.0 * mix, 255.0)) & 0xFF; }

// Colour byte k (0 B, 1 G, 2 R) of pixel `bgr` after darkening by a line
// value: where the line is darker than the pixel's luma the line takes over
// by the weight, (line m + c (255 - m)) >> 8; elsewhere the byte is kept.
int ReferenceDarken(const uint8_t* bgr, int line, float mix, int k) {
  const int luma = (76 * bgr[2] + 149 * bgr[1] + 30 * bgr[0]) >> 8;
  const int m = DarkenWeight(mix);
  return line < luma ? (line * m + bgr[k] * (255 - m)) >> 8 : bgr[k];
}

TEST(InkbrightDarken, LinesDarkerThanTheLumaTakeOverByMix) {
  const struct {
    uint8_t b, g, r, line;
    float mix;
  } cases[] = {
      {100, 100, 100, 40, 0.485f},  // luma 99: darkened
      {100, 100, 100, 99, 0.485f},  // line 99 = luma: kept
      {10, 200, 30, 120, 1.0f},     // luma 129 (green weighs most): line wins whole
      {10, 200, 30, 130, 1.0f},     // line above the luma: kept
      {200, 10, 10, 50, 2.0f},      // mix above 1 stops at 255
      {200, 10, 10, 20, 0.0f},      // mix 0: (c * 255) >> 8
  };
  for (const auto& c : cases) {
    Picture image(2, 1), mask(2, 1, 1);
    image.Fill(c.b, c.g, c.r, 33);
    *mask.At(0, 0) = c.line;
    *mask.At(1, 0) = 255;
    InkDarkenByLines(&image.image, &mask.image, c.mix);
    const uint8_t in[3] = {c.b, c.g, c.r};
    for (int k = 0; k < 3; ++k) {
      const int expected = ReferenceDarken(in, c.line, c.mix, k);
      EXPECT_EQ(image.At(0, 0)[k], expected) << int{c.line} << " channel " << k;
      EXPECT_EQ(image.At(1, 0)[k], in[k]);
    }
    EXPECT_EQ(image.At(0, 0)[3], 33);
  }
}

TEST(InkbrightDarken, EveryWidthMatchesTheFormula) {
  // Random pictures and masks at every width to 40 and a long row, with
  // mixes from 0 to past 1 and a negative one (whose low byte is used).
  for (const float mix : {0.0f, 0.485f, 1.0f, 2.0f, -0.3f}) {
    const int32_t m = DarkenWeight(mix);
    for (int32_t w = 1; w <= 41; ++w) {
      const int32_t width = w == 41 ? 301 : w;
      Picture image(width, 3), mask(width, 3, 1);
      PaintNoise(&image, static_cast<uint32_t>(width * 7 + m));
      uint32_t seed = static_cast<uint32_t>(width);
      for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < width; ++x) {
          seed = seed * 1664525u + 1013904223u;
          *mask.At(x, y) = static_cast<uint8_t>(y == 1 ? (seed >> 24) / 2 : seed >> 24);
        }
      Picture before(width, 3);
      ASSERT_TRUE(CopyImage(&image.image, &before.image));
      InkDarkenByLines(&image.image, &mask.image, mix);
      for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < width; ++x) {
          const uint8_t* in = before.At(x, y);
          const int l = *mask.At(x, y);
          for (int k = 0; k < 4; ++k) {
            const int expected = k < 3 ? ReferenceDarken(in, l, mix, k) : in[k];
            ASSERT_EQ(image.At(x, y)[k], expected) << "mix " << mix << " width " << width << " at " << x << "," << y;
          }
        }
    }
  }
}

// ---------------------------------------------------------------- shading

// The boost of a row, four pixels at a time in 16-bit lanes up to q =
// 1009999 and by its tables past that: every remainder of q / 10000 over
// every byte (pixels that show each floor and each step between
// neighbouring floors unclamped), and every pair of bytes at whole parts
// up to the last the lanes take, past it (where 16-bit sums would wrap)
// and at the largest q. Alpha bytes
// of out are kept; rows end anywhere in a group of four.
TEST(InkbrightShading, RowBoostTakesTheFloorsOfEveryByte) {
  const auto boosted = [](int64_t s, int64_t b, int64_t q) {
    return std::clamp<int64_t>(s + s * q / 10000 - b * q / 10000, 0, 255);
  };
  const auto check = [&](int64_t q, int32_t width, const auto& pixel) {
    std::vector<uint8_t> blurred(4 * width), source(4 * width), out(4 * width, 99);
    for (int32_t x = 0; x < width; ++x) pixel(x, &source[4 * x], &blurred[4 * x]);
    ShadingBoost(q).Row(blurred.data(), source.data(), out.data(), width);
    for (int32_t x = 0; x < width; ++x)
      for (int k = 0; k < 4; ++k) {
        const int64_t want = k == 3 ? 99 : boosted(source[4 * x + k], blurred[4 * x + k], q);
        if (out[4 * x + k] != want) {
          ADD_FAILURE() << "q " << q << " width " << width << " at " << x << "," << k << ": " << +out[4 * x + k]
                        << " instead of " << want;
          return false;
        }
      }
    return true;
  };
  const auto steps = [](int32_t x, uint8_t* s, uint8_t* b) {
    const uint8_t i = static_cast<uint8_t>(x);
    const uint8_t sv[4] = {i, i, static_cast<uint8_t>(255 - i), 7}, bv[4] = {0, static_cast<uint8_t>(i - 1), 255, 8};
    std::memcpy(s, sv, 4);
    std::memcpy(b, bv, 4);
  };
  for (int64_t q = 0; q < 10000; ++q)
    ASSERT_TRUE(check(q, 256 + static_cast<int32_t>(q % 4), steps));
  const auto pairs = [](int32_t x, uint8_t* s, uint8_t* b) {
    for (int k = 0; k < 3; ++k) {
      s[k] = static_cast<uint8_t>(x + 85 * k);
      b[k] = static_cast<uint8_t>((x >> 8) + 37 * k);
    }
    s[3] = 7, b[3] = 8;
  };
  for (const int64_t q : {10000, 12345, 20000, 99999, 1000000, 1009999, 1010000, 1500000, 2147483647})
    ASSERT_TRUE(check(q, 65536 + static_cast<int32_t>(q % 3), pairs));
}

TEST(InkbrightShading, BoostsAgainstTheTentBlurOfTheWindow) {
  MemoryAllocator allocator(nullptr);
  // Windows on 40 rows: trunc(0.605 * 12) = 7 made even 8; trunc(0.2 * 12) = 2;
  // trunc(0.4 * 12) = 4; trunc(0.1 * 12) = 1 made even 2; on 6 rows
  // trunc(0.2 * 1.8) = 0, at least 2.
  const struct {
    float amount, size;
    int32_t height;
  } cases[] = {{2.0f, 1.01f, 40}, {0.5f, 0.2f, 40}, {1.3f, 0.6f, 40}, {0.7f, 0.0001f, 40}, {1.5f, 0.2f, 6},
               {1.0f, 0.78f, 20}};  // trunc(0.49 * 6) = 2, not 4
  for (const auto& c : cases) {
    int32_t g = static_cast<int32_t>((0.5 * c.size + 0.1) * c.height * 0.3);
    g += g & 1;
    const int32_t window = std::max(g, 2);
    Picture src(30, c.height), dst(30, c.height), blurred(30, c.height);
    for (int32_t y = 0; y < c.height; ++y)
      for (int32_t x = 0; x < 30; ++x) src.Set(x, y, x < 15 ? 60 : 190, y < c.height / 2 ? 80 : 140, 120, 5);
    dst.Fill(0, 0, 0, 66);
    ASSERT_TRUE(InkShading(&src.image, &dst.image, c.amount, c.size, &allocator));
    ASSERT_TRUE(TentBlur(&src.image, &blurred.image, static_cast<float>(window), static_cast<float>(window), &allocator));
    const int64_t q = static_cast<int64_t>(c.amount * 10000.0);
    for (int32_t y = 0; y < c.height; ++y)
      for (int32_t x = 0; x < 30; ++x) {
        for (int k = 0; k < 3; ++k) {
          const int64_t s = src.At(x, y)[k], b = blurred.At(x, y)[k];
          const int64_t expected = std::clamp<int64_t>(s + s * q / 10000 - b * q / 10000, 0, 255);
          ASSERT_EQ(dst.At(x, y)[k], expected) << "size " << c.size << " at " << x << "," << y;
        }
        ASSERT_EQ(dst.At(x, y)[3], 66);
      }
  }
}

TEST(InkbrightShading, NothingToDoCopies) {
  MemoryAllocator allocator(nullptr);
  for (const auto& [amount, size] : {std::pair{0.0f, 0.5f}, std::pair{1.0f, 0.0f}, std::pair{-1.0f, 0.5f}}) {
    Picture src(8, 8), dst(8, 8);
    for (int32_t i = 0; i < 64; ++i) src.Set(i % 8, i / 8, static_cast<uint8_t>(i * 3), 9, 200, 1);
    ASSERT_TRUE(InkShading(&src.image, &dst.image, amount, size, &allocator));
    for (int32_t i = 0; i < 64; ++i) ASSERT_EQ(std::memcmp(dst.At(i % 8, i / 8), src.At(i % 8, i / 8), 4), 0);
  }
}

TEST(InkbrightShading, WithoutTheBlurReportsFalseAndCopies) {
  Picture src(12, 10), dst(12, 10);
  PaintNoise(&src, 3);
  dst.Fill(0, 0, 0, 66);
  FakeMemoryAllocator refusing;
  refusing.imagesBeforeRefusal = 0;
  FakeVideoHost host;
  host.allocator = &refusing;
  {
    MemoryAllocator allocator(&host);
    EXPECT_FALSE(InkShading(&src.image, &dst.image, 1.0f, 0.5f, &allocator));
  }
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 12; ++x) ASSERT_EQ(std::memcmp(dst.At(x, y), src.At(x, y), 4), 0) << x << "," << y;
  EXPECT_EQ(refusing.OutstandingImages(), 0);
}

// ---------------------------------------------------------------- render

struct Sliders {
  float density = 0.485f, cleanUp = 0.285f, width = 0.28f, mix = 0.485f, layers = 1.0f, smooth = 0.38f,
        sharpen = 0.0f, shading = 1.0f, colorShift = 0.49f, color = 0.545f, brightness = 0.305f,
        contrast = 0.665f, tempo = 0.735f, crossFade = 0.735f;
};

std::vector<ParamEntry> Params(const Sliders& s) {
  const ParamEntry none = {};
  return {none, SliderEntry(s.density), SliderEntry(s.cleanUp), SliderEntry(s.width), SliderEntry(s.mix), none, none,
          SliderEntry(s.layers), SliderEntry(s.smooth), SliderEntry(s.sharpen), SliderEntry(s.shading),
          SliderEntry(s.colorShift), SliderEntry(s.color), SliderEntry(s.brightness), SliderEntry(s.contrast), none,
          SliderEntry(s.tempo), SliderEntry(s.crossFade)};
}

// The render written out from the fading rules, with the steps proven above,
// for a format-0 clip shown as both clips at a cross-fade weight of 0 or 1/2.
std::vector<uint8_t> ModelRender(TestFrame& clip, const Sliders& s, double progress, bool field) {
  const int32_t w = clip.descriptor.width, h = clip.descriptor.height;
  ImageBuffer plain;
  const double A = testing::ModelPlainPicture(clip, progress, s.crossFade, s.tempo, &plain);
  Picture work(w, h), mask(w, h, 1);
  auto fade = [A](double p) { return static_cast<float>(A * (p - 0.5) + 0.5); };
  float brightness = fade(s.brightness);
  if (brightness < 0.5f) brightness = static_cast<float>(0.5 - 0.3 * (0.5 - brightness));
  EXPECT_TRUE(InkPaintLayer(&plain, &work.image, 1.0f, static_cast<float>(3.0 * s.layers * s.layers), s.smooth,
                            fade(s.colorShift), fade(s.color), s.sharpen, fade(s.contrast), brightness, field));
  MemoryAllocator allocator(nullptr);
  FillImage(&mask.image, 255);
  EXPECT_TRUE(InkLineMask(&plain, &mask.image, static_cast<float>(0.85 * s.cleanUp), s.density, s.width, field,
                          &allocator));
  InkDarkenByLines(&work.image, &mask.image, static_cast<float>(A * s.mix));
  EXPECT_TRUE(InkShading(&work.image, &work.image, static_cast<float>(2 * A * s.shading),
                         static_cast<float>(A * s.shading + 0.01), &allocator));
  const float v = A < 0.5 ? static_cast<float>(1 - 2 * A) : 0.0f;
  return testing::ModelFinalMix(plain, work.image, v);
}

void DrawShapes(TestFrame* frame) {
  uint32_t state = 11;
  for (int32_t y = 0; y < frame->descriptor.height; ++y)
    for (int32_t x = 0; x < frame->descriptor.width; ++x) {
      state = state * 1664525u + 1013904223u;
      const int noise = static_cast<int>(state >> 29);
      const bool disc = (x - 18) * (x - 18) + (y - 14) * (y - 14) < 90;
      const bool bar = x % 11 < 2;
      const uint8_t v[4] = {static_cast<uint8_t>((disc ? 40 : 170) + noise), static_cast<uint8_t>((bar ? 50 : 150) + 2 * y + noise),
                            static_cast<uint8_t>((disc ? 200 : 90) + noise), 77};
      frame->SetPixel(x, y, v);
    }
}

TEST(InkbrightRender, EveryStepAndFadeMatchesThePlainModel) {
  const Sliders defaults;
  Sliders sharp = defaults;
  sharp.sharpen = 0.3f, sharp.layers = 0.5f, sharp.brightness = 0.8f, sharp.colorShift = 0.8f;
  Sliders quick = defaults;
  quick.tempo = 0.0f;  // the look's amount is twice the progress near the start
  quick.layers = 0.3f;
  Sliders layered = defaults;
  layered.layers = 0.808f;  // 3 * 0.808^2 = 1.9586, just below 1.96: trunc(1.9586 * 14 + 2) = 29 bands, the most
  Sliders seventeen = defaults;
  seventeen.layers = 0.6f;  // trunc(3 * 0.36 * 14 + 2) = 17 bands
  Sliders quickNarrow = quick;
  quickNarrow.crossFade = 0.5f;  // no cross-fade before progress 0.25
  Sliders quickShifted = quickNarrow;
  quickShifted.colorShift = 0.8f;  // hue offset trunc(0.12 * 64) = 7 at amount 0.4, not 19
  const struct {
    const char* what;
    bool field;
    Sliders sliders;
    double progress;
  } cases[] = {
      {"defaults at mid-transition", false, defaults, 0.5},
      {"field", true, defaults, 0.5},
      {"sharpen, levels, bright", false, sharp, 0.5},
      {"the most bands", false, layered, 0.5},
      {"17 bands", false, seventeen, 0.5},
      {"amount 0.2: 60% plain picture", false, quick, 0.1},
      {"amount 0.4: 20% plain picture", false, quickNarrow, 0.2},
      {"amount 0.4: the colour shift fades", false, quickShifted, 0.2},
      {"amount 0.45: 10% plain picture", false, quickNarrow, 0.225},
      {"amount 0.5 exactly: no plain picture", false, quickNarrow, 0.25},
  };
  for (const auto& c : cases) {
    TestFrame clip(36, 28, kFormatBgra8), out(36, 28, kFormatBgra8);
    DrawShapes(&clip);
    FakeVideoHost host(Params(c.sliders));
    const TimeRecord time = testing::FrameOrFieldAt(c.progress, c.field, 2);
    ASSERT_TRUE(Inkbright()->Render(&host, &clip.descriptor, &clip.descriptor, &out.descriptor, &time)) << c.what;
    ExpectFrameMatches(out, ModelRender(clip, c.sliders, c.progress, c.field), c.what);
  }
}

TEST(InkbrightRender, ReadsTheFourteenSlidersInOrder) {
  std::vector<testing::ParamRead> reads;
  for (const int32_t index : {1, 2, 3, 4, 7, 8, 9, 10, 11, 12, 13, 14, 16, 17}) reads.push_back({index, kParamSlider});
  testing::ExpectParamReads(kEffectInkbrightPlus, Params(Sliders()), reads);
}

TEST(InkbrightRender, RefusesMissingFramesAndTimeWritingNothing) {
  TestFrame from(8, 6, kFormatBgra8), to(8, 6, kFormatBgra8), out(8, 6, kFormatBgra8);
  const std::vector<uint8_t> before = out.Snapshot();
  FakeVideoHost host(Params(Sliders()));
  const TimeRecord time = TimeAt(0.5);
  FrameDescriptor empty = from.descriptor;
  empty.pixels = nullptr;
  EXPECT_FALSE(Inkbright()->Render(&host, nullptr, &to.descriptor, &out.descriptor, &time));
  EXPECT_FALSE(Inkbright()->Render(&host, &from.descriptor, &empty, &out.descriptor, &time));
  EXPECT_FALSE(Inkbright()->Render(&host, &from.descriptor, &to.descriptor, nullptr, &time));
  EXPECT_FALSE(Inkbright()->Render(&host, &from.descriptor, &to.descriptor, &out.descriptor, nullptr));
  EXPECT_EQ(out.Snapshot(), before);
}

TEST(InkbrightRender, LargerOutFramesKeepTheirOutsideAndTheirGuards) {
  // The clips are smaller than the out frame; with and without the sharpen
  // the picture stays at the top-left and nothing is written past it.
  for (const float sharpen : {0.0f, 0.6f}) {
    for (const int32_t format : {kFormatBgra8, kFormatArgb8, kFormatBgraFloat}) {
      TestFrame from(30, 20, format), to(30, 20, format), out(41, 27, format);
      from.FillPattern(5);
      to.FillPattern(6);
      const uint8_t hostPixel[4] = {1, 2, 3, 4};
      out.Fill(hostPixel);
      Sliders s;
      s.sharpen = sharpen;
      FakeVideoHost host(Params(s));
      const TimeRecord time = TimeAt(0.5);
      ASSERT_TRUE(Inkbright()->Render(&host, &from.descriptor, &to.descriptor, &out.descriptor, &time));
      EXPECT_TRUE(out.GuardsIntact());
      if (format == kFormatBgraFloat) continue;
      // Outside the working area only the alpha changes (the whole frame is made opaque).
      const int32_t alpha = AlphaChannelOf(format);
      for (int32_t y = 0; y < 27; ++y)
        for (int32_t x = 0; x < 41; ++x)
          for (int k = 0; k < 4; ++k)
            if ((x >= 30 || y >= 20) && k != alpha) {
              ASSERT_EQ(out.Pixel(x, y)[k], hostPixel[k]) << x << "," << y;
            }
      // Alpha in the channel the format names.
      EXPECT_EQ(out.Pixel(5, 5)[AlphaChannelOf(format)], 255) << format;
    }
  }
  // The same with a format-0 picture and the model: sharpened output where it belongs.
  TestFrame clip(30, 20, kFormatBgra8), out(41, 27, kFormatBgra8), same(30, 20, kFormatBgra8);
  DrawShapes(&clip);
  Sliders s;
  s.sharpen = 0.6f;
  FakeVideoHost host(Params(s));
  const TimeRecord time = TimeAt(0.5);
  ASSERT_TRUE(Inkbright()->Render(&host, &clip.descriptor, &clip.descriptor, &out.descriptor, &time));
  ASSERT_TRUE(Inkbright()->Render(&host, &clip.descriptor, &clip.descriptor, &same.descriptor, &time));
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 30; ++x) ASSERT_EQ(std::memcmp(out.Pixel(x, y), same.Pixel(x, y), 4), 0) << x << "," << y;
}

TEST(InkbrightRender, ARefusingAllocatorLeavesThePlainCrossFadeAndReportsFalse) {
  // The host serves the cross-fade picture (and, second, the mask), then
  // refuses: no lines and no shading can be made. The render says it failed
  // and leaves the plain cross-fade, never the paint layer darkened by a
  // mask it could not fill.
  TestFrame clip(24, 18, kFormatBgra8);
  DrawShapes(&clip);
  const Sliders s;
  for (const int32_t served : {1, 2}) {
    TestFrame out(24, 18, kFormatBgra8);
    FakeMemoryAllocator refusing;
    refusing.imagesBeforeRefusal = served;
    FakeVideoHost host(Params(s));
    host.allocator = &refusing;
    const TimeRecord time = TimeAt(0.5);
    EXPECT_FALSE(Inkbright()->Render(&host, &clip.descriptor, &clip.descriptor, &out.descriptor, &time)) << served;
    testing::ExpectPlainCrossFadeLeft(out, clip, clip, 0.5, s.crossFade, served == 1 ? "no mask" : "no line images");
    testing::ExpectAllGivenBack(refusing, std::to_string(served) + " served:");
  }
}

TEST(InkbrightRender, TakesItsImagesFromTheHostAndGivesThemBack) {
  TestFrame from(40, 30, kFormatBgraFloat), to(40, 30, kFormatBgraFloat), out(40, 30, kFormatBgraFloat);
  from.FillPattern(3);
  to.FillPattern(4);
  FakeMemoryAllocator allocator;
  FakeVideoHost host(Params(Sliders()));
  host.allocator = &allocator;
  const TimeRecord time = TimeAt(0.4);
  ASSERT_TRUE(Inkbright()->Render(&host, &from.descriptor, &to.descriptor, &out.descriptor, &time));
  EXPECT_GT(allocator.imagesServed, 5);
  testing::ExpectAllGivenBack(allocator);
}

}  // namespace
}  // namespace tw
