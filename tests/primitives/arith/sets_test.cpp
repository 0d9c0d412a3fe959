// Sets and set-channel forms against plain loops; nothing outside the region
// or outside the selected channel changes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "primitives/arith/arith.h"
#include "tests/support/image_testing.h"

namespace prim {
namespace {

using testing::TestImage;

// For each size, the one- and four-channel byte images and the 32-bit images are filled. The
// reference copies change only the elements inside width by height.
TEST(Sets, FillEveryPixelOfTheRegion) {
  const uint8_t bytes[4] = {1, 2, 3, 250};
  // The words include -1, a mixed bit pattern and the lowest 32-bit value, written as -2147483647
  // - 1 because 2147483648 on its own is not an int.
  const int32_t words[4] = {-1, 0x12345678, 7, -2147483647 - 1};
  for (ImageSize size : {ImageSize{1, 1}, ImageSize{5, 3}, ImageSize{37, 2}}) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    TestImage<uint8_t> one(size.width, size.height, 1, 2, 5, 3), four(size.width, size.height, 4, 2, 5, 1);
    TestImage<int32_t> word(size.width, size.height, 1, 2, 8), word4(size.width, size.height, 4, 2, 4);
    // Distinct seeds give each image its own surrounding bytes, so a stray write cannot match by
    // chance.
    one.FillRandomBytes(1), four.FillRandomBytes(2), word.FillRandomBytes(3), word4.FillRandomBytes(4);
    auto oneX = one;
    auto fourX = four;
    auto wordX = word;
    auto word4X = word4;
    for (int y = 0; y < size.height; ++y)
      for (int x = 0; x < size.width; ++x) {
        oneX(x, y, 0) = 77;
        wordX(x, y, 0) = -5;
        for (int c = 0; c < 4; ++c) fourX(x, y, c) = bytes[c], word4X(x, y, c) = words[c];
      }
    // Each set gets the region size directly, so only width by height pixels of each image may
    // change.
    ASSERT_EQ(Set_8u_C1(77, one.data(), one.step(), size), StatusOk);
    ASSERT_EQ(Set_8u_C4(bytes, four.data(), four.step(), size), StatusOk);
    ASSERT_EQ(Set_32s_C1(-5, word.data(), word.step(), size), StatusOk);
    ASSERT_EQ(Set_32s_C4(words, word4.data(), word4.step(), size), StatusOk);
    EXPECT_EQ(one.bytes(), oneX.bytes());
    EXPECT_EQ(four.bytes(), fourX.bytes());
    EXPECT_EQ(word.bytes(), wordX.bytes());
    EXPECT_EQ(word4.bytes(), word4X.bytes());
  }
}

// Each channel in turn is set in an otherwise random four-channel image; everything else must keep
// its bytes.
TEST(Sets, SetChannelWritesOnlyTheSelectedChannel) {
  for (int channel = 0; channel < 4; ++channel)
    for (ImageSize size : {ImageSize{1, 1}, ImageSize{9, 2}, ImageSize{23, 3}}) {
      SCOPED_TRACE("channel " + std::to_string(channel) + " width " + std::to_string(size.width));
      TestImage<uint8_t> bytes(size.width, size.height, 4, 2, 6, 2);
      TestImage<int32_t> words(size.width, size.height, 4, 2, 8);
      bytes.FillRandomBytes(channel + 10);
      words.FillRandomBytes(channel + 20);
      auto bytesX = bytes;
      auto wordsX = words;
      for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) bytesX(x, y, channel) = 200, wordsX(x, y, channel) = 1 << 30;
      // The data pointer is advanced to the channel, while the step still measures whole rows.
      ASSERT_EQ(SetChannel_8u_C4(200, bytes.data() + channel, bytes.step(), size), StatusOk);
      ASSERT_EQ(SetChannel_32s_C4(1 << 30, words.data() + channel, words.step(), size), StatusOk);
      EXPECT_EQ(bytes.bytes(), bytesX.bytes());
      EXPECT_EQ(words.bytes(), wordsX.bytes());
    }
}

TEST(Sets, OnePixelRegionWritesExactlyOneElement) {
  uint8_t bytes[8];
  std::memset(bytes, 9, sizeof bytes);
  // Pointing at byte 3 with a 4-byte step and a 1x1 region must write that byte and no other, not
  // even byte 7 of the next pixel.
  ASSERT_EQ(SetChannel_8u_C4(0, bytes + 3, 4, {1, 1}), StatusOk);
  const uint8_t expected[8] = {9, 9, 9, 0, 9, 9, 9, 9};
  EXPECT_EQ(std::memcmp(bytes, expected, 8), 0);
}

TEST(Sets, CheckPointersThenWidthThenHeightAndNeverTheStep) {
  uint8_t buffer[64] = {};
  int32_t words[16] = {};
  const uint8_t values[4] = {1, 1, 1, 1};
  const int32_t wordValues[4] = {1, 1, 1, 1};
  struct Check {
    ImageSize size;
    bool null;
    Status expected;
  };
  // Null pointers win over any size, a zero size included. After them, a zero width or a negative
  // height gives a size error. The steps passed are never rejected.
  const Check checks[] = {{{2, 2}, true, StatusNullPointer}, {{0, 0}, true, StatusNullPointer},
                          {{0, 2}, false, StatusSizeError},  {{2, -1}, false, StatusSizeError}};
  for (const Check& c : checks) {
    uint8_t* b = c.null ? nullptr : buffer;
    int32_t* w = c.null ? nullptr : words;
    EXPECT_EQ(Set_8u_C1(5, b, 8, c.size), c.expected);
    EXPECT_EQ(Set_8u_C4(values, b, 8, c.size), c.expected);
    EXPECT_EQ(SetChannel_8u_C4(5, b, 8, c.size), c.expected);
    EXPECT_EQ(Set_32s_C1(5, w, 8, c.size), c.expected);
    EXPECT_EQ(Set_32s_C4(wordValues, w, 16, c.size), c.expected);
    EXPECT_EQ(SetChannel_32s_C4(5, w, 16, c.size), c.expected);
  }
  // The value pointer of the four-channel forms is checked too.
  EXPECT_EQ(Set_8u_C4(nullptr, buffer, 8, {1, 1}), StatusNullPointer);
  EXPECT_EQ(Set_32s_C4(nullptr, words, 16, {1, 1}), StatusNullPointer);
  for (uint8_t b : buffer) ASSERT_EQ(b, 0);
  for (int32_t w : words) ASSERT_EQ(w, 0);
  // A negative step is used as given: the second row lies above the first.
  EXPECT_EQ(Set_8u_C1(3, buffer + 32, -16, {2, 2}), StatusOk);
  EXPECT_EQ(buffer[16], 3);
  EXPECT_EQ(buffer[33], 3);
}

}  // namespace
}  // namespace prim
