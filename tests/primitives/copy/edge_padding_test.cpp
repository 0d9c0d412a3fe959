// Edge-padding copies against the closed form: destination pixel (X, Y) is
// source pixel (clamp(X - left), clamp(Y - top)).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "primitives/copy/copy.h"
#include "tests/support/image_testing.h"

namespace prim {
namespace {

using testing::TestImage;

using PadEntry = Status (*)(const uint8_t*, int32_t, ImageSize, uint8_t*, int32_t, ImageSize,
                            int32_t, int32_t);
// Pairs each edge-padding entry with its pixel size in bytes, which is used to build matching
// images.
struct Padding {
  const char* name;
  int bpp;
  PadEntry run;
};

// Each captureless generic lambda converts to PadEntry, with its parameter types deduced from that
// signature.
const Padding kPaddings[] = {
    {"C1", 1, [](auto... a) { return CopyWithEdgePadding_8u_C1(a...); }},
    {"C3", 3, [](auto... a) { return CopyWithEdgePadding_8u_C3(a...); }},
    {"C4", 4, [](auto... a) { return CopyWithEdgePadding_8u_C4(a...); }},
};

// The expected destination bytes: the region filled by the closed form, the
// margins and the bytes past each row's end as they were.
TestImage<uint8_t> Expected(const TestImage<uint8_t>& src, TestImage<uint8_t> dst, int top,
                            int left) {
  // Walks every destination pixel, border included, copying dst.channels() bytes per pixel, so the
  // margin bytes in the copy keep their random values. With top 1, left 1 and a 1x1 source, every
  // pixel clamps to source pixel (0, 0).
  for (int y = 0; y < dst.height(); ++y)
    for (int x = 0; x < dst.width(); ++x) {
      const int sx = std::clamp(x - left, 0, src.width() - 1);
      const int sy = std::clamp(y - top, 0, src.height() - 1);
      std::memcpy(dst.At(x, y), src.At(sx, sy), dst.channels());
    }
  return dst;
}

TEST(EdgePadding, FillsTheBorderFromTheNearestSourcePixel) {
  struct Shape {
    ImageSize src, dst;
    int top, left;
  };
  // In the fourth shape, the 9-wide destination holds left 4 plus width 5 exactly, leaving no
  // right border, while a height of 8 leaves 3 rows below the 2 source rows after a top of 3.
  const Shape shapes[] = {
      {{1, 1}, {3, 3}, 1, 1},    // one pixel everywhere
      {{1, 1}, {2, 2}, 0, 0},    // replicated right and down only
      {{4, 3}, {4, 3}, 0, 0},    // no border at all
      {{5, 2}, {9, 8}, 3, 4},    // no right border: width is exactly source + left
      {{7, 4}, {30, 11}, 2, 3},  // wide borders on every side
      {{70, 3}, {90, 5}, 1, 17},
  };
  for (const Padding& p : kPaddings)
    for (const Shape& s : shapes) {
      SCOPED_TRACE(std::string(p.name) + " " + std::to_string(s.dst.width) + "x" +
                   std::to_string(s.dst.height));
      TestImage<uint8_t> src(s.src.width, s.src.height, p.bpp, 2, 5, 1);
      src.FillRandomBytes(3);
      TestImage<uint8_t> dst(s.dst.width, s.dst.height, p.bpp, 2, 7, 3);
      dst.FillRandomBytes(4);
      // Expected is computed from the destination's random bytes before the call, so any write
      // outside the region shows in the comparison.
      const TestImage<uint8_t> expected = Expected(src, dst, s.top, s.left);
      ASSERT_EQ(p.run(src.data(), src.step(), s.src, dst.data(), dst.step(), s.dst, s.top, s.left),
                StatusOk);
      EXPECT_EQ(dst.bytes(), expected.bytes());
    }
}

TEST(EdgePadding, ChecksPointersThenStepsThenSizes) {
  uint8_t src[64] = {}, dst[256] = {};
  struct Check {
    const char* what;
    bool srcNull, dstNull;
    int32_t srcStep, dstStep;
    ImageSize srcSize, dstSize;
    int32_t top, left;
    Status expected;
  };
  // The rows fix the check order: null pointers before steps, steps before sizes, sizes before
  // fit. Source width plus left must not exceed destination width, so 2 + 3 = 5 fails against 4
  // while 2 + 2 = 4 fits. With INT_MAX as left or top, the 32-bit sum wraps, and that must still
  // be a size error.
  const Check checks[] = {
      {"null source", true, false, 16, 16, {2, 2}, {4, 4}, 1, 1, StatusNullPointer},
      {"null destination, zero step", false, true, 0, 16, {2, 2}, {4, 4}, 1, 1, StatusNullPointer},
      {"zero source step before a zero size", false, false, 0, 16, {0, 2}, {4, 4}, 1, 1,
       StatusStepError},
      {"negative destination step", false, false, 16, -16, {2, 2}, {4, 4}, 1, 1, StatusStepError},
      {"zero source width", false, false, 16, 16, {0, 2}, {4, 4}, 1, 1, StatusSizeError},
      {"zero destination height", false, false, 16, 16, {2, 2}, {4, 0}, 1, 1, StatusSizeError},
      {"negative top", false, false, 16, 16, {2, 2}, {4, 4}, -1, 1, StatusSizeError},
      {"negative left", false, false, 16, 16, {2, 2}, {4, 4}, 1, -1, StatusSizeError},
      {"one column short", false, false, 16, 16, {2, 2}, {4, 4}, 1, 3, StatusSizeError},
      {"one row short", false, false, 16, 16, {2, 2}, {4, 4}, 3, 1, StatusSizeError},
      {"left so large that the sum wraps", false, false, 16, 16, {2, 2}, {4, 4}, 0, 2147483647,
       StatusSizeError},
      {"top so large that the sum wraps", false, false, 16, 16, {2, 2}, {4, 4}, 2147483647, 0,
       StatusSizeError},
      {"fits exactly", false, false, 16, 16, {2, 2}, {4, 4}, 2, 2, StatusOk},
  };
  for (const Padding& p : kPaddings)
    for (const Check& c : checks) {
      // Refilling with 0x77 before each call lets dst[0] show whether a failing call wrote
      // anything.
      std::memset(dst, 0x77, sizeof dst);
      EXPECT_EQ(p.run(c.srcNull ? nullptr : src, c.srcStep, c.srcSize, c.dstNull ? nullptr : dst,
                      c.dstStep, c.dstSize, c.top, c.left),
                c.expected)
          << p.name << ": " << c.what;
      if (c.expected != StatusOk) {
        EXPECT_EQ(dst[0], 0x77) << p.name << ": " << c.what;
      }
    }
}

}  // namespace
}  // namespace prim
