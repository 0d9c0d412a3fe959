#include "effects/fx/paper_collage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "effects/engine/effect_factory.h"
#include "effects/engine/memory_allocator.h"
#include "effects/engine/pixel_formats.h"
#include "effects/engine/routines/compositing.h"
#include "effects/engine/routines/grey_invert.h"
#include "effects/engine/routines/pixel_copies.h"
#include "effects/engine/routines/pixel_fills.h"
#include "effects/engine/routines/tent_blur.h"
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

Effect PaperCollage() { return testing::MakeEffect(kEffectPaperCollage); }

TEST(PaperCollage, DescribesItsTenParameters) {
  const testing::ParamRow rows[] = {
      testing::SliderParam("Rounding", 0.39f, 0, 100, 0, 0),
      testing::SliderParam("Layers", 0.87f, 2, 8, 66, 0).Decimals(0),
      testing::SliderParam("Balance", 0.815f, -100, 100, 132, 0).Decimals(0),
      testing::ColourParam("Foreground", 0x44FEFE, 0, 90),
      testing::ColourParam("Background", 0x400080, 66, 90),
      testing::SliderParam("Blend Colors", 1.0f, 0, 100, 132, 90),
      testing::SliderParam("Shadow", 0.66f, 0, 100, 0, 180),
      testing::SliderParam("Angle", 0.415f, 0, 360, 66, 180),
      testing::SliderParam("Tempo", 0.0f, 0, 100, 132, 180),
      testing::SliderParam("Cross Fade", 1.0f, 0, 100, 198, 180),
  };
  Effect effect = PaperCollage();
  EXPECT_STREQ(effect->GetName(), "Paper Collage");
  EXPECT_EQ(effect->GetFlags(), 0x2C2);
  testing::ExpectParams(effect.get(), rows);
}

TEST(PaperCollage, OffersItsThirteenPresets) {
  using testing::Colour;
  const testing::PresetRow<10> presets[] = {
      {"Black and White", {0.125, 0.005, 0.5, Colour(0xFFFFFF), Colour(0x000000), 0, 0, 0, 0.415, 0.805}},
      {"Blue", {0.275, 0.295, 0.5001, Colour(0xFF8000), Colour(0xFF0000), 0.5651, 0.6, 0.15, 0.69, 0.89}},
      {"Chill", {0.33, 0.575, 0.5001, Colour(0xFCF986), Colour(0xFF6800), 0.1051, 0, 0.15, 0.435, 0.89}},
      {"Curvey Cuts", {1, 0.61, 0.5001, Colour(0x43FEFF), Colour(0x5B4639), 1, 1, 0.15, 1, 1}},
      {"Dark", {0.35, 1, 0.81, Colour(0xC08000), Colour(0x00376F), 0.14, 0.635, 0.175, 0.635, 0.79}},
      {"Etched", {0, 1, 0.5001, Colour(0xA8D3FF), Colour(0x5B4639), 0.4201, 0.225, 0.635, 0.715, 0.745}},
      {"Heat", {0.33, 1, 0.5001, Colour(0x47FDFE), Colour(0x0000FF), 0.1051, 0, 0.15, 0.215, 0.685}},
      {"Ice", {0, 0.795, 0.435, Colour(0xFFFF82), Colour(0xFFFFFF), 0, 0.575, 0.635, 0.515, 0.835}},
      {"Negative", {0.435, 0.85, 0.5001, Colour(0x000000), Colour(0xFFFFFF), 0, 0.58, 0.17, 0, 0.615}},
      {"Ooze", {1, 0, 0.5001, Colour(0x43FEFF), Colour(0x5B4639), 1.0001, 1, 0.15, 0.64, 0.82}},
      {"Red", {0.275, 0.225, 0.5001, Colour(0x0000FF), Colour(0x0000FF), 0.2301, 0.6, 0.15, 0.445, 0.67}},
      {"Topagraphic Map", {0.43, 1, 0.5, Colour(0xFFFF82), Colour(0x000071), 0, 0.465, 0.21, 0.83, 0.755}},
      {"Yellow", {0.275, 0.225, 0.5001, Colour(0x47FDFE), Colour(0x00FFFF), 0.2251, 0.6, 0.15, 0.335, 0.89}},
  };
  Effect effect = PaperCollage();
  testing::ExpectPresets(effect.get(), presets);
}

TEST(PaperCollage, LevelsSpreadOverTheGreyRange) {
  const struct {
    int32_t n;
    std::vector<int> levels;
  } cases[] = {
      {2, {0, 255}},
      {3, {0, 127, 255}},
      {5, {0, 63, 127, 191, 255}},
      {7, {0, 42, 85, 127, 170, 212, 255}},
      {8, {0, 36, 72, 109, 145, 182, 218, 254}},  // single-precision step: the top is 254
      {1, {0, 255}},                              // held to 2..8
      {100, {0, 36, 72, 109, 145, 182, 218, 254}},
  };
  for (const auto& c : cases) {
    uint8_t levels[8], map[256];
    BuildCollageLevels(0.5f, c.n, levels, map);
    EXPECT_EQ(std::vector<int>(levels, levels + c.levels.size()), c.levels) << c.n;
    EXPECT_EQ(map[0], 0);
    EXPECT_EQ(map[255], c.levels.back()) << c.n;
    for (int k = 1; k < 256; ++k) ASSERT_GE(map[k], map[k - 1]) << c.n << " grey " << k;
  }
}

// The first grey that maps onto the upper of two levels: the balance point
// m = trunc(255 (0.9 b + 0.05)), held to 1..254.
TEST(PaperCollage, BalanceMovesTheSplitBetweenLevels) {
  const struct {
    float balance;
    int firstUpper;
  } cases[] = {
      {0.5f, 127}, {1.0f, 242}, {0.0f, 12}, {0.815f, 199},
      {-1.0f, 1}, {5.0f, 254}, {std::numeric_limits<float>::quiet_NaN(), 1},
  };
  for (const auto& c : cases) {
    uint8_t levels[8], map[256];
    BuildCollageLevels(c.balance, 2, levels, map);
    int first = 256;
    for (int k = 255; k >= 0 && map[k] == 255; --k) first = k;
    EXPECT_EQ(first, c.firstUpper) << c.balance;
  }
  // Three levels, balance 0.5: grey 0..84 -> 0, the middle band, then 255.
  uint8_t levels[8], map[256];
  BuildCollageLevels(0.5f, 3, levels, map);
  EXPECT_EQ(map[84], 0);
  EXPECT_EQ(map[85], 127);
  EXPECT_EQ(map[127], 127);
  EXPECT_EQ(map[168], 127);
  EXPECT_EQ(map[169], 255);
}

// A one-byte image of the given rows ('#' 255, '.' 0).
void FillMask(ImageBuffer* mask, const std::vector<std::string>& rows) {
  ASSERT_TRUE(mask->Allocate(static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()), 1,
                             nullptr, kFormatGray8, false));
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t x = 0; x < rows[y].size(); ++x)
      *PixelAddress(mask, static_cast<int32_t>(x), static_cast<int32_t>(y), 0) = rows[y][x] == '#' ? 255 : 0;
}

int MaskAt(const ImageBuffer& mask, int x, int y) { return *PixelAddress(&mask, x, y, 0); }

TEST(PaperCollage, SmoothsAMaskByItsRoundedMeanWithItsEdgeRepeated) {
  ImageBuffer dot;
  FillMask(&dot, {".....", ".....", "..#..", ".....", "....."});
  ASSERT_TRUE(SmoothMask3x3(&dot, nullptr));
  // (255 + 5) * 455 >> 12 on the 3 x 3 around the dot, 0 beyond.
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x)
      EXPECT_EQ(MaskAt(dot, x, y), (std::abs(x - 2) <= 1 && std::abs(y - 2) <= 1) ? 28 : 0) << x << "," << y;

  // The left column repeated beyond the edge: six 255s around its pixels.
  ImageBuffer edge;
  FillMask(&edge, {"#...", "#...", "#..."});
  ASSERT_TRUE(SmoothMask3x3(&edge, nullptr));
  EXPECT_EQ(MaskAt(edge, 0, 1), (6 * 255 + 5) * 455 >> 12);
  EXPECT_EQ(MaskAt(edge, 0, 0), (6 * 255 + 5) * 455 >> 12);  // corner: the row above repeats too
  EXPECT_EQ(MaskAt(edge, 1, 1), (3 * 255 + 5) * 455 >> 12);
  EXPECT_EQ(MaskAt(edge, 3, 1), 0);

  // A four-byte image, or no temporary, leaves the mask alone.
  ImageBuffer colour;
  ASSERT_TRUE(colour.Allocate(3, 3, 4, nullptr, kFormatBgra8, false));
  EXPECT_FALSE(SmoothMask3x3(&colour, nullptr));
  FakeMemoryAllocator refusing;
  refusing.imagesBeforeRefusal = 0;
  refusing.blocksBeforeRefusal = 0;
  FakeVideoHost host;
  host.allocator = &refusing;
  {
    MemoryAllocator allocator(&host);
    ImageBuffer kept;
    FillMask(&kept, {"#..", "...", "..."});
    EXPECT_FALSE(SmoothMask3x3(&kept, &allocator));
    EXPECT_EQ(MaskAt(kept, 0, 0), 255);
  }
}

// Four-byte pictures of W x H, blue green red alpha.
struct Picture {
  Picture(int32_t width, int32_t height) { EXPECT_TRUE(image.Allocate(width, height, 4, nullptr, kFormatBgra8, false)); }
  void Set(int x, int y, int b, int g, int r) {
    uint8_t* p = PixelAddress(&image, x, y, 0);
    p[0] = static_cast<uint8_t>(b), p[1] = static_cast<uint8_t>(g), p[2] = static_cast<uint8_t>(r), p[3] = 255;
  }
  const uint8_t* At(int x, int y) const { return PixelAddress(&image, x, y, 0); }
  ImageBuffer image;
};

CollageLayout Layout(int32_t n, int32_t offset, float blend, float angle, float inverseAmount, int32_t field = 0) {
  CollageLayout layout;
  layout.balance = 0.5f;
  layout.levelCount = n;
  layout.shadowOffset = offset;
  layout.foreground = 0xFFFFFF;
  layout.background = 0x808080;
  layout.blendColors = blend;
  layout.angle = angle;
  layout.inverseAmount = inverseAmount;
  layout.field = field;
  return layout;
}

// The straight "over" of an opaque sheet of colour c onto the canvas.
int Over(int c) {
  Picture top(1, 1), bottom(1, 1);
  top.Set(0, 0, c, c, c);
  bottom.Set(0, 0, 0, 0, 0);
  Picture canvas(1, 1);
  EXPECT_TRUE(CopyImage(&bottom.image, &canvas.image));
  // Through the same routine the layers use: its rounding is its own.
  EXPECT_TRUE(CompositeImages(&canvas.image, &top.image, &canvas.image, false));
  return canvas.At(0, 0)[0];
}

TEST(PaperCollage, UniformGreyBecomesOneSheetOfItsLevel) {
  // Grey 200 with two levels lies on the upper level (255); with Blend
  // Colors 0 its sheet is the Foreground, with 1 the picture's own average.
  // The picture's own colour (for the averages) may differ from the grey
  // that places its pixels: its even columns take `colour`, its odd ones
  // `colour` + `step`.
  const struct {
    int32_t n;
    int grey;
    float blend;
    int expected;  // every colour channel before the "over"
    int colour = -1, step = 0;  // -1: the grey
  } cases[] = {
      {2, 200, 0.0f, (((255 * 255 + 128 * 0) >> 8) * 255) >> 8},
      {2, 60, 0.0f, (((255 * 0 + 128 * 255) >> 8) * 255) >> 8},
      {2, 200, 1.0f, (200 * 255) >> 8},
      {3, 128, 0.5f, ((((255 * 127 + 128 * 128) >> 8) * 128) + 128 * 127) >> 8},
      // Blend 0.5 weighs the sheet 128 and the average 127 (trunc(127.5)).
      {2, 200, 0.5f, (254 * 128 + 61 * 127) >> 8, 61},
      // An average of 60.5 is truncated.
      {2, 200, 1.0f, (60 * 255) >> 8, 60, 1},
  };
  for (const auto& c : cases) {
    Picture picture(6, 4), grey(6, 4);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x) {
        const int own = c.colour < 0 ? c.grey : c.colour + (x % 2) * c.step;
        picture.Set(x, y, own, own, own);
        grey.Set(x, y, c.grey, c.grey, c.grey);
      }
    ASSERT_TRUE(ComposeCollageLayers(&picture.image, &grey.image, Layout(c.n, 0, c.blend, 0, 1), nullptr));
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x)
        for (int ch = 0; ch < 3; ++ch) ASSERT_EQ(grey.At(x, y)[ch], Over(c.expected)) << c.n << " " << c.grey;
  }
}

// The layering written out as it is laid down: n level masks, a canvas, a
// layer image and a work mask all padded by n f o on every side, each sheet
// (and before it its shadow) a filled layer image whose alpha is the work
// mask, composited over the whole canvas by the compositing routine; the
// window in the middle is the result. The work mask starts clear and is
// smoothed whole, its edge repeated.
std::vector<uint8_t> ModelLayers(const ImageBuffer& picture, const ImageBuffer& grey, const CollageLayout& layout) {
  const int32_t n = layout.levelCount;
  uint8_t levels[8], map[256];
  BuildCollageLevels(layout.balance, n, levels, map);
  const int32_t W = std::min(picture.width, grey.width), H = std::min(picture.height, grey.height);
  std::vector<ImageBuffer> masks(n);
  uint32_t sums[8][3] = {}, counts[8] = {};
  for (int32_t i = 0; i < n; ++i) {
    EXPECT_TRUE(masks[i].Allocate(W, H, 1, nullptr, kFormatGray8, false));
    EXPECT_TRUE(FillImage(&masks[i], 0));
  }
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) {
      const int q = map[PixelAddress(&grey, x, y, 0)[2]];
      const uint8_t* p = PixelAddress(&picture, x, y, 0);
      for (int32_t i = 0; i < n; ++i) {
        if (q >= levels[i]) *PixelAddress(&masks[i], x, y, 0) = 255;
        if (q == levels[i]) {
          for (int c = 0; c < 3; ++c) sums[i][c] += p[c];
          ++counts[i];
        }
      }
    }
  const int32_t o = layout.shadowOffset, f = layout.field ? 2 : 1;
  const int32_t pad = n * f * o;
  ImageBuffer canvas, layer, work;
  EXPECT_TRUE(canvas.Allocate(W + 2 * pad, H + 2 * pad, 4, nullptr, kFormatBgra8, false));
  EXPECT_TRUE(layer.Allocate(W + 2 * pad, H + 2 * pad, 4, nullptr, kFormatBgra8, false));
  EXPECT_TRUE(work.Allocate(W + 2 * pad, H + 2 * pad, 1, nullptr, kFormatGray8, false));
  EXPECT_TRUE(FillImage(&canvas, static_cast<uint32_t>(layout.background) | 0xFF000000u));
  EXPECT_TRUE(FillImage(&work, 0));
  const int beta = std::clamp(static_cast<int>(255.0 * layout.blendColors), 0, 255);
  const int alpha = std::clamp(static_cast<int>(255.0 * layout.inverseAmount), 0, 255);
  const float cosine = static_cast<float>(std::cos(static_cast<double>(layout.angle)));
  const float sine = static_cast<float>(std::sin(static_cast<double>(layout.angle)));
  const int32_t dx = f * static_cast<int32_t>(cosine * static_cast<double>(o));
  const int32_t dy = static_cast<int32_t>(sine * static_cast<double>(o));
  // Red, green, blue of a 0x00BBGGRR colour.
  const auto part = [](int32_t colour, int c) { return (colour >> (8 * c)) & 0xFF; };
  const auto lay = [&](uint32_t value, int32_t i, int32_t x, int32_t y) {
    EXPECT_TRUE(FillImage(&layer, value));
    EXPECT_TRUE(CopyRect(&masks[i], &work, 0, 0, x, y, W, H));
    return &layer;
  };
  int shadow[3] = {0, 0, 0};  // red, green, blue
  for (int32_t i = 0; i < n; ++i) {
    int colour[3];
    for (int c = 0; c < 3; ++c) {
      const int average = counts[i] ? static_cast<int>(sums[i][2 - c] / counts[i]) : 0;  // the picture is B, G, R
      const int d = (part(layout.foreground, c) * levels[i] + part(layout.background, c) * (255 - levels[i])) >> 8;
      colour[c] = (d * (255 - beta) + average * beta) >> 8;
      shadow[c] = (colour[c] * alpha + shadow[c] * (255 - alpha)) >> 8;
    }
    if (o != 0) {
      lay(static_cast<uint32_t>((shadow[2] << 16) | (shadow[1] << 8) | shadow[0]), i, pad + dx, pad + dy);
      EXPECT_TRUE(SmoothMask3x3(&work, nullptr));
      EXPECT_TRUE(CopyChannel(&work, &layer, 0, 3));
      EXPECT_TRUE(CompositeImages(&canvas, &layer, &canvas, false));
    }
    lay(static_cast<uint32_t>((colour[0] << 16) | (colour[1] << 8) | colour[2]), i, pad, pad);
    EXPECT_TRUE(CopyChannel(&work, &layer, 0, 3));
    EXPECT_TRUE(CompositeImages(&canvas, &layer, &canvas, false));
  }
  std::vector<uint8_t> window;
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) window.insert(window.end(), PixelAddress(&canvas, pad + x, pad + y, 0),
                                                  PixelAddress(&canvas, pad + x, pad + y, 0) + 4);
  return window;
}

// Every byte of the layering against the model: levels, averages, blend,
// shadow colours and offsets by angle and field, with pictures of two sizes.
TEST(PaperCollage, LayeringMatchesThePaddedCanvasModel) {
  constexpr float kTwoPi = 2 * 3.1415925f;
  const struct {
    int32_t n, offset;
    float blend, angle, inverseAmount;
    int32_t field;
    int32_t foreground, background;
  } cases[] = {
      {2, 0, 0.0f, 0.0f, 1.0f, 0, 0xFFFFFF, 0x808080},
      {3, 1, 0.4f, kTwoPi * 0.415f, 0.35f, 0, 0x44FEFE, 0x400080},
      {5, 2, 1.0f, kTwoPi * 0.85f, 0.0f, 0, 0x0000FF, 0x5B4639},
      {8, 3, 0.2301f, kTwoPi * 0.15f, 0.6f, 1, 0xFCF986, 0xFF6800},
      {6, 2, 0.7f, kTwoPi * 0.6f, 1.0f, 1, 0x000000, 0xFFFFFF},
      {4, 5, 0.5f, kTwoPi * 0.3f, 0.8f, 0, 0xC08000, 0x00376F},  // a shadow beyond a third of the picture
  };
  for (const auto& c : cases) {
    Picture picture(19, 15), grey(17, 16);
    uint32_t state = static_cast<uint32_t>(c.n * 7 + c.offset);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 19; ++x) {
        state = state * 1664525u + 1013904223u;
        if (y < 15) picture.Set(x, y, static_cast<int>(state >> 24), 40 + 9 * x, 200 - 11 * y);
        // Grey in smooth regions with steps, as a blurred picture gives.
        const int v = std::clamp((x * 13 + y * 7 + (x / 5) * 40) % 256, 0, 255);
        if (x < 17) grey.Set(x, y, v, v, v);
      }
    CollageLayout layout = Layout(c.n, c.offset, c.blend, c.angle, c.inverseAmount, c.field);
    layout.foreground = c.foreground;
    layout.background = c.background;
    layout.balance = 0.43f;
    const std::vector<uint8_t> expected = ModelLayers(picture.image, grey.image, layout);
    ASSERT_TRUE(ComposeCollageLayers(&picture.image, &grey.image, layout, nullptr));
    testing::ExpectPixelsMatch(17, 15, [&grey](int32_t x, int32_t y) { return grey.At(x, y); }, expected,
                               std::to_string(c.n) + " levels, offset " + std::to_string(c.offset));
  }
}

// A host allocator whose images come filled with a pattern, as reused
// memory would: a work image that must start clear has to be cleared.
class DirtyAllocator : public FakeMemoryAllocator {
 public:
  bool AllocImage(uint8_t** pixels, int32_t width, int32_t height, int32_t bytesPerPixel,
                  int32_t* rowBytes) override {
    if (!FakeMemoryAllocator::AllocImage(pixels, width, height, bytesPerPixel, rowBytes)) return false;
    std::memset(*pixels, 0xA5, static_cast<size_t>(*rowBytes) * height);
    return true;
  }
};

// A bright block (columns 0..5) on a dark 16 x 8 picture, the same in both.
void DrawBlock(Picture* picture, Picture* grey) {
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) {
      const int v = x < 6 ? 255 : 0;
      picture->Set(x, y, v, v, v);
      grey->Set(x, y, v, v, v);
    }
}

// A bright block (columns 0..5) on a dark picture, 16 x 8: one sheet above
// the bottom one. Shadows are black (inverse amount 0) and fall `offset` = 3
// pixels away; the row through the middle shows where.
std::string ShadowRow(float angle, int32_t field, int row = 4) {
  Picture picture(16, 8), grey(16, 8);
  DrawBlock(&picture, &grey);
  DirtyAllocator dirty;
  FakeVideoHost host;
  host.allocator = &dirty;
  MemoryAllocator allocator(&host);
  EXPECT_TRUE(ComposeCollageLayers(&picture.image, &grey.image, Layout(2, 3, 0, angle, 0, field), &allocator));
  // Sheet 1 white-ish 'W', sheet 0 grey 'g', full shadow '#', partial ':'.
  const int white = Over(253), bottom = Over(126);
  std::string out;
  for (int x = 0; x < 16; ++x) {
    const int v = grey.At(x, row)[0];
    out += v == white ? 'W' : v == bottom ? 'g' : v < 10 ? '#' : ':';
  }
  return out;
}

TEST(PaperCollage, ShadowsFallByTheAngle) {
  constexpr float kTwoPi = 2 * 3.1415925f;
  // Angle 0: o columns to the right, smoothed at its far edge.
  EXPECT_EQ(ShadowRow(kTwoPi, 0), "WWWWWW##::gggggg");
  // Angle 0.5: to the left, under the block; the strip the shifted copy
  // leaves at the right edge keeps the bottom sheet's mask and darkens.
  EXPECT_EQ(ShadowRow(kTwoPi * 0.5f, 0), "WWWWWWgggggg::#:");
  // A field doubles the column shift.
  EXPECT_EQ(ShadowRow(kTwoPi, 1), "WWWWWW#####::ggg");
  // Angle 0.25: o rows up, under the block; the bottom rows keep the bottom
  // sheet's mask and darken, and what the smoothing spread beyond the right
  // edge on the first sheet's shadow bleeds back in faintly.
  EXPECT_EQ(ShadowRow(kTwoPi * 0.75f, 0, 2), "WWWWWW:gggggggg:");
  EXPECT_EQ(ShadowRow(kTwoPi * 0.75f, 0, 6), "WWWWWW#########:");
  // A field leaves the row shift as it is.
  EXPECT_EQ(ShadowRow(kTwoPi * 0.75f, 1, 2), "WWWWWW:gggggggg:");
  EXPECT_EQ(ShadowRow(kTwoPi * 0.75f, 1, 6), "WWWWWW#########:");
}

TEST(PaperCollage, ShadowColourKeepsTheSheetWithRedAndBlueExchanged) {
  // A red sheet (Foreground 0x0000FF) at inverse amount 1 throws a shadow of
  // its own colour scaled by 255/256, laid in with blue and red exchanged.
  Picture picture(16, 8), grey(16, 8);
  DrawBlock(&picture, &grey);
  CollageLayout layout = Layout(2, 3, 0, 0, 1);
  layout.foreground = 0x0000FF;
  layout.background = 0x000000;
  ASSERT_TRUE(ComposeCollageLayers(&picture.image, &grey.image, layout, nullptr));
  const uint8_t* sheet = grey.At(2, 4);
  const uint8_t* shadow = grey.At(7, 4);
  EXPECT_EQ(sheet[0], 0);
  EXPECT_EQ(sheet[2], Over((254 * 255) >> 8));
  EXPECT_EQ(shadow[0], Over((253 * 255) >> 8));  // the shadow's red, in blue's place
  EXPECT_EQ(shadow[2], 0);
}

TEST(PaperCollage, ShadowColourRunsOverTheLayersByTheInverseAmount) {
  // Each layer's shadow is its colour weighed by trunc(255 * inverse amount)
  // with the shadow before it weighed by the rest; red 200 in the
  // Background gives the bottom sheet, and so the first shadow, a colour.
  const struct {
    float inverseAmount;
    int backgroundRed;
  } cases[] = {{1.0f, 0}, {0.5f, 0}, {0.5f, 200}, {0.8f, 150}, {0.9f, 255}};
  for (const auto& c : cases) {
    Picture picture(16, 8), grey(16, 8);
    DrawBlock(&picture, &grey);
    CollageLayout layout = Layout(2, 3, 0, 0, c.inverseAmount);
    layout.foreground = 0x0000FF;
    layout.background = c.backgroundRed;
    ASSERT_TRUE(ComposeCollageLayers(&picture.image, &grey.image, layout, nullptr));
    const int alpha = static_cast<int>(255 * c.inverseAmount);
    const int bottom = (((c.backgroundRed * 255) >> 8) * 255) >> 8;
    const int top = (((255 * 255) >> 8) * 255) >> 8;  // the upper of two levels is 255
    const int first = (bottom * alpha) >> 8;
    const int second = (top * alpha + first * (255 - alpha)) >> 8;
    EXPECT_EQ(grey.At(7, 4)[0], Over(second)) << c.inverseAmount << " " << c.backgroundRed;
  }
}

// A sheet of colour c as it reaches the out frame: the final mix weighs the
// collage by 255/256 even when the plain picture's share is 0.
int Delivered(int c) { return testing::Blend8(Over(c), 255); }

std::vector<ParamEntry> Params(float rounding, float layers, float blend, float shadow, float angle = 0) {
  return {SliderEntry(rounding), SliderEntry(layers), SliderEntry(0.5f), ColourEntry(0xFFFFFF),
          ColourEntry(0x808080), SliderEntry(blend), SliderEntry(shadow), SliderEntry(angle),
          SliderEntry(0), SliderEntry(1)};
}

std::vector<uint8_t> RenderPixels(const std::vector<ParamEntry>& params, double progress, TestFrame* from,
                                  TestFrame* to, int32_t flags = kTimeProgressValid, int16_t fieldCode = 3) {
  TestFrame out(from->descriptor.width, from->descriptor.height, kFormatBgra8);
  FakeVideoHost host(params);
  const TimeRecord time = TimeAt(progress, flags, fieldCode);
  EXPECT_TRUE(PaperCollage()->Render(&host, &from->descriptor, &to->descriptor, &out.descriptor, &time));
  std::vector<uint8_t> pixels;
  for (int y = 0; y < out.descriptor.height; ++y)
    pixels.insert(pixels.end(), out.Row(y), out.Row(y) + 4 * out.descriptor.width);
  return pixels;
}

TEST(PaperCollage, RenderFadesTheLookInByTheMiddleOfTheFade) {
  // One clip throughout, so the cross-fade is that clip at every progress.
  TestFrame from(12, 8, kFormatBgra8), to(12, 8, kFormatBgra8);
  from.FillPattern(3);
  for (int y = 0; y < 8; ++y) std::memcpy(to.Row(y), from.Row(y), 48);
  const auto params = Params(0, 0, 0, 0);
  // Progress 0: the plain picture (f = 1). Progress 0.25 (amount 0.5) and
  // 0.5 (amount 1): the collage alone, two sheets by the grey.
  const std::vector<uint8_t> start = RenderPixels(params, 0.0, &from, &to);
  const std::vector<uint8_t> quarter = RenderPixels(params, 0.25, &from, &to);
  const std::vector<uint8_t> middle = RenderPixels(params, 0.5, &from, &to);
  EXPECT_EQ(quarter, middle);
  for (size_t i = 0; i < middle.size(); i += 4) {
    EXPECT_TRUE(middle[i] == Delivered(126) || middle[i] == Delivered(253)) << i;
    EXPECT_EQ(middle[i + 3], 255);
  }
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 12; ++x)
      for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(start[(y * 12 + x) * 4 + c], from.Pixel(x, y)[c], 2) << x << "," << y;
  // Progress 0.125 (amount 0.25): half of each.
  const std::vector<uint8_t> eighth = RenderPixels(params, 0.125, &from, &to);
  for (size_t i = 0; i < eighth.size(); ++i)
    if (i % 4 != 3) {
      EXPECT_NEAR(eighth[i], (start[i] + middle[i]) / 2.0, 3) << i;
    }
}

// Both clips white before column (or row) `at` and black from there on.
void SplitWhiteBlack(TestFrame* from, TestFrame* to, bool byRow, int at) {
  const uint8_t white[4] = {255, 255, 255, 255}, black[4] = {0, 0, 0, 255};
  for (int y = 0; y < from->descriptor.height; ++y)
    for (int x = 0; x < from->descriptor.width; ++x) {
      const uint8_t* v = (byRow ? y : x) < at ? white : black;
      from->SetPixel(x, y, v);
      to->SetPixel(x, y, v);
    }
}

TEST(PaperCollage, RenderDerivesBlurShadowAndLevelsFromTheHeight) {
  // 40 rows: Rounding 1 at amount 1 blurs with a tent of trunc(40 * 0.15) = 6
  // taps, Shadow 1 throws shadows trunc(40 * 0.03) = 1 pixel long.
  TestFrame from(24, 40, kFormatBgra8), to(24, 40, kFormatBgra8);
  SplitWhiteBlack(&from, &to, false, 12);
  const auto sharp = RenderPixels(Params(0, 0, 0, 0), 0.5, &from, &to);
  const auto blurred = RenderPixels(Params(1, 1, 0, 0), 0.5, &from, &to);
  const auto shadowed = RenderPixels(Params(0, 0, 0, 1), 0.5, &from, &to);
  auto row = [](const std::vector<uint8_t>& p, int y) {
    std::vector<int> r;
    for (int x = 0; x < 24; ++x) r.push_back(p[(y * 24 + x) * 4]);
    return r;
  };
  // Two levels: a hard edge at column 12.
  for (int x = 0; x < 24; ++x) EXPECT_EQ(row(sharp, 20)[x], x < 12 ? Delivered(253) : Delivered(126)) << x;
  // Eight levels over a blurred edge: intermediate sheets near it only.
  std::vector<int> b = row(blurred, 20);
  EXPECT_EQ(b[0], Delivered(252));  // the eighth level is 254
  EXPECT_EQ(b[23], Delivered(126));
  // The 6-tap tent leaves three columns between the outer sheets; these
  // levels are those of that tent (a 4-tap one gives 233, 179, 143).
  const std::vector<int> edge(b.begin() + 9, b.begin() + 14);
  EXPECT_EQ(edge, (std::vector<int>{b[0], Delivered(216), Delivered(180), Delivered(162), b[23]}));
  // A one-pixel black shadow at angle 0 (Angle slider 0), smoothed: the two
  // columns right of the edge darken, the rest is as without shadow.
  const std::vector<int> s = row(shadowed, 20), plain = row(sharp, 20);
  for (int x = 0; x < 24; ++x) {
    if (x == 12 || x == 13)
      EXPECT_LT(s[x], plain[x]) << x;
    else
      EXPECT_EQ(s[x], plain[x]) << x;
  }
  EXPECT_LT(s[12], s[13]);
}

TEST(PaperCollage, RenderFadesRoundingAndShadowAndCutsLayersAndBlurByTheirRules) {
  // 40 rows, a hard edge at column 12: renders that the rules make equal,
  // and one each that they keep apart.
  TestFrame from(24, 40, kFormatBgra8), to(24, 40, kFormatBgra8);
  SplitWhiteBlack(&from, &to, false, 12);
  const struct {
    const char* what;
    std::vector<ParamEntry> a, b;
    double progressA, progressB;
    bool same;
  } cases[] = {
      // Rounding fades: 1 at amount 0.5 is 0.5 at amount 1 (a 3-tap tent).
      {"rounding fades", Params(1, 1, 0, 0), Params(0.5f, 1, 0, 0), 0.25, 0.5, true},
      // Shadow fades: trunc(40 * 0.5 * 0.03) = 0, no shadow at amount 0.5.
      {"shadow fades", Params(0, 0, 0, 1), Params(0, 0, 0, 0), 0.25, 0.25, true},
      // Taps trunc(40 * 0.95 * 0.15) = 5 = trunc(40 * 0.84 * 0.15).
      {"blur taps", Params(0.95f, 1, 0, 0), Params(0.84f, 1, 0, 0), 0.5, 0.5, true},
      {"blur taps differ", Params(0.95f, 1, 0, 0), Params(1, 1, 0, 0), 0.5, 0.5, false},
      // Levels 2 + trunc(6 * 0.3) = 3 = 2 + trunc(6 * 0.2), over a blurred edge.
      {"three levels", Params(1, 0.3f, 0, 0), Params(1, 0.2f, 0, 0), 0.5, 0.5, true},
      {"four levels differ", Params(1, 0.3f, 0, 0), Params(1, 0.34f, 0, 0), 0.5, 0.5, false},
      // Rounding and Shadow a little above 1 render as computed: taps
      // trunc(40 * 1.2 * 0.15) = 7, shadows trunc(40 * 1.7 * 0.03) = 2 long.
      {"rounding above 1", Params(1.2f, 1, 0, 0), Params(1, 1, 0, 0), 0.5, 0.5, false},
      {"shadow above 1", Params(0, 0, 0, 1.7f), Params(0, 0, 0, 1), 0.5, 0.5, false},
      // What they make is bounded: the tent at its largest size, the shadow
      // at the picture's height (trunc(40 * 34 * 0.03) = 40).
      {"blur bounded", Params(1e30f, 1, 0, 0), Params(1e6f, 1, 0, 0), 0.5, 0.5, true},
      {"shadow bounded", Params(0, 0, 0, 1e30f), Params(0, 0, 0, 34), 0.5, 0.5, true},
      {"shadow bounded, not held", Params(0, 0, 0, 34), Params(0, 0, 0, 1), 0.5, 0.5, false},
  };
  for (const auto& c : cases) {
    const auto a = RenderPixels(c.a, c.progressA, &from, &to);
    const auto b = RenderPixels(c.b, c.progressB, &from, &to);
    EXPECT_EQ(a == b, c.same) << c.what;
  }
}

TEST(PaperCollage, RenderShadowLengthAndDirection) {
  // 60 rows, Shadow 1: trunc(60 * 0.03) = 1 pixel. A hard edge at column 12
  // (angle 0: the shadow falls right) and one at row 30 (Angle 0.25 sends
  // the shadow up, under the white half; 0.75 down, over the dark one).
  TestFrame from(24, 60, kFormatBgra8), to(24, 60, kFormatBgra8);
  SplitWhiteBlack(&from, &to, false, 12);
  const auto plain = RenderPixels(Params(0, 0, 0, 0), 0.5, &from, &to);
  const auto right = RenderPixels(Params(0, 0, 0, 1), 0.5, &from, &to);
  const auto at = [](const std::vector<uint8_t>& p, int x, int y, int width) { return p[(y * width + x) * 4]; };
  EXPECT_LT(at(right, 13, 30, 24), at(plain, 13, 30, 24));
  EXPECT_EQ(at(right, 14, 30, 24), at(plain, 14, 30, 24)) << "one pixel, smoothed one further";

  SplitWhiteBlack(&from, &to, true, 30);
  const auto flat = RenderPixels(Params(0, 0, 0, 0), 0.5, &from, &to);
  const auto up = RenderPixels(Params(0, 0, 0, 1, 0.25f), 0.5, &from, &to);
  const auto down = RenderPixels(Params(0, 0, 0, 1, 0.75f), 0.5, &from, &to);
  EXPECT_EQ(at(up, 12, 31, 24), at(flat, 12, 31, 24));
  EXPECT_LT(at(down, 12, 31, 24), at(flat, 12, 31, 24));

  // 70 rows: 2 pixels. Angle 1/12 is 330 degrees, whose sine, -0.5 to the
  // float, times 2 is -1 only with pi taken as 3.1415925 (3.1415927 gives
  // -0.99999...): the shadow goes one row up, under the white half.
  TestFrame tallFrom(24, 70, kFormatBgra8), tallTo(24, 70, kFormatBgra8);
  SplitWhiteBlack(&tallFrom, &tallTo, true, 35);
  const auto tallFlat = RenderPixels(Params(0, 0, 0, 0), 0.5, &tallFrom, &tallTo);
  const auto slanted = RenderPixels(Params(0, 0, 0, 1, 1.0f / 12), 0.5, &tallFrom, &tallTo);
  EXPECT_EQ(at(slanted, 12, 35, 24), at(tallFlat, 12, 35, 24));
}

// Layering whose images cannot be had leaves the smoothed grey picture,
// mixed back and opaque, and the render answers false: 40 rows, Rounding 1
// at amount 1 (a 6-tap tent), where the paper look alone is shown.
TEST(PaperCollage, LayeringThatCannotBeHadLeavesTheSmoothedGrey) {
  TestFrame clip(24, 40, kFormatBgra8);
  clip.FillPattern(6);
  ImageBuffer plain, grey;
  ASSERT_EQ(testing::ModelPlainPicture(clip, 0.5, 1, 0, &plain), 1.0f);
  ASSERT_TRUE(grey.Allocate(24, 40, 4, nullptr, kFormatBgra8, false));
  ASSERT_TRUE(GreyImage(&plain, &grey) && TentBlur(&grey, &grey, 6, 6, nullptr));
  const std::vector<uint8_t> expected = testing::ModelFinalMix(plain, grey, 0);

  const auto params = Params(1, 1, 0, 1);
  const TimeRecord time = TimeAt(0.5);
  // The layering's requests are the level image (the picture's size, one
  // byte per pixel) and those after it.
  FakeMemoryAllocator serving;
  FakeVideoHost host(params);
  host.allocator = &serving;
  TestFrame out(24, 40, kFormatBgra8);
  ASSERT_TRUE(PaperCollage()->Render(&host, &clip.descriptor, &clip.descriptor, &out.descriptor, &time));
  int32_t first = 0;
  for (; first < static_cast<int32_t>(serving.imageRequests.size()); ++first) {
    const auto& r = serving.imageRequests[first];
    if (r.width == 24 && r.height == 40 && r.bytesPerPixel == 1) break;
  }
  ASSERT_LT(first + 1, serving.requests) << "a level image and more";
  for (int32_t refused = first; refused < serving.requests; ++refused) {
    FakeMemoryAllocator refusing;
    refusing.refusedRequest = refused;
    host.allocator = &refusing;
    EXPECT_FALSE(PaperCollage()->Render(&host, &clip.descriptor, &clip.descriptor, &out.descriptor, &time));
    std::vector<uint8_t> pixels;
    for (int y = 0; y < 40; ++y) pixels.insert(pixels.end(), out.Row(y), out.Row(y) + 4 * 24);
    EXPECT_EQ(pixels, expected) << "refusing request " << refused;
    testing::ExpectAllGivenBack(refusing);
  }
}

}  // namespace
}  // namespace tw
