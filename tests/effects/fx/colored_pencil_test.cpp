/*
 * Tests the colored pencil transition effect: its slider descriptions and presets, the tone table
 * builder, the pencil shading pass and a whole render. BuildPencilToneTable is checked entry by
 * entry against ExtendedTone, under each x87 precision a caller might have set, using the
 * X87Precision guard to set and restore the control word. ShadePencil is checked against a
 * per-byte neighbourhood rule on padded copies. ModelRender chains the weighted blend,
 * edge-preserving smoothing, the same tone rule, colour adjustment and a final integer mix, and
 * Render must match it. The last tests cover a null incoming clip, a failing padded copy and the
 * balance of host allocations.
 */
#include "effects/fx/colored_pencil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "effects/engine/memory_allocator.h"
#include "effects/engine/routines/blends.h"
#include "effects/engine/routines/color_adjust.h"
#include "effects/engine/routines/edge_preserving_smooth.h"
#include "effects/engine/routines/median_sharpen.h"
#include "effects/engine/transition_curve.h"
#include "primitives/core/memory.h"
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

using testing::Effect;

Effect ColoredPencil() { return testing::MakeEffect(kEffectColoredPencil); }

TEST(ColoredPencil, DescribesItsEightSliders) {
  // Each row gives a slider's name, its default as a fraction, its range and two more numbers that
  // ExpectParams compares as written; the defaults are the same values as kDefaults below.
  const testing::ParamRow rows[] = {
      testing::SliderParam("Color Shift", 0.385f, -100, 100, 0, 0),
      testing::SliderParam("Color", 0.58f, -100, 100, 66, 0),
      testing::SliderParam("Brightness", 0.735f, -100, 100, 132, 0),
      testing::SliderParam("Contrast", 0.735f, -100, 100, 198, 0),
      testing::SliderParam("Details", 0.0f, 0, 100, 0, 90),
      testing::SliderParam("Fill", 0.825f, 0, 100, 66, 90),
      testing::SliderParam("Tempo", 0.735f, 0, 100, 132, 90),
      testing::SliderParam("Cross Fade", 0.735f, 0, 100, 198, 90),
  };
  Effect effect = ColoredPencil();
  EXPECT_STREQ(effect->GetName(), "Colored Pencil");
  EXPECT_EQ(effect->GetFlags(), 706);
  testing::ExpectParams(effect.get(), rows);
}

TEST(ColoredPencil, OffersItsTenPresets) {
  // Each preset holds one value per slider, in the order of the rows in the test above.
  const testing::PresetRow<8> presets[] = {
      {"Colored Lines", {0.5001, 0.5001, 0.405, 0.82, 0.265, 0, 0.1, 0.725}},
      {"Dark Colors", {0.495, 1, 0.315, 0.395, 1, 1, 0.2951, 0.705}},
      {"Faded", {0.705, 0.46, 0.775, 0.325, 0.7001, 0.34, 0.115, 0.795}},
      {"Night", {0.505, 0.69, 0, 0.695, 0.25, 1, 0.15, 0.68}},
      {"Pastels", {0.5001, 1, 0.795, 0.48, 0, 1, 0.195, 0.58}},
      {"Pencil Fill", {0.5001, 0.64, 0.38, 0.735, 0, 0.495, 0.255, 0.36}},
      {"Penciled Lines", {0.5001, 0, 0.4201, 1.0001, 0.385, 0, 0.72, 0.65}},
      {"Rubbed Charcoal", {0.5001, 0, 0.665, 0.6, 0, 1, 0.81, 0.545}},
      {"Silky Fog", {0.425, 0.575, 0.53, 0.415, 0, 0.5001, 0.1501, 0.61}},
      {"Strange Dream", {0, 1, 0.79, 0.59, 0.67, 0.5001, 0.1951, 0.69}},
  };
  Effect effect = ColoredPencil();
  testing::ExpectPresets(effect.get(), presets);
}

TEST(ColoredPencil, ToneTable) {
  static uint8_t table[kPencilToneTableBytes];
  // Each case names a table entry by j, the pixel's own level, and i, the largest difference to
  // its neighbours, with paleness P scaling how far flat areas move toward white.
  const struct {
    float paleness;
    int32_t j, i, value;
  } cases[] = {
      // Fill 1 at full amount (P = 0.3): flat areas 30% of the way to white.
      {0.3f, 0, 0, 76}, {0.3f, 100, 0, 146}, {0.3f, 200, 0, 216}, {0.3f, 255, 0, 255},
      // Fill 0 or no look (P = 1): flat areas white.
      {1, 0, 0, 255}, {1, 99, 0, 255}, {1, 254, 0, 255},
      // Below 100 (m = 0) an edge only holds the value back toward j:
      // 156 / (1 + 255 / 30) + 99.
      {1, 99, 255, 115},
      // m = 1: 155 / (1 + 10 / (3 sqrt 101)) - 10 + 100.
      {1, 100, 10, 206},
      // m = 1 and m = 2 next to strong edges: below the own level, then 0.
      {1, 150, 100, 78}, {1, 100, 255, 0}, {1, 255, 255, 0}, {0.3f, 200, 200, 82},
  };
  for (const auto& c : cases) {
    BuildPencilToneTable(c.paleness, table);
    // The table is one byte per (j, i) pair, laid out row by row with j selecting a row of 256
    // entries.
    EXPECT_EQ(table[c.j * 256 + c.i], c.value) << c.paleness << " j " << c.j << " i " << c.i;
  }
}

// The x87 control word, and a guard that holds a precision control (bits 8
// and 9: 0x000 24 bits, 0x200 53 bits, 0x300 64 bits) while it lives.
uint16_t X87ControlWord() {
  uint16_t word = 0;
  // fnstcw writes the current control word to memory without checking for pending exceptions.
  __asm__ __volatile__("fnstcw %0" : "=m"(word) : : "memory");
  return word;
}
// fldcw loads the whole control word from memory, so every bit of word takes effect.
void SetX87ControlWord(uint16_t word) { __asm__ __volatile__("fldcw %0" : : "m"(word) : "memory"); }
class X87Precision {
 public:
  // Keeps every bit of the caller's word except bits 8 and 9, which come from control; control is
  // OR'd in, so it must hold only those two bits.
  explicit X87Precision(uint16_t control) : saved_(X87ControlWord()) {
    SetX87ControlWord(static_cast<uint16_t>((saved_ & ~0x0300) | control));
  }
  // The full saved word is reloaded, so leaving the scope, including through a failed ASSERT
  // returning early, gives the caller back its exact state.
  ~X87Precision() { SetX87ControlWord(saved_); }

 private:
  // The control word as it was before the guard was built.
  uint16_t saved_;
};

// One entry worked step by step in extended precision (each operation
// rounded to a 64-bit mantissa), from the single-precision square root.
__attribute__((noinline)) int ExtendedTone(float paleness, int32_t j, int32_t i) {
  // std::sqrt on a float argument returns a float, so the root is rounded to single precision
  // before being widened, matching the builder's input.
  volatile long double s = std::sqrt(static_cast<float>(j + 1));
  // Each intermediate is volatile so it is stored and reloaded as a long double, rounding at every
  // step rather than carrying a wider value between operations.
  volatile long double thrice = 3.0L * s;
  volatile long double ratio = static_cast<long double>(i) / thrice;
  volatile long double divisor = 1.0L + ratio;
  volatile long double falloff = static_cast<long double>(255 - j) / divisor;
  // j / 100 is integer division, so the edge darkening factor m is 0 below 100, 1 from 100 to 199
  // and 2 from 200 up.
  volatile long double darkened = falloff - static_cast<long double>((j / 100) * i);
  volatile long double scaled = darkened * static_cast<long double>(paleness);
  const long double y = scaled + static_cast<long double>(j);
  // Clamps to 0..255, then truncates toward zero, so 146.5 becomes 146.
  return y <= 0 ? 0 : y >= 255 ? 255 : static_cast<int>(y);
}

// Every entry against the extended-precision model, whatever precision the
// calling process runs the x87 with, which the build leaves as it found it.
TEST(ColoredPencil, ToneTableIsComputedInExtendedPrecision) {
  static uint8_t table[kPencilToneTableBytes];
  static int model[kPencilToneTableBytes];
  // Fill 0: 252 / (1 + 8 / 6) + 3 is 111 exactly, 110.999... in extended
  // precision; double precision gives 111.
  {
    // The caller runs at 53-bit precision here; the builder must leave the control word exactly as
    // it found it.
    const X87Precision caller(0x0200);
    const uint16_t before = X87ControlWord();
    BuildPencilToneTable(1.0f, table);
    EXPECT_EQ(X87ControlWord(), before);
  }
  // With the caller still at double precision, this entry only comes out 110 if the builder does
  // its arithmetic at 64-bit precision.
  EXPECT_EQ(table[3 * 256 + 8], 110);
  // 7.5 and -2.0 lie outside the slider range and push many entries into the 255 and 0 clamps.
  for (const float p : {1.0f, 0.3f, 0.5775f, 7.5f, -2.0f}) {
    {
      // The model is built with the x87 at full precision, so ExtendedTone rounds each step to a
      // 64-bit mantissa.
      const X87Precision extended(0x0300);
      for (int32_t k = 0; k < kPencilToneTableBytes; ++k) model[k] = ExtendedTone(p, k / 256, k % 256);
    }
    // Precision control values for 24, 53 and 64-bit mantissas, the three settings a calling
    // process might have.
    for (const uint16_t caller : {0x0000, 0x0200, 0x0300}) {
      // Filling with 0xCD makes any entry the builder skips show up as a mismatch.
      std::memset(table, 0xCD, sizeof table);
      {
        const X87Precision precision(caller);
        BuildPencilToneTable(p, table);
        // Only the precision bits are compared, since the guard set just those.
        ASSERT_EQ(X87ControlWord() & 0x0300, caller) << "the precision control is restored";
      }
      for (int32_t k = 0; k < kPencilToneTableBytes; ++k)
        ASSERT_EQ(table[k], model[k]) << p << " j " << k / 256 << " i " << k % 256 << " caller " << caller;
    }
  }
  // Fill 0 has seven entries that double precision puts one level higher.
  int higher = 0;
  // The guard lives to the end of the test, so ExtendedTone below runs at full precision while y
  // is computed in double variables.
  const X87Precision extended(0x0300);
  for (int32_t j = 0; j < 256; ++j)
    for (int32_t i = 0; i < 256; ++i) {
      const double s = std::sqrt(static_cast<float>(j + 1));
      const double y = (255 - j) / (1 + i / (3 * s)) - (j / 100) * i + j;
      // The comparison yields a bool, added as 0 or 1, counting entries where the double result
      // differs.
      higher += static_cast<int>(std::clamp(y, 0.0, 255.0)) != ExtendedTone(1.0f, j, i);
    }
  EXPECT_EQ(higher, 7);
}

// The picture byte at (x, y), edges replicated.
uint8_t At(const ImageBuffer& image, int32_t x, int32_t y, int b) {
  return testing::ReplicatedAt(image, x, y, b);
}

// Every width from 1 to 40 (pixels in fours and the rest one by one) on
// random pictures, against the rule written per byte, with a table that
// mixes both indices.
TEST(ColoredPencil, ShadeMatchesThePlainRuleAtEveryWidth) {
  static uint8_t table[kPencilToneTableBytes];
  // Mixing the high byte (j) into each value means a lookup with the wrong j or the wrong i
  // returns a different byte.
  for (int32_t i = 0; i < kPencilToneTableBytes; ++i) table[i] = static_cast<uint8_t>(i * 7 + (i >> 8) * 13);
  for (int32_t width = 1; width <= 40; ++width) {
    // Heights of 1 to 4 rows, so single-row pictures and the top and bottom replicated edges are
    // covered.
    const int32_t height = 1 + width % 4;
    ImageBuffer picture, padded, out;
    testing::MakeImage(&picture, width, height, 4, kFormatBgra8, static_cast<uint32_t>(width));
    // A one-pixel border on every side lets ShadePencil read neighbours beyond the picture's
    // edges.
    MakePaddedCopy(&picture, &padded, 1, 1);
    testing::MakeImage(&out, width, height, 4, kFormatBgra8, 99);
    ASSERT_TRUE(ShadePencil(&padded, &out, table));
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) {
        for (int b = 0; b < 3; ++b) {
          int32_t d = 0;
          for (int32_t dy = -1; dy <= 1; ++dy)
            for (int32_t dx = -1; dx <= 0; ++dx) d = std::max(d, std::abs(At(picture, x, y, b) - At(picture, x + dx, y + dy, b)));
          ASSERT_EQ(*testing::Byte(out, x, y, b), table[At(picture, x, y, b) * 256 + d])
              << width << " wide at " << x << "," << y << "," << b;
        }
        // The alpha byte is passed through unchanged.
        ASSERT_EQ(*testing::Byte(out, x, y, 3), At(picture, x, y, 3));
      }
  }
}

TEST(ColoredPencil, ShadeLooksLeftAndAboveAndBelowButNotRight) {
  // A one-pixel vertical line at column 3 of a flat picture.
  ImageBuffer picture, padded, out;
  picture.Allocate(7, 5, 4, nullptr, kFormatBgra8, false);
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 7; ++x) {
      uint8_t* p = testing::Byte(picture, x, y, 0);
      p[0] = p[1] = p[2] = x == 3 ? 200 : 60;
      // Alpha differs per pixel so a copy from the wrong place would be caught.
      p[3] = static_cast<uint8_t>(10 * x + y);
    }
  MakePaddedCopy(&picture, &padded, 1, 1);
  out.Allocate(7, 5, 4, nullptr, kFormatBgra8, false);
  // A table that shows the difference it was looked up with.
  static uint8_t table[kPencilToneTableBytes];
  for (int32_t j = 0; j < 256; ++j)
    for (int32_t i = 0; i < 256; ++i) table[j * 256 + i] = static_cast<uint8_t>(i);
  ASSERT_TRUE(ShadePencil(&padded, &out, table));
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 7; ++x) {
      // Column 3 is 200 against a left neighbour of 60, giving 140; column 4 sees column 3 on its
      // left, also 140; column 2 does not look right, so it gets 0.
      const int d = x == 3 || x == 4 ? 140 : 0;  // the line itself and its right neighbour
      for (int b = 0; b < 3; ++b) EXPECT_EQ(*testing::Byte(out, x, y, b), d) << x << "," << y;
      EXPECT_EQ(*testing::Byte(out, x, y, 3), 10 * x + y);
    }

  // A single bright pixel: it reaches the pixels to its right in the rows
  // above, below and its own; the first row and column see replicated edges.
  ImageBuffer dot;
  dot.Allocate(4, 4, 4, nullptr, kFormatBgra8, false);
  std::memset(dot.data, 0, static_cast<size_t>(dot.rowBytes) * 4);
  // Only channel 1 of pixel (0,0) is set, to 90.
  testing::Byte(dot, 0, 0, 1)[0] = 90;
  MakePaddedCopy(&dot, &padded, 1, 1);
  ASSERT_TRUE(ShadePencil(&padded, &out, table));
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x)
      EXPECT_EQ(*testing::Byte(out, x, y, 1), (x == 0 || x == 1) && y <= 1 ? 90 : 0) << x << "," << y;
  // dst larger than the padded copy's inner picture: only the inner size.
  ImageBuffer wide;
  wide.Allocate(6, 6, 4, nullptr, kFormatBgra8, false);
  std::memset(wide.data, 7, static_cast<size_t>(wide.rowBytes) * 6);
  // wide was filled with 7, so any byte beyond the 4 by 4 inner picture still holding 7 shows
  // nothing was written there.
  ASSERT_TRUE(ShadePencil(&padded, &wide, table));
  EXPECT_EQ(*testing::Byte(wide, 4, 0, 0), 7);
  EXPECT_EQ(*testing::Byte(wide, 0, 4, 0), 7);
  ImageBuffer grey;
  grey.Allocate(4, 4, 1, nullptr, kFormatGray8, false);
  // A one-channel grey image is refused both as source and as destination.
  EXPECT_FALSE(ShadePencil(&grey, &out, table));
  EXPECT_FALSE(ShadePencil(&padded, &grey, table));
}

struct Sliders {
  // One float per slider, in the order the effect's table lists them.
  float colorShift, color, brightness, contrast, details, fill, tempo, crossFade;
};
constexpr Sliders kDefaults = {0.385f, 0.58f, 0.735f, 0.735f, 0.0f, 0.825f, 0.735f, 0.735f};

std::vector<ParamEntry> Params(const Sliders& s) {
  // Turns the eight values into host parameter entries in table order.
  return {SliderEntry(s.colorShift), SliderEntry(s.color),   SliderEntry(s.brightness),
          SliderEntry(s.contrast),   SliderEntry(s.details), SliderEntry(s.fill),
          SliderEntry(s.tempo),      SliderEntry(s.crossFade)};
}

TEST(ColoredPencil, ReadsItsEightSlidersInTableOrder) {
  // The effect must read exactly eight slider parameters, one after another in table order.
  testing::ExpectParamReads(kEffectColoredPencil, Params(kDefaults), testing::ReadsInOrder(8, kParamSlider));
}

// The pipeline written out plainly from the Part's steps. The smoothing,
// colour adjustment and cross-fade routines are proven on their own and
// called here; the values handed to them, the tone table, the
// neighbourhood, the final mix and the alpha are this model's own.
std::vector<uint8_t> ModelRender(TestFrame& from, TestFrame& to, const Sliders& s, double progress,
                                 int32_t field) {
  ImageBuffer fromView, toView, plain, smooth;
  fromView.WrapFrame(&from.descriptor);
  toView.WrapFrame(&to.descriptor);
  const int32_t w = fromView.width, h = fromView.height;
  // The curve turns progress, Cross Fade and Tempo into the effect amount and the weight of the
  // incoming clip.
  const TransitionCurveValues curve = TransitionCurve(static_cast<float>(progress), s.crossFade, s.tempo);
  const double a = curve.amount;
  plain.Allocate(w, h, 4, nullptr, kFormatBgra8, false);
  // The plain picture mixes the outgoing clip at 1 - weight with the incoming clip at weight.
  EXPECT_TRUE(WeightedBlend(&fromView, &toView, &plain, 1 - curve.weight, curve.weight));

  // Pulls a slider value toward 0.5 by the amount: with amount 0.5, 0.735 becomes 0.6175, and with
  // amount 0 every slider reads 0.5.
  auto fade = [a](double v) { return static_cast<float>(a * (v - 0.5) + 0.5); };
  // Details 0 gives 0.85 and Details 1 gives 0, later mapped to 0.5 x details + 0.1 for the
  // smoothing.
  const double details = 0.85 * (1 - static_cast<double>(s.details));
  // Colour Shift is squeezed into 0.35 to 0.65 around 0.5 before fading.
  const float shift = static_cast<float>(0.3 * (s.colorShift - 0.5) + 0.5);
  // Paleness runs from 1 (Fill 0 or amount 0) down to 0.3 when amount times Fill is 1; Fill 0.825
  // at amount 1 gives 0.4225, rounded through float.
  const double paleness = static_cast<float>(0.7 * (1 - a * s.fill) + 0.3);
  const double contrast = fade(s.contrast);
  // Contrast 0.5 gives (0.75)^2 = 0.5625.
  const float c = static_cast<float>((0.5 * contrast + 0.5) * (0.5 * contrast + 0.5));
  // At contrast 0.5 and faded brightness 0.5: 0.5 x 0.265 + 0.235 = 0.3675.
  const float b = static_cast<float>(fade(s.brightness) * (0.4 - 0.27 * contrast) + 0.3 - 0.13 * contrast);

  smooth.Allocate(w, h, 4, nullptr, kFormatBgra8, false);
  // The smoothing target starts zeroed, so any byte the smoother leaves unwritten is a known
  // value.
  std::memset(smooth.data, 0, static_cast<size_t>(smooth.rowBytes) * h);
  SmoothingTables tables;
  MemoryAllocator allocator(nullptr);
  // The field number is passed as a byte; the test cases rely on it changing the smoothing window.
  EXPECT_TRUE(EdgePreservingSmooth(&tables, &plain, &smooth, &allocator, 1.0f,
                                   static_cast<float>(0.5f * static_cast<float>(details) + 0.1f), 0.2f, 0.0f,
                                   static_cast<uint8_t>(field)));
  ImageBuffer shaded;
  shaded.Allocate(w, h, 4, nullptr, kFormatBgra8, false);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      for (int ch = 0; ch < 3; ++ch) {
        const int j = At(smooth, x, y, ch);
        int d = 0;
        for (int32_t dy = -1; dy <= 1; ++dy)
          for (int32_t dx = -1; dx <= 0; ++dx) d = std::max(d, std::abs(j - At(smooth, x + dx, y + dy, ch)));
        // The root is taken from a float, like the table builder's, before widening to double.
        const double root = std::sqrt(static_cast<float>(j + 1));
        // The tone rule of the table, written inline with d in place of i.
        const double v = ((255 - j) / (1 + d / (3 * root)) - (j / 100) * d) * paleness + j;
        *testing::Byte(shaded, x, y, ch) = static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
      }
      *testing::Byte(shaded, x, y, 3) = At(smooth, x, y, 3);
    }
  // Colour adjustment runs in place on the shaded picture.
  EXPECT_TRUE(ColorAdjust(&shaded, &shaded, c, b, fade(s.color), fade(shift), nullptr));
  // Both weights are truncated to 0..255 and the mix divides by 256, so at amount 1 a shaded 200
  // comes out as 200 x 255 >> 8 = 199.
  const int wf = static_cast<int>((1 - curve.amount) * 255), ws = static_cast<int>(curve.amount * 255);
  std::vector<uint8_t> out;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      for (int ch = 0; ch < 3; ++ch)
        out.push_back(static_cast<uint8_t>((*testing::Byte(plain, x, y, ch) * wf + *testing::Byte(shaded, x, y, ch) * ws) >> 8));
      // Output alpha is 255 whatever the input alpha is; DrawScene uses 99 so a copied alpha would
      // fail.
      out.push_back(255);
    }
  return out;
}

// Flat patches (which the pencil pales), hard edges and lines of several
// widths, and gentle noise, in colours that differ per channel.
void DrawScene(TestFrame* frame, uint32_t seed) {
  uint32_t state = seed;
  for (int32_t y = 0; y < frame->descriptor.height; ++y)
    for (int32_t x = 0; x < frame->descriptor.width; ++x) {
      // Linear congruential step on 32-bit unsigned state, which wraps by definition.
      state = state * 1664525u + 1013904223u;
      // The top three bits give noise of 0 to 7, so 230 + 7 stays within a byte.
      const int noise = static_cast<int>(state >> 29);
      // A checkerboard of 8 by 10 patches.
      const bool patch = (x / 8 + y / 10) % 2 != 0;
      // Every 13 columns a line starts, alternately 1 and 2 pixels wide.
      const bool line = (x % 13) < 1 + (x / 13) % 2;
      const uint8_t v[4] = {static_cast<uint8_t>((patch ? 180 : 50) + noise),
                            static_cast<uint8_t>((line ? 230 : 110) + noise),
                            static_cast<uint8_t>((patch != line ? 30 : 140) + noise), 99};
      frame->SetPixel(x, y, v);
    }
}

TEST(ColoredPencil, EveryPipelineStepMatchesThePlainModel) {
  Sliders noFill = kDefaults;
  noFill.fill = 0;
  Sliders fullFill = kDefaults;
  // The comma operator runs both assignments in one statement.
  fullFill.fill = 1, fullFill.details = 1;
  Sliders colours = kDefaults;
  colours.colorShift = 0.9f, colours.color = 0.2f, colours.brightness = 0.3f, colours.contrast = 0.95f;
  colours.details = 0.6f;
  Sliders quick = colours;
  quick.tempo = 0, quick.crossFade = 1;
  const struct {
    const char* what;
    int32_t width, height, field;
    Sliders sliders;
    double progress;
  } cases[] = {
      {"defaults at mid-transition", 30, 40, 0, kDefaults, 0.5},
      {"Fill 0: flat areas white", 30, 40, 0, noFill, 0.5},
      {"Fill 1, Details 1", 30, 40, 0, fullFill, 0.5},
      {"colour sliders away from neutral", 30, 40, 0, colours, 0.5},
      // The smoothing window is 3 taps for 150 rows, 7 for a field of them.
      {"field of 150 rows", 12, 150, 1, colours, 0.5},
      {"frame of 150 rows", 12, 150, 0, colours, 0.5},
      {"amount 0.6: a linear mix with the plain picture", 30, 40, 0, quick, 0.3},
      {"amount 0.1", 30, 40, 0, quick, 0.05},
  };
  for (const auto& c : cases) {
    TestFrame from(c.width, c.height, kFormatBgra8), to(c.width, c.height, kFormatBgra8),
        out(c.width, c.height, kFormatBgra8);
    DrawScene(&from, 1);
    DrawScene(&to, 2);
    FakeVideoHost host(Params(c.sliders));
    // Builds the time record for this progress, as a frame or as the given field.
    const TimeRecord time = testing::FrameOrFieldAt(c.progress, c.field, 1);
    ASSERT_TRUE(ColoredPencil()->Render(&host, &from.descriptor, &to.descriptor, &out.descriptor, &time)) << c.what;
    const std::vector<uint8_t> expected = ModelRender(from, to, c.sliders, c.progress, c.field);
    // The effect's output must equal the model's bytes for every case.
    testing::ExpectFrameMatches(out, expected, c.what);
  }
}

TEST(ColoredPencil, EndsOfTheTransitionShowThePlainClips) {
  // At the start and the end of the transition the output is the plain clip.
  testing::ExpectPlainClipsAtTheEnds(kEffectColoredPencil, Params(kDefaults));
}

TEST(ColoredPencil, ANullIncomingClipIsRefusedWithNothingWritten) {
  TestFrame from(12, 8, kFormatBgra8), out(12, 8, kFormatBgra8);
  from.FillPattern(1);
  out.FillPattern(2);
  // A copy of the output before the call, to show the refused render wrote nothing.
  const std::vector<uint8_t> before = out.Snapshot();
  FakeVideoHost host(Params(kDefaults));
  const TimeRecord time = TimeAt(0.5);
  EXPECT_FALSE(ColoredPencil()->Render(&host, &from.descriptor, nullptr, &out.descriptor, &time));
  EXPECT_EQ(out.Snapshot(), before);
}

// A library heap that refuses everything: with the host serving the
// render's images, only the padded copy comes from it.
struct RefusingHeap {
  // Every request fails with a null pointer, whatever its size.
  static void* Allocate(size_t) { return nullptr; }
};

TEST(ColoredPencil, EndsWithFalseWhenThePaddedCopyCannotBeHad) {
  TestFrame from(16, 12, kFormatBgra8), to(16, 12, kFormatBgra8), out(16, 12, kFormatBgra8);
  from.FillPattern(3);
  to.FillPattern(4);
  FakeMemoryAllocator allocator;
  FakeVideoHost host(Params(kDefaults));
  host.allocator = &allocator;
  const TimeRecord time = TimeAt(0.5);
  // The global hooks are saved so they can be put back before the expectations and the second
  // render.
  const prim::MemoryHookTable saved = prim::MemoryHooks;
  prim::MemoryHooks.allocate = RefusingHeap::Allocate;
  const bool done = ColoredPencil()->Render(&host, &from.descriptor, &to.descriptor, &out.descriptor, &time);
  prim::MemoryHooks = saved;
  EXPECT_FALSE(done);
  // Even when the render fails, every buffer taken from the host allocator must be returned.
  testing::ExpectAllGivenBack(allocator);
  // With the hooks restored, the same host and frames render successfully, so the failure came
  // from the refused heap alone.
  EXPECT_TRUE(ColoredPencil()->Render(&host, &from.descriptor, &to.descriptor, &out.descriptor, &time));
}

TEST(ColoredPencil, TakesEveryBufferFromTheHostAllocatorAndGivesItBack) {
  // Float frames, so the render must take its working images from the host allocator.
  TestFrame from(40, 30, kFormatBgraFloat), to(40, 30, kFormatBgraFloat), out(40, 30, kFormatBgraFloat);
  from.FillPattern(3);
  to.FillPattern(4);
  FakeVideoHost host(Params(kDefaults));
  const TimeRecord time = TimeAt(0.4);
  FakeMemoryAllocator allocator;
  host.allocator = &allocator;
  ASSERT_TRUE(ColoredPencil()->Render(&host, &from.descriptor, &to.descriptor, &out.descriptor, &time));
  // At least one image must have been served by the host.
  EXPECT_GT(allocator.imagesServed, 0);
  testing::ExpectAllGivenBack(allocator);
  // The requests this render made are handed over, and each refusal must make Render fail.
  testing::ExpectEachRefusalFails(kEffectColoredPencil, host, from, to, out, time, allocator.requests);
}

}  // namespace
}  // namespace tw
