// 8- and 16-bit arithmetic against exact rational references: the sum or
// product times 2^-scale rounded to nearest with ties to even (by quotient and
// remainder), then saturated; floor(x * c / 255) by integer division.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include "primitives/arith/arith.h"
#include "tests/support/image_testing.h"

namespace prim {
namespace {

using testing::TestImage;

// v * 2^-scale rounded to nearest, ties to even, saturated at `max`.
int64_t ScaledExact(uint64_t v, int scale, int64_t max) {
  // A zero or negative scale multiplies exactly by 2^-scale, then saturates. For example, v 15 at
  // scale -3 gives 120, and v 32 gives 256, which saturates to 255.
  if (scale <= 0) return std::min<uint64_t>(v << -scale, max);
  // For a positive scale, q and r are the quotient and remainder by 2^scale.
  const uint64_t d = uint64_t{1} << scale;
  uint64_t q = v / d;
  const uint64_t r = v % d;
  // Rounds up when the remainder is above half, and on an exact half only when q is odd. For
  // example, v 3 at scale 1 gives q 1 and r 1, a tie with odd q, so 2; v 5 gives q 2 and r 1, a
  // tie with even q, so 2.
  if (2 * r > d || (2 * r == d && q % 2 == 1)) ++q;
  return std::min<uint64_t>(q, max);
}

// Runs the one-channel scaled add on a single byte with unit steps and returns the updated
// destination byte.
uint8_t AddScaleOne(uint8_t src, uint8_t image, int scale) {
  EXPECT_EQ(AddScale_8u_C1_InPlace(&src, 1, &image, 1, {1, 1}, scale), StatusOk);
  return image;
}

TEST(AddScale, WorkedValues) {
  struct Row {
    uint8_t a, b;
    int scale;
    uint8_t result;
  };
  // 200+100 saturates at scale 0 and halves to 150 at scale 1. 510/512 rounds to 1, but 256/512 is
  // a tie that rounds to the even 0. 15 times 2^3 is 120, while 32 times 2^3 saturates. A scale of
  // 1000 sends any sum to 0.
  const Row rows[] = {
      {200, 100, 0, 255}, {200, 100, 1, 150}, {1, 2, 1, 2},     {2, 3, 1, 2},
      {255, 255, 9, 1},   {128, 128, 9, 0},   {128, 129, 9, 1}, {128, 127, 9, 0},
      {255, 255, 10, 0},  {1, 0, -8, 255},    {0, 0, -8, 0},    {16, 16, -3, 255},
      {8, 7, -3, 120},    {0, 1, -30, 255},   {255, 255, 1000, 0},
  };
  for (const Row& r : rows)
    EXPECT_EQ(AddScaleOne(r.a, r.b, r.scale), r.result) << int(r.a) << "+" << int(r.b) << " scale " << r.scale;
}

TEST(AddScale, EveryPairOfBytesAtEveryScale) {
  // One 256 x 256 image holds every pair; both forms see the same bytes.
  std::vector<uint8_t> src(256 * 256), image(256 * 256);
  // Row a of the source holds a in every column, and column b of the destination holds b, so
  // element (a, b) sees exactly the pair a + b.
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; ++b) src[a * 256 + b] = static_cast<uint8_t>(a), image[a * 256 + b] = static_cast<uint8_t>(b);
  // Scales from -12 to 34 reach both ends: at -12 any nonzero sum saturates, and well before 34
  // even the largest sum, 510, rounds to 0.
  for (int scale = -12; scale <= 34; ++scale) {
    std::vector<uint8_t> one = image, four = image;
    ASSERT_EQ(AddScale_8u_C1_InPlace(src.data(), 256, one.data(), 256, {256, 256}, scale), StatusOk);
    // A width of 64 four-channel pixels spans the same 256 bytes per row as the one-channel form,
    // so both forms must give identical bytes.
    ASSERT_EQ(AddScale_8u_C4_InPlace(src.data(), 256, four.data(), 256, {64, 256}, scale), StatusOk);
    for (int a = 0; a < 256; ++a)
      for (int b = 0; b < 256; ++b)
        ASSERT_EQ(one[a * 256 + b], ScaledExact(a + b, scale, 255)) << a << "+" << b << " scale " << scale;
    ASSERT_EQ(four, one) << "scale " << scale;
  }
}

TEST(AddScale, LeavesEverythingOutsideTheRegionAndTheSource) {
  TestImage<uint8_t> src(7, 3, 4, 2, 5, 1), image(7, 3, 4, 2, 3, 2);
  src.FillRandomBytes(1);
  image.FillRandomBytes(2);
  const auto srcBefore = src;
  auto expected = image;
  // The reference rounds src + image at scale 1 for every channel, channel 3 included.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 7; ++x)
      for (int c = 0; c < 4; ++c) expected(x, y, c) = static_cast<uint8_t>(ScaledExact(src(x, y, c) + image(x, y, c), 1, 255));
  ASSERT_EQ(AddScale_8u_C4_InPlace(src.data(), src.step(), image.data(), image.step(), image.size(), 1),
            StatusOk);
  EXPECT_EQ(image.bytes(), expected.bytes());
  // The source is only read and must keep every byte.
  EXPECT_EQ(src.bytes(), srcBefore.bytes());
}

TEST(AddScale, CheckOrders) {
  uint8_t a[16] = {}, b[16] = {};
  struct Check {
    bool srcNull;
    ImageSize size;
    Status one, four;  // the four-channel form checks its width first
  };
  // With a null source and zero width, the one-channel form reports the pointer while the
  // four-channel form reports the size. With zero height, both report the pointer.
  const Check checks[] = {
      {true, {0, 2}, StatusNullPointer, StatusSizeError},
      {true, {2, 0}, StatusNullPointer, StatusNullPointer},
      {false, {0, 0}, StatusSizeError, StatusSizeError},
      {false, {2, -1}, StatusSizeError, StatusSizeError},
      {false, {-1, 2}, StatusSizeError, StatusSizeError},
      {false, {1 << 30, 1}, StatusOk, StatusSizeError},  // too wide for a row of bytes
  };
  for (const Check& c : checks) {
    const uint8_t* src = c.srcNull ? nullptr : a;
    // A one-channel call that would succeed is skipped, since its 2^30-byte row would run past the
    // 16-byte buffers.
    if (c.one != StatusOk) {
      EXPECT_EQ(AddScale_8u_C1_InPlace(src, 4, b, 4, c.size, 0), c.one);
    }
    EXPECT_EQ(AddScale_8u_C4_InPlace(src, 4, b, 4, c.size, 0), c.four);
  }
  // A null destination is reported even before a zero size.
  EXPECT_EQ(AddScale_8u_C1_InPlace(a, 4, nullptr, 4, {0, 0}, 0), StatusNullPointer);
  for (uint8_t v : b) ASSERT_EQ(v, 0);
}

TEST(MulConstDiv255, EveryByteTimesEveryConstant) {
  std::vector<uint8_t> plane(256);
  // The plane is reset each time because the call overwrites it in place.
  for (int c = 0; c < 256; ++c) {
    for (int x = 0; x < 256; ++x) plane[x] = static_cast<uint8_t>(x);
    ASSERT_EQ(MulConstDiv255_8u_C1_InPlace(static_cast<uint8_t>(c), plane.data(), 256, {256, 1}), StatusOk);
    // The expected value is floor(x * c / 255) by integer division. For example, 254 times 1 gives
    // 0, and 128 times 2 is 256, which gives 1.
    for (int x = 0; x < 256; ++x) ASSERT_EQ(plane[x], x * c / 255) << x << " x " << c;
  }
  // Each row is x, constant, result: 255 keeps a byte unchanged, and 254 times 1 rounds down to 0
  // rather than to nearest.
  const uint8_t worked[][3] = {{255, 255, 255}, {255, 1, 1}, {254, 1, 0}, {128, 2, 1}, {255, 128, 128}};
  for (const auto& w : worked) {
    uint8_t x = w[0];
    ASSERT_EQ(MulConstDiv255_8u_C1_InPlace(w[1], &x, 1, {1, 1}), StatusOk);
    EXPECT_EQ(x, w[2]);
  }
}

TEST(MulConstDiv255, FourChannelsEachWithItsOwnConstant) {
  TestImage<uint8_t> image(9, 3, 4, 2, 7, 3);
  image.FillRandomBytes(9);
  // A constant of 255 leaves a channel as it is and 0 clears it. The image is updated in place, so
  // each set starts from the previous result and its reference is taken afresh.
  const uint8_t constants[][4] = {{255, 255, 255, 0}, {0, 1, 128, 254}, {7, 7, 7, 7}};
  for (const auto& k : constants) {
    auto expected = image;
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 9; ++x)
        for (int c = 0; c < 4; ++c) expected(x, y, c) = static_cast<uint8_t>(image(x, y, c) * k[c] / 255);
    ASSERT_EQ(MulConstDiv255_8u_C4_InPlace(k, image.data(), image.step(), image.size()), StatusOk);
    EXPECT_EQ(image.bytes(), expected.bytes());
  }
}

TEST(Invert, ComplementsEveryByteOfTheRegion) {
  TestImage<uint8_t> image(13, 4, 1, 2, 3, 1);
  image.FillRandomBytes(5);
  auto expected = image;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 13; ++x) expected(x, y, 0) = static_cast<uint8_t>(255 - image(x, y, 0));
  ASSERT_EQ(Invert_8u_C1_InPlace(image.data(), image.step(), image.size()), StatusOk);
  EXPECT_EQ(image.bytes(), expected.bytes());
}

TEST(Invert, AndMulConstDiv255CheckPointersStepThenSize) {
  uint8_t image[16] = {};
  const uint8_t k[4] = {1, 2, 3, 4};
  struct Check {
    bool null;
    int32_t step;
    ImageSize size;
    Status expected;
  };
  // The order is pointer, then step (zero or negative is rejected), then size. A null pointer wins
  // even with a zero step and size, and a zero step wins over a zero size.
  const Check checks[] = {
      {true, 0, {0, 0}, StatusNullPointer},   {false, 0, {0, 0}, StatusStepError},
      {false, -4, {2, 2}, StatusStepError},   {false, 4, {0, 2}, StatusSizeError},
      {false, 4, {2, 0}, StatusSizeError},
  };
  for (const Check& c : checks) {
    uint8_t* p = c.null ? nullptr : image;
    EXPECT_EQ(Invert_8u_C1_InPlace(p, c.step, c.size), c.expected);
    EXPECT_EQ(MulConstDiv255_8u_C1_InPlace(3, p, c.step, c.size), c.expected);
    EXPECT_EQ(MulConstDiv255_8u_C4_InPlace(k, p, c.step, c.size), c.expected);
  }
  // The constants pointer of the four-channel form is checked as well, before the step and size.
  EXPECT_EQ(MulConstDiv255_8u_C4_InPlace(nullptr, image, 0, {0, 0}), StatusNullPointer);
  for (uint8_t v : image) ASSERT_EQ(v, 0);
}

uint16_t MulScaleOne(uint16_t x, uint16_t c, int scale) {
  // Channel 3 holds a marker that the AC4 form must leave alone; the 8-byte step covers one
  // four-channel 16-bit pixel.
  uint16_t pixel[4] = {x, x, x, 0xBEEF};
  const uint16_t k[3] = {c, c, c};
  EXPECT_EQ(MulConstScale_16u_AC4_InPlace(k, pixel, 8, {1, 1}, scale), StatusOk);
  EXPECT_EQ(pixel[3], 0xBEEF) << "channel 3 is left as it was";
  return pixel[0];
}

TEST(MulConstScale16u, WorkedValues) {
  struct Row {
    uint16_t x, c;
    int scale;
    uint16_t result;
  };
  // 65535^2 is 4294836225. Divided by 2^16 it is just above 65534; by 2^32 it is just below 1, so
  // it rounds to 1; by 2^33 it is just below a half, so it rounds to 0. 300 times 200 over 128 is
  // 468.75, which gives 469. The ties 1.5, 2.5 and 3.5 give 2, 2 and 4.
  const Row rows[] = {
      {65535, 65535, 0, 65535}, {65535, 65535, 1, 65535}, {65535, 65535, 16, 65534},
      {65535, 65535, 32, 1},    {3, 1, 1, 2},             {5, 1, 1, 2},
      {7, 1, 1, 4},             {2, 1, -16, 65535},       {1, 1, -15, 32768},
      {65535, 65535, 33, 0},    {0, 9, -40, 0},           {300, 200, 7, 469},
  };
  for (const Row& r : rows)
    EXPECT_EQ(MulScaleOne(r.x, r.c, r.scale), r.result) << r.x << " x " << r.c << " scale " << r.scale;
}

TEST(MulConstScale16u, RandomProductsAtEveryScale) {
  std::mt19937 rng(42);
  TestImage<uint16_t> image(17, 3, 4, 1, 6, 2);
  // At scale -17 any nonzero product saturates, since 2^17 exceeds 65535. At scale 34 even 65535^2
  // rounds to 0.
  for (int scale = -17; scale <= 34; ++scale) {
    image.FillElements(scale + 100, [](std::mt19937& r) {
      const uint16_t picks[] = {0, 1, 2, 127, 128, 255, 32768, 65535};
      return r() % 3 ? static_cast<uint16_t>(r()) : picks[r() % 8];
    });
    // The channel constants are any 16-bit value, one below 300, and one within 2 of 65535, so
    // products run from small values to nearly 2^32.
    const uint16_t k[3] = {static_cast<uint16_t>(rng()), static_cast<uint16_t>(rng() % 300),
                           static_cast<uint16_t>(65535 - rng() % 3)};
    auto expected = image;
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 17; ++x)
        for (int c = 0; c < 3; ++c)
          expected(x, y, c) = static_cast<uint16_t>(ScaledExact(uint64_t{image(x, y, c)} * k[c], scale, 65535));
    ASSERT_EQ(MulConstScale_16u_AC4_InPlace(k, image.data(), image.step(), image.size(), scale), StatusOk);
    ASSERT_EQ(image.bytes(), expected.bytes()) << "scale " << scale;
  }
}

TEST(MulConstScale16u, ChecksPointersThenWidthThenHeightButNotTheStep) {
  uint16_t image[8] = {};
  const uint16_t k[3] = {2, 2, 2};
  // A null constants pointer is reported before the zero size.
  EXPECT_EQ(MulConstScale_16u_AC4_InPlace(nullptr, image, 8, {0, 0}, 0), StatusNullPointer);
  EXPECT_EQ(MulConstScale_16u_AC4_InPlace(k, nullptr, 8, {1, 1}, 0), StatusNullPointer);
  EXPECT_EQ(MulConstScale_16u_AC4_InPlace(k, image, 8, {0, 1}, 0), StatusSizeError);
  EXPECT_EQ(MulConstScale_16u_AC4_InPlace(k, image, 8, {1, 0}, 0), StatusSizeError);
  for (uint16_t v : image) ASSERT_EQ(v, 0);
  image[0] = 3;
  // With a zero step both rows are the same row, so the element is doubled twice: 3 times 2 times
  // 2 gives 12.
  EXPECT_EQ(MulConstScale_16u_AC4_InPlace(k, image, 0, {1, 2}, 0), StatusOk);
  EXPECT_EQ(image[0], 12) << "a zero step visits the same row twice";
}

}  // namespace
}  // namespace prim
