// Level quantisation against a second, plainly written implementation (whole
// error planes instead of rotating rows, its own noise generator), plus the
// worked cases that pin the rounding.
#include "primitives/color/quantize.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "primitives/core/memory.h"
#include "tests/support/image_testing.h"

namespace prim {
namespace {

using testing::TestImage;

// ---- Reference -------------------------------------------------------------

// The threshold noise generator: subtract-with-borrow plus linear congruential.
std::vector<double> NoiseValues(double low, double high, int count) {
  // Seed 0: the lagged values start as 0 and one and two LCG steps of it.
  uint32_t lcg = 1131199209u, r0 = 0, r1 = 1013904243u, r2 = 69069u * r1 + 1013904243u;
  uint32_t borrow = 0xFFFFFFFFu;
  std::vector<double> out;
  for (int i = 0; i < count; ++i) {
    lcg = lcg * 69069u + 1013904243u;
    uint32_t g = r1 - r2 + borrow;
    borrow = static_cast<int32_t>(g) < 0 ? 0xFFFFFFFFu : 0u;
    if (borrow) g -= 18u;
    r2 = r1;
    r1 = r0;
    r0 = g;
    out.push_back((low + high) / 2 + (high - low) * 2.3283064365387e-10 * static_cast<int32_t>(g + lcg));
  }
  return out;
}

struct Image {
  int width, height;
  std::vector<int> v;  // width * height * 4 values
  int& at(int x, int y, int c) { return v[(static_cast<size_t>(y) * width + x) * 4 + c]; }
};

struct Reference {
  int top, n, type, noise;
  double q, r;
  int b;
  std::vector<double> index, threshold;
  bool clamped = false;  // a level above the top was stored as the top value

  Reference(int bits, int levels, int type, int noise)
      : top(bits == 8 ? 255 : 65535), n(levels - 1), type(type), noise(noise) {
    q = static_cast<float>(static_cast<double>(top) / n);  // the same as (65280 / n) / 256
    r = static_cast<float>(static_cast<double>(n) / top);
    b = static_cast<int>(65280.0 / n + 0.000009);
    if (noise > 0 && type >= 1 && type <= 4) {
      for (double i : NoiseValues(0, 1024, 1024)) index.push_back(std::trunc(i));
      const double low = type == 4 ? -noise / 100.0 : q * (50 - noise) / 100;
      const double high = type == 4 ? noise / 100.0 : q * (50 + noise) / 100;
      for (double t : NoiseValues(static_cast<float>(low), static_cast<float>(high), 1024))
        threshold.push_back(static_cast<float>(t));
    }
  }

  double Noise(int x, int y) const {
    return threshold[(2 * y + x + static_cast<int>(index[x % 1024])) % 1024];
  }

  int Nearest(int v) const {
    const double x = static_cast<double>(v) / top, g = 1.0 / n;
    const int k = static_cast<int>(top == 255 ? std::trunc(n * x + 0.5) : std::trunc(n * x));
    double u = k * g;
    if (x - u > g / 2) u += g;
    return std::min(static_cast<int>(u * top + 0.5), top);
  }

  // Level for d against threshold t; e receives the remainder.
  int Quantize(double d, double t, double* e) {
    int k = static_cast<int>(r * d + 0.000009);
    double p = q * k;
    *e = d - p;
    if (*e > t) {
      p = q + q * k;
      ++k;
      *e = d - p;
    }
    const int out = top == 255 ? (b * k) >> 8 : static_cast<int>(p + 0.000009);
    if (k > n) {
      clamped = true;
      *e = d - top;
    }
    return std::clamp(out, 0, top);
  }

  Image Run(Image in) {
    Image out = in;
    const int w = in.width, h = in.height;
    if (type == 0) {
      for (int& v : out.v) v = Nearest(v);
      for (int i = 3; i < static_cast<int>(out.v.size()); i += 4) out.v[i] = in.v[i];
    } else if (type == 4) {
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
          const double m = static_cast<float>(bayer[y % 4][x % 4] / 15.0);
          const double t = threshold.empty() ? static_cast<float>(q * m) : q * (m + Noise(x, y));
          double e;
          for (int c = 0; c < 3; ++c) out.at(x, y, c) = Quantize(in.at(x, y, c), t, &e);
        }
    } else {
      // The three channels as one tall plane: channel 1's first row lies under
      // channel 0's last row, so errors carry over.
      std::vector<float> err(static_cast<size_t>(3) * h * w, 0.0f);
      auto E = [&](int g, int x) -> double {
        return g < 0 || x < 0 || x >= w ? 0.0 : err[static_cast<size_t>(g) * w + x];
      };
      for (int g = 0; g < 3 * h; ++g) {
        const int c = g / h, y = g % h;
        for (int x = 0; x < w; ++x) {
          double spread;
          if (type == 1) {
            spread = ((E(g - 1, x - 1) + (5 * E(g - 1, x) + 3 * E(g - 1, x + 1))) + 7 * E(g, x - 1)) * 0.0625;
          } else {
            const int A = type == 2 ? 3 : 2, B = type == 2 ? 5 : 4, C = type == 2 ? 7 : 8;
            const double k = static_cast<float>(1.0 / (type == 2 ? 48 : 42));
            spread = k * (A * (((E(g - 2, x - 1) + E(g - 2, x + 1)) + E(g - 1, x - 2)) + E(g - 1, x + 2)) +
                          (B * (((E(g - 2, x) + E(g - 1, x - 1)) + E(g - 1, x + 1)) + E(g, x - 2)) +
                           ((E(g - 2, x - 2) + E(g - 2, x + 2)) + (E(g - 1, x) + E(g, x - 1)) * C)));
          }
          const double d = in.at(x, y, c) + spread;
          double e = 0;
          int level;
          if (d >= top) {
            level = top;
          } else if (d < 0) {
            level = 0;
          } else {
            level = Quantize(d, threshold.empty() ? static_cast<float>(q * 0.5) : Noise(x, y), &e);
          }
          err[static_cast<size_t>(g) * w + x] = static_cast<float>(e);
          out.at(x, y, c) = level;
        }
      }
    }
    return out;
  }
};

// ---- Running the primitive ---------------------------------------------------

template <class T>
Image RunPrimitive(const Image& in, int noise, uint32_t type, int levels, Status* status = nullptr) {
  TestImage<T> src(in.width, in.height, 4), dst(in.width, in.height, 4);
  for (int y = 0; y < in.height; ++y)
    for (int x = 0; x < in.width; ++x)
      for (int c = 0; c < 4; ++c)
        src(x, y, c) = static_cast<T>(in.v[(static_cast<size_t>(y) * in.width + x) * 4 + c]);
  // Channel 3 of the destination starts as the source's, so it must stay so.
  dst = src;
  for (int x = 0; x < in.width; ++x) dst(x, 0, 0) = static_cast<T>(x * 31 + 5);
  const Status s = sizeof(T) == 1
                       ? QuantizeLevels_8u_AC4(reinterpret_cast<const uint8_t*>(src.data()), src.step(),
                                               reinterpret_cast<uint8_t*>(dst.data()), dst.step(),
                                               src.size(), noise, type, levels)
                       : QuantizeLevels_16u_AC4(reinterpret_cast<const uint16_t*>(src.data()),
                                                src.step(), reinterpret_cast<uint16_t*>(dst.data()),
                                                dst.step(), src.size(), noise, type, levels);
  if (status) *status = s;
  EXPECT_EQ(s, StatusOk);
  Image out{in.width, in.height, std::vector<int>(in.v.size())};
  for (int y = 0; y < in.height; ++y)
    for (int x = 0; x < in.width; ++x)
      for (int c = 0; c < 4; ++c) out.at(x, y, c) = dst(x, y, c);
  return out;
}

Image RandomImage(int width, int height, int top, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> any(0, top), edge(0, 9);
  Image im{width, height, std::vector<int>(static_cast<size_t>(width) * height * 4)};
  for (int& v : im.v) {
    const int e = edge(rng);
    v = e == 0 ? top : e == 1 ? 0 : e == 2 ? top - edge(rng) : any(rng);
  }
  return im;
}

Image Constant(int width, int height, int value) {
  return {width, height, std::vector<int>(static_cast<size_t>(width) * height * 4, value)};
}

// ---- Tests -------------------------------------------------------------------

TEST(Quantize, EightBitMatchesReference) {
  const Image in = RandomImage(13, 6, 255, 1);
  for (uint32_t type = 0; type <= 4; ++type)
    for (int levels : {2, 3, 5, 8, 10, 19, 64, 255, 256})
      for (int noise : {0, 17, 50, 100}) {
        SCOPED_TRACE(::testing::Message() << "type " << type << " levels " << levels << " noise " << noise);
        Reference reference(8, levels, static_cast<int>(type), noise);
        const Image expected = reference.Run(in);
        ASSERT_EQ(RunPrimitive<uint8_t>(in, noise, type, levels).v, expected.v);
      }
}

// Every 8-bit value in every cell of the Bayer matrix, for the level counts
// Posterize uses and a spread of others, nearest and ordered without noise:
// the forms that answer from tables.
TEST(Quantize, EightBitEveryValueInEveryBayerCell) {
  Image in{1024, 4, std::vector<int>(1024 * 4 * 4)};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 1024; ++x)
      for (int c = 0; c < 4; ++c) in.at(x, y, c) = (x / 4 + 85 * c) % 256;
  for (const uint32_t type : {0u, 4u})
    for (const int levels : {2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 16, 17, 31, 64, 100, 127, 128, 129, 200, 254, 255, 256}) {
      SCOPED_TRACE(::testing::Message() << "type " << type << " levels " << levels);
      Reference reference(8, levels, static_cast<int>(type), 0);
      ASSERT_EQ(RunPrimitive<uint8_t>(in, 0, type, levels).v, reference.Run(in).v);
    }
}

TEST(Quantize, SixteenBitMatchesReference) {
  const Image in = RandomImage(11, 5, 65535, 2);
  for (uint32_t type = 0; type <= 4; ++type)
    for (int levels : {2, 3, 7, 100, 4097, 65535, 65536})
      for (int noise : {0, 33, 100}) {
        SCOPED_TRACE(::testing::Message() << "type " << type << " levels " << levels << " noise " << noise);
        Reference reference(16, levels, static_cast<int>(type), noise);
        ASSERT_EQ(RunPrimitive<uint16_t>(in, noise, type, levels).v, reference.Run(in).v);
      }
}

// Noise above 50 can push a value just below the top past the top level; that
// pixel stores the top value instead of wrapping. The case must occur here.
TEST(Quantize, LevelsAboveTheTopStoreTheTopValue) {
  bool seen = false;
  for (uint32_t seed = 0; seed < 40 && !seen; ++seed) {
    Image in = RandomImage(32, 8, 255, 100 + seed);
    for (int& v : in.v) v = std::max(v, 250);
    for (int levels : {2, 4, 8}) {
      Reference reference(8, levels, 1, 100);
      const Image expected = reference.Run(in);
      if (!reference.clamped) continue;
      seen = true;
      ASSERT_EQ(RunPrimitive<uint8_t>(in, 100, 1, levels).v, expected.v);
    }
  }
  EXPECT_TRUE(seen);
}

TEST(Quantize, TwoHundredFiftySixLevelsKeepEveryValue) {
  const Image in = RandomImage(9, 7, 255, 3);
  for (uint32_t type = 0; type <= 4; ++type) {
    const Image out = RunPrimitive<uint8_t>(in, 0, type, 256);
    EXPECT_EQ(out.v, in.v) << type;
  }
}

TEST(Quantize, EightLevelsAtTheTop) {
  const Image white = Constant(8, 8, 255);
  for (uint32_t type : {0u, 1u, 2u, 3u}) {
    const Image out = RunPrimitive<uint8_t>(white, 0, type, 8);
    for (size_t i = 0; i < out.v.size(); i += 4)
      for (int c = 0; c < 3; ++c) ASSERT_EQ(out.v[i + c], 255) << "type " << type;
  }
  // A value quantised to the top level (not reaching 255) stores (B * 7) >> 8 = 254.
  const Image nearTop = Constant(1, 1, 250);
  EXPECT_EQ(RunPrimitive<uint8_t>(nearTop, 0, 1, 8).v[0], 254);
  // Ordered: 254, except at Bayer entry 0, where float rounding selects level 8
  // and the clamp gives 255.
  const Image ordered = RunPrimitive<uint8_t>(white, 0, 4, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(ordered.v[(y * 8 + x) * 4], x % 4 == 0 && y % 4 == 0 ? 255 : 254) << x << "," << y;
}

// Two levels, ordered: v becomes 255 when it exceeds 255 × M (as floats), and
// 255 itself stays 255 even at the matrix entry 15/15.
TEST(Quantize, TwoLevelOrderedDither) {
  static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  for (int v = 0; v <= 255; ++v) {
    const Image out = RunPrimitive<uint8_t>(Constant(4, 4, v), 0, 4, 2);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) {
        const float threshold = 255.0f * (bayer[y][x] / 15.0f);
        const int expected = v == 255 || v > threshold ? 255 : 0;
        ASSERT_EQ(out.v[(y * 4 + x) * 4], expected) << "v " << v << " at " << x << "," << y;
      }
  }
}

TEST(Quantize, ErrorsCarryFromOneChannelToTheNext) {
  const Image out = RunPrimitive<uint8_t>(Constant(16, 3, 100), 0, 1, 3);
  std::vector<int> first0, first1;
  for (int x = 0; x < 16; ++x) {
    first0.push_back(out.v[x * 4]);
    first1.push_back(out.v[x * 4 + 1]);
  }
  EXPECT_NE(first0, first1);
}

TEST(Quantize, NearestLevelIgnoresNoiseAndRoundsHalves) {
  const Image in = RandomImage(10, 3, 255, 4);
  EXPECT_EQ(RunPrimitive<uint8_t>(in, 0, 0, 5).v, RunPrimitive<uint8_t>(in, 80, 0, 5).v);
  // 3 levels: 0, 127.5, 255; 63 lies below the midpoint 63.75, 64 above.
  EXPECT_EQ(RunPrimitive<uint8_t>(Constant(1, 1, 63), 0, 0, 3).v[0], 0);
  EXPECT_EQ(RunPrimitive<uint8_t>(Constant(1, 1, 64), 0, 0, 3).v[0], 128);
  // 16-bit, 65536 levels: every value is a level.
  EXPECT_EQ(RunPrimitive<uint16_t>(Constant(1, 1, 40000), 0, 0, 65536).v[0], 40000);
}

TEST(Quantize, InPlaceEqualsSeparateDestination) {
  for (uint32_t type = 0; type <= 4; ++type) {
    TestImage<uint8_t> src(12, 5, 4), dst(12, 5, 4);
    src.FillRandomBytes(type);
    TestImage<uint8_t> inPlace = src;
    ASSERT_EQ(QuantizeLevels_8u_AC4(src.data(), src.step(), dst.data(), dst.step(), src.size(), 40,
                                    type, 4),
              StatusOk);
    ASSERT_EQ(QuantizeLevels_8u_AC4(inPlace.data(), inPlace.step(), inPlace.data(), inPlace.step(),
                                    src.size(), 40, type, 4),
              StatusOk);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 12; ++x) {
        for (int c = 0; c < 3; ++c) ASSERT_EQ(inPlace(x, y, c), dst(x, y, c)) << type;
        ASSERT_EQ(inPlace(x, y, 3), src(x, y, 3));
      }
  }
}

// 16-bit: the nearest-level form moves rows by the byte step, the dithering
// forms by whole elements (an odd step loses a byte).
TEST(Quantize, SixteenBitOddSteps) {
  const int32_t step = 8 + 3;  // one pixel and three bytes
  for (uint32_t type : {0u, 4u}) {
    std::vector<uint8_t> src(64, 0), dst(64, 0xEE);
    const size_t row1 = type == 0 ? step : step - 1;
    const uint16_t value = 65535;
    for (int c = 0; c < 3; ++c) std::memcpy(&src[row1 + 2 * c], &value, 2);
    ASSERT_EQ(QuantizeLevels_16u_AC4(reinterpret_cast<uint16_t*>(src.data()), step,
                                     reinterpret_cast<uint16_t*>(dst.data()), step, {1, 2}, 0,
                                     type, 2),
              StatusOk);
    for (int c = 0; c < 3; ++c) {
      uint16_t out;
      std::memcpy(&out, &dst[row1 + 2 * c], 2);
      EXPECT_EQ(out, 65535) << "type " << type;
    }
    EXPECT_EQ(dst[row1 + 6], 0xEE);  // channel 3
  }
}

// Every allocation of a call may fail: the call reports it and releases the rest.
struct FailingHeap {
  static inline int allocationsLeft = 0;
  static inline int live = 0;
  static void* Allocate(size_t bytes) {
    if (allocationsLeft-- <= 0) return nullptr;
    ++live;
    return std::malloc(bytes);
  }
  static void Release(void* block) {
    --live;
    std::free(block);
  }
};

TEST(Quantize, FailedAllocationsReportNoMemoryAndLeakNothing) {
  const MemoryHookTable saved = MemoryHooks;
  MemoryHooks.allocate = FailingHeap::Allocate;
  MemoryHooks.release = FailingHeap::Release;
  TestImage<uint8_t> image(6, 4, 4);
  for (uint32_t type : {1u, 2u, 4u}) {
    // Error rows (diffusion), two tables and two generator states.
    for (int allowed = 0; allowed < 5; ++allowed) {
      FailingHeap::allocationsLeft = allowed;
      FailingHeap::live = 0;
      const Status status = QuantizeLevels_8u_AC4(image.data(), image.step(), image.data(),
                                                  image.step(), image.size(), 10, type, 4);
      const int needed = type == 4 ? 4 : 5;
      EXPECT_EQ(status, allowed < needed ? StatusNoMemory : StatusOk) << type << " " << allowed;
      EXPECT_EQ(FailingHeap::live, 0);
    }
  }
  MemoryHooks = saved;
}

}  // namespace
}  // namespace prim
