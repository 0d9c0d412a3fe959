// Float arithmetic against single-precision products and sums (one correctly
// rounded operation each), unclamped, with the untouched channels checked.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "primitives/arith/arith.h"
#include "tests/support/image_testing.h"

namespace prim {
namespace {

using testing::TestImage;
using FloatImage = TestImage<float>;

// Builds an image whose elements are, three times in four, a random signed 32-bit integer scaled
// by 2^0 down to 2^-39, and otherwise one of the picks below. Sums and products therefore meet
// exact integers, fine fractions, overflow and rounding.
FloatImage RandomFloats(uint32_t seed) {
  FloatImage image(11, 3, 4, 2, 8);
  image.FillElements(seed, [](std::mt19937& rng) {
    // The picks cover both signed zeros, 2^24 (where the float spacing becomes 2), a value near
    // the float maximum, a subnormal, and 0.1, which has no exact float form.
    const float picks[] = {0.0f, -0.0f, 1.0f, -1.5f, 16777216.0f, 3.4e38f, 1e-40f, 0.1f};
    return rng() % 4 ? std::ldexp(static_cast<float>(static_cast<int32_t>(rng())), -int(rng() % 40))
                     : picks[rng() % 8];
  });
  return image;
}

TEST(FloatArithmetic, ConstantsApplyToTheirChannelsOnly) {
  const float k[4] = {0.5f, -3.0f, 1.0e30f, 7.25f};
  const float kOdd[4] = {0.1f, 1.0f / 3.0f, 65535.0f, 2.0f};
  struct Op {
    std::string name;
    int channels;
    bool multiply;
    bool inPlace;
  };
  const Op ops[] = {
      {"MulConst_32f_AC4_InPlace", 3, true, true}, {"MulConst_32f_C4_InPlace", 4, true, true},
      {"MulConst_32f_AC4", 3, true, false},        {"AddConst_32f_AC4_InPlace", 3, false, true},
      {"AddConst_32f_AC4", 3, false, false},
  };
  for (const Op& op : ops)
    for (const float* constants : {k, kOdd}) {
      SCOPED_TRACE(op.name);
      // The seed mixes the channel count with which constant set is used, so the forms and sets
      // see different images. For example, a three-channel form gets seed 4 with k and seed 3 with
      // kOdd, and the four-channel form gets seed 5 with k.
      const FloatImage src = RandomFloats(op.channels + (constants == k));
      // In-place forms start from the source itself. The others write over an unrelated image, so
      // channel 3 of the destination, which the three-channel forms must leave alone, differs from
      // the source.
      FloatImage dst = op.inPlace ? src : RandomFloats(99);
      // Starting the reference from dst keeps every element outside the computed channels at the
      // value the call must leave there.
      FloatImage expected = dst;
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 11; ++x)
          for (int c = 0; c < op.channels; ++c)
            expected(x, y, c) = op.multiply ? src(x, y, c) * constants[c] : src(x, y, c) + constants[c];
      Status s = StatusOk;
      if (op.name == "MulConst_32f_AC4_InPlace") s = MulConst_32f_AC4_InPlace(constants, dst.data(), dst.step(), dst.size());
      if (op.name == "MulConst_32f_C4_InPlace") s = MulConst_32f_C4_InPlace(constants, dst.data(), dst.step(), dst.size());
      if (op.name == "MulConst_32f_AC4") s = MulConst_32f_AC4(src.data(), src.step(), constants, dst.data(), dst.step(), dst.size());
      if (op.name == "AddConst_32f_AC4_InPlace") s = AddConst_32f_AC4_InPlace(constants, dst.data(), dst.step(), dst.size());
      if (op.name == "AddConst_32f_AC4") s = AddConst_32f_AC4(src.data(), src.step(), constants, dst.data(), dst.step(), dst.size());
      ASSERT_EQ(s, StatusOk);
      // Comparing bytes rather than floats tells -0 from +0 and checks the untouched channel bit
      // for bit.
      EXPECT_EQ(dst.bytes(), expected.bytes());
    }
}

TEST(FloatArithmetic, AddsImagesOverAllFourChannels) {
  const FloatImage src = RandomFloats(5);
  FloatImage image = RandomFloats(6);
  FloatImage expected = image;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 11; ++x)
      for (int c = 0; c < 4; ++c) expected(x, y, c) = src(x, y, c) + image(x, y, c);
  ASSERT_EQ(Add_32f_C4_InPlace(src.data(), src.step(), image.data(), image.step(), image.size()), StatusOk);
  EXPECT_EQ(image.bytes(), expected.bytes());
}

TEST(FloatArithmetic, WorkedValuesAreNeitherClampedNorDoubleRounded) {
  // The 16-byte step passed below holds exactly this one four-float pixel.
  float pixel[4] = {16777216.0f, 2.0f, -0.25f, 1.0f};
  const float one[3] = {1.0f, 1.0f, 1.0f};
  // The AC4 form has three constants, so channel 3 keeps 1.0 here. 2^24 + 1 lies halfway between
  // 2^24 and 2^24 + 2.
  ASSERT_EQ(AddConst_32f_AC4_InPlace(one, pixel, 16, {1, 1}), StatusOk);
  EXPECT_EQ(pixel[0], 16777216.0f);  // the sum rounds back to even
  EXPECT_EQ(pixel[1], 3.0f);         // above 1 passes
  EXPECT_EQ(pixel[2], 0.75f);
  const float big[4] = {1e38f, 1e38f, -2.0f, -1.0f};
  ASSERT_EQ(MulConst_32f_C4_InPlace(big, pixel, 16, {1, 1}), StatusOk);
  // 2^24 times 1e38 is about 1.7e45, beyond the float range, so the result is infinity rather than
  // the largest float.
  EXPECT_EQ(pixel[0], std::numeric_limits<float>::infinity());
  EXPECT_EQ(pixel[2], -1.5f);  // below 0 passes
  // Channel 3 kept 1.0 from the three-channel add, and the four-channel multiply by -1 reaches it.
  EXPECT_EQ(pixel[3], -1.0f);
}

TEST(FloatArithmetic, CheckOrders) {
  float a[8] = {}, b[8] = {};
  const float k[4] = {1, 1, 1, 1};
  // Each size has a zero width or a zero height. The null-pointer results show that pointers are
  // checked before the size, and the size errors show that a zero in either dimension is rejected.
  for (ImageSize size : {ImageSize{0, 1}, ImageSize{1, 0}}) {
    EXPECT_EQ(MulConst_32f_AC4_InPlace(nullptr, b, 16, size), StatusNullPointer);
    EXPECT_EQ(MulConst_32f_C4_InPlace(k, nullptr, 16, size), StatusNullPointer);
    EXPECT_EQ(MulConst_32f_AC4(nullptr, 16, k, b, 16, size), StatusNullPointer);
    EXPECT_EQ(AddConst_32f_AC4(a, 16, nullptr, b, 16, size), StatusNullPointer);
    EXPECT_EQ(AddConst_32f_AC4_InPlace(k, b, 16, size), StatusSizeError);
    EXPECT_EQ(MulConst_32f_AC4(a, 16, k, b, 16, size), StatusSizeError);
  }
  // The image addition checks its width before its pointers.
  EXPECT_EQ(Add_32f_C4_InPlace(nullptr, 16, b, 16, {0, 1}), StatusSizeError);
  // With zero height and a null source the pointer is reported, so the order here is width, then
  // pointers, then height.
  EXPECT_EQ(Add_32f_C4_InPlace(nullptr, 16, b, 16, {1, 0}), StatusNullPointer);
  EXPECT_EQ(Add_32f_C4_InPlace(a, 16, b, 16, {1, 0}), StatusSizeError);
  // No failing call may write, so the destination stays all zeros.
  for (float v : b) ASSERT_EQ(v, 0.0f);
}

}  // namespace
}  // namespace prim
