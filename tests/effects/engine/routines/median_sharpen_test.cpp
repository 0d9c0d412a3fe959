#include "effects/engine/routines/median_sharpen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <random>
#include <vector>

#include "primitives/core/memory.h"
#include "tests/effects/engine/engine_testing.h"

namespace tw {
namespace {

using testing::BruteMedian;
using testing::BruteSharpen;
using testing::MakeImage;
using testing::ReplicatedAt;

enum class Picture { Noise, FewValues, Extremes, Flat };

void Paint(ImageBuffer* image, Picture picture, uint32_t seed) {
  std::mt19937 rng(seed);
  for (int32_t y = 0; y < image->height; ++y)
    for (int32_t x = 0; x < image->width * 4; ++x) {
      const uint32_t r = rng();
      uint8_t& byte = image->data[y * image->rowBytes + x];
      switch (picture) {
        case Picture::Noise: byte = static_cast<uint8_t>(r); break;
        case Picture::FewValues: byte = static_cast<uint8_t>(r % 3 * 100 + 15); break;
        case Picture::Extremes: byte = static_cast<uint8_t>(r % 2 * 255); break;
        case Picture::Flat: byte = 77; break;
      }
    }
}

// Filters a copy of `src` in place and another into a separate image, and
// checks both against the sorted windows of the original, alpha untouched.
void ExpectMedianInPlaceAndApart(const ImageBuffer& src, int32_t rx, int32_t ry) {
  ImageBuffer inPlace, apart, before;
  MakeImage(&inPlace, src.width, src.height, 4, kFormatBgra8);
  std::memcpy(inPlace.data, src.data, static_cast<size_t>(src.rowBytes) * src.height);
  MakeImage(&apart, src.width, src.height, 4, kFormatBgra8, 5);
  MakeImage(&before, src.width, src.height, 4, kFormatBgra8, 5);
  ASSERT_TRUE(MedianFilter(&inPlace, &inPlace, rx, ry));
  ASSERT_TRUE(MedianFilter(&src, &apart, rx, ry));
  for (int32_t y = 0; y < src.height; ++y)
    for (int32_t x = 0; x < src.width; ++x)
      for (int k = 0; k < 4; ++k) {
        const size_t at = static_cast<size_t>(y) * src.rowBytes + x * 4 + k;
        const uint8_t median = k < 3 ? BruteMedian(src, x, y, k, rx, ry) : 0;
        ASSERT_EQ(inPlace.data[at], k < 3 ? median : src.data[at])
            << "in place " << src.width << "x" << src.height << " radii " << rx << "," << ry << " at " << x << "," << y;
        ASSERT_EQ(apart.data[at], k < 3 ? median : before.data[at])
            << "apart " << src.width << "x" << src.height << " radii " << rx << "," << ry << " at " << x << "," << y;
      }
}

// The windows the effects use (their default radii at 1080p, and half as
// high for fields), on every width up to 40 and on wide pictures whose
// windows reach across the filter's 512-column strips, including windows wider
// than a strip and larger than the picture.
TEST(MedianFilter, MatchesTheSortedWindowsAtTheEffectsRadiiOnEveryShape) {
  const struct { int32_t rx, ry; } radii[] = {{3, 3}, {6, 6}, {6, 3}, {11, 11}, {11, 5}, {18, 18},
                                               {18, 9}, {21, 21}, {21, 10}, {4, 1}, {9, 4}, {3, 0}, {0, 3}};
  uint32_t seed = 1;
  for (int32_t w = 1; w <= 40; ++w) {
    const auto& r = radii[w % std::size(radii)];
    ImageBuffer src;
    MakeImage(&src, w, 2 + w % 7, 4, kFormatBgra8);
    Paint(&src, static_cast<Picture>(w % 4), ++seed);
    ExpectMedianInPlaceAndApart(src, r.rx, r.ry);
  }
  const struct { int32_t w, h, rx, ry; Picture picture; } cases[] = {
      {511, 3, 6, 6, Picture::Noise},      {512, 4, 18, 9, Picture::FewValues}, {513, 3, 21, 10, Picture::Noise},
      {600, 5, 11, 5, Picture::Extremes},  {1025, 3, 6, 3, Picture::Noise},     {1060, 2, 18, 18, Picture::FewValues},
      {1200, 2, 600, 1, Picture::Noise},   {1400, 2, 3, 0, Picture::Flat},      {3, 70, 6, 21, Picture::Noise},
      {1, 50, 11, 11, Picture::FewValues}, {5, 4, 21, 21, Picture::Noise},      {7, 3, 40, 2, Picture::Extremes},
      {2, 9, 3, 30, Picture::Noise},       {9, 7, 1, 1, Picture::Noise},        {13, 5, 3, 2, Picture::Noise},
      {6, 11, 0, 4, Picture::Noise},       {1, 1, 3, 3, Picture::Noise},        {4, 3, 5, 1, Picture::Noise},
  };
  for (const auto& c : cases) {
    ImageBuffer src;
    MakeImage(&src, c.w, c.h, 4, kFormatBgra8);
    Paint(&src, c.picture, ++seed);
    ExpectMedianInPlaceAndApart(src, c.rx, c.ry);
  }
}

// A destination that overlaps the source without being it (a view one row
// and one pixel on, wide enough for several strips; or one that starts at the
// same pixel with rows a pixel longer) still gets the medians of the source
// as it was.
TEST(MedianFilter, OverlappingViewsReadTheSourceAsItWas) {
  constexpr int32_t w = 600, h = 5;
  const struct { int32_t x, y, longer; } views[] = {{1, 1, 0}, {0, 0, 4}};
  for (const auto& v : views)
    for (int32_t r : {2, 6}) {
      ImageBuffer whole, src, dst, original;
      MakeImage(&whole, w + 1, h + 1, 4, kFormatBgra8, 11);
      src.SubRect(whole, 0, 0, w, h);
      dst.WrapPixels(whole.data + v.y * whole.rowBytes + v.x * 4, w, h, whole.rowBytes + v.longer, 4,
                     kFormatBgra8, false);
      MakeImage(&original, w, h, 4, kFormatBgra8);
      for (int32_t y = 0; y < h; ++y)
        std::memcpy(original.data + y * original.rowBytes, src.data + y * src.rowBytes, w * 4);
      ASSERT_TRUE(MedianFilter(&src, &dst, r, r));
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
          for (int k = 0; k < 3; ++k)
            ASSERT_EQ(dst.data[y * dst.rowBytes + x * 4 + k], BruteMedian(original, x, y, k, r, r))
                << "view " << v.x << "," << v.y << " rows " << v.longer << " bytes longer, radius " << r << " at "
                << x << "," << y;
    }
}

// A heap that refuses one request, the given one, and serves the others.
struct RefusingOnce {
  static inline int before = 0;  // requests to serve first
  static void* Allocate(size_t bytes) { return before-- == 0 ? nullptr : std::malloc(bytes); }
};

// Runs `filter` with each of its requests for memory refused in turn, the
// first one first, until one run has all it asks for: each refused run must
// end with false and leave `dst` as it was.
template <class Filter>
void ExpectRefusedMemoryEndsWithFalse(const ImageBuffer& dst, Filter filter) {
  const std::vector<uint8_t> before(dst.data, dst.data + dst.rowBytes * dst.height);
  bool done = false, firstRefused = false;
  {
    // Put back even when an assertion ends the test early.
    const struct Restore {
      prim::MemoryHookTable saved = prim::MemoryHooks;
      ~Restore() { prim::MemoryHooks = saved; }
    } restore;
    prim::MemoryHooks.allocate = RefusingOnce::Allocate;
    for (int served = 0; !done && served < 10; ++served) {
      RefusingOnce::before = served;
      done = filter();
      if (served == 0) firstRefused = !done;
      if (!done) {
        ASSERT_EQ(std::vector<uint8_t>(dst.data, dst.data + before.size()), before) << "served " << served;
      }
    }
  }
  EXPECT_TRUE(firstRefused) << "the filter asked for no memory to refuse";
  EXPECT_TRUE(done);
}

// Each block of working memory the filter asks for (in place over several
// strips: rows, bands, histograms; apart; a small window's padded copy) may be
// refused: the filter then ends with false, the picture as it was.
TEST(MedianFilter, RefusedMemoryEndsWithFalseAndLeavesThePicture) {
  const struct { int32_t w, rx, ry; bool inPlace; } cases[] = {{600, 6, 6, true}, {600, 18, 9, false}, {20, 2, 1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.w);
    ImageBuffer src, image;
    MakeImage(&src, c.w, 4, 4, kFormatBgra8, 3);
    MakeImage(&image, c.w, 4, 4, kFormatBgra8, 4);
    ImageBuffer* dst = c.inPlace ? &src : &image;
    ExpectRefusedMemoryEndsWithFalse(*dst, [&] { return MedianFilter(&src, dst, c.rx, c.ry); });
  }
}

// The same for the sharpen's saved rows (in place) and its padded copy (into
// a view one row on).
TEST(Sharpen3x3, RefusedMemoryEndsWithFalseAndLeavesThePicture) {
  for (const bool inPlace : {true, false}) {
    SCOPED_TRACE(inPlace);
    ImageBuffer whole, src, dst;
    MakeImage(&whole, 30, 5, 4, kFormatBgra8, 3);
    src.SubRect(whole, 0, 0, 30, 4);
    dst.SubRect(whole, 0, inPlace ? 0 : 1, 30, 4);
    ExpectRefusedMemoryEndsWithFalse(whole, [&] { return Sharpen3x3(&src, &dst); });
  }
}

TEST(MedianFilter, WritesOnlyTheSmallerDestinationAndReadsBeyondIt) {
  // Small windows (padded copy) and larger ones (edges replicated in the filter).
  const struct { int32_t rx, ry; } radii[] = {{2, 2}, {3, 3}, {6, 2}, {1, 4}};
  for (const auto& r : radii) {
    ImageBuffer src;
    MakeImage(&src, 8, 6, 4, kFormatBgra8, 5);
    ImageBuffer dst, before;
    MakeImage(&dst, 5, 4, 4, kFormatBgra8, 6);
    MakeImage(&before, 5, 4, 4, kFormatBgra8, 6);
    ASSERT_TRUE(MedianFilter(&src, &dst, r.rx, r.ry));
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 0; x < 5; ++x)
        for (int k = 0; k < 4; ++k)
          ASSERT_EQ(dst.data[y * dst.rowBytes + x * 4 + k],
                    k < 3 ? BruteMedian(src, x, y, k, r.rx, r.ry) : before.data[y * before.rowBytes + x * 4 + k])
              << "radii " << r.rx << "," << r.ry << " at " << x << "," << y;
  }
}

TEST(MedianAndSharpen, RefuseImagesThatAreNotFourBytePicturesAndWriteNothing) {
  ImageBuffer quad, grey, floats, empty;
  MakeImage(&quad, 4, 3, 4, kFormatBgra8, 1);
  MakeImage(&grey, 4, 3, 1, kFormatGray8, 2);
  MakeImage(&floats, 4, 3, 16, kFormatBgraFloat, 3);
  const struct {
    const char* what;
    ImageBuffer *src, *dst;
  } cases[] = {
      {"one-byte pictures", &grey, &grey},  {"four channels into one", &quad, &grey},
      {"one channel into four", &grey, &quad}, {"floats into bytes", &floats, &quad},
      {"bytes into floats", &quad, &floats},  {"no source pixels", &empty, &quad},
      {"no destination pixels", &quad, &empty},
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> before(c.dst->data, c.dst->data + (c.dst->data ? c.dst->rowBytes * c.dst->height : 0));
    EXPECT_FALSE(MedianFilter(c.src, c.dst, 1, 1)) << c.what;
    EXPECT_FALSE(Sharpen3x3(c.src, c.dst)) << c.what;
    EXPECT_EQ(std::vector<uint8_t>(c.dst->data, c.dst->data + before.size()), before) << c.what;
  }
  EXPECT_FALSE(MedianFilter(&quad, &quad, 1 << 30, 1));
  EXPECT_FALSE(MedianFilter(&quad, &quad, -1, 1));
}

TEST(Sharpen3x3, MatchesTheReplicatedBorderSharpenInPlaceAndApartAndKeepsAlpha) {
  // Heights around the bands the rows pass through, widths around the
  // vector steps, and destinations smaller and larger than the source (the
  // source's own pixels, not replicas, lie beyond a smaller destination).
  struct Case {
    int32_t w, h, dw, dh;
  };
  std::vector<Case> cases = {{10, 7, 10, 7},  {1, 1, 1, 1},    {3, 40, 3, 40},   {17, 15, 17, 15},
                             {9, 16, 9, 16},  {4, 17, 4, 17},  {23, 18, 23, 18}, {31, 33, 31, 33},
                             {12, 20, 7, 16}, {8, 5, 11, 9},   {300, 3, 300, 3}, {13, 2, 12, 3}};
  // Every width up to five double vector steps, one to three rows high.
  for (int32_t w = 1; w <= 40; ++w)
    for (int32_t h = 1; h <= 3; ++h) cases.push_back({w, h, w, h});
  for (const Case& c : cases) {
    ImageBuffer src, apart, before, inPlace;
    MakeImage(&src, c.w, c.h, 4, kFormatBgra8, 3u * c.w + c.h);
    MakeImage(&apart, c.dw, c.dh, 4, kFormatBgra8, 4);
    MakeImage(&before, c.dw, c.dh, 4, kFormatBgra8, 4);
    MakeImage(&inPlace, c.w, c.h, 4, kFormatBgra8, 3u * c.w + c.h);
    ASSERT_TRUE(Sharpen3x3(&src, &apart));
    ASSERT_TRUE(Sharpen3x3(&inPlace, &inPlace));
    for (int32_t y = 0; y < c.dh; ++y)
      for (int32_t x = 0; x < c.dw; ++x) {
        const bool common = x < c.w && y < c.h;
        for (int k = 0; k < 4; ++k) {
          const uint8_t expected = common && k < 3 ? BruteSharpen(src, x, y, k) : before.data[y * before.rowBytes + x * 4 + k];
          ASSERT_EQ(apart.data[y * apart.rowBytes + x * 4 + k], expected) << c.w << "x" << c.h << " at " << x << "," << y;
        }
      }
    for (int32_t y = 0; y < c.h; ++y)
      for (int32_t x = 0; x < c.w; ++x)
        for (int k = 0; k < 4; ++k) {
          const uint8_t expected = k < 3 ? BruteSharpen(src, x, y, k) : src.data[y * src.rowBytes + x * 4 + k];
          ASSERT_EQ(inPlace.data[y * inPlace.rowBytes + x * 4 + k], expected) << "in place " << c.w << "x" << c.h;
        }
  }
}

// In place through views of one picture that differ in size (the source's
// own pixels, not replicas, lie beyond a smaller destination), and into views
// that overlap the source without being it (one row and one pixel on; the
// same first pixel with rows a pixel longer): the source is read as it was.
TEST(Sharpen3x3, ViewsOfOnePictureReadTheSourceAsItWas) {
  const struct {
    int32_t srcW, srcH, dstX, dstY, dstW, dstH, longer;
  } views[] = {{37, 6, 0, 0, 30, 4, 0}, {30, 4, 0, 0, 37, 6, 0}, {21, 1, 0, 0, 20, 2, 0}, {300, 5, 1, 1, 300, 5, 0},
               {41, 5, 0, 0, 41, 5, 4}, {9, 3, 0, 1, 9, 3, 0}};
  for (const auto& v : views) {
    ImageBuffer whole, src, dst, original;
    MakeImage(&whole, 320, 10, 4, kFormatBgra8, 12u + v.srcW);
    src.SubRect(whole, 0, 0, v.srcW, v.srcH);
    dst.WrapPixels(whole.data + v.dstY * whole.rowBytes + v.dstX * 4, v.dstW, v.dstH, whole.rowBytes + v.longer, 4,
                   kFormatBgra8, false);
    MakeImage(&original, whole.width, whole.height, 4, kFormatBgra8);
    std::memcpy(original.data, whole.data, static_cast<size_t>(whole.rowBytes) * whole.height);
    ImageBuffer originalSrc;
    originalSrc.SubRect(original, 0, 0, v.srcW, v.srcH);
    ASSERT_TRUE(Sharpen3x3(&src, &dst));
    const auto at = [&](const ImageBuffer& image, int32_t x, int32_t y) {
      return static_cast<size_t>(v.dstY + y) * image.rowBytes + static_cast<size_t>(y) * v.longer + (v.dstX + x) * 4;
    };
    for (int32_t y = 0; y < v.dstH; ++y)
      for (int32_t x = 0; x < v.dstW; ++x)
        for (int k = 0; k < 4; ++k) {
          const bool common = x < v.srcW && y < v.srcH && k < 3;
          ASSERT_EQ(whole.data[at(whole, x, y) + k],
                    common ? BruteSharpen(originalSrc, x, y, k) : original.data[at(original, x, y) + k])
              << "source " << v.srcW << "x" << v.srcH << ", view at " << v.dstX << "," << v.dstY << " rows "
              << v.longer << " bytes longer: " << x << "," << y << " channel " << k;
        }
  }
}

// One-byte pictures (grey) come out as grey images, three- and four-byte ones
// as 8-bit colour images, each pixel size copied whole.
TEST(MakePaddedCopy, ReplicatesEdgesIntoAnImageOfItsOwn) {
  const struct { int32_t bytes, format; } cases[] = {{1, kFormatGray8}, {3, kFormatBgra8}, {4, kFormatBgra8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    ImageBuffer src;
    MakeImage(&src, 3, 2, c.bytes, kFormatBgra8, 8);
    ImageBuffer padded;
    MakePaddedCopy(&src, &padded, 2, 1);
    ASSERT_TRUE(HasPixels(&padded));
    EXPECT_EQ(padded.width, 7);
    EXPECT_EQ(padded.height, 4);
    EXPECT_EQ(padded.bytesPerPixel, c.bytes);
    EXPECT_EQ(padded.format, c.format);
    EXPECT_EQ(padded.allocator, nullptr);
    EXPECT_FALSE(padded.bottomUp);
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 0; x < 7; ++x)
        for (int k = 0; k < c.bytes; ++k) {
          const int32_t sx = std::clamp(x - 2, 0, 2), sy = std::clamp(y - 1, 0, 1);
          ASSERT_EQ(padded.data[y * padded.rowBytes + x * c.bytes + k], src.data[sy * src.rowBytes + sx * c.bytes + k])
              << x << "," << y << " byte " << k;
        }
  }
}

}  // namespace
}  // namespace tw
