/*
 * Tests the charcoal routines. GreyFixed maps three- or four-byte pixels to grey with fixed
 * integer weights. EdgeImage applies an eight-neighbour edge filter to grey images.
 * StrokeKernelSize picks a window, and StrokeBlur spreads each pixel by weights exp(-(dx² + f·dy²)
 * / (2t²)). PowerF is checked against a double power. StrokeBlur is compared byte for byte with
 * ReferenceBlur, a direct 2-D sum over the common rectangle, on pictures that MakeStrokes makes
 * dark, sparse, uniform or blocky. Refusals must return false and leave the destination unchanged.
 */
#include "effects/engine/routines/charcoal_strokes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "primitives/core/portable_math.h"
#include "tests/effects/engine/engine_testing.h"

namespace tw {
namespace {

using testing::Byte;
using testing::Bytes;
using testing::MakeImage;
using testing::Pixels;

// Component k of pixel (x, y) with coordinates clamped into width x height:
// the replicated edges of that rectangle.
uint8_t Clamped(const ImageBuffer& image, int32_t x, int32_t y, int32_t k, int32_t width, int32_t height) {
  // Clamps into the width and height given, not the image's own size, so the caller chooses whose
  // edges repeat.
  return *Byte(image, std::clamp(x, 0, width - 1), std::clamp(y, 0, height - 1), k);
}

uint8_t RoundAndSaturate(double sum) {
  // nearbyint follows the current rounding mode, round-half-even by default, so 0.5 gives 0 and
  // 2.5 gives 2. The result is then held to 0 to 255.
  return static_cast<uint8_t>(std::clamp(std::nearbyint(sum), 0.0, 255.0));
}

TEST(GreyFixed, ChannelWeights1225And2404And467Over4096) {
  struct Case {
    uint8_t c0, c1, c2;
    uint8_t grey;
  };
  // The expected greys drop the fraction rather than round it: 149.7 gives 149.
  const Case cases[] = {
      {255, 0, 0, 76},     // 1225 * 255 / 4096 = 76.3
      {0, 255, 0, 149},    // 149.7
      {0, 0, 255, 29},     // 29.07
      {255, 255, 255, 255},  // the weights sum to 4096
      {10, 20, 30, 18},    // (12250 + 48080 + 14010) / 4096 = 18.1
  };
  // Only the first three bytes are set, and the expected grey is the same for both sizes, so a
  // fourth byte must not affect it.
  for (int32_t bytes : {3, 4}) {
    for (const Case& c : cases) {
      ImageBuffer src, grey;
      MakeImage(&src, 1, 1, bytes, kFormatBgra8);
      MakeImage(&grey, 1, 1, 1, kFormatGray8);
      src.data[0] = c.c0;
      src.data[1] = c.c1;
      src.data[2] = c.c2;
      ASSERT_TRUE(GreyFixed(&src, &grey));
      EXPECT_EQ(grey.data[0], c.grey) << bytes << " bytes";
    }
  }
  ImageBuffer quad, single;
  MakeImage(&quad, 2, 2, 4, kFormatBgra8);
  MakeImage(&single, 2, 2, 1, kFormatGray8);
  // Refused: a four-byte destination, and a one-byte source.
  EXPECT_FALSE(GreyFixed(&quad, &quad));
  EXPECT_FALSE(GreyFixed(&single, &single));
}

TEST(EdgeImage, EightTimesCentreLessNeighboursOverReplicatedEdges) {
  // The destination may be narrower or shorter than the source, whose own
  // further pixels then stand beside the common area's edge.
  const struct { int32_t srcW, srcH, dstW, dstH; } sizes[] = {
      {9, 6, 8, 7}, {1, 1, 1, 1}, {1, 5, 1, 5}, {6, 1, 6, 1}, {2, 2, 2, 2}, {45, 4, 45, 4}, {40, 3, 33, 2},
  };
  uint32_t seed = 7;
  for (const auto& size : sizes) {
    ImageBuffer src, dst;
    MakeImage(&src, size.srcW, size.srcH, 1, kFormatGray8, seed++);
    MakeImage(&dst, size.dstW, size.dstH, 1, kFormatGray8);
    // The destination before the call, to show pixels beyond the common area stay untouched.
    const auto outside = Bytes(dst);
    ASSERT_TRUE(EdgeImage(&src, &dst));
    const int32_t w = std::min(size.srcW, size.dstW), h = std::min(size.srcH, size.dstH);
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) {
        int32_t sum = 0;
        for (int32_t dy = -1; dy <= 1; ++dy) {
          for (int32_t dx = -1; dx <= 1; ++dx) {
            // The centre is weighted 8 and each neighbour -1, so the sum runs from -2040 to 2040
            // before saturating.
            sum += (dx || dy ? -1 : 8) * Clamped(src, x + dx, y + dy, 0, size.srcW, size.srcH);
          }
        }
        EXPECT_EQ(*Byte(dst, x, y, 0), RoundAndSaturate(sum)) << size.srcW << "x" << size.srcH << " at " << x << "," << y;
      }
      // The rest of row y past the common width must match the snapshot, indexed by rowBytes.
      EXPECT_TRUE(std::equal(Byte(dst, w, y, 0), Byte(dst, size.dstW, y, 0), &outside[y * dst.rowBytes + w]));
    }
    for (int32_t y = h; y < size.dstH; ++y)
      EXPECT_TRUE(std::equal(Byte(dst, 0, y, 0), Byte(dst, size.dstW, y, 0), &outside[y * dst.rowBytes]));
  }

  ImageBuffer uniform, dst;
  MakeImage(&uniform, 5, 4, 1, kFormatGray8);
  MakeImage(&dst, 8, 7, 1, kFormatGray8);
  // With every pixel 90, each sum is 8·90 - 8·90 = 0, edges included, since clamping repeats the
  // same value.
  std::fill_n(uniform.data, uniform.rowBytes * 4, uint8_t{90});
  ASSERT_TRUE(EdgeImage(&uniform, &dst));
  for (int32_t y = 0; y < 4; ++y) {
    for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(*Byte(dst, x, y, 0), 0) << x << "," << y;
  }

  ImageBuffer quad;
  MakeImage(&quad, 5, 4, 4, kFormatBgra8);
  EXPECT_FALSE(EdgeImage(&quad, &dst));
  EXPECT_FALSE(EdgeImage(&uniform, &quad));
}

TEST(StrokeBlur, KernelRadiusIsOneMoreThanTheFirstWeightAtMostOnePercent) {
  struct Case {
    float width;
    bool field;
    int32_t kernelWidth, kernelHeight;
  };
  const Case cases[] = {
      {0.3295f, false, 5, 5},  // v(1) <= 0.01 at once: radius 2
      {0.3295f, true, 5, 3},
      {0.01f, false, 5, 5},
      {0.34f, false, 7, 7},
      {1.0f, false, 11, 11},   // v(1) 0.61, v(2) 0.135, v(3) 0.011, v(4) 0.0003: radius 5
      {1.0f, true, 11, 5},
      {2.0f, false, 17, 17},   // exp(-49 / 8) = 0.0022 is the first at most 0.01
  };
  for (const Case& c : cases) {
    // Field mode shortens the height: for width 1 the kernel is 11 by 5, a horizontal radius of 5
    // and a vertical radius of 2.
    const prim::ImageSize size = StrokeKernelSize(c.width, c.field, 1000);
    EXPECT_EQ(size.width, c.kernelWidth) << c.width << " field " << c.field;
    EXPECT_EQ(size.height, c.kernelHeight) << c.width << " field " << c.field;
  }
  // With limit 40, the width is 83 = 2·41 + 1.
  EXPECT_EQ(StrokeKernelSize(1.0e30f, false, 40).width, 83);  // the search ends at the limit
}

// The spread by a straightforward 2-D sum over the common rectangle's
// replicated edges.
std::vector<uint8_t> ReferenceBlur(const ImageBuffer& src, int32_t width, int32_t height, float t,
                                   bool field) {
  // The kernel size is limited by the larger side of the common rectangle.
  const prim::ImageSize kernel = StrokeKernelSize(t, field, std::max(width, height));
  const int32_t rx = kernel.width / 2, ry = kernel.height / 2;
  // s = 2t². In field mode f = 4 scales dy² by 4, as if vertical distances were doubled.
  const double s = 2.0 * t * t, f = field ? 4 : 1;
  std::vector<uint8_t> out;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      for (int32_t k = 0; k < src.bytesPerPixel; ++k) {
        double sum = 0;
        for (int32_t dy = -ry; dy <= ry; ++dy) {
          for (int32_t dx = -rx; dx <= rx; ++dx) {
            // Each weight is rounded to float before use. The centre weight is exp(0) = 1 and the
            // weights are not normalised, so sums can exceed the source value.
            const float w = static_cast<float>(
                pm::Exp(static_cast<float>(-(dx * dx + f * dy * dy) / s)));
            sum += w * static_cast<double>(Clamped(src, x + dx, y + dy, k, width, height));
          }
        }
        // Appended in row, column and channel order, the order the test later reads them.
        out.push_back(RoundAndSaturate(sum));
      }
    }
  }
  return out;
}

TEST(StrokeBlur, MatchesTheStraightforwardSpread) {
  struct Case {
    int32_t bytes;
    float width;
    bool field;
  };
  const Case cases[] = {
      {1, 1.0f, false}, {1, 1.0f, true}, {1, 0.3f, false}, {3, 0.6f, false},
      {4, 0.6f, true},  {4, 1.5f, false}, {1, 1.0e30f, false},  // huge: radius bounded by the picture
  };
  for (const Case& c : cases) {
    // The source is wider and the destination taller: the common rectangle's
    // own edges are replicated, not the source's further columns.
    ImageBuffer src, dst;
    MakeImage(&src, 11, 6, c.bytes, kFormatBgra8, 9);
    for (int32_t y = 0; y < 6; ++y) {
      for (int32_t i = 0; i < 11 * c.bytes; ++i) src.data[y * src.rowBytes + i] /= 8;  // room to brighten
    }
    MakeImage(&dst, 7, 9, c.bytes, kFormatBgra8);
    ASSERT_TRUE(StrokeBlur(&src, &dst, c.width, c.field));
    // The expected rectangle is 7 by 6: the source's width 11 and the destination's height 9 are
    // both cut to the common area.
    const std::vector<uint8_t> expected = ReferenceBlur(src, 7, 6, c.width, c.field);
    size_t i = 0;
    for (int32_t y = 0; y < 6; ++y) {
      for (int32_t x = 0; x < 7; ++x) {
        for (int32_t k = 0; k < c.bytes; ++k, ++i) {
          ASSERT_EQ(*Byte(dst, x, y, k), expected[i])
              << c.bytes << " bytes, width " << c.width << " field " << c.field << " at " << x << "," << y;
        }
      }
    }
  }
}

// The spread is estimated separably and checked against an error bound;
// these pictures and widths probe the estimate where it is closest to a
// rounding boundary or a saturation, at lengths that end vector blocks
// anywhere, and with kernels as wide as the picture.
enum class Strokes { Random, Dark, Sparse, Uniform, Blocks };

void MakeStrokes(ImageBuffer* image, int32_t w, int32_t h, int32_t bytes, Strokes kind, uint32_t seed) {
  MakeImage(image, w, h, bytes, bytes == 1 ? kFormatGray8 : kFormatBgra8, seed);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      for (int32_t k = 0; k < bytes; ++k) {
        uint8_t& v = *Byte(*image, x, y, k);
        switch (kind) {
          case Strokes::Random: break;
          case Strokes::Dark: v /= 16; break;  // edge images are mostly small values
          // Keeps a value where 7x + 3y is a multiple of 11, as at (0, 0) and (1, 5), and zeroes
          // the rest.
          case Strokes::Sparse: v = (x * 7 + y * 3) % 11 == 0 ? v : 0; break;
          // Each channel holds one constant, 3, 43, 83 and 123 for channels 0 to 3.
          case Strokes::Uniform: v = static_cast<uint8_t>(3 + 40 * k); break;
          // Alternates 4 by 3 blocks of 0 and 255, a checkerboard of extremes that drives sums to
          // saturation.
          case Strokes::Blocks: v = ((x / 4 + y / 3) % 2) ? 255 : 0; break;
        }
      }
    }
  }
}

TEST(StrokeBlur, MatchesTheStraightforwardSpreadOnEveryKindOfPicture) {
  struct Case {
    int32_t w, h, bytes;
    float width;
    bool field;
  };
  const Case cases[] = {
      {1, 1, 1, 1.0f, false},   {2, 3, 1, 0.6f, true},   {9, 7, 1, 0.05f, false},  {17, 5, 1, 0.33f, false},
      {40, 9, 1, 1.0f, true},   {33, 21, 1, 2.25f, false}, {3, 45, 1, 1.5f, false}, {301, 3, 1, 0.7f, false},
      {13, 11, 1, 40.0f, false},  // the kernel spans the whole picture
      {11, 6, 3, 0.85f, false}, {19, 4, 3, 1.2f, true},  {7, 9, 4, 0.6f, false},   {23, 8, 4, 1.7f, false},
  };
  uint32_t seed = 40;
  for (const Case& c : cases) {
    for (const Strokes kind : {Strokes::Random, Strokes::Dark, Strokes::Sparse, Strokes::Uniform, Strokes::Blocks}) {
      ImageBuffer src, dst;
      // The seed advances twice per picture, so no two images share one.
      MakeStrokes(&src, c.w, c.h, c.bytes, kind, ++seed);
      MakeImage(&dst, c.w, c.h, c.bytes, src.format, ++seed);
      ASSERT_TRUE(StrokeBlur(&src, &dst, c.width, c.field));
      const std::vector<uint8_t> expected = ReferenceBlur(src, c.w, c.h, c.width, c.field);
      size_t i = 0;
      for (int32_t y = 0; y < c.h; ++y)
        for (int32_t x = 0; x < c.w; ++x)
          for (int32_t k = 0; k < c.bytes; ++k, ++i)
            ASSERT_EQ(*Byte(dst, x, y, k), expected[i])
                << c.w << "x" << c.h << " " << c.bytes << " bytes, width " << c.width << " field " << c.field
                << " picture " << static_cast<int>(kind) << " at " << x << "," << y << "," << k;
    }
  }
}

// At a width whose weight one pixel across is exactly one half, an isolated
// pixel of an odd value gives its four nearest neighbours sums of exactly a
// half: ties, which round to even.
TEST(StrokeBlur, SumsOfExactlyAHalfRoundToEven) {
  const auto weightOfOne = [](float t) {
    // The weight one pixel away, computed the way ReferenceBlur computes it.
    return static_cast<float>(pm::Exp(static_cast<float>(-1.0 / (2.0 * t * t))));
  };
  float t = 0.849f;
  while (weightOfOne(t) != 0.5f && t < 0.8495f) t = std::nextafter(t, 1.0f);
  ASSERT_EQ(weightOfOne(t), 0.5f);
  ImageBuffer src, dst;
  MakeImage(&src, 30, 10, 1, kFormatGray8);
  std::fill_n(src.data, src.rowBytes * src.height, uint8_t{0});
  const uint8_t values[] = {1, 3, 5, 255};
  // The lit pixels sit on row 4 at x 3, 10, 17 and 24, 7 apart.
  for (int32_t i = 0; i < 4; ++i) *Byte(src, 3 + 7 * i, 4, 0) = values[i];
  MakeImage(&dst, 30, 10, 1, kFormatGray8);
  ASSERT_TRUE(StrokeBlur(&src, &dst, t, false));
  const uint8_t halves[] = {0, 2, 2, 128};  // 0.5, 1.5, 2.5, 127.5
  for (int32_t i = 0; i < 4; ++i) {
    const int32_t x = 3 + 7 * i;
    // The pixel's own weight is exp(0) = 1, so it keeps its value.
    EXPECT_EQ(*Byte(dst, x, 4, 0), values[i]);
    for (const auto& [dx, dy] : {std::pair{-1, 0}, std::pair{1, 0}, std::pair{0, -1}, std::pair{0, 1}})
      EXPECT_EQ(*Byte(dst, x + dx, 4 + dy, 0), halves[i]) << int{values[i]} << " at " << dx << "," << dy;
  }
  // The whole image must also match the direct sum.
  EXPECT_EQ(Pixels(dst), ReferenceBlur(src, 30, 10, t, false));
}

TEST(StrokeBlur, RefusesWidthsThatAreNotFinitePositiveNumbers) {
  const float inf = std::numeric_limits<float>::infinity();
  // Zero, negative, NaN and both infinities are all refused.
  for (float width : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), inf, -inf}) {
    ImageBuffer src, dst;
    MakeImage(&src, 6, 5, 1, kFormatGray8, 2);
    MakeImage(&dst, 6, 5, 1, kFormatGray8, 3);
    const auto before = Bytes(dst);
    EXPECT_FALSE(StrokeBlur(&src, &dst, width, false)) << width;
    EXPECT_EQ(Bytes(dst), before) << width;
  }
}

TEST(StrokeBlur, PixelSizes) {
  ImageBuffer grey, quad, floats;
  MakeImage(&grey, 4, 4, 1, kFormatGray8);
  MakeImage(&quad, 4, 4, 4, kFormatBgra8);
  MakeImage(&floats, 4, 4, 16, kFormatBgraFloat);
  // A grey source with a four-byte destination is refused.
  EXPECT_FALSE(StrokeBlur(&grey, &quad, 1.0f, false));
  const auto before = Bytes(floats);
  // Sixteen-byte pixels are accepted in place and left unchanged.
  EXPECT_TRUE(StrokeBlur(&floats, &floats, 1.0f, false));  // nothing to spread
  EXPECT_EQ(Bytes(floats), before);
  ImageBuffer empty;
  EXPECT_FALSE(StrokeBlur(&empty, &grey, 1.0f, false));
}

TEST(PowerF, DoublePowerRoundedOnce) {
  // PowerF must equal the double power rounded once to float.
  EXPECT_EQ(PowerF(2.0f, 0.5f), static_cast<float>(pm::Pow(2.0, 0.5)));
  EXPECT_EQ(PowerF(0.5f, 2.0f), 0.25f);
  // Zero to the power zero gives 1.
  EXPECT_EQ(PowerF(0.0f, 0.0f), 1.0f);
}

}  // namespace
}  // namespace tw
