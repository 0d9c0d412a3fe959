/*
 * Tests FloodFill4Connected_8u_C3 against ReferenceFill, a breadth-first fill of the seed's
 * 4-connected component. The comparison runs on drawn shapes, random pictures and patterns that
 * push many spans, in every build column and at eight buffer offsets. WorkBuffer sizes the work
 * memory with FloodFillBufferSize and follows it with guard bytes, so any write past the reported
 * size shows. Further tests check the region record, the calls that must write nothing, the order
 * of argument checks and the buffer size formula.
 */
#include "primitives/fill/flood_fill.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "tests/support/image_testing.h"

namespace prim {
namespace {

using testing::kAllColumns;
using testing::ScopedBuildColumn;
using Image = testing::TestImage<uint8_t>;

// A work buffer of exactly the size the region asks for, followed by guard
// bytes that must survive the fill.
class WorkBuffer {
 public:
  // The offset bytes in front of the buffer give it unaligned starts; every byte, prefix and guard
  // included, starts as kPattern.
  explicit WorkBuffer(ImageSize roi, int offset = 0) {
    int32_t size = 0;
    EXPECT_EQ(FloodFillBufferSize(roi, &size), StatusOk);
    size_ = size;
    bytes_.assign(offset + size_ + kGuard, kPattern);
    offset_ = offset;
  }
  void* data() { return bytes_.data() + offset_; }
  // Checks only the trailing guard, since the fill may use all size_ bytes.
  bool GuardIntact() const {
    return std::all_of(bytes_.end() - kGuard, bytes_.end(), [](uint8_t b) { return b == kPattern; });
  }
  // Checks every byte, for calls that must not touch the buffer at all.
  bool Untouched() const {
    return std::all_of(bytes_.begin(), bytes_.end(), [](uint8_t b) { return b == kPattern; });
  }

 private:
  static constexpr int kGuard = 64;
  static constexpr uint8_t kPattern = 0xA5;
  int32_t size_ = 0;
  int offset_ = 0;
  std::vector<uint8_t> bytes_;
};

// Pictures drawn with one character per pixel: each character its own colour.
Image Draw(const std::vector<std::string>& rows) {
  // FillRandomBytes fills every byte first, so any byte the loop below does not write keeps a
  // random value that the whole-image comparison later checks.
  Image image(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), 3, 2, 5, 1);
  image.FillRandomBytes(11);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const uint8_t ch = static_cast<uint8_t>(rows[y][x]);
      // Each channel is a different function of the character, and 3 is odd, so two characters
      // never share any channel value; a change in one channel alone makes a pixel differ.
      image(x, y, 0) = ch;
      image(x, y, 1) = static_cast<uint8_t>(ch * 3);
      image(x, y, 2) = static_cast<uint8_t>(ch ^ 0x55);
    }
  return image;
}

// Breadth-first fill of the seed's 4-connected component, pixel by pixel.
struct ReferenceResult {
  int area = 0;
  ImageRect rect{};
};
ReferenceResult ReferenceFill(Image& image, ImagePoint seed, const uint8_t* value) {
  ReferenceResult result;
  const uint8_t old[3] = {image(seed.x, seed.y, 0), image(seed.x, seed.y, 1), image(seed.x, seed.y, 2)};
  // A seed already of the new value gives area 0 and writes nothing, matching the primitive's
  // behaviour tested below.
  if (std::memcmp(old, value, 3) == 0) return result;
  auto isOld = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < image.width() && y < image.height() && image(x, y, 0) == old[0] &&
           image(x, y, 1) == old[1] && image(x, y, 2) == old[2];
  };
  int left = seed.x, right = seed.x, top = seed.y, bottom = seed.y;
  std::deque<ImagePoint> queue{seed};
  // Pixels are painted when queued, so isOld rejects them afterwards and none is queued twice.
  std::memcpy(image.At(seed.x, seed.y), value, 3);
  while (!queue.empty()) {
    const ImagePoint p = queue.front();
    queue.pop_front();
    ++result.area;
    left = std::min(left, p.x), right = std::max(right, p.x), top = std::min(top, p.y), bottom = std::max(bottom, p.y);
    const ImagePoint next[4] = {{p.x - 1, p.y}, {p.x + 1, p.y}, {p.x, p.y - 1}, {p.x, p.y + 1}};
    for (const ImagePoint& n : next)
      if (isOld(n.x, n.y)) {
        std::memcpy(image.At(n.x, n.y), value, 3);
        queue.push_back(n);
      }
  }
  // E.g. a component covering columns 1 to 3 of row 0 gives rect {1, 0, 3, 1}.
  result.rect = {left, top, right - left + 1, bottom - top + 1};
  return result;
}

// Fills a copy with the primitive and another with the reference; both images
// (margins included) and the record must agree, the buffer's guard intact.
void ExpectFillMatchesReference(const Image& picture, ImagePoint seed, const uint8_t* value,
                                const std::string& what) {
  for (int column : kAllColumns) {
    ScopedBuildColumn scope(column);
    Image filled = picture, expected = picture;
    // The offsets 0 to 7 from column % 8 shift the buffer's start.
    WorkBuffer buffer(picture.size(), column % 8);  // every alignment of the stack
    FloodFillRegion region;
    // Zeroing the record first makes any field the fill leaves unset show up as a mismatch.
    std::memset(&region, 0, sizeof region);
    ASSERT_EQ(FloodFill4Connected_8u_C3(filled.data(), filled.step(), filled.size(), seed, value, &region,
                                        buffer.data()),
              StatusOk)
        << what;
    const ReferenceResult want = ReferenceFill(expected, seed, value);
    ASSERT_EQ(filled.bytes(), expected.bytes()) << what << " seed (" << seed.x << "," << seed.y << ")";
    EXPECT_EQ(region.area, want.area) << what;
    for (int c = 0; c < 3; ++c) EXPECT_EQ(region.value[c], value[c]) << what;
    EXPECT_EQ(region.rect.x, want.rect.x) << what;
    EXPECT_EQ(region.rect.y, want.rect.y) << what;
    EXPECT_EQ(region.rect.width, want.rect.width) << what;
    EXPECT_EQ(region.rect.height, want.rect.height) << what;
    // The guard after the reported size must keep its pattern, showing the fill stayed within
    // FloodFillBufferSize bytes.
    EXPECT_TRUE(buffer.GuardIntact()) << what;
  }
}

const uint8_t kRed[3] = {250, 10, 20};

TEST(FloodFill, ShapesMatchThePixelByPixelFill) {
  struct Case {
    std::vector<std::string> rows;
    ImagePoint seed;
    const char* what;
  };
  // Several shapes send the fill back into rows it has already passed; e.g. the serpentine, seeded
  // on its last row, must turn back up twice.
  const Case cases[] = {
      {{"aaaa", "aaaa", "aaaa"}, {2, 1}, "one colour, seed inside"},
      {{"aaaa", "aaaa", "aaaa"}, {3, 2}, "one colour, seed in the last corner"},
      {{"abab", "baba", "abab"}, {1, 1}, "corners only touch"},
      {{"a.a.a", "a.a.a", "aaaaa"}, {0, 0}, "U from the top of one arm"},
      {{"a...a", "a...a", "aaaaa"}, {4, 1}, "U from the other arm"},
      {{"aaaaa", "a...a", "a...a"}, {0, 2}, "upside-down U from the bottom"},
      {{"aaaaaaa", ".....a.", "aaaaaaa", "a......", "aaaaaaa"}, {6, 4}, "serpentine from the last row"},
      {{"a.a.a.a", "a.a.a.a", "aaaaaaa"}, {6, 0}, "comb, teeth up"},
      {{"aaaaaaa", "a.a.a.a", "a.a.a.a", "a.a.a.a"}, {3, 0}, "comb, teeth down"},
      {{"aaaaaaa", "a.....a", "a.aaa.a", "a.a.a.a", "a.a...a", "a.aaaaa"}, {3, 3}, "spiral"},
      {{"abbbbba"}, {3, 0}, "one row"},
      {{"a", "a", "b", "a"}, {0, 0}, "one column"},
  };
  for (const Case& c : cases) ExpectFillMatchesReference(Draw(c.rows), c.seed, kRed, c.what);
}

TEST(FloodFill, OneChannelDifferenceStopsTheFill) {
  Image picture = Draw({"aaa", "aaa"});
  // Flipping one bit in a single channel makes three pixels differ from 'a' in that channel only;
  // the fill must stop at each.
  picture(1, 0, 2) ^= 1;
  picture(1, 1, 0) ^= 1;
  picture(2, 1, 1) ^= 1;
  ExpectFillMatchesReference(picture, {0, 0}, kRed, "single-channel differences");
}

TEST(FloodFill, RandomPicturesAndSeeds) {
  std::mt19937 rng(77);
  for (int round = 0; round < 60; ++round) {
    // Width 1 to 40, height 1 to 30 and two or three colours, from a fixed seed so the rounds
    // repeat.
    const int width = 1 + rng() % 40, height = 1 + rng() % 30, colours = 2 + rng() % 2;
    std::vector<std::string> rows(height, std::string(width, 'a'));
    for (auto& row : rows)
      for (char& ch : row) ch = static_cast<char>('a' + rng() % colours);
    const ImagePoint seed{static_cast<int>(rng() % width), static_cast<int>(rng() % height)};
    ExpectFillMatchesReference(Draw(rows), seed, kRed, "random " + std::to_string(round));
  }
}

// Patterns with a run every second pixel on many rows push the most spans; the
// buffer of the reported size holds them all.
TEST(FloodFill, SpanRichPatternsStayInsideTheBuffer) {
  for (int width : {8, 9, 31}) {
    for (int height : {2, 3, 8, 17}) {
      // Ladder: even columns plus the first and last rows, seeded in the middle of column 0.
      std::vector<std::string> grid(height, std::string(width, '.'));
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
          if (x % 2 == 0 || y == 0 || y == height - 1) grid[y][x] = 'a';
      ExpectFillMatchesReference(Draw(grid), {0, height / 2}, kRed, "ladder");
      // Bars: even columns joined only along the last row. The seed is the top of the last even
      // column, e.g. column 6 for width 8 and column 8 for width 9.
      std::vector<std::string> bars(height, std::string(width, '.'));
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
          if (x % 2 == 0 || (y == height - 1)) bars[y][x] = 'a';
      ExpectFillMatchesReference(Draw(bars), {width - 1 - (width - 1) % 2, 0}, kRed, "bars from the top");
      // Teeth above and below a full middle row: the first span found pushes a
      // run per two pixels on both neighbouring rows at once, more entries
      // than a quarter of the region's pixels.
      std::vector<std::string> teeth(height, std::string(width, '.'));
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
          if (x % 2 == 0 || y == height / 2) teeth[y][x] = 'a';
      ExpectFillMatchesReference(Draw(teeth), {width / 2, height / 2}, kRed, "teeth both ways");
    }
  }
}

TEST(FloodFill, WholeRegionRecord) {
  Image image = Draw({"zzzzz", "zzzzz", "zzzzz"});
  WorkBuffer buffer(image.size());
  FloodFillRegion region{};
  ASSERT_EQ(FloodFill4Connected_8u_C3(image.data(), image.step(), image.size(), {4, 1}, kRed, &region,
                                      buffer.data()),
            StatusOk);
  // Five by three pixels of one colour fill completely: area 15 and rect {0, 0, 5, 3}.
  EXPECT_EQ(region.area, 15.0);
  EXPECT_EQ(region.value[0], 250.0);
  EXPECT_EQ(region.value[1], 10.0);
  EXPECT_EQ(region.value[2], 20.0);
  EXPECT_EQ(region.rect.x, 0);
  EXPECT_EQ(region.rect.y, 0);
  EXPECT_EQ(region.rect.width, 5);
  EXPECT_EQ(region.rect.height, 3);
}

TEST(FloodFill, SeedAlreadyOfTheNewValueWritesNothing) {
  Image image = Draw({"ab", "aa"});
  const uint8_t value[3] = {image(0, 0, 0), image(0, 0, 1), image(0, 0, 2)};
  const Image before = image;
  WorkBuffer buffer(image.size());
  FloodFillRegion region;
  // Filling the record with 0x3C shows that no byte of it is written.
  std::memset(&region, 0x3C, sizeof region);
  FloodFillRegion untouched = region;
  ASSERT_EQ(FloodFill4Connected_8u_C3(image.data(), image.step(), image.size(), {1, 1}, value, &region,
                                      buffer.data()),
            StatusOk);
  EXPECT_EQ(image.bytes(), before.bytes());
  EXPECT_EQ(std::memcmp(&region, &untouched, sizeof region), 0);
  EXPECT_TRUE(buffer.Untouched());
}

TEST(FloodFill, OneRowLeavesTheBufferAlone) {
  Image image = Draw({"baaab"});
  WorkBuffer buffer(image.size());
  FloodFillRegion region{};
  ASSERT_EQ(FloodFill4Connected_8u_C3(image.data(), image.step(), image.size(), {2, 0}, kRed, &region,
                                      buffer.data()),
            StatusOk);
  // A fill confined to one row leaves the buffer exactly as WorkBuffer set it.
  EXPECT_TRUE(buffer.Untouched());
  EXPECT_EQ(region.area, 3.0);
  EXPECT_EQ(region.rect.x, 1);
  EXPECT_EQ(region.rect.width, 3);
  EXPECT_EQ(region.rect.height, 1);
}

TEST(FloodFill, ArgumentChecksInOrderWriteNothing) {
  Image image = Draw({"aaaa", "aaaa"});
  const Image before = image;
  WorkBuffer buffer({4, 2});
  FloodFillRegion region{};
  uint8_t* p = image.data();
  const int32_t step = 12;  // exactly width x 3
  struct Case {
    uint8_t* image;
    int32_t step;
    ImageSize roi;
    ImagePoint seed;
    const uint8_t* value;
    FloodFillRegion* region;
    void* buffer;
    Status want;
  };
  // The cases show the order of checks: null pointers first, even with a zero size or a seed
  // outside; then sizes, including one whose buffer would overflow; then a step shorter than 3 x
  // width; then a seed outside the region.
  const Case cases[] = {
      {nullptr, step, {4, 2}, {0, 0}, kRed, &region, buffer.data(), StatusNullPointer},
      {p, step, {4, 2}, {0, 0}, kRed, nullptr, buffer.data(), StatusNullPointer},
      {p, step, {4, 1}, {0, 0}, kRed, &region, nullptr, StatusNullPointer},  // even for one row
      {p, step, {0, 0}, {9, 9}, nullptr, &region, buffer.data(), StatusNullPointer},
      {p, 0, {0, 2}, {9, 9}, kRed, &region, buffer.data(), StatusSizeError},
      {p, 0, {4, -2}, {9, 9}, kRed, &region, buffer.data(), StatusSizeError},
      {p, 0, {65536, 65536}, {0, 0}, kRed, &region, buffer.data(), StatusSizeError},  // no buffer could hold it
      {p, 11, {4, 2}, {9, 9}, kRed, &region, buffer.data(), StatusStepError},  // a row is 3 x width bytes
      {p, 4, {4, 2}, {0, 0}, kRed, &region, buffer.data(), StatusStepError},
      {p, step, {4, 2}, {4, 0}, kRed, &region, buffer.data(), StatusOutOfRange},
      {p, step, {4, 2}, {0, -1}, kRed, &region, buffer.data(), StatusOutOfRange},
      {p, step, {4, 2}, {-1, 1}, kRed, &region, buffer.data(), StatusOutOfRange},
      {p, step, {4, 2}, {3, 2}, kRed, &region, buffer.data(), StatusOutOfRange},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FloodFill4Connected_8u_C3(c.image, c.step, c.roi, c.seed, c.value, c.region, c.buffer), c.want)
        << c.roi.width << "x" << c.roi.height << " step " << c.step;
    EXPECT_EQ(image.bytes(), before.bytes());
    // area stays 0 from the zeroed record, so no failing call wrote it.
    EXPECT_EQ(region.area, 0.0);
  }
  EXPECT_TRUE(buffer.Untouched());
}

TEST(FloodFillBufferSize, RoomForEverySpanOfTheRegion) {
  struct Case {
    ImageSize roi;
    Status status;
    int32_t size;  // 24 bytes per possible span, (width + 1) / 2 per row, and 32
  };
  // E.g. 100 x 50: 50 spans per row times 50 rows is 2500, times 24 is 60000, plus 32 gives 60032.
  // 65536 x 2730 gives 2146959392, and one more row goes past 2147483647.
  const Case cases[] = {
      {{100, 50}, StatusOk, 60032},
      {{1, 1}, StatusOk, 56},
      {{3, 2}, StatusOk, 128},
      {{0, 5}, StatusSizeError, 0},
      {{5, -1}, StatusSizeError, 0},
      {{65536, 2730}, StatusOk, 2146959392},
      {{65536, 2731}, StatusSizeError, 0},  // would need more than 2147483647 bytes
      {{2147483647, 2147483647}, StatusSizeError, 0},
  };
  for (const Case& c : cases) {
    int32_t size = 0;
    EXPECT_EQ(FloodFillBufferSize(c.roi, &size), c.status) << c.roi.width << "x" << c.roi.height;
    EXPECT_EQ(size, c.size) << c.roi.width << "x" << c.roi.height;
  }
  // A null output is reported ahead of the invalid size.
  EXPECT_EQ(FloodFillBufferSize({0, 0}, nullptr), StatusNullPointer);
}

}  // namespace
}  // namespace prim
