#include "effects/engine/routines/tent_blur.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "effects/engine/pixel_formats.h"
#include "effects/engine/routines/format_conversions.h"
#include "effects/engine/routines/pixel_copies.h"
#include "tests/effects/engine/engine_testing.h"

namespace tw {
namespace {

using testing::Byte;
using testing::Bytes;
using testing::FilterByte;
using testing::MakeAnyImage;
using testing::MakeFloatImage;
using testing::Pixels;
using testing::MakeImage;

TEST(TentWeights, RiseToTheMiddleAndFallBack) {
  const struct {
    int32_t K;
    std::vector<int32_t> weights;
    int32_t sum;
  } cases[] = {{1, {1}, 1}, {2, {1, 1}, 2}, {3, {1, 2, 1}, 4}, {4, {1, 2, 2, 1}, 6}, {5, {1, 2, 3, 2, 1}, 9}};
  for (const auto& c : cases) {
    std::vector<int32_t> weights(c.K);
    EXPECT_EQ(TentWeightsInt(weights.data(), c.K), c.sum);
    EXPECT_EQ(weights, c.weights);
    std::vector<float> floats(c.K);
    EXPECT_EQ(TentWeightsFloat(c.K, floats.data()), static_cast<float>(c.sum));
    for (int32_t i = 0; i < c.K; ++i)
      EXPECT_EQ(floats[i], static_cast<float>(1.0 / c.sum) * static_cast<float>(c.weights[i])) << c.K;
  }
  int32_t longest[kMaxTentSize];
  EXPECT_EQ(TentWeightsInt(longest, kMaxTentSize), 50 * 51);
  // Float weights are one rounded scale times each count, at every length
  // (from 6 taps on, dividing each count by the total rounds differently).
  for (int32_t K = 1; K <= kMaxTentSize; ++K) {
    int32_t counts[kMaxTentSize];
    float weights[kMaxTentSize];
    const int32_t sum = TentWeightsInt(counts, K);
    ASSERT_EQ(TentWeightsFloat(K, weights), static_cast<float>(sum)) << K;
    const float scale = static_cast<float>(1.0 / sum);
    for (int32_t i = 0; i < K; ++i) ASSERT_EQ(weights[i], scale * static_cast<float>(counts[i])) << K << " " << i;
  }
}

// How each path turns a weighted sum into a stored value.
enum class Path { Rounded8, Truncated8, Double32f, Float32f };

struct Kind {
  int32_t bytes, format;
  Path path;
  bool alphaFirst;  // channel 0 carried through unfiltered
};
const Kind kKinds[] = {
    {4, kFormatBgra8, Path::Rounded8, false},     {1, kFormatGray8, Path::Rounded8, false},
    {4, kFormatArgb8, Path::Truncated8, true},    {16, kFormatBgraFloat, Path::Double32f, false},
    {16, kFormatArgbFloat, Path::Float32f, true},
};

// The tent blur written plainly on one channel of a w x h picture: positions
// are clamped into the picture's inner region instead of padded.
class ReferenceTent {
 public:
  ReferenceTent(const Kind& kind, int32_t w, int32_t h, int32_t kx, int32_t ky)
      : kind_(kind), w_(w), h_(h), kx_(kx), ky_(ky) {
    loX_ = w < 5 ? 0 : 2;
    loY_ = h < 5 ? 0 : 2;
    rows_ = h - (ky & 1);  // the odd column pass stops a row short
  }

  // The blurred channel c, from picture values v(x, y).
  template <class Value>
  std::vector<double> Blur(const Value& v, int32_t c) const {
    const bool copied = kind_.alphaFirst && c == 0;
    std::vector<double> columns(static_cast<size_t>(w_) * rows_);
    for (int32_t y = 0; y < rows_; ++y)
      for (int32_t x = 0; x < w_; ++x) {
        const int32_t top = y - (ky_ - 1 - ky_ / 2);
        columns[y * w_ + x] = Pass(ky_, copied, [&](int32_t k) {
          return v(Clamp(x, loX_, w_ - 1 - loX_), Clamp(top + k, loY_, h_ - 1 - loY_));
        });
      }
    std::vector<double> out(static_cast<size_t>(w_) * h_);
    for (int32_t y = 0; y < h_; ++y)
      for (int32_t x = 0; x < w_; ++x) {
        const int32_t left = x - (kx_ - 1 - kx_ / 2);
        const int32_t row = Clamp(y, loY_, std::min(h_ - 1 - loY_, rows_ - 1));
        out[y * w_ + x] = Pass(kx_, copied, [&](int32_t k) {
          return columns[row * w_ + Clamp(left + k, loX_, w_ - 1 - loX_)];
        });
      }
    return out;
  }

 private:
  static int32_t Clamp(int32_t i, int32_t lo, int32_t hi) { return std::clamp(i, lo, hi); }

  // One K-tap sum, stored as the path stores it; a copied channel takes the
  // centre tap.
  template <class Tap>
  double Pass(int32_t K, bool copied, const Tap& tap) const {
    if (copied) return tap(K - 1 - K / 2);
    std::vector<int32_t> ints(K);
    std::vector<float> floats(K);
    const int32_t divisor = TentWeightsInt(ints.data(), K);
    TentWeightsFloat(K, floats.data());
    switch (kind_.path) {
      case Path::Rounded8:
      case Path::Truncated8: {
        int32_t s = 0;
        for (int32_t k = 0; k < K; ++k) s += ints[k] * static_cast<int32_t>(tap(k));
        return kind_.path == Path::Rounded8 ? FilterByte(s * (1.0 / divisor)) : std::min(s / divisor, 255);
      }
      case Path::Double32f: {
        double s = 0;
        for (int32_t k = 0; k < K; ++k) s += static_cast<double>(floats[K - 1 - k]) * tap(k);
        return static_cast<float>(s);
      }
      case Path::Float32f: {
        float s = 0;
        for (int32_t k = 0; k < K; ++k) s += floats[k] * static_cast<float>(tap(k));
        return s;
      }
    }
    return 0;
  }

  Kind kind_;
  int32_t w_, h_, kx_, ky_, loX_, loY_, rows_;
};

double ValueAt(const ImageBuffer& image, int32_t x, int32_t y, int32_t c) {
  return image.bytesPerPixel == 16 ? *testing::Float(image, x, y, c) : *Byte(image, x, y, c);
}

// How a test paints its 8-bit source: random bytes unless a pattern is given.
using Paint = uint8_t (*)(int32_t x, int32_t y, int32_t c);

// What TentBlurMixed hands over, kept: each blurred row (once), with a check
// that its source row is still the picture's; the mix writes blurred ^
// source ^ 0x5A, so a row written too early shows in a later one.
struct MixRecord {
  const ImageBuffer* dst;
  const ImageBuffer* original;
  ImageBuffer* blurred;
  std::vector<int32_t>* calls;
};

void RecordRow(const uint8_t* blurred, const uint8_t* source, uint8_t* out, int32_t width, const void* context) {
  const MixRecord& record = *static_cast<const MixRecord*>(context);
  const int32_t y = static_cast<int32_t>((out - record.dst->data) / record.dst->rowBytes);
  ++(*record.calls)[y];
  for (int32_t i = 0; i < width * record.dst->bytesPerPixel; ++i) {
    EXPECT_EQ(source[i], *Byte(*record.original, 0, y, i)) << "row " << y << " byte " << i;
    *Byte(*record.blurred, 0, y, i) = blurred[i];
    out[i] = static_cast<uint8_t>(blurred[i] ^ source[i] ^ 0x5A);
  }
}

// TentBlurMixed of src, apart and in place, against what TentBlur stored in
// `blurred`; channel 3 of blue-first pixels is not the blur's.
void ExpectMixMatches(const Kind& kind, const ImageBuffer& src, const ImageBuffer& blurred, float sizeX,
                      float sizeY, const std::string& what) {
  const int32_t w = src.width, h = src.height;
  for (const bool inPlace : {false, true}) {
    ImageBuffer out, record;
    MakeAnyImage(&out, w, h, kind.bytes, kind.format, 63);
    MakeAnyImage(&record, w, h, kind.bytes, kind.format, 64);
    if (inPlace) {
      ASSERT_TRUE(CopyRect(&src, &out, 0, 0, 0, 0, w, h));
    }
    std::vector<int32_t> calls(h);
    const MixRecord context = {&out, &src, &record, &calls};
    ASSERT_TRUE(TentBlurMixed(inPlace ? &out : &src, &out, sizeX, sizeY, nullptr, TentRowMix{RecordRow, &context}))
        << what;
    for (int32_t y = 0; y < h; ++y) {
      ASSERT_EQ(calls[y], 1) << what << " row " << y;
      for (int32_t i = 0; i < w * kind.bytes; ++i) {
        if (kind.bytes == 4 && !kind.alphaFirst && i % 4 == 3) continue;
        const uint8_t want = *Byte(blurred, 0, y, i);
        ASSERT_EQ(*Byte(record, 0, y, i), want) << what << " in place " << inPlace << " at " << i << "," << y;
        ASSERT_EQ(*Byte(out, 0, y, i), want ^ *Byte(src, 0, y, i) ^ 0x5A) << what << " at " << i << "," << y;
      }
    }
  }
}

// Blurs a random (or painted) picture apart and in place and checks both
// against the reference; channel 3 of the 8-bit and float order-0 formats
// keeps what the destination held. 8-bit pictures go through TentBlurMixed
// too.
void ExpectBlurMatches(const Kind& kind, int32_t w, int32_t h, float sizeX, float sizeY, Paint paint = nullptr) {
  const int32_t kx = std::min(static_cast<int32_t>(sizeX), kMaxTentSize);
  const int32_t ky = std::min(static_cast<int32_t>(sizeY), kMaxTentSize);
  const std::string what = "bytes " + std::to_string(kind.bytes) + " format " + std::to_string(kind.format) +
                           " " + std::to_string(w) + "x" + std::to_string(h) + " tent " +
                           std::to_string(kx) + "x" + std::to_string(ky);
  ImageBuffer src, apart, apartBefore, inPlace;
  MakeAnyImage(&src, w, h, kind.bytes, kind.format, 61);
  MakeAnyImage(&apart, w, h, kind.bytes, kind.format, 62);
  MakeAnyImage(&apartBefore, w, h, kind.bytes, kind.format, 62);
  MakeAnyImage(&inPlace, w, h, kind.bytes, kind.format, 61);
  if (paint)
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        for (int32_t c = 0; c < kind.bytes; ++c) *Byte(src, x, y, c) = *Byte(inPlace, x, y, c) = paint(x, y, c);
  ASSERT_TRUE(TentBlur(&src, &apart, sizeX, sizeY, nullptr)) << what;
  ASSERT_TRUE(TentBlur(&inPlace, &inPlace, sizeX, sizeY, nullptr)) << what;
  const ReferenceTent reference(kind, w, h, kx, ky);
  const int32_t channels = kind.bytes == 1 ? 1 : 4;
  for (int32_t c = 0; c < channels; ++c) {
    const bool untouched = channels == 4 && c == 3 && !kind.alphaFirst;
    const std::vector<double> expected =
        reference.Blur([&](int32_t x, int32_t y) { return ValueAt(src, x, y, c); }, c);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const double want = untouched ? ValueAt(apartBefore, x, y, c) : expected[y * w + x];
        ASSERT_EQ(ValueAt(apart, x, y, c), want) << what << " channel " << c << " at " << x << "," << y;
        ASSERT_EQ(ValueAt(inPlace, x, y, c), untouched ? ValueAt(src, x, y, c) : want) << what;
      }
  }
  if (kind.bytes != 16) ExpectMixMatches(kind, src, apart, sizeX, sizeY, what);
}

TEST(TentBlur, MatchesTheSeparableTentOnEveryPath) {
  const struct { int32_t w, h; float sizeX, sizeY; } cases[] = {
      {9, 7, 3.0f, 3.0f},  // 1, 2, 1 each way: ties to even on the rounded paths
      {11, 8, 4.5f, 5.0f},  // an even tent, asymmetric about its centre
      {8, 9, 6.0f, 2.0f},  {12, 6, 7.0f, 1.0f}, {6, 6, 9.0f, 9.0f},
  };
  for (const Kind& kind : kKinds)
    for (const auto& c : cases) ExpectBlurMatches(kind, c.w, c.h, c.sizeX, c.sizeY);
}

const Kind kByteKinds[] = {kKinds[0], kKinds[1], kKinds[2]};

// The 8-bit paths keep running sums and finish sixteen sums at a time: every
// width up to 40 (vector tails, odd and even), long rows and columns, tents
// longer than the picture and the lengths the effects use.
TEST(TentBlur, EightBitPathsMatchAtEveryWidthAndTentLength) {
  const struct { int32_t w, h; float sizeX, sizeY; } cases[] = {
      {301, 6, 31.0f, 31.0f},  {517, 5, 100.0f, 2.0f}, {700, 3, 64.0f, 9.0f}, {3, 301, 5.0f, 100.0f},
      {6, 257, 31.0f, 32.0f},  {40, 40, 99.0f, 100.0f}, {37, 23, 100.0f, 100.0f}, {33, 17, 16.0f, 15.0f},
      {29, 31, 8.0f, 7.0f},
  };
  for (const Kind& kind : kByteKinds) {
    for (int32_t w = 1; w <= 40; ++w) ExpectBlurMatches(kind, w, 7, w % 2 ? 6.0f : 5.0f, w % 3 ? 4.0f : 3.0f);
    for (const auto& c : cases) ExpectBlurMatches(kind, c.w, c.h, c.sizeX, c.sizeY);
  }
}

// Flat pictures at both ends of the range and hard edges: every sum of a
// window is reached at its largest, and halves fall exactly between bytes.
TEST(TentBlur, EightBitPathsMatchOnFlatAndEdgedPictures) {
  const Paint paints[] = {
      [](int32_t, int32_t, int32_t) -> uint8_t { return 0; },
      [](int32_t, int32_t, int32_t) -> uint8_t { return 255; },
      [](int32_t x, int32_t y, int32_t) -> uint8_t { return (x / 3 + y / 2) % 2 ? 255 : 0; },
      [](int32_t x, int32_t, int32_t c) -> uint8_t { return x == 9 ? 255 : static_cast<uint8_t>(c); },
      [](int32_t x, int32_t y, int32_t c) -> uint8_t { return static_cast<uint8_t>(x * 37 + y * 11 + c * 101); },
  };
  const struct { int32_t w, h; float sizeX, sizeY; } cases[] = {
      {23, 19, 2.0f, 4.0f}, {21, 20, 31.0f, 32.0f}, {19, 22, 100.0f, 99.0f}, {18, 9, 3.0f, 1.0f},
  };
  for (const Kind& kind : kByteKinds)
    for (const Paint paint : paints)
      for (const auto& c : cases) ExpectBlurMatches(kind, c.w, c.h, c.sizeX, c.sizeY, paint);
}

// A destination that shares the source's pixels at another place gets what
// a separate one gets.
TEST(TentBlur, OverlappingViewsBlurAsSeparateImages) {
  for (const Kind& kind : kByteKinds) {
    ImageBuffer whole, src, dst, apart;
    MakeAnyImage(&apart, 30, 20, kind.bytes, kind.format, 22);
    for (const auto& at : {std::pair<int32_t, int32_t>{0, 3}, {2, 0}, {5, 7}}) {
      MakeAnyImage(&whole, 40, 32, kind.bytes, kind.format, 21);
      src.SubRect(whole, 4, 4, 30, 20);
      dst.SubRect(whole, 4 + at.first, 4 + at.second, 30, 20);
      ASSERT_TRUE(TentBlur(&src, &apart, 9.0f, 12.0f, nullptr));
      // Channel 3 of blue-first pixels is the destination's own.
      const std::vector<uint8_t> before = Pixels(dst);
      ASSERT_TRUE(TentBlur(&src, &dst, 9.0f, 12.0f, nullptr));
      const std::vector<uint8_t> after = Pixels(dst), want = Pixels(apart);
      for (size_t i = 0; i < after.size(); ++i) {
        const bool kept = kind.bytes == 4 && !kind.alphaFirst && i % 4 == 3;
        ASSERT_EQ(after[i], kept ? before[i] : want[i]) << at.first << "," << at.second << " byte " << i;
      }
    }
  }
}

// Under 5 pixels the work margins repeat the picture's own edge pixels.
TEST(TentBlur, SmallPicturesPadFromTheirOwnEdges) {
  const struct { int32_t w, h; float sizeX, sizeY; } cases[] = {
      {3, 2, 3.0f, 3.0f}, {4, 4, 5.0f, 4.0f}, {1, 3, 2.0f, 2.0f}, {2, 7, 3.0f, 5.0f},
      {7, 1, 3.0f, 2.0f}, {1, 1, 4.0f, 4.0f}, {5, 5, 3.0f, 3.0f}, {4, 9, 1.0f, 1.0f},
  };
  for (const Kind& kind : kKinds)
    for (const auto& c : cases) ExpectBlurMatches(kind, c.w, c.h, c.sizeX, c.sizeY);
}

// The mixed blur of no taps hands over the picture itself; float pictures
// and formats the blur refuses are refused before anything is called.
TEST(TentBlurMixed, ZeroTapsHandOverThePictureAndRefusalsCallNothing) {
  for (const Kind& kind : kByteKinds) {
    ImageBuffer src;
    MakeAnyImage(&src, 7, 5, kind.bytes, kind.format, 65);
    ExpectMixMatches(kind, src, src, 0.5f, 3.0f, "no taps");
  }
  std::vector<int32_t> calls(8);
  ImageBuffer floats, quad, grey, other;
  MakeFloatImage(&floats, 6, 8, kFormatBgraFloat, 1);
  MakeImage(&quad, 6, 8, 4, kFormatBgra8);
  MakeImage(&grey, 6, 8, 1, kFormatGray8);
  MakeImage(&other, 6, 8, 4, kFormatBgraFloat);
  for (const auto& [src, dst] : {std::pair{&floats, &floats}, std::pair{&quad, &grey}, std::pair{&other, &other}}) {
    const MixRecord context = {dst, src, dst, &calls};
    EXPECT_FALSE(TentBlurMixed(src, dst, 3.0f, 3.0f, nullptr, TentRowMix{RecordRow, &context}));
  }
  EXPECT_EQ(calls, std::vector<int32_t>(8));
}

// A picture one row high leaves an odd tent's column pass nothing to do.
TEST(TentBlur, OneRowWithAnOddVerticalTentFails) {
  ImageBuffer image;
  MakeImage(&image, 6, 1, 4, kFormatBgra8);
  EXPECT_FALSE(TentBlur(&image, &image, 3.0f, 3.0f, nullptr));
  EXPECT_TRUE(TentBlur(&image, &image, 3.0f, 2.0f, nullptr));
}

// A tent of one tap changes only the outermost two rows and columns, which
// take the values two pixels inside.
TEST(TentBlur, SingleTapRepeatsThePixelsTwoInsideAtTheEdges) {
  ImageBuffer src, dst;
  MakeImage(&src, 9, 8, 4, kFormatBgra8, 71);
  MakeImage(&dst, 9, 8, 4, kFormatBgra8, 72);
  ASSERT_TRUE(TentBlur(&src, &dst, 1.0f, 1.5f, nullptr));
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 9; ++x)
      for (int32_t c = 0; c < 3; ++c)
        ASSERT_EQ(*Byte(dst, x, y, c), *Byte(src, std::clamp(x, 2, 6), std::clamp(y, 2, 5), c));
}

TEST(TentBlur, SizesBelowOneCopyAndLargeSizesStopAtTheLongestTent) {
  ImageBuffer src, dst, image, before;
  MakeImage(&src, 7, 5, 4, kFormatBgra8, 81);
  MakeImage(&dst, 7, 5, 4, kFormatBgra8, 82);
  ASSERT_TRUE(TentBlur(&src, &dst, 0.9f, 4.0f, nullptr));
  EXPECT_EQ(Pixels(dst), Pixels(src));
  MakeImage(&image, 7, 5, 4, kFormatBgra8, 83);
  MakeImage(&before, 7, 5, 4, kFormatBgra8, 83);
  ASSERT_TRUE(TentBlur(&image, &image, 3.0f, std::numeric_limits<float>::quiet_NaN(), nullptr));
  EXPECT_EQ(Bytes(image), Bytes(before));

  ImageBuffer longest, huge;
  MakeImage(&longest, 7, 5, 4, kFormatBgra8, 84);
  MakeImage(&huge, 7, 5, 4, kFormatBgra8, 84);
  ASSERT_TRUE(TentBlur(&src, &longest, 100.0f, 100.0f, nullptr));
  ASSERT_TRUE(TentBlur(&src, &huge, 250.0f, 1e30f, nullptr));
  EXPECT_EQ(Bytes(huge), Bytes(longest));
}

// An alpha-first source into a destination of the other order arrives in
// the destination's order.
TEST(TentBlur, ReversesAnAlphaFirstSourceIntoTheOtherOrder) {
  for (const bool floats : {false, true}) {
    const int32_t bytes = floats ? 16 : 4;
    const int32_t from = floats ? kFormatArgbFloat : kFormatArgb8;
    const int32_t to = floats ? kFormatBgraFloat : kFormatBgra8;
    ImageBuffer src, converted, direct, viaConverted;
    if (floats) {
      MakeFloatImage(&src, 8, 7, from, 91);
      MakeFloatImage(&converted, 8, 7, to, 92);
    } else {
      MakeImage(&src, 8, 7, bytes, from, 91);
      MakeImage(&converted, 8, 7, bytes, to, 92);
    }
    ASSERT_TRUE(ConvertImage(&src, &converted));
    ASSERT_TRUE(direct.Allocate(8, 7, bytes, nullptr, to, false));
    ASSERT_TRUE(viaConverted.Allocate(8, 7, bytes, nullptr, to, false));
    ASSERT_TRUE(TentBlur(&src, &direct, 3.0f, 4.0f, nullptr));
    ASSERT_TRUE(TentBlur(&converted, &viaConverted, 3.0f, 4.0f, nullptr));
    for (int32_t y = 0; y < 7; ++y)
      for (int32_t x = 0; x < 8; ++x)
        for (int32_t c = 0; c < 3; ++c) ASSERT_EQ(ValueAt(direct, x, y, c), ValueAt(viaConverted, x, y, c));
  }
}

// Pixel sizes are compared before anything is copied, even when the sizes
// ask only for a copy.
TEST(TentBlur, RefusesDifferentPixelSizesAndOtherFormatsBeforeWriting) {
  ImageBuffer quad, grey, single, singleDst;
  MakeImage(&quad, 6, 6, 4, kFormatBgra8, 1);
  MakeImage(&grey, 6, 6, 1, kFormatGray8, 2);
  MakeImage(&single, 6, 6, 4, kFormatSingle32, 3);
  MakeImage(&singleDst, 6, 6, 4, kFormatSingle32, 4);
  const std::vector<uint8_t> greyBefore = Bytes(grey), quadBefore = Bytes(quad);
  for (const float size : {0.9f, 3.0f}) {
    EXPECT_FALSE(TentBlur(&quad, &grey, size, size, nullptr));
    EXPECT_FALSE(TentBlur(&grey, &quad, size, size, nullptr));
  }
  EXPECT_EQ(Bytes(grey), greyBefore);
  EXPECT_EQ(Bytes(quad), quadBefore);
  EXPECT_FALSE(TentBlur(&single, &singleDst, 3.0f, 3.0f, nullptr));
}

// The passes refuse windows that would read outside their source.
TEST(TentPasses, RefuseWindowsOutsideTheSource) {
  ImageBuffer src, dst;
  MakeImage(&src, 10, 10, 4, kFormatBgra8, 5);
  MakeImage(&dst, 10, 10, 4, kFormatBgra8, 6);
  int32_t weights[5];
  const int32_t sum = TentWeightsInt(weights, 5);
  EXPECT_TRUE(FilterColumns(&dst, 5, &src, weights, 2, 2, sum));
  EXPECT_FALSE(FilterColumns(&dst, 5, &src, weights, 2, 1, sum));  // two rows above row 0
  EXPECT_FALSE(FilterColumns(&dst, 5, &src, weights, 2, 2, 0));    // no divisor
  EXPECT_TRUE(FilterRows(&dst, &src, weights, 5, 2, 2, sum));
  EXPECT_FALSE(FilterRows(&dst, &src, weights, 5, 1, 2, sum));
  EXPECT_FALSE(FilterRows(&dst, &src, weights, 5, 3, 2, sum));  // past the right edge
}

}  // namespace
}  // namespace tw
