// RGB/HSV conversions against worked values and an exact-arithmetic reference
// of the hexcone model.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "primitives/color/color_conversion.h"
#include "tests/support/image_testing.h"

namespace prim {
namespace {

using testing::TestImage;
using Pixel = std::array<int, 3>;

// The rounding constant: 0.499999 in single precision.
constexpr long double kK = 0.499999f;

// floor(num / den + K) for num >= 0, den > 0, exactly.
int FloorPlusK(int64_t num, int64_t den) {
  const int64_t whole = num / den, rest = num % den;
  return static_cast<int>(whole + ((rest + kK * den) >= den ? 1 : 0));
}

// Hexcone RGB -> HSV in exact integer arithmetic. Hue in units of the full
// circle / (M + 1) steps as the primitives count it: 6 sectors over 0..M.
Pixel ReferenceRgbToHsv(int M, Pixel c) {
  const int v = std::max({c[0], c[1], c[2]});
  const int64_t d = v - std::min({c[0], c[1], c[2]});
  if (d == 0) return {0, 0, v};
  // h × d; the last channel that holds the maximum names the sector.
  int64_t hd;
  if (c[2] == v)
    hd = 4 * d + (c[0] - c[1]);
  else if (c[1] == v)
    hd = 2 * d + (c[2] - c[0]);
  else
    hd = c[1] - c[2];
  int64_t num, den = 6 * d;
  if (M == 255) {
    num = hd * 255;
    if (num < 0) num += 255 * den;
  } else {
    if (hd < 0) hd += 6 * d;
    num = hd * 65535;
  }
  return {FloorPlusK(num, den), FloorPlusK(d * M, v), v};
}

float ToFloat(int64_t num, int64_t den) {
  return static_cast<float>(static_cast<long double>(num) / den);
}

// Hexcone HSV -> RGB; p and q pass through single precision, t does not.
Pixel ReferenceHsvToRgb(int M, Pixel hsv) {
  const int64_t h = hsv[0] == M ? 0 : hsv[0], s = hsv[1], v = hsv[2], mm = int64_t{M} * M;
  if (s == 0) return {static_cast<int>(v), static_cast<int>(v), static_cast<int>(v)};
  const int64_t sector = 6 * h / M, f = 6 * h - sector * M;  // fraction f / M
  auto floorFloat = [](float x) { return static_cast<int>(std::floor(x + kK)); };
  const int p = floorFloat(ToFloat(v * (M - s), M));
  const int q = floorFloat(ToFloat(v * (mm - s * f), mm));
  const int t = FloorPlusK(v * (mm - s * (M - f)), mm);
  const int V = static_cast<int>(v);
  switch (sector) {
    case 0: return {V, t, p};
    case 1: return {q, V, p};
    case 2: return {p, V, t};
    case 3: return {p, q, V};
    case 4: return {t, p, V};
    default: return {V, p, q};
  }
}

// Converts each pixel and checks channel 3 of the destination is untouched.
template <class T, class Entry>
std::vector<Pixel> Convert(const std::vector<Pixel>& pixels, const Entry& entry) {
  const int width = static_cast<int>(pixels.size());
  TestImage<T> src(width, 1, 4), dst(width, 1, 4);
  dst.FillRandomBytes(5);
  const TestImage<T> before = dst;
  for (int x = 0; x < width; ++x)
    for (int c = 0; c < 3; ++c) src(x, 0, c) = static_cast<T>(pixels[x][c]);
  EXPECT_EQ(entry(src.data(), src.step(), dst.data(), dst.step(), src.size()), StatusOk);
  std::vector<Pixel> out(width);
  for (int x = 0; x < width; ++x) {
    out[x] = {dst(x, 0, 0), dst(x, 0, 1), dst(x, 0, 2)};
    EXPECT_EQ(dst(x, 0, 3), before(x, 0, 3));
  }
  return out;
}

std::vector<Pixel> RgbToHsv8(const std::vector<Pixel>& p) { return Convert<uint8_t>(p, RgbToHsv_8u_AC4); }
std::vector<Pixel> HsvToRgb8(const std::vector<Pixel>& p) { return Convert<uint8_t>(p, HsvToRgb_8u_AC4); }
std::vector<Pixel> RgbToHsv16(const std::vector<Pixel>& p) { return Convert<uint16_t>(p, RgbToHsv_16u_AC4); }
std::vector<Pixel> HsvToRgb16(const std::vector<Pixel>& p) { return Convert<uint16_t>(p, HsvToRgb_16u_AC4); }

struct Worked {
  Pixel in, out;
};

void ExpectWorked(const std::vector<Worked>& cases, std::vector<Pixel> (*convert)(const std::vector<Pixel>&)) {
  std::vector<Pixel> in;
  for (const Worked& c : cases) in.push_back(c.in);
  const std::vector<Pixel> out = convert(in);
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(out[i], cases[i].out) << "input " << cases[i].in[0] << "," << cases[i].in[1] << ","
                                    << cases[i].in[2];
}

TEST(Hsv, WorkedValues8u) {
  ExpectWorked({{{255, 0, 0}, {0, 255, 255}},
                {{0, 255, 0}, {85, 255, 255}},
                {{0, 0, 255}, {170, 255, 255}},
                {{255, 255, 0}, {42, 255, 255}},
                {{0, 255, 255}, {127, 255, 255}},
                {{128, 64, 200}, {190, 173, 200}},
                {{200, 200, 199}, {42, 1, 200}},
                {{255, 0, 1}, {255, 255, 255}},  // just below the full circle
                {{0, 0, 0}, {0, 0, 0}},
                {{77, 77, 77}, {0, 0, 77}}},
               RgbToHsv8);
  ExpectWorked({{{0, 255, 255}, {255, 0, 0}},
                {{42, 255, 255}, {255, 252, 0}},
                {{128, 255, 255}, {0, 252, 255}},
                {{255, 255, 255}, {255, 0, 0}},  // the top hue is hue 0
                {{255, 128, 128}, {128, 64, 64}},
                {{99, 0, 42}, {42, 42, 42}}},
               HsvToRgb8);
}

TEST(Hsv, WorkedValues16u) {
  ExpectWorked({{{0, 65535, 0}, {21845, 65535, 65535}},
                {{65535, 0, 1}, {65535, 65535, 65535}},
                {{1000, 1000, 1000}, {0, 0, 1000}}},
               RgbToHsv16);
  ExpectWorked({{{65534, 65535, 65535}, {65535, 0, 6}},
                {{65535, 65535, 65535}, {65535, 0, 0}},
                {{123, 0, 4567}, {4567, 4567, 4567}}},
               HsvToRgb16);
}

// Random colours plus colours that tie for the maximum or sit on sector edges.
std::vector<Pixel> Samples(int M, uint32_t seed, int count) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> any(0, M), pick(0, 5);
  std::vector<Pixel> out;
  for (int i = 0; i < count; ++i) {
    Pixel p = {any(rng), any(rng), any(rng)};
    switch (pick(rng)) {
      case 0: p[1] = p[0]; break;
      case 1: p[2] = p[1]; break;
      case 2: p[2] = p[0]; break;
      case 3: p[pick(rng) % 3] = M; break;
      case 4: p[pick(rng) % 3] = 0; break;
      default: break;
    }
    out.push_back(p);
  }
  return out;
}

void ExpectReference(int M, const std::vector<Pixel>& in, const std::vector<Pixel>& out,
                     Pixel (*reference)(int, Pixel)) {
  int mismatches = 0;
  for (size_t i = 0; i < in.size() && mismatches < 10; ++i) {
    const Pixel expected = reference(M, in[i]);
    if (out[i] != expected) {
      ++mismatches;
      ADD_FAILURE() << "input " << in[i][0] << "," << in[i][1] << "," << in[i][2] << " gave "
                    << out[i][0] << "," << out[i][1] << "," << out[i][2] << ", expected "
                    << expected[0] << "," << expected[1] << "," << expected[2];
    }
  }
}

TEST(Hsv, MatchesExactHexconeReference) {
  const auto rgb8 = Samples(255, 1, 20000), hsv8 = Samples(255, 2, 20000);
  ExpectReference(255, rgb8, RgbToHsv8(rgb8), ReferenceRgbToHsv);
  ExpectReference(255, hsv8, HsvToRgb8(hsv8), ReferenceHsvToRgb);
  const auto rgb16 = Samples(65535, 3, 20000), hsv16 = Samples(65535, 4, 20000);
  ExpectReference(65535, rgb16, RgbToHsv16(rgb16), ReferenceRgbToHsv);
  ExpectReference(65535, hsv16, HsvToRgb16(hsv16), ReferenceHsvToRgb);
}

TEST(Hsv, EveryHueOf8BitRoundTripsThroughFullColour) {
  // Full saturation and value: converting back and forth keeps hue within one step.
  std::vector<Pixel> hsv;
  for (int h = 0; h < 255; ++h) hsv.push_back({h, 255, 255});
  const auto back = RgbToHsv8(HsvToRgb8(hsv));
  for (int h = 0; h < 255; ++h) EXPECT_LE(std::abs(back[h][0] - h), 1) << h;
}

// The 16-bit forms halve byte steps, so an odd step moves rows by one byte less.
TEST(Hsv, SixteenBitOddStepsMoveRowsByWholeElements) {
  for (auto entry : {&RgbToHsv_16u_AC4, &HsvToRgb_16u_AC4}) {
    const int32_t step = 2 * 8 + 3;  // two pixels, odd
    std::vector<uint16_t> src(40, 0), dst(40, 0xBEEF);
    // Row 1 starts (step - 1) / 2 = 9 elements in: a pure red or hue-0 grey pixel.
    const uint16_t row1[4] = {65535, 0, 0, 7};
    std::copy(row1, row1 + 4, src.begin() + 9);
    ASSERT_EQ((*entry)(src.data(), step, dst.data(), step, {1, 2}), StatusOk);
    const bool toHsv = entry == &RgbToHsv_16u_AC4;
    const std::vector<uint16_t> expected = toHsv ? std::vector<uint16_t>{0, 65535, 65535}
                                                 : std::vector<uint16_t>{0, 0, 0};
    for (int c = 0; c < 3; ++c) EXPECT_EQ(dst[9 + c], expected[c]) << c;
    EXPECT_EQ(dst[12], 0xBEEF);  // channel 3
    EXPECT_EQ(dst[8], 0xBEEF);   // the gap between the rows
  }
}

}  // namespace
}  // namespace prim
