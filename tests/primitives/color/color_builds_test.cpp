// The processor builds of the colour family give the generic build's bits in
// every column: random images with odd widths and row tails, unaligned region
// pointers, in-place calls, and channel 3 and the margins left as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "primitives/color/color_builds.h"
#include "primitives/color/color_conversion.h"
#include "primitives/color/color_matrix.h"
#include "primitives/core/waterfall_records.h"
#include "tests/support/image_testing.h"

namespace prim {
namespace {

using testing::kAllColumns;
using testing::ScopedBuildColumn;
using testing::TestImage;

struct Shape {
  int width, height, misalign;
};

// Widths around the four-pixel step, with tails of every length.
constexpr Shape kShapes[] = {{1, 1, 0}, {2, 3, 1}, {3, 2, 3}, {4, 1, 0},  {5, 4, 2},
                             {7, 3, 1}, {8, 2, 0}, {9, 5, 3}, {13, 3, 2}, {37, 4, 1}};

// Same bytes. Float images may differ inside not-a-number values only: which
// of two NaN operands an addition passes on depends on the operand order the
// compiler picks, in the generic build as much as in any other, so NaN results
// are only required to be NaN.
template <class T>
void ExpectSameBytes(const std::vector<uint8_t>& chosen, const std::vector<uint8_t>& generic,
                     const char* image) {
  for (size_t i = 0; i < chosen.size(); ++i) {
    if (chosen[i] == generic[i]) continue;
    if (sizeof(T) == 4) {
      float a, b;
      const size_t word = i & ~size_t{3};
      std::memcpy(&a, &chosen[word], 4);
      std::memcpy(&b, &generic[word], 4);
      if (std::isnan(a) && std::isnan(b)) {
        i = word + 3;
        continue;
      }
    }
    ADD_FAILURE() << image << " byte " << i << ": " << int{chosen[i]} << " instead of "
                  << int{generic[i]};
    return;
  }
}

// Runs `call(src, dst)` in column 0 and in `column` on the same input and
// expects the same bytes everywhere, margins included. The source is filled by
// `fill`; the in-place run uses the source as destination.
template <class T, class Fill, class Call>
void ExpectSameAsGeneric(int column, const Shape& shape, bool inPlace, Fill fill, Call call) {
  SCOPED_TRACE(::testing::Message() << "column " << column << " width " << shape.width
                                    << " height " << shape.height << " misalign "
                                    << shape.misalign << (inPlace ? " in place" : ""));
  // Misaligned region pointers: byte offsets for 8-bit data, whole elements otherwise.
  const int misalign = shape.misalign * static_cast<int>(sizeof(T) == 1 ? 1 : sizeof(T));
  TestImage<T> src(shape.width, shape.height, 4, 2, 12 + misalign, misalign);
  fill(src, static_cast<uint32_t>(shape.width * 131 + shape.height));
  TestImage<T> dst(shape.width, shape.height, 4, 2, 4, misalign);
  dst.FillRandomBytes(shape.width + 77);
  TestImage<T> genericSrc = src, genericDst = dst;
  {
    ScopedBuildColumn generic(0);
    ASSERT_EQ(call(genericSrc, inPlace ? genericSrc : genericDst), StatusOk);
  }
  {
    ScopedBuildColumn chosen(column);
    ASSERT_EQ(call(src, inPlace ? src : dst), StatusOk);
  }
  ExpectSameBytes<T>(src.bytes(), genericSrc.bytes(), "source");
  ExpectSameBytes<T>(dst.bytes(), genericDst.bytes(), "destination");
}

template <class T>
void FillRandom(TestImage<T>& image, uint32_t seed) {
  image.FillRandomBytes(seed);
}

// 8-bit colours with many ties: greys, shared maxima, zeros and tops.
template <class T>
void FillColours(TestImage<T>& image, uint32_t seed) {
  constexpr int top = sizeof(T) == 1 ? 255 : 65535;
  std::mt19937 rng(seed);
  image.FillRandomBytes(seed);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      T* p = image.At(x, y);
      switch (rng() % 6) {
        case 0: p[1] = p[2] = p[0]; break;
        case 1: p[1] = p[0]; break;
        case 2: p[2] = p[1]; break;
        case 3: p[rng() % 3] = top; break;
        case 4: p[rng() % 3] = 0; break;
        default: break;
      }
    }
}

void FillFloats(TestImage<float>& image, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> value(-300.0f, 300.0f);
  image.FillElements(seed, [&](std::mt19937&) {
    switch (rng() % 20) {
      case 0: return std::numeric_limits<float>::quiet_NaN();
      case 1: return std::numeric_limits<float>::infinity();
      case 2: return 1e30f;
      case 3: return 1e-40f;  // subnormal
      default: return value(rng);
    }
  });
}

// Matrices that produce exact halves, saturation and offsets.
std::vector<std::vector<float>> Matrices() {
  std::vector<std::vector<float>> out = {
      {1, 0, 0, 0.5f, 0, 1, 0, -0.5f, 0, 0, 1, 0},
      {0.5f, 0.25f, 0.25f, 0, -1, 2, 0, 10.5f, 0.299f, 0.587f, 0.114f, 0.5f},
      {1.7f, -0.3f, 0.2f, -20, 0.1f, 0.9f, 0.6f, 3.25f, -0.4f, 0.3f, 1.5f, 100},
      {std::numeric_limits<float>::infinity(), 0, 0, 0, 0, std::numeric_limits<float>::quiet_NaN(),
       0, 0, 0, 0, 1e30f, -1e30f},
  };
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> weight(-2, 2), offset(-256, 256);
  for (int i = 0; i < 4; ++i) {
    std::vector<float> m(12);
    for (int j = 0; j < 12; ++j) m[j] = j % 4 == 3 ? offset(rng) : weight(rng);
    out.push_back(m);
  }
  return out;
}

TEST(ColorBuilds, HsvConversionsMatchGenericInEveryColumn) {
  for (int column : kAllColumns)
    for (const Shape& shape : kShapes)
      for (bool inPlace : {false, true}) {
        auto run = [](auto& entry) {
          return [&entry](auto& s, auto& d) {
            return entry(s.data(), s.step(), d.data(), d.step(), s.size());
          };
        };
        ExpectSameAsGeneric<uint8_t>(column, shape, inPlace, FillColours<uint8_t>, run(RgbToHsv_8u_AC4));
        ExpectSameAsGeneric<uint8_t>(column, shape, inPlace, FillRandom<uint8_t>, run(HsvToRgb_8u_AC4));
        ExpectSameAsGeneric<uint16_t>(column, shape, inPlace, FillColours<uint16_t>, run(RgbToHsv_16u_AC4));
        ExpectSameAsGeneric<uint16_t>(column, shape, inPlace, FillRandom<uint16_t>, run(HsvToRgb_16u_AC4));
      }
}

// Matrices whose sums land on and next to the half-way points between
// bytes, where a single rounding more or less decides the byte: weights and
// offsets of few bits (exact ties), the same a few units in the last place
// off, the saturation edges, the largest terms and tiny ones.
std::vector<std::vector<float>> HalfWayMatrices() {
  std::vector<std::vector<float>> out = {
      {0.5f, 0, 0, 0, 0, 0.5f, 0, 0.25f, 0.25f, 0.25f, 0.5f, 0.125f},
      {1, 0, 0, 0.5f, 0, 1, 0, -0.5f, 0, 0, 1, 254.5f},
      {1, 0, 0, 0.5000001f, 0, 1, 0, -0.4999999f, 0, 0, 1, 255.49998f},
      {0.50000006f, 0.49999997f, 0, 0, 0.33333334f, 0.33333334f, 0.33333334f, 0, 1.5f, -0.5f, 0, 0.5f},
      {100, -100, 56.5f, -127.5f, -100, 100, 56, 0.5f, 2, 2, 2, -764.5f},  // the largest screened terms
      {100, 100, 57, 0.5f, 1, 1, 1, 0.5f, 1, 1, 1, 0.5f},                 // a row too large for the screen
      {1, 0, 0, 0, 0, 1, 0, 0, 257.1f, -256.9f, 0.3f, 0.5f},               // only the last row too large
      // Large terms whose single-precision sum at one pixel (95, 252, 183) lies
      // on the other side of a half-way point, 2^-24.8 B inside it.
      {20.1671371f, -93.9546814f, 106.328888f, 2310.01562f, 0, 1, 0, 0, 0, 0, 1, 0},
      {1e-30f, 1e-38f, 1e-45f, 0.5f, -1e-30f, 1, 0, 0.5f, 0, 0, 1e-40f, 127.5f},
  };
  // Short binary fractions nudged by a few units in the last place.
  std::mt19937 rng(11);
  for (int i = 0; i < 24; ++i) {
    std::vector<float> m(12);
    for (int j = 0; j < 12; ++j) {
      float v = j % 4 == 3 ? static_cast<float>(static_cast<int>(rng() % 1024) - 512) / 4
                           : static_cast<float>(static_cast<int>(rng() % 64) - 32) / 16;
      for (int n = static_cast<int>(rng() % 7) - 3; n != 0; n += n > 0 ? -1 : 1)
        v = std::nextafter(v, n > 0 ? 1e9f : -1e9f);
      m[j] = v;
    }
    out.push_back(m);
  }
  return out;
}

TEST(ColorBuilds, EightBitColourMatrixNearHalfWayPointsMatchesGeneric) {
  // Every pair of channels 0 and 1, with channel 2 walking through its
  // values, in rows of 4096 pixels.
  std::vector<uint8_t> src(65536 * 4), generic(65536 * 4), chosen(65536 * 4);
  for (int i = 0; i < 65536; ++i) {
    src[i * 4] = static_cast<uint8_t>(i), src[i * 4 + 1] = static_cast<uint8_t>(i >> 8);
    src[i * 4 + 2] = static_cast<uint8_t>(i * 37 + (i >> 8)), src[i * 4 + 3] = static_cast<uint8_t>(i);
  }
  for (const std::vector<float>& m : HalfWayMatrices()) {
    for (const int column : {0, 2}) {
      ScopedBuildColumn c(column);
      ASSERT_EQ(ColorMatrix_8u_AC4(src.data(), 4096 * 4, (column ? chosen : generic).data(), 4096 * 4,
                                   {4096, 16}, m.data()),
                StatusOk);
    }
    for (size_t i = 0; i < generic.size(); ++i)
      ASSERT_EQ(chosen[i], generic[i]) << "pixel " << i / 4 << " channel " << i % 4 << ", matrix from "
                                       << m[0] << " " << m[1] << " " << m[2] << " " << m[3];
  }
}

TEST(ColorBuilds, HsvEveryEightBitColourMatchesGeneric) {
  // All 2^24 colours, one row of 4096 pixels per call, in the SSE2 column.
  std::vector<uint8_t> src(4096 * 4), generic(4096 * 4), chosen(4096 * 4);
  for (int block = 0; block < 4096; ++block) {
    for (int i = 0; i < 4096; ++i) {
      const uint32_t colour = static_cast<uint32_t>(block) * 4096 + i;
      std::memcpy(&src[i * 4], &colour, 4);
    }
    {
      ScopedBuildColumn c(0);
      ASSERT_EQ(RgbToHsv_8u_AC4(src.data(), 0, generic.data(), 0, {4096, 1}), StatusOk);
    }
    {
      ScopedBuildColumn c(2);
      ASSERT_EQ(RgbToHsv_8u_AC4(src.data(), 0, chosen.data(), 0, {4096, 1}), StatusOk);
    }
    ASSERT_EQ(generic, chosen) << "RGB to HSV, block " << block;
    {
      ScopedBuildColumn c(0);
      ASSERT_EQ(HsvToRgb_8u_AC4(src.data(), 0, generic.data(), 0, {4096, 1}), StatusOk);
    }
    {
      ScopedBuildColumn c(2);
      ASSERT_EQ(HsvToRgb_8u_AC4(src.data(), 0, chosen.data(), 0, {4096, 1}), StatusOk);
    }
    ASSERT_EQ(generic, chosen) << "HSV to RGB, block " << block;
  }
}

TEST(ColorBuilds, ColorMatricesMatchGenericInEveryColumn) {
  for (const std::vector<float>& matrix : Matrices())
    for (int column : kAllColumns)
      for (const Shape& shape : kShapes)
        for (bool inPlace : {false, true}) {
          const float* m = matrix.data();
          ExpectSameAsGeneric<uint8_t>(column, shape, inPlace, FillRandom<uint8_t>,
                                       [m](auto& s, auto& d) {
                                         return ColorMatrix_8u_AC4(s.data(), s.step(), d.data(),
                                                                   d.step(), s.size(), m);
                                       });
          ExpectSameAsGeneric<float>(column, shape, inPlace, FillFloats, [m](auto& s, auto& d) {
            return ColorMatrix_32f_AC4(s.data(), s.step(), d.data(), d.step(), s.size(), m);
          });
          if (inPlace)
            ExpectSameAsGeneric<float>(column, shape, true, FillFloats, [m](auto& s, auto&) {
              return ColorMatrix_32f_AC4_InPlace(s.data(), s.step(), s.size(), m);
            });
        }
}

// The columns from SSE2 up reach the SSE2 builds; generic and SSE keep the generic one.
TEST(ColorBuilds, ColumnsReachTheirBuilds) {
  for (int column : kAllColumns) {
    const bool sse2Column = column >= 2;
    EXPECT_EQ(ColorMatrix_8u_AC4.builds[column],
              sse2Column ? &sse2::ColorMatrix_8u_AC4 : &generic::ColorMatrix_8u_AC4);
    EXPECT_EQ(ColorMatrix_32f_AC4.builds[column],
              sse2Column ? &sse2::ColorMatrix_32f_AC4 : &generic::ColorMatrix_32f_AC4);
    EXPECT_EQ(ColorMatrix_32f_AC4_InPlace.builds[column],
              sse2Column ? &sse2::ColorMatrix_32f_AC4_InPlace : &generic::ColorMatrix_32f_AC4_InPlace);
    EXPECT_EQ(RgbToHsv_16u_AC4.builds[column],
              sse2Column ? &sse2::RgbToHsv_16u_AC4 : &generic::RgbToHsv_16u_AC4);
    EXPECT_EQ(HsvToRgb_16u_AC4.builds[column],
              sse2Column ? &sse2::HsvToRgb_16u_AC4 : &generic::HsvToRgb_16u_AC4);
    ScopedBuildColumn chosen(column);
    EXPECT_EQ(RgbToHsv_8u_AC4.slot,
              Raw(sse2Column ? &sse2::RgbToHsv_8u_AC4 : &generic::RgbToHsv_8u_AC4));
    EXPECT_EQ(HsvToRgb_8u_AC4.slot,
              Raw(sse2Column ? &sse2::HsvToRgb_8u_AC4 : &generic::HsvToRgb_8u_AC4));
  }
}

// The HSV pair holds the last two Waterfall slots, RGB to HSV first.
TEST(ColorBuilds, HsvWaterfallRecordsCloseTheSlotOrder) {
  ASSERT_GE(WaterfallRecordCount, 2);
  const WaterfallRecord& toHsv = WaterfallRecords[WaterfallRecordCount - 2];
  const WaterfallRecord& toRgb = WaterfallRecords[WaterfallRecordCount - 1];
  EXPECT_EQ(toHsv.slot, SlotOf(RgbToHsv_8u_AC4));
  EXPECT_EQ(toRgb.slot, SlotOf(HsvToRgb_8u_AC4));
  const RawBuild hsvColumns[] = {Raw(&generic::RgbToHsv_8u_AC4), Raw(&generic::RgbToHsv_8u_AC4),
                                 Raw(&sse2::RgbToHsv_8u_AC4), Raw(&sse2::RgbToHsv_8u_AC4)};
  const RawBuild rgbColumns[] = {Raw(&generic::HsvToRgb_8u_AC4), Raw(&generic::HsvToRgb_8u_AC4),
                                 Raw(&sse2::HsvToRgb_8u_AC4), Raw(&sse2::HsvToRgb_8u_AC4)};
  for (int c = 0; c < kWaterfallColumns; ++c) {
    EXPECT_EQ(toHsv.builds[c], hsvColumns[c]) << c;
    EXPECT_EQ(toRgb.builds[c], rgbColumns[c]) << c;
  }
}

}  // namespace
}  // namespace prim
