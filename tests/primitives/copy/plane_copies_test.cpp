// Plane copies, layout changes and single-channel moves against plain per-pixel
// loops, on images with margins so that any write outside the region shows.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "primitives/copy/copy.h"
#include "tests/support/image_testing.h"

namespace prim {
namespace {

using testing::TestImage;

// One copy entry seen through bytes: element size, source and destination
// pixel sizes in elements, and which elements of a pixel it moves.
struct CopyCase {
  std::string name;
  int elementBytes;
  int srcChannels, dstChannels;
  // Source element index -> destination element index of one pixel, relative
  // to the channel the pointers select.
  std::vector<std::pair<int, int>> moves;
  std::function<Status(const void*, int32_t, void*, int32_t, ImageSize)> run;
};

template <class T, class Entry>
std::function<Status(const void*, int32_t, void*, int32_t, ImageSize)> Wrap(Entry& entry) {
  return [&entry](const void* s, int32_t ss, void* d, int32_t ds, ImageSize size) {
    return entry(static_cast<const T*>(s), ss, static_cast<T*>(d), ds, size);
  };
}

std::vector<CopyCase> AllCopies() {
  return {
      {"Copy_8u_C1", 1, 1, 1, {{0, 0}}, Wrap<uint8_t>(Copy_8u_C1)},
      {"Copy_8u_C4", 1, 4, 4, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, Wrap<uint8_t>(Copy_8u_C4)},
      {"Copy_32s_C1", 4, 1, 1, {{0, 0}}, Wrap<int32_t>(Copy_32s_C1)},
      {"Copy_32s_C4", 4, 4, 4, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, Wrap<int32_t>(Copy_32s_C4)},
      {"Copy_8u_C3AC4", 1, 3, 4, {{0, 0}, {1, 1}, {2, 2}}, Wrap<uint8_t>(Copy_8u_C3AC4)},
      {"Copy_8u_AC4C3", 1, 4, 3, {{0, 0}, {1, 1}, {2, 2}}, Wrap<uint8_t>(Copy_8u_AC4C3)},
      {"CopyChannel_8u_C4", 1, 4, 4, {{0, 0}}, Wrap<uint8_t>(CopyChannel_8u_C4)},
      {"CopyChannel_32s_C4", 4, 4, 4, {{0, 0}}, Wrap<int32_t>(CopyChannel_32s_C4)},
      {"CopyChannel_8u_C4C1", 1, 4, 1, {{0, 0}}, Wrap<uint8_t>(CopyChannel_8u_C4C1)},
      {"CopyChannel_32s_C4C1", 4, 4, 1, {{0, 0}}, Wrap<int32_t>(CopyChannel_32s_C4C1)},
      {"CopyToChannel_8u_C1C4", 1, 1, 4, {{0, 0}}, Wrap<uint8_t>(CopyToChannel_8u_C1C4)},
      {"CopyToChannel_8u_C1C3", 1, 1, 3, {{0, 0}}, Wrap<uint8_t>(CopyToChannel_8u_C1C3)},
      {"CopyToChannel_32s_C1C4", 4, 1, 4, {{0, 0}}, Wrap<int32_t>(CopyToChannel_32s_C1C4)},
  };
}

// Images counted in bytes: a pixel of `channels` elements is channels x elementBytes bytes.
using ByteImage = TestImage<uint8_t>;

ByteImage MakeImage(const CopyCase& c, int channels, int width, int height, uint32_t seed,
                    int extraStep = 12) {
  // 8-bit regions may start anywhere; 32-bit ones keep their elements' alignment.
  const int misalign = c.elementBytes == 1 ? static_cast<int>(seed % 4) : 0;
  ByteImage image(width, height, channels * c.elementBytes, 2, extraStep, misalign);
  image.FillRandomBytes(seed);
  return image;
}

// What the copy should leave in `dst`: the listed elements of each pixel moved,
// starting at element `channel` of both images when the pointers select one.
void Reference(const CopyCase& c, const ByteImage& src, ByteImage& dst, int srcChannel,
               int dstChannel) {
  const int e = c.elementBytes;
  for (int y = 0; y < src.height(); ++y)
    for (int x = 0; x < src.width(); ++x)
      for (auto [from, to] : c.moves)
        std::memcpy(dst.At(x, y) + (dstChannel + to) * e, src.At(x, y) + (srcChannel + from) * e, e);
}

// The pointers of the single-channel copies select a channel; the others start
// at the pixel.
bool SelectsChannel(const CopyCase& c) { return c.moves.size() == 1 && c.srcChannels + c.dstChannels > 2; }

TEST(PlaneCopies, MatchPerPixelLoopsAndTouchNothingElse) {
  const ImageSize sizes[] = {{1, 1}, {7, 3}, {33, 2}, {64, 5}};
  for (const CopyCase& c : AllCopies()) {
    for (ImageSize size : sizes) {
      const int channelCount = SelectsChannel(c) ? 4 : 1;
      for (int channel = 0; channel < channelCount; ++channel) {
        SCOPED_TRACE(c.name + " " + std::to_string(size.width) + "x" +
                     std::to_string(size.height) + " channel " + std::to_string(channel));
        const ByteImage src = MakeImage(c, c.srcChannels, size.width, size.height, 11 + channel);
        ByteImage dst = MakeImage(c, c.dstChannels, size.width, size.height, 23 + channel, 20);
        ByteImage expected = dst;
        const int srcChannel = c.srcChannels > 1 && SelectsChannel(c) ? channel % c.srcChannels : 0;
        const int dstChannel = c.dstChannels > 1 && SelectsChannel(c) ? channel % c.dstChannels : 0;
        Reference(c, src, expected, srcChannel, dstChannel);
        ASSERT_EQ(c.run(src.data() + srcChannel * c.elementBytes, src.step(),
                        dst.data() + dstChannel * c.elementBytes, dst.step(), size),
                      StatusOk);
        EXPECT_EQ(dst.bytes(), expected.bytes());
      }
    }
  }
}

TEST(PlaneCopies, ContiguousImagesGiveTheSameResultAsRowByRow) {
  // Steps exactly the row's length let several of these run as one long row.
  for (const CopyCase& c : AllCopies()) {
    SCOPED_TRACE(c.name);
    const int w = 5, h = 4;
    std::vector<uint8_t> src(static_cast<size_t>(w) * h * c.srcChannels * c.elementBytes);
    std::vector<uint8_t> dst(static_cast<size_t>(w) * h * c.dstChannels * c.elementBytes, 0xEE);
    for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 7 + 1);
    std::vector<uint8_t> expected = dst;
    const int e = c.elementBytes;
    for (int p = 0; p < w * h; ++p)
      for (auto [from, to] : c.moves)
        std::memcpy(&expected[(p * c.dstChannels + to) * e], &src[(p * c.srcChannels + from) * e], e);
    ASSERT_EQ(c.run(src.data(), w * c.srcChannels * e, dst.data(), w * c.dstChannels * e, {w, h}),
              StatusOk);
    EXPECT_EQ(dst, expected);
  }
}

TEST(PlaneCopies, NegativeStepsWalkBottomUpImages) {
  // Steps are not checked: a negative step reads a bottom-up image from its last row.
  const uint8_t src[3][8] = {{1, 2, 3, 4, 5, 6, 7, 8},
                             {9, 10, 11, 12, 13, 14, 15, 16},
                             {17, 18, 19, 20, 21, 22, 23, 24}};
  uint8_t dst[3][8] = {};
  ASSERT_EQ(Copy_8u_C4(src[2], -8, dst[0], 8, {2, 3}), StatusOk);
  for (int y = 0; y < 3; ++y) EXPECT_EQ(std::memcmp(dst[y], src[2 - y], 8), 0) << y;
}

TEST(PlaneCopies, ChecksPointersThenWidthThenHeight) {
  uint8_t buffer[64] = {};
  struct Check {
    bool srcNull, dstNull;
    ImageSize size;
    Status expected;
  };
  const Check checks[] = {
      {true, false, {2, 2}, StatusNullPointer},  {false, true, {2, 2}, StatusNullPointer},
      {true, true, {0, 0}, StatusNullPointer},   {false, false, {0, 2}, StatusSizeError},
      {false, false, {2, 0}, StatusSizeError},   {false, false, {-3, 2}, StatusSizeError},
      {false, false, {2, -1}, StatusSizeError},
  };
  for (const CopyCase& c : AllCopies()) {
    for (const Check& k : checks) {
      SCOPED_TRACE(c.name);
      std::memset(buffer, 0x5A, sizeof buffer);
      const uint8_t before = buffer[0];
      EXPECT_EQ(c.run(k.srcNull ? nullptr : buffer, 16, k.dstNull ? nullptr : buffer + 32, 16, k.size),
                k.expected);
      EXPECT_EQ(buffer[32], before);
    }
    // Steps are not checked at all, not even a zero step.
    EXPECT_EQ(c.run(buffer, 0, buffer + 32, 0, {1, 2}), StatusOk) << c.name;
  }
}

TEST(PlaneCopies, ChannelThreeSelectedByThePointerIsCopiedInEveryPixel) {
  uint8_t src[3 * 4], dst[3 * 4];
  for (int i = 0; i < 12; ++i) src[i] = static_cast<uint8_t>(100 + i), dst[i] = 0;
  ASSERT_EQ(CopyChannel_8u_C4(src + 3, 12, dst + 3, 12, {3, 1}), StatusOk);
  const uint8_t expected[12] = {0, 0, 0, 103, 0, 0, 0, 107, 0, 0, 0, 111};
  EXPECT_EQ(std::memcmp(dst, expected, 12), 0);
  uint8_t plane[3] = {};
  ASSERT_EQ(CopyChannel_8u_C4C1(src + 3, 12, plane, 3, {3, 1}), StatusOk);
  EXPECT_EQ(plane[0], 103);
  EXPECT_EQ(plane[2], 111);
}

}  // namespace
}  // namespace prim
