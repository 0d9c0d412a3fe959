// Alpha compositing against the worked values and a plain reference of the
// operator table that divides by 255 with integer division.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "primitives/arith/arith.h"
#include "tests/support/image_testing.h"

namespace prim {
namespace {

using testing::TestImage;
using Pixel = std::array<uint8_t, 4>;

// The destination is pre-filled with non-zero bytes, so the comparison shows whether every channel
// of the single pixel was written.
Pixel Composite(Pixel a, Pixel b, int type) {
  Pixel d = {0x11, 0x22, 0x33, 0x44};
  EXPECT_EQ(AlphaComposite_8u_AC4(a.data(), 4, b.data(), 4, d.data(), 4, {1, 1}, type), StatusOk);
  return d;
}

// The operators with factors on each source: colour = A' fA + B' fB (each term
// divided by 255 and floored), clamped; alpha likewise, except atop keeps aB.
Pixel Reference(Pixel a, Pixel b, int type) {
  const int aA = a[3], aB = b[3], nA = 255 - aA, nB = 255 - aB;
  int fA = 255, fB = 0;
  switch (type % 6) {
    case 0: fA = 255, fB = nA; break;
    case 1: fA = aB, fB = 0; break;
    case 2: fA = nB, fB = 0; break;
    case 3: fA = aB, fB = nA; break;
    case 4: fA = nB, fB = nA; break;
    case 5: fA = 255, fB = 255; break;
  }
  Pixel d;
  for (int c = 0; c < 4; ++c) {
    const int ac = c < 3 && type < 6 ? a[c] * aA / 255 : a[c];
    const int bc = c < 3 && type < 6 ? b[c] * aB / 255 : b[c];
    // Worked case, over with A = {200,0,0,128} and B = {0,0,200,255}. Red is 200*128/255 = 100.
    // Blue is 200*255/255 = 200, times nA = 127, divided by 255, giving 99. Alpha is 128 +
    // 255*127/255 = 255.
    d[c] = static_cast<uint8_t>(std::min(ac * fA / 255 + bc * fB / 255, 255));
  }
  if (type % 6 == 3) d[3] = b[3];
  return d;
}

TEST(AlphaComposite, WorkedValues) {
  struct Row {
    Pixel a, b;
    int type;
    Pixel result;
  };
  const Row rows[] = {
      {{10, 20, 30, 255}, {200, 100, 50, 77}, 0, {10, 20, 30, 255}},  // opaque A over anything
      {{10, 20, 30, 0}, {200, 100, 50, 255}, 0, {200, 100, 50, 255}},  // clear A shows B
      {{200, 0, 0, 128}, {0, 0, 200, 255}, 0, {100, 0, 99, 255}},
      {{255, 0, 0, 128}, {255, 0, 0, 255}, 6, {255, 0, 0, 255}},       // premultiplied sum clamps
      {{90, 80, 70, 200}, {1, 2, 3, 0}, 1, {0, 0, 0, 0}},              // in with clear B
      {{90, 80, 70, 200}, {1, 2, 3, 99}, 3, {27, 24, 20, 99}},           // atop keeps B's alpha
      {{250, 250, 250, 250}, {250, 250, 250, 250}, 11, {255, 255, 255, 255}},  // plus clamps
  };
  for (const Row& r : rows) {
    const Pixel d = Composite(r.a, r.b, r.type);
    EXPECT_EQ(d, r.result) << "type " << r.type;
  }
}

TEST(AlphaComposite, EveryTypeMatchesTheReferenceOnRandomPixels) {
  const int w = 13, h = 5;
  TestImage<uint8_t> a(w, h, 4, 1, 3, 1), b(w, h, 4, 1, 5, 2);
  // Alphas of 0 and 255 are common in frames; give them their share.
  auto generate = [](std::mt19937& rng) {
    const uint8_t picks[] = {0, 255, 1, 254, 128};
    // Two times in three a random byte, otherwise one of the picks, so edge alphas come up often.
    return rng() % 3 ? static_cast<uint8_t>(rng()) : picks[rng() % 5];
  };
  for (int type = 0; type < 12; ++type) {
    a.FillElements(type, generate);
    b.FillElements(type + 50, generate);
    TestImage<uint8_t> dst(w, h, 4, 1, 7, 3);
    dst.FillRandomBytes(type);
    auto expected = dst;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const Pixel pa = {a(x, y, 0), a(x, y, 1), a(x, y, 2), a(x, y, 3)};
        const Pixel pb = {b(x, y, 0), b(x, y, 1), b(x, y, 2), b(x, y, 3)};
        const Pixel r = Reference(pa, pb, type);
        for (int c = 0; c < 4; ++c) expected(x, y, c) = r[c];
      }
    ASSERT_EQ(AlphaComposite_8u_AC4(a.data(), a.step(), b.data(), b.step(), dst.data(), dst.step(),
                                    dst.size(), type),
              StatusOk);
    EXPECT_EQ(dst.bytes(), expected.bytes()) << "type " << type;
    // In place over either source gives the same pixels.
    auto intoA = a;
    ASSERT_EQ(AlphaComposite_8u_AC4(intoA.data(), intoA.step(), b.data(), b.step(), intoA.data(),
                                    intoA.step(), a.size(), type),
              StatusOk);
    auto intoB = b;
    ASSERT_EQ(AlphaComposite_8u_AC4(a.data(), a.step(), intoB.data(), intoB.step(), intoB.data(),
                                    intoB.step(), b.size(), type),
              StatusOk);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 4; ++c) {
          ASSERT_EQ(intoA(x, y, c), expected(x, y, c)) << "type " << type;
          ASSERT_EQ(intoB(x, y, c), expected(x, y, c)) << "type " << type;
        }
  }
}

TEST(AlphaComposite, ChecksPointersSizeThenType) {
  uint8_t a[8] = {}, b[8] = {}, d[8] = {};
  struct Check {
    bool aNull, bNull, dNull;
    ImageSize size;
    int32_t type;
    Status expected;
  };
  const Check checks[] = {
      {false, false, true, {1, 1}, 12, StatusNullPointer}, {true, false, false, {0, 0}, 0, StatusNullPointer},
      {false, true, false, {1, 1}, -1, StatusNullPointer}, {false, false, false, {0, 1}, 12, StatusSizeError},
      {false, false, false, {1, 0}, 0, StatusSizeError},   {false, false, false, {1, 1}, 12, StatusBadAlphaOp},
      {false, false, false, {1, 1}, 255, StatusBadAlphaOp}, {false, false, false, {1, 1}, -1, StatusBadAlphaOp},
  };
  for (const Check& c : checks) {
    EXPECT_EQ(AlphaComposite_8u_AC4(c.aNull ? nullptr : a, 4, c.bNull ? nullptr : b, 4,
                                    c.dNull ? nullptr : d, 4, c.size, c.type),
              c.expected);
  }
  a[3] = 255;
  // Every call failed, so the destination must still be all zeros.
  for (uint8_t v : d) ASSERT_EQ(v, 0);
}

}  // namespace
}  // namespace prim
