#include "effects/engine/routines/edge_preserving_smooth.h"

#include <gtest/gtest.h>

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "effects/engine/memory_allocator.h"
#include "effects/engine/pixel_formats.h"
#include "effects/engine/routines/format_conversions.h"
#include "tests/effects/engine/engine_testing.h"
#include "tests/effects/support/fake_host.h"

namespace tw {
namespace {

using testing::Byte;
using testing::Bytes;
using testing::MakeImage;
using testing::Pixels;

// Tables whose every entry starts as a marker, so a test sees which ones a
// call wrote.
SmoothingTables MarkedTables() {
  SmoothingTables tables;
  std::memset(&tables, 0xEE, sizeof tables);
  return tables;
}

constexpr uint32_t kMarker = 0xEEEEEEEEu;

int32_t TapsWritten(const SmoothingTables& tables) {
  return static_cast<int32_t>(std::count_if(std::begin(tables.spatial), std::end(tables.spatial),
                                            [](uint32_t w) { return w != kMarker; }));
}

void Uniform(ImageBuffer* image, int32_t w, int32_t h, const uint8_t (&pixel)[4]) {
  ASSERT_TRUE(image->Allocate(w, h, 4, nullptr, kFormatBgra8, false));
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) std::memcpy(Byte(*image, x, y, 0), pixel, 4);
}

TEST(SmoothingTables, SpreadOfOneGivesEqualWeightsAndTinyRangeKeepsOnlyEqualValues) {
  SmoothingTables tables = MarkedTables();
  BuildSpatialWeights(&tables, 7, 1.0f);
  for (int32_t k = 0; k < 7; ++k) EXPECT_EQ(tables.spatial[k], 36u) << k;
  EXPECT_EQ(tables.spatial[7], kMarker);

  BuildRangeWeights(&tables, static_cast<float>((1.0 / 0.0001f) / std::sqrt(2.0)));
  EXPECT_EQ(tables.range[255], 255u);
  for (int32_t i = 1; i <= 255; ++i) ASSERT_EQ(tables.range[255 + i] + tables.range[255 - i], 0u) << i;

  // A moderate range: 255 / e with e the five-term series of e^((i x / 255)^2),
  // symmetric.
  BuildRangeWeights(&tables, 2.0f);
  for (int32_t i = 0; i <= 255; ++i) {
    const double h = (i * 2.0 / 255) * (i * 2.0 / 255);
    const double e = 1 + h + h * h / 2 + h * h * h / 6 + h * h * h * h / 24 + h * h * h * h * h / 120;
    EXPECT_NEAR(tables.range[255 + i], 255 / e, 0.5 + 1e-4) << i;
    EXPECT_EQ(tables.range[255 + i], tables.range[255 - i]);
  }

  // A spread that is not a number weighs nothing but the centre.
  BuildSpatialWeights(&tables, 5, std::numeric_limits<float>::infinity());
  EXPECT_EQ(std::vector<uint32_t>(tables.spatial, tables.spatial + 5), (std::vector<uint32_t>{0, 0, 256, 0, 0}));
}

TEST(SmoothingTables, ToneCurveIsTheIdentityAtZeroAndAnSCurveLiftedByFiveAtOne) {
  SmoothingTables tables = MarkedTables();
  BuildToneCurve(&tables, 0.0f);
  for (int32_t p = 0; p < 256; ++p) ASSERT_EQ(tables.tone[p], p);
  BuildToneCurve(&tables, 1.0f);
  EXPECT_EQ(tables.tone[0], 5);
  EXPECT_EQ(tables.tone[255], 255);
  for (int32_t p = 0; p < 256; ++p) {
    const double curve = std::sin((p / 255.0 - 0.5) * 3.141592653589793) * 0.5 + 0.5;
    EXPECT_NEAR(tables.tone[p], std::min(255.0, std::trunc(curve * 255 + 0.5) + 5), 1.0) << p;
    if (p > 0) {
      EXPECT_GE(tables.tone[p], tables.tone[p - 1]);
    }
  }
  BuildToneCurve(&tables, -1.0f);  // lowered levels saturate at 0
  EXPECT_EQ(tables.tone[0], 0);
}

TEST(EdgePreservingSmooth, SizeGrowsWithHeightAndFieldsAndStopsAt619) {
  const struct { int32_t h; float c; uint8_t field; int32_t size; } cases[] = {
      {240, 0.0f, 0, 3}, {480, 1.0f, 0, 61}, {480, 1.0f, 1, 121}, {240, 0.2f, 0, 7},
      {576, 0.1f, 0, 1 + 2 * 3},  // scale 2.4, not 2: 15 * 0.1 * 2.4 = 3.6
      {480, 1e9f, 0, 619},        {240, std::numeric_limits<float>::quiet_NaN(), 0, 3},
  };
  MemoryAllocator allocator(nullptr);
  for (const auto& c : cases) {
    ImageBuffer image;
    MakeImage(&image, 2, c.h, 4, kFormatBgra8);
    SmoothingTables tables = MarkedTables();
    EdgePreservingSmooth(&tables, &image, &image, &allocator, 1.0f, 0.5f, c.c, 0.0f, c.field);
    EXPECT_EQ(TapsWritten(tables), c.size) << c.h << " " << c.c;
  }
}

// The set-up that turns the four settings and the picture's height into the
// tables, worked apart from the code: scale = float(float(h / 240) f), size =
// 1 + 2 trunc(15 c scale) within 3..619 and odd, spread s = float(a a),
// range x = float((1 / r3) / sqrt 2) with r3 = float(b b b) at least 0.0001,
// and the tone curve from d. Every table the call leaves must be the one
// those numbers build.
TEST(EdgePreservingSmooth, DerivesItsTablesFromTheSettingsAndTheHeight) {
  const struct {
    int32_t h;
    float a, b, c, d;
    uint8_t field;
  } cases[] = {
      {11, 0.8f, 0.6f, 0.3f, 0.4f, 0},    {240, 1.0f, 0.5f, 0.2f, 0.0f, 0},  {576, 0.3f, 0.2f, 0.5f, 0.2f, 0},
      {480, 0.5f, 0.9f, 1.0f, 0.0f, 1},   {131, 0.6f, 0.04f, 0.7f, 1.0f, 0},  // b cubed below 0.0001
      {300, 0.95f, 0.3975f, 0.11f, 0.6f, 1}, {2000, 0.7f, 0.45f, 9.0f, 0.3f, 0},  // 619 taps
  };
  MemoryAllocator allocator(nullptr);
  for (const auto& c : cases) {
    const float scale = static_cast<float>(static_cast<float>(c.h / 240.0) * (c.field ? 2.0 : 1.0));
    int32_t size = 1 + 2 * static_cast<int32_t>(std::trunc(15.0 * c.c * static_cast<double>(scale)));
    size = (size < 3 ? 3 : size >= 619 ? 619 : size) | 1;
    const float spread = static_cast<float>(static_cast<double>(c.a) * c.a);
    float r3 = static_cast<float>(static_cast<double>(c.b) * c.b * c.b);
    if (r3 < 0.0001f) r3 = 0.0001f;
    const float x = static_cast<float>((1.0 / r3) / std::sqrt(2.0));
    SmoothingTables want = MarkedTables();
    BuildSpatialWeights(&want, size, spread);
    BuildRangeWeights(&want, x);
    BuildToneCurve(&want, c.d);

    ImageBuffer image;
    MakeImage(&image, 3, c.h, 4, kFormatBgra8);
    SmoothingTables got = MarkedTables();
    EdgePreservingSmooth(&got, &image, &image, &allocator, c.a, c.b, c.c, c.d, c.field);
    const std::string where = "height " + std::to_string(c.h) + " c " + std::to_string(c.c);
    ASSERT_EQ(TapsWritten(got), size) << where;
    EXPECT_EQ(std::vector<uint32_t>(got.spatial, got.spatial + size),
              std::vector<uint32_t>(want.spatial, want.spatial + size))
        << where;
    EXPECT_EQ(std::vector<uint32_t>(std::begin(got.range), std::end(got.range)),
              std::vector<uint32_t>(std::begin(want.range), std::end(want.range)))
        << where;
    EXPECT_EQ(std::vector<uint8_t>(std::begin(got.tone), std::end(got.tone)),
              std::vector<uint8_t>(std::begin(want.tone), std::end(want.tone)))
        << where;
  }
}

// Size 7 with every spatial weight 36: each of the seven taps of a uniform
// picture weighs (36 x 255) >> 8 = 35, 245 in all, against a weight sum that
// started at 1, so every pass maps v to trunc(245 v / 246).
TEST(EdgePreservingSmooth, UniformPictureDarkensByTheWeightSumsStartingAtOne) {
  MemoryAllocator allocator(nullptr);
  const uint8_t pixel[4] = {255, 100, 7, 33};
  ImageBuffer src, dst;
  Uniform(&src, 9, 240, pixel);
  Uniform(&dst, 9, 240, {1, 2, 3, 44});
  SmoothingTables tables;
  EdgePreservingSmooth(&tables, &src, &dst, &allocator, 1.0f, 0.5f, 0.2f, 0.0f, 0);
  const auto pass = [](int v) { return 245 * v / 246; };
  EXPECT_EQ(pass(255), 253);
  EXPECT_EQ(pass(pass(255)), 251);
  for (int32_t y = 0; y < 240; ++y)
    for (int32_t x = 0; x < 9; ++x) {
      for (int32_t c = 0; c < 3; ++c) ASSERT_EQ(*Byte(dst, x, y, c), pass(pass(pixel[c])));
      ASSERT_EQ(*Byte(dst, x, y, 3), 44);  // alpha is not written
    }
}

// The filter written plainly: per pixel, the taps at clamped positions.
std::vector<uint8_t> ReferencePass(const SmoothingTables& tables, const std::vector<uint8_t>& in, int32_t w,
                                   int32_t h, int32_t channels, int32_t size, bool vertical) {
  std::vector<uint8_t> out(in);
  const int32_t B = size / 2;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      for (int32_t c = 0; c < channels; ++c) {
        const auto at = [&](int32_t px, int32_t py) { return in[(py * w + px) * channels + c]; };
        const int32_t v = at(x, y);
        uint32_t weights = 1, values = 0;
        for (int32_t k = 0; k < size; ++k) {
          const int32_t p = vertical ? at(x, std::clamp(y - B + k, 0, h - 1)) : at(std::clamp(x - B + k, 0, w - 1), y);
          const uint32_t u = (tables.spatial[k] * tables.range[255 + p - v]) >> 8;
          weights += u;
          values += p * u;
        }
        out[(y * w + x) * channels + c] = tables.tone[values / weights];
      }
  return out;
}

// Pictures that reach the filter's extremes: random bytes, a 0/255
// checkerboard, single dark pixels on white and light ones on black (nearly
// every tap 255 above or below the centre: the largest value sums of either
// sign), a uniform grey and diagonal ramps. Then the pictures of the narrower
// tests: for the "Colored Pencil" settings, hashed noise, values within 3 of 0
// and 255 in small patches and values spread around the middle; for narrow
// ranges (one byte a pixel), grey wobbling by up to 3, values next to 0 and
// 255 on a checkerboard and a ramp with the same wobble.
enum class Picture {
  Random, Checkerboard, DarkDots, LightDots, Uniform, Ramps,
  PencilNoise, PencilNearEnds, PencilMiddle,
  GrainGrey, GrainNearEnds, GrainRamp
};

uint8_t PictureValue(Picture picture, int32_t x, int32_t y, int32_t c) {
  const bool dot = x % 7 == 3 && y % 5 == 2;
  switch (picture) {
    case Picture::Checkerboard: return (x + y) % 2 ? 255 : 0;
    case Picture::DarkDots: return dot ? 0 : 255;
    case Picture::LightDots: return dot ? 255 : 0;
    case Picture::Uniform: return 173;
    case Picture::PencilNoise: return static_cast<uint8_t>((x * 97 + y * 61 + c * 31) * 2654435761u >> 24);
    case Picture::PencilNearEnds:
      return static_cast<uint8_t>((x / 3 + y / 2 + c) % 2 ? 255 - (x + c) % 4 : (y + c) % 4);
    case Picture::PencilMiddle: return static_cast<uint8_t>(100 + ((x * 13 + y * 7 + c * 29) % 181) - 90);
    case Picture::GrainGrey: return static_cast<uint8_t>(128 + (x * 7 + y * 13) % 7 - 3);
    case Picture::GrainNearEnds: return static_cast<uint8_t>((x + y) % 2 ? 255 - (x % 3) : y % 4);
    case Picture::GrainRamp: return static_cast<uint8_t>(std::clamp(x * 3 + (x * 7 + y * 13 + 10) % 7 - 3, 0, 255));
    default: return static_cast<uint8_t>(37 * x + 11 * y + 80 * c);
  }
}

void MakePicture(ImageBuffer* image, int32_t w, int32_t h, int32_t bytes, Picture picture, uint32_t seed) {
  MakeImage(image, w, h, bytes, bytes == 4 ? kFormatBgra8 : kFormatGray8, seed);
  if (picture == Picture::Random) return;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      for (int32_t c = 0; c < std::min(bytes, 3); ++c)
        *Byte(*image, x, y, c) = PictureValue(picture, x, y, c);
}

// What the filter that filled `tables` gives `src` by the plain two passes,
// channel 3 of four-byte pixels as `alphaOf` holds it.
std::vector<uint8_t> ExpectedSmoothing(const SmoothingTables& tables, const ImageBuffer& src,
                                       const ImageBuffer& alphaOf) {
  const int32_t size = TapsWritten(tables), bytes = src.bytesPerPixel;
  std::vector<uint8_t> expected = ReferencePass(tables, Pixels(src), src.width, src.height, bytes, size, false);
  expected = ReferencePass(tables, expected, src.width, src.height, bytes, size, true);
  if (bytes == 4)
    for (size_t i = 3; i < expected.size(); i += 4) expected[i] = Pixels(alphaOf)[i];
  return expected;
}

// Smooths a w x h `picture` of `bytes` bytes a pixel (the rest of each pixel
// random from `seed`) into a random destination (seed + 1) under settings
// a..d and field, and asserts the result is the plain two-pass filter's.
// `tables` receives what the filter filled; `label` names the case.
void SmoothMatchesThePlainFilter(int32_t bytes, int32_t w, int32_t h, Picture picture, uint32_t seed, float a,
                                 float b, float c, float d, uint8_t field, const std::string& label,
                                 SmoothingTables* tables) {
  MemoryAllocator allocator(nullptr);
  ImageBuffer src, dst;
  MakePicture(&src, w, h, bytes, picture, seed);
  MakePicture(&dst, w, h, bytes, Picture::Random, seed + 1);
  *tables = MarkedTables();
  ASSERT_TRUE(EdgePreservingSmooth(tables, &src, &dst, &allocator, a, b, c, d, field));
  ASSERT_EQ(Pixels(dst), ExpectedSmoothing(*tables, src, dst))
      << w << "x" << h << " " << label << " taps " << TapsWritten(*tables) << " picture "
      << static_cast<int>(picture);
}

TEST(EdgePreservingSmooth, MatchesThePlainTwoPassFilter) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Spread 1 gives every tap one spatial weight (one shared table); other
  // spreads give several. Sizes cover short lines, lines longer than a block
  // of lines in either pass, and more taps than pixels.
  const struct { int32_t w, h; float a, b, c, d; uint8_t field; } cases[] = {
      {13, 11, 0.8f, 0.6f, 0.3f, 0.4f, 0},  // 1 + 2 trunc(15 * 0.3 * 11 / 240) = 3 taps
      {40, 37, 0.5f, 0.9f, 1.0f, 0.0f, 1},  // 9 taps over a 40-pixel row
      {1, 30, 1.0f, 0.7f, 1.0f, 1.0f, 0},   // one pixel wide: all taps but the centre replicated
      {70, 3, 0.3f, 0.2f, 0.5f, 0.2f, 0},
      {1, 1, 1.0f, 0.5f, 0.11f, 0.0f, 0},
      {3, 131, 1.0f, 0.375f, 0.11f, 0.0f, 1},  // more lines than a block in the row pass
      {137, 5, 1.0f, 0.525f, 0.2f, 0.0f, 0},  // and in the column pass
      {29, 67, 1.0f, 0.525f, 2.0f, 0.0f, 0},
      {9, 10, 0.6f, 0.5f, 1000.0f, 0.5f, 0},  // 619 taps
      {21, 19, 1.0f, 100.0f, 3.0f, 0.0f, 0},  // every range weight 255: the largest weight sums
      {21, 19, 0.9f, 100.0f, 3.0f, 1.0f, 1},
      {17, 23, 1.0f, 0.01f, 1.0f, 0.0f, 0},   // only equal values count
      {15, 14, nan, nan, nan, nan, 0},
      {15, 14, 1.0f, nan, 1.0f, 0.0f, 0},
      {15, 14, inf, 0.5f, 1.0f, -inf, 0},
      {15, 14, -2.0f, -0.5f, -1.0f, 7.0f, 1},
  };
  MemoryAllocator allocator(nullptr);
  uint32_t seed = 100;
  for (const auto& c : cases)
    for (const Picture picture : {Picture::Random, Picture::Checkerboard, Picture::DarkDots, Picture::LightDots,
                                  Picture::Uniform, Picture::Ramps})
      for (const int32_t bytes : {4, 1}) {
        ImageBuffer src, dst, inPlace;
        MakePicture(&src, c.w, c.h, bytes, picture, ++seed);
        MakePicture(&dst, c.w, c.h, bytes, Picture::Random, ++seed);
        MakePicture(&inPlace, c.w, c.h, bytes, picture, seed - 1);
        SmoothingTables tables = MarkedTables();
        EdgePreservingSmooth(&tables, &src, &dst, &allocator, c.a, c.b, c.c, c.d, c.field);
        EdgePreservingSmooth(&tables, &inPlace, &inPlace, &allocator, c.a, c.b, c.c, c.d, c.field);
        const std::string where = std::to_string(c.w) + "x" + std::to_string(c.h) + " a " + std::to_string(c.a) +
                                  " b " + std::to_string(c.b) + " picture " +
                                  std::to_string(static_cast<int>(picture)) + " bytes " + std::to_string(bytes);
        // Channel 3 keeps what the destination held.
        EXPECT_EQ(Pixels(dst), ExpectedSmoothing(tables, src, dst)) << where;
        EXPECT_EQ(Pixels(inPlace), ExpectedSmoothing(tables, src, src)) << where << " in place";
      }
}

// Four-byte pictures under the settings "Colored Pencil" passes (spread 1,
// so one shared table; range 0.5 x 0.85 (1 - Details) + 0.1 for its default
// and every preset's Details; 27 taps as at 1080 lines) and past its ends,
// on every width up to 40 and tall, narrow and wide shapes, with values at
// both ends and differences on either side of where the weights end.
TEST(EdgePreservingSmooth, ColoredPencilSettingsMatchThePlainTwoPassFilter) {
  // The Details slider: default, presets, and past both ends.
  const float details[] = {0.0f, 0.265f, 1.0f, 0.7001f, 0.25f, 0.385f, 0.67f, -0.5f, 1.2f};
  std::vector<std::pair<int32_t, int32_t>> sizes;
  for (int32_t w = 1; w <= 40; ++w) sizes.push_back({w, 3 + w % 5});
  for (const auto& shape : {std::pair<int32_t, int32_t>{2, 71}, {300, 4}, {5, 240}, {33, 40}}) sizes.push_back(shape);
  for (const float detail : details)
    for (const auto& [w, h] : sizes)
      for (const Picture picture : {Picture::PencilNoise, Picture::PencilNearEnds, Picture::PencilMiddle}) {
        SmoothingTables tables;
        // 1080 lines as a field count twice: 27 taps and more on small pictures.
        const float size = 0.2f * 1080.0f / static_cast<float>(h);
        ASSERT_NO_FATAL_FAILURE(SmoothMatchesThePlainFilter(4, w, h, picture, 11, 1.0f,
                                                            0.5f * (0.85f * (1 - detail)) + 0.1f, size, 0.0f, 0,
                                                            "details " + std::to_string(detail), &tables));
      }
}

// The four-byte means divide a value sum V <= 255 W by W + 1 (W = 0..255) in
// float and truncate: for every such pair that is the whole-number quotient.
TEST(EdgePreservingSmooth, FloatQuotientsOfValueSumsAreExact) {
  for (int32_t W = 0; W <= 255; ++W) {
    const __m128 divisor = _mm_set1_ps(static_cast<float>(W + 1));
    for (int32_t V = 0; V <= 255 * W; V += 4) {
      alignas(16) int32_t q[4];
      const __m128i values = _mm_add_epi32(_mm_set1_epi32(V), _mm_setr_epi32(0, 1, 2, 3));
      _mm_store_si128(reinterpret_cast<__m128i*>(q), _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(values), divisor)));
      for (int32_t k = 0; k < 4; ++k)
        if (q[k] != (V + k) / (W + 1)) FAIL() << V + k << " / " << W + 1 << " gives " << q[k];
    }
  }
}

// One-byte pictures under a range so narrow that only neighbours within K
// levels of the centre weigh (K = 0 .. 3) are filtered sixteen pixels at a
// time; K 4 and more than 255 taps take the general path. Grainy pictures
// give many taps each small difference, and values next to 0 and 255 test
// the differences at the ends.
TEST(EdgePreservingSmooth, NarrowRangesMatchThePlainTwoPassFilter) {
  // K grows with the range and falls with the tap count's weights.
  const float ranges[] = {0.01f, 0.1123f, 0.121f, 0.13f, 0.15f, 0.17f, 0.19f, 0.22f};
  std::vector<int32_t> seen;
  const struct { int32_t w, h; float c; } shapes[] = {
      {301, 9, 1.0f}, {9, 301, 0.11f}, {40, 37, 10.0f}, {33, 64, 1.0f}, {17, 20, 100.0f}, {19, 20, 1000.0f}};
  for (const float range : ranges) {
    std::vector<std::pair<int32_t, int32_t>> sizes;
    for (int32_t w = 1; w <= 40; ++w) sizes.push_back({w, 23});
    for (const auto& shape : shapes) sizes.push_back({shape.w, shape.h});
    for (size_t n = 0; n < sizes.size(); ++n) {
      const int32_t w = sizes[n].first, h = sizes[n].second;
      const float c = n < 40 ? 3.0f : shapes[n - 40].c;
      for (const Picture picture : {Picture::GrainGrey, Picture::GrainNearEnds, Picture::GrainRamp}) {
        SmoothingTables tables;
        ASSERT_NO_FATAL_FAILURE(SmoothMatchesThePlainFilter(1, w, h, picture, 7, 1.0f, range, c, 0.3f, 0,
                                                            "range " + std::to_string(range), &tables));
        int32_t K = 0;
        for (int32_t i = 0; i <= 255; ++i)
          if ((tables.spatial[0] * tables.range[255 + i]) >> 8) K = i;
        const int32_t size = TapsWritten(tables);
        if (std::max(w, h) >= 16) seen.push_back(size > 255 ? -1 : std::min(K, 4));
      }
    }
  }
  // Every narrow K on long lines, a wider range and more than 255 taps.
  for (const int32_t K : {0, 1, 2, 3, 4, -1}) EXPECT_NE(std::count(seen.begin(), seen.end(), K), 0) << K;
}

// Below a range of about 0.0464 no neighbour of another value counts: each
// pass keeps trunc(u v / (u + 1)) of the centre, u the centre tap's weight.
TEST(EdgePreservingSmooth, TinyRangeKeepsOnlyTheCentreTap) {
  MemoryAllocator allocator(nullptr);
  ImageBuffer src, dst;
  MakeImage(&src, 12, 240, 1, kFormatGray8, 5);
  MakeImage(&dst, 12, 240, 1, kFormatGray8, 6);
  // Every value differs from those within three pixels along its row and
  // column, even after a pass.
  for (int32_t y = 0; y < 240; ++y)
    for (int32_t x = 0; x < 12; ++x) *Byte(src, x, y, 0) = static_cast<uint8_t>(x * 20 + y * 3);
  SmoothingTables tables;
  EdgePreservingSmooth(&tables, &src, &dst, &allocator, 0.7f, 0.04f, 0.2f, 0.0f, 0);
  const uint32_t u = (tables.spatial[3] * 255) >> 8;
  const auto pass = [u](uint32_t v) { return u * v / (u + 1); };
  // Away from the edges, whose replicated taps equal the centre.
  for (int32_t y = 3; y < 237; ++y)
    for (int32_t x = 3; x < 9; ++x) ASSERT_EQ(*Byte(dst, x, y, 0), pass(pass(*Byte(src, x, y, 0))));
}

// Other formats go through blue-first work copies: the result is the
// blue-first filter's, converted back.
TEST(EdgePreservingSmooth, OtherFormatsAreFilteredThroughBlueFirstCopies) {
  MemoryAllocator allocator(nullptr);
  ImageBuffer src, dst, srcBlueFirst, dstBlueFirst, expected;
  MakeImage(&src, 17, 9, 4, kFormatArgb8, 111);
  MakeImage(&dst, 17, 9, 4, kFormatArgb8, 112);
  MakeImage(&srcBlueFirst, 17, 9, 4, kFormatBgra8, 1);
  MakeImage(&dstBlueFirst, 17, 9, 4, kFormatBgra8, 2);
  MakeImage(&expected, 17, 9, 4, kFormatArgb8, 3);
  ASSERT_TRUE(ConvertImage(&src, &srcBlueFirst));
  ASSERT_TRUE(ConvertImage(&dst, &dstBlueFirst));
  SmoothingTables tables;
  EdgePreservingSmooth(&tables, &srcBlueFirst, &dstBlueFirst, &allocator, 0.9f, 0.6f, 1.0f, 0.3f, 0);
  ASSERT_TRUE(ConvertImage(&dstBlueFirst, &expected));
  EdgePreservingSmooth(&tables, &src, &dst, &allocator, 0.9f, 0.6f, 1.0f, 0.3f, 0);
  EXPECT_EQ(Pixels(dst), Pixels(expected));
}

// Nothing is touched without an allocator or tables, or when a picture
// cannot be converted to the work format (its work copy would hold nothing).
TEST(EdgePreservingSmooth, LeavesEverythingAloneWhenItCannotWork) {
  MemoryAllocator allocator(nullptr);
  ImageBuffer quad, grey, single;
  MakeImage(&quad, 8, 8, 4, kFormatBgra8, 1);
  MakeImage(&grey, 8, 8, 1, kFormatGray8, 2);
  MakeImage(&single, 8, 8, 4, kFormatSingle32, 3);
  const std::vector<uint8_t> quadBefore = Bytes(quad), singleBefore = Bytes(single);
  SmoothingTables tables;
  EXPECT_FALSE(EdgePreservingSmooth(&tables, &quad, &quad, nullptr, 1.0f, 0.5f, 0.5f, 0.0f, 0));
  EXPECT_FALSE(EdgePreservingSmooth(nullptr, &quad, &quad, &allocator, 1.0f, 0.5f, 0.5f, 0.0f, 0));
  EXPECT_FALSE(EdgePreservingSmooth(&tables, &grey, &quad, &allocator, 1.0f, 0.5f, 0.5f, 0.0f, 0));
  EXPECT_FALSE(EdgePreservingSmooth(&tables, &single, &quad, &allocator, 1.0f, 0.5f, 0.5f, 0.0f, 0));
  EXPECT_EQ(Bytes(quad), quadBefore);
  EXPECT_FALSE(EdgePreservingSmooth(&tables, &quad, &single, &allocator, 1.0f, 0.5f, 0.5f, 0.0f, 0));
  EXPECT_EQ(Bytes(single), singleBefore);
  // A host allocator that refuses the work image: nothing filtered, false.
  testing::FakeMemoryAllocator refusing;
  refusing.imagesBeforeRefusal = 0;
  testing::FakeVideoHost host;
  host.allocator = &refusing;
  MemoryAllocator hostAllocator(&host);
  EXPECT_FALSE(EdgePreservingSmooth(&tables, &grey, &grey, &hostAllocator, 1.0f, 0.5f, 0.5f, 0.0f, 0));
  EXPECT_FALSE(EdgePreservingSmooth(&tables, &quad, &quad, &hostAllocator, 1.0f, 0.5f, 0.5f, 0.0f, 0));
  EXPECT_EQ(Bytes(quad), quadBefore);
  EXPECT_TRUE(EdgePreservingSmooth(&tables, &quad, &quad, &allocator, 1.0f, 0.5f, 0.5f, 0.0f, 0));
}

}  // namespace
}  // namespace tw
