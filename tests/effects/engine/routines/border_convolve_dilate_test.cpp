/*
 * Tests four border routines against plain references written here. ReplicateBorder lays a picture
 * into a larger image, or refreshes one image's margin, and repeats the edge pixels outward.
 * Convolve applies an n by n kernel, writing either into an r-pixel margin layout or into a shrunk
 * inner image. ConvolveReplicated must give the same bytes as ReplicateBorder followed by
 * Convolve, and DilateEllipse takes a channel-wise maximum over an elliptical element. Every check
 * compares raw bytes or exact floats, and every refusal must return false and leave the
 * destination's bytes as they were.
 */
#include "effects/engine/routines/border_convolve_dilate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "effects/engine/pixel_formats.h"
#include "tests/effects/engine/engine_testing.h"

namespace tw {
namespace {

using testing::Byte;
using testing::Bytes;
using testing::FilterByte;
using testing::MakeAnyImage;
using testing::MakeFloatImage;
using testing::MakeImage;

// Compares a.bytesPerPixel raw bytes, so both images must share a pixel size, and float pixels
// must match bit for bit.
bool SamePixel(const ImageBuffer& a, int32_t ax, int32_t ay, const ImageBuffer& b, int32_t bx,
               int32_t by) {
  return std::memcmp(Byte(a, ax, ay, 0), Byte(b, bx, by, 0), a.bytesPerPixel) == 0;
}

// Every pixel of image outside columns x0..x1 - 1 and rows y0..y1 - 1 is as
// in before.
void ExpectUnchangedOutside(const ImageBuffer& image, const ImageBuffer& before, int32_t x0,
                            int32_t y0, int32_t x1, int32_t y1) {
  for (int32_t y = 0; y < image.height; ++y)
    for (int32_t x = 0; x < image.width; ++x) {
      // The rectangle is half-open: columns x0 to x1 - 1 are skipped and column x1 is checked.
      if (x >= x0 && x < x1 && y >= y0 && y < y1) continue;
      // ASSERT returns from this helper, so only the first differing pixel is reported.
      ASSERT_TRUE(SamePixel(image, x, y, before, x, y)) << "at " << x << "," << y;
    }
}

// Every pixel of dst is the picture's pixel nearest to it, the picture lying
// at (left, top) of dst with its own origin at (px, py) of src.
void ExpectReplicated(const ImageBuffer& src, int32_t px, int32_t py, int32_t pw, int32_t ph,
                      const ImageBuffer& dst, int32_t left, int32_t top, const std::string& what) {
  for (int32_t y = 0; y < dst.height; ++y)
    for (int32_t x = 0; x < dst.width; ++x) {
      // The clamp maps each destination pixel onto the nearest picture pixel. With left 2 and pw
      // 5, x 0 and 1 both read picture column 0, x 2 to 6 read columns 0 to 4, and x 7 and 8
      // repeat column 4.
      const int32_t sx = px + std::clamp(x - left, 0, pw - 1);
      const int32_t sy = py + std::clamp(y - top, 0, ph - 1);
      ASSERT_TRUE(SamePixel(dst, x, y, src, sx, sy)) << what << " at " << x << "," << y;
    }
}

// Pairs a pixel size in bytes with a format constant, and both are passed to the image makers.
struct PixelKind {
  int32_t bytes, format;
};
// Each form: 8-bit four- and one-channel (primitives), float four-channel and
// float one-value pixels (own loops).
const PixelKind kBorderKinds[] = {
    {4, kFormatBgra8}, {4, kFormatArgb8}, {1, kFormatGray8}, {16, kFormatBgraFloat}, {4, kFormatArgbFloat}};

TEST(ReplicateBorder, LaysThePictureIntoALargerImageAndRepeatsItsEdges) {
  // The right margin is dw - sw - left: for {5, 4, 12, 11, 2, 1} it is 5 columns on the right and
  // 6 rows at the bottom.
  const struct { int32_t sw, sh, dw, dh, left, top; } cases[] = {
      {5, 4, 9, 8, 2, 2},   // equal margins
      {5, 4, 12, 11, 2, 1},  // wider right and bottom margins
      {1, 1, 3, 3, 1, 1},   // one pixel everywhere
      {3, 2, 3, 2 + 5, 0, 5}};  // top margin only
  for (const PixelKind& kind : kBorderKinds)
    for (const auto& c : cases) {
      ImageBuffer src, dst;
      MakeAnyImage(&src, c.sw, c.sh, kind.bytes, kind.format, 3);
      MakeAnyImage(&dst, c.dw, c.dh, kind.bytes, kind.format, 4);
      ASSERT_TRUE(ReplicateBorder(&src, &dst, c.left, c.top));
      // The whole destination is compared, margins and placed picture alike, against the source's
      // nearest pixel.
      ExpectReplicated(src, 0, 0, c.sw, c.sh, dst, c.left, c.top,
                       "bytes " + std::to_string(kind.bytes) + " " + std::to_string(c.dw));
    }
}

// On one image only the margin is rewritten, from the interior; the interior
// is never copied onto itself (a sanitized build reports such a copy).
TEST(ReplicateBorder, OnOneImageRefreshesOnlyTheMarginFromTheInterior) {
  // In place, the interior is (w - 2 * left) by (h - 2 * top) at (left, top). For {9, 8, 2, 3}
  // that is 5 by 2 at (2, 3). For {6, 5, 0, 1} there is no side margin, so only rows 0 and 4
  // change.
  const struct { int32_t w, h, left, top; } cases[] = {{9, 8, 2, 3}, {7, 7, 3, 3}, {6, 5, 0, 1}};
  for (const PixelKind& kind : kBorderKinds)
    for (const auto& c : cases) {
      ImageBuffer image, before;
      MakeAnyImage(&image, c.w, c.h, kind.bytes, kind.format, 7);
      // Made with the same arguments as image, so before keeps the original interior to compare
      // against once image is rewritten.
      MakeAnyImage(&before, c.w, c.h, kind.bytes, kind.format, 7);
      ASSERT_TRUE(ReplicateBorder(&image, &image, c.left, c.top));
      // The expected picture is the interior of the untouched copy, placed at the same offset.
      ExpectReplicated(before, c.left, c.top, c.w - 2 * c.left, c.h - 2 * c.top, image, c.left, c.top,
                       "bytes " + std::to_string(kind.bytes));
    }
}

TEST(ReplicateBorder, BetweenImagesOfOneSizeTakesTheSourceInterior) {
  for (const PixelKind& kind : kBorderKinds) {
    ImageBuffer src, dst;
    MakeAnyImage(&src, 8, 6, kind.bytes, kind.format, 11);
    MakeAnyImage(&dst, 8, 6, kind.bytes, kind.format, 12);
    ASSERT_TRUE(ReplicateBorder(&src, &dst, 2, 1));
    // The picture is the source's 4 by 4 interior, 8 - 2 * 2 wide and 6 - 2 * 1 high, at (2, 1).
    ExpectReplicated(src, 2, 1, 4, 4, dst, 2, 1, "bytes " + std::to_string(kind.bytes));
  }
}

TEST(ReplicateBorder, RefusesWhatItCannotPlaceAndWritesNothing) {
  // Each case names its fault. With oneImage the call runs in place on src, and the destination
  // fields go unused.
  const struct {
    const char* what;
    int32_t srcBytes, srcFormat, sw, sh, dstBytes, dw, dh, left, top;
    bool oneImage;
  } cases[] = {
      {"pixel sizes differ", 4, kFormatBgra8, 4, 4, 1, 8, 8, 2, 2, false},
      {"float pixel sizes differ", 16, kFormatBgraFloat, 4, 4, 4, 8, 8, 2, 2, false},
      {"32-bit one-channel format", 4, kFormatSingle32, 4, 4, 4, 8, 8, 2, 2, false},
      {"negative left", 4, kFormatBgra8, 4, 4, 4, 8, 8, -1, 2, false},
      {"too small a destination", 4, kFormatBgra8, 4, 4, 4, 5, 8, 2, 2, false},
      {"float picture not fitting", 16, kFormatBgraFloat, 4, 4, 16, 5, 5, 2, 2, false},
      {"empty interior", 4, kFormatBgra8, 4, 4, 4, 4, 4, 2, 1, true},
      {"empty float interior", 16, kFormatArgbFloat, 4, 4, 16, 4, 4, 1, 2, true},
  };
  for (const auto& c : cases) {
    ImageBuffer src, dst;
    MakeAnyImage(&src, c.sw, c.sh, c.srcBytes, c.srcFormat, 5);
    ImageBuffer* target = &src;
    if (!c.oneImage) {
      // A one-byte destination gets the grey format and any other gets the source's format, so the
      // only mismatch is the one the case names.
      MakeAnyImage(&dst, c.dw, c.dh, c.dstBytes, c.dstBytes == 1 ? kFormatGray8 : c.srcFormat, 6);
      target = &dst;
    }
    // A snapshot of the target, so a refusal that writes anything still fails.
    const std::vector<uint8_t> before = Bytes(*target);
    EXPECT_FALSE(ReplicateBorder(&src, target, c.left, c.top)) << c.what;
    EXPECT_EQ(Bytes(*target), before) << c.what;
  }
  // A default-constructed buffer is empty, and it is refused as either the source or the
  // destination.
  ImageBuffer empty, image;
  MakeImage(&image, 4, 4, 4, kFormatBgra8);
  EXPECT_FALSE(ReplicateBorder(&empty, &image, 0, 0));
  EXPECT_FALSE(ReplicateBorder(&image, &empty, 0, 0));
  // The same pixels seen with rows of another length are neither one image
  // nor two.
  ImageBuffer whole, picture, longer;
  MakeImage(&whole, 8, 8, 4, kFormatBgra8, 7);
  picture.SubRect(whole, 0, 0, 8, 6);
  // longer wraps the same memory as whole with rows 4 bytes longer, so it overlaps picture without
  // laying the pixels out the same way.
  longer.WrapPixels(whole.data, 8, 6, whole.rowBytes + 4, 4, kFormatBgra8, false);
  const std::vector<uint8_t> before = Bytes(whole);
  EXPECT_FALSE(ReplicateBorder(&picture, &longer, 1, 1));
  // The backing image is checked as a whole, since both views alias it.
  EXPECT_EQ(Bytes(whole), before);
}

// The convolution written plainly: the window centred on src pixel (X, Y),
// kernel[0][0] on its bottom-right pixel, summed in double in the primitives'
// order (samples in address order, the kernel from its last element back).
double ConvolvedAt(const ImageBuffer& src, const std::vector<float>& kernel, int32_t n, int32_t X,
                   int32_t Y, int32_t channel) {
  // The window radius: n 1 gives 0, n 3 gives 1, n 5 gives 2.
  const int32_t r = n / 2;
  double sum = 0;
  // Floating-point addition depends on order, and float outputs are compared exactly, so the
  // reference must add in the same sequence.
  for (int32_t i = n - 1; i >= 0; --i)
    for (int32_t j = n - 1; j >= 0; --j) {
      // With i = j = 0 the sample is (X + r, Y + r), the bottom-right of the window. With i = j =
      // n - 1 it is (X + r - n + 1, ...), which is X - 1 for n 3. The kernel is therefore flipped,
      // as in a true convolution.
      const int32_t sx = X + r - j, sy = Y + r - i;
      // Sixteen-byte pixels are read as four floats, and every other kind as bytes.
      const double sample = src.bytesPerPixel == 16 ? *testing::Float(src, sx, sy, channel)
                                                     : *Byte(src, sx, sy, channel);
      sum += static_cast<double>(kernel[i * n + j]) * sample;
    }
  return sum;
}

// Checks dst's output window at (at, at) of w x h against the reference.
void ExpectConvolved(const ImageBuffer& src, const std::vector<float>& kernel, int32_t n,
                     const ImageBuffer& dst, int32_t at, int32_t w, int32_t h, const std::string& what) {
  const int32_t r = n / 2;
  // One channel for grey, four for both the four-byte and the sixteen-byte forms.
  const int32_t channels = src.bytesPerPixel == 1 ? 1 : 4;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      for (int32_t c = 0; c < channels; ++c) {
        // Output pixel (x, y) is centred on source pixel (x + r, y + r), so the full output is the
        // source shrunk by r on every side.
        const double v = ConvolvedAt(src, kernel, n, x + r, y + r, c);
        if (src.bytesPerPixel == 16) {
          // A float result must equal the double sum rounded once to float.
          ASSERT_EQ(*testing::Float(dst, at + x, at + y, c), static_cast<float>(v)) << what;
        } else {
          ASSERT_EQ(*Byte(dst, at + x, at + y, c), FilterByte(v)) << what << " at " << x << "," << y;
        }
      }
}

// A kernel that is not symmetric, so a window read the wrong way round shows.
std::vector<float> Lopsided(int32_t n) {
  std::vector<float> kernel(static_cast<size_t>(n) * n);
  // The weights are (k + 1) * 2 / (m * (m + 1)) with m = n * n. They sum to 1, and each differs
  // from the others. For n 3 they run 2/90, 4/90, up to 18/90.
  for (int32_t k = 0; k < n * n; ++k) kernel[k] = (k + 1) * 2.0f / (n * n * (n * n + 1));
  return kernel;
}

// The same kinds as for the border routines, without the one-value float form.
const PixelKind kConvolveKinds[] = {{4, kFormatBgra8}, {4, kFormatArgb8}, {1, kFormatGray8}, {16, kFormatBgraFloat}};

TEST(Convolve, MatchesTheTrueConvolutionIntoTheMarginOrTheInnerImage) {
  for (const PixelKind& kind : kConvolveKinds)
    for (int32_t n : {1, 3, 5}) {
      // With n 5 and r 2, the output is 5 by 3.
      const int32_t r = n / 2, w = 9, h = 7;
      const std::vector<float> kernel = Lopsided(n);
      const std::string what = "bytes " + std::to_string(kind.bytes) + " n " + std::to_string(n);
      ImageBuffer src, padded, inner;
      MakeAnyImage(&src, w, h, kind.bytes, kind.format, 21);
      MakeAnyImage(&padded, w, h, kind.bytes, kind.format, 22);
      // inner is exactly the output's size.
      MakeAnyImage(&inner, w - 2 * r, h - 2 * r, kind.bytes, kind.format, 23);
      ImageBuffer paddedBefore;
      MakeAnyImage(&paddedBefore, w, h, kind.bytes, kind.format, 22);

      // With the last argument false, the output lands at offset (r, r) of a destination as large
      // as the source.
      ASSERT_TRUE(Convolve(&padded, &src, kernel.data(), n, false)) << what;
      ExpectConvolved(src, kernel, n, padded, r, w - 2 * r, h - 2 * r, what);
      // The outer r rows and columns keep what they held.
      ExpectUnchangedOutside(padded, paddedBefore, r, r, w - r, h - r);

      // With the last argument true, the output starts at (0, 0).
      ASSERT_TRUE(Convolve(&inner, &src, kernel.data(), n, true)) << what;
      ExpectConvolved(src, kernel, n, inner, 0, w - 2 * r, h - 2 * r, what);
    }
}

TEST(Convolve, OneByOneKernelIsAScaledCopy) {
  ImageBuffer src, dst;
  MakeImage(&src, 5, 1, 1, kFormatGray8);
  const uint8_t values[] = {1, 3, 5, 7, 255};
  std::memcpy(src.data, values, 5);
  MakeImage(&dst, 5, 1, 1, kFormatGray8, 2);
  const float half = 0.5f;
  ASSERT_TRUE(Convolve(&dst, &src, &half, 1, true));
  // The products 0.5, 1.5, 2.5, 3.5 and 127.5 are all ties.
  const uint8_t expected[] = {0, 2, 2, 4, 128};  // ties to even
  EXPECT_EQ(std::vector<uint8_t>(dst.data, dst.data + 5), std::vector<uint8_t>(expected, expected + 5));
}

// A destination smaller than the output is written only as far as it reaches.
TEST(Convolve, WritesNoFurtherThanTheDestinationReaches) {
  const std::vector<float> kernel = Lopsided(3);
  ImageBuffer src, canvas, canvasBefore;
  MakeImage(&src, 10, 10, 4, kFormatBgra8, 31);
  MakeImage(&canvas, 12, 12, 4, kFormatBgra8, 32);
  MakeImage(&canvasBefore, 12, 12, 4, kFormatBgra8, 32);
  for (bool inner : {false, true}) {
    ImageBuffer view;
    // A 5 by 4 window at (2, 2) of the canvas, smaller than the 8 by 8 output of a 10 by 10 source
    // and a 3 by 3 kernel.
    view.SubRect(canvas, 2, 2, 5, 4);
    ASSERT_TRUE(Convolve(&view, &src, kernel.data(), 3, inner));
    // In padded mode the output starts at r = 1, so only 4 by 3 of it fits. In inner mode all 5 by
    // 4 is written.
    const int32_t at = inner ? 0 : 1;
    ExpectConvolved(src, kernel, 3, view, at, 5 - at, 4 - at, inner ? "inner" : "padded");
    // canvasBefore still holds the original, so both passes are checked against it, outside
    // columns 2 to 6 and rows 2 to 5.
    ExpectUnchangedOutside(canvas, canvasBefore, 2, 2, 7, 6);
  }
}

TEST(Convolve, RefusesMismatchedImagesAndKernels) {
  const std::vector<float> kernel = Lopsided(3);
  ImageBuffer src, grey, quad, single;
  MakeImage(&src, 6, 6, 4, kFormatBgra8);
  MakeImage(&grey, 6, 6, 1, kFormatGray8);
  MakeImage(&quad, 6, 6, 4, kFormatBgra8, 2);
  MakeImage(&single, 6, 6, 4, kFormatSingle32, 3);
  const std::vector<uint8_t> before = Bytes(quad);
  // The calls give, in turn: a one-byte destination for a four-byte source, a null kernel, n 0, a
  // 7-wide kernel on a 6 by 6 source, and a 32-bit one-channel source.
  EXPECT_FALSE(Convolve(&grey, &src, kernel.data(), 3, false));
  EXPECT_FALSE(Convolve(&quad, &src, nullptr, 3, false));
  EXPECT_FALSE(Convolve(&quad, &src, kernel.data(), 0, false));
  EXPECT_FALSE(Convolve(&quad, &src, Lopsided(7).data(), 7, false));  // wider than the picture
  EXPECT_FALSE(Convolve(&quad, &single, kernel.data(), 3, false));
  EXPECT_EQ(Bytes(quad), before);
}

// The convolution of a picture with its edges replicated, as made from a
// padded copy of it, comes out byte for byte the same without the copy: every
// pixel kind, window sizes even and odd, pictures barely larger than the
// window or far wider or higher, destinations larger and smaller.
TEST(ConvolveReplicated, GivesTheBytesOfThePaddedCopysConvolution) {
  const struct {
    int32_t w, h;
  } sizes[] = {{1, 1}, {2, 3}, {5, 5}, {9, 4}, {4, 9}, {10, 10}, {11, 13}, {21, 12}, {40, 6}, {6, 40}, {301, 9}};
  for (const PixelKind& kind : kConvolveKinds)
    for (int32_t n : {1, 2, 3, 5})
      for (const auto& size : sizes)
        for (int32_t extra : {0, 3, -1}) {
          const int32_t r = n / 2;
          const std::string what = "bytes " + std::to_string(kind.bytes) + " n " + std::to_string(n) + " " +
                                   std::to_string(size.w) + "x" + std::to_string(size.h) + " extra " +
                                   std::to_string(extra);
          // Skips destinations that would be empty, such as the 1 by 1 picture with extra -1.
          if (size.w + extra < 1 || size.h + extra < 1) continue;
          const std::vector<float> kernel = Lopsided(n);
          ImageBuffer src, padded, fast, model;
          MakeAnyImage(&src, size.w, size.h, kind.bytes, kind.format, 41);
          // padded holds the picture with an r-pixel margin on every side. n 2 also gives r 1, so
          // the even window is checked against the same margin.
          MakeAnyImage(&padded, size.w + 2 * r, size.h + 2 * r, kind.bytes, kind.format, 42);
          MakeAnyImage(&fast, size.w + extra, size.h + extra, kind.bytes, kind.format, 43);
          MakeAnyImage(&model, size.w + extra, size.h + extra, kind.bytes, kind.format, 43);
          ASSERT_TRUE(ReplicateBorder(&src, &padded, r, r)) << what;
          // The model convolves the padded copy in inner mode, into a destination the size of the
          // fast one.
          ASSERT_TRUE(Convolve(&model, &padded, kernel.data(), n, true)) << what;
          ASSERT_TRUE(ConvolveReplicated(&fast, &src, kernel.data(), n, nullptr)) << what;
          // Only pixel contents are compared, so differing row padding does not matter.
          ASSERT_EQ(testing::Pixels(fast), testing::Pixels(model)) << what;
        }
  // What the padded form refuses, this refuses too.
  ImageBuffer src, single, quad;
  MakeImage(&src, 6, 6, 4, kFormatBgra8);
  MakeImage(&single, 6, 6, 4, kFormatSingle32);
  MakeImage(&quad, 6, 6, 4, kFormatBgra8, 2);
  const std::vector<uint8_t> before = Bytes(quad);
  EXPECT_FALSE(ConvolveReplicated(&quad, &single, Lopsided(3).data(), 3, nullptr));
  EXPECT_FALSE(ConvolveReplicated(&quad, &src, nullptr, 3, nullptr));
  EXPECT_FALSE(ConvolveReplicated(&quad, &src, Lopsided(3).data(), 0, nullptr));
  EXPECT_EQ(Bytes(quad), before);
}

// The pixels a dilation makes bright around one bright pixel at the centre of
// a dark picture: the element reflected through its anchor.
struct Shape {
  int32_t w, h;
  // Rows are listed top first. All-'.' rows mark the shapes with a half-size of 0, whose dilation
  // is a plain copy.
  std::vector<std::string> rows;  // the element, '#' set; all '.' for none
};
const Shape kShapes[] = {
    {5, 5, {"..#..", ".###.", "#####", ".###.", "..#.."}},  // 13 of 25
    {7, 3, {"...#...", "#######", "...#..."}},
    {4, 4, {"..#.", ".###", "####", ".###"}},
    {6, 4, {"...#..", ".#####", "######", ".#####"}},
    {3, 1, {"..."}},
    {1, 1, {"."}},
    {1, 5, {".", ".", ".", ".", "."}},
};

TEST(DilateEllipse, SpreadsOnePixelIntoTheEllipseAndCopiesForAWindowOneWide) {
  // The widest shape reaches 3 pixels from the centre, so no element point reaches the 15 by 15
  // image's edge.
  const int32_t size = 15, centre = 7;
  for (const int32_t bytes : {4, 16})
    for (const Shape& shape : kShapes) {
      ImageBuffer src, dst;
      const int32_t format = bytes == 4 ? kFormatBgra8 : kFormatArgbFloat;
      ASSERT_TRUE(src.Allocate(size, size, bytes, nullptr, format, false));
      MakeAnyImage(&dst, size, size, bytes, format, 9);
      // Only size * bytes bytes of each row are cleared, leaving any row padding as allocated.
      for (int32_t y = 0; y < size; ++y) std::memset(src.data + y * src.rowBytes, 0, size * bytes);
      // Every byte of the centre pixel gets one value. For floats, each byte 0x3f has its top bit
      // clear, so each channel is positive and beats the zeros under a maximum.
      std::memset(Byte(src, centre, centre, 0), bytes == 4 ? 200 : 0x3f, bytes);
      ASSERT_TRUE(DilateEllipse(&src, &dst, shape.w, shape.h));

      std::vector<std::string> expected(size, std::string(size, '.'));
      bool any = false;
      for (int32_t j = 0; j < shape.h; ++j)
        for (int32_t k = 0; k < shape.w; ++k)
          if (shape.rows[j][k] == '#') {
            // Reflects the element through its anchor. For the 4 by 4 shape, '#' at row 0, column
            // 2 lands at row 7 - (0 - 2) = 9, column 7 - (2 - 2) = 7.
            expected[centre - (j - shape.h / 2)][centre - (k - shape.w / 2)] = '#';
            any = true;
          }
      if (!any) expected[centre][centre] = '#';
      std::vector<std::string> got(size, std::string(size, '.'));
      for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x)
          if (SamePixel(dst, x, y, src, centre, centre)) {
            got[y][x] = '#';
          } else {
            EXPECT_TRUE(SamePixel(dst, x, y, src, 0, 0));
          }
      EXPECT_EQ(got, expected) << shape.w << "x" << shape.h << " bytes " << bytes;
    }
}

// The channel-wise maximum over the element, the picture's edges replicated,
// written plainly over the w x h top-left rectangle of src.
template <class T>
T DilatedAt(const ImageBuffer& src, int32_t w, int32_t h, int32_t mw, int32_t mh, int32_t x,
            int32_t y, int32_t c) {
  // Half-sizes in 64 bits, so the fourth-power products below cannot overflow. An even mask is not
  // symmetric: for mw 4, rx is 2 and dx runs from -2 to 1.
  const int64_t rx = mw / 2, ry = mh / 2;
  T best = reinterpret_cast<const T*>(Byte(src, x, y, 0))[c];
  // A half-size of 0 in either direction makes the element the pixel itself, giving a copy.
  if (rx == 0 || ry == 0) return best;
  for (int32_t i = 0; i < mh; ++i)
    for (int32_t j = 0; j < mw; ++j) {
      const int64_t dx = j - rx, dy = i - ry;
      // The point is inside when dx²/rx² + dy²/ry² <= 1, multiplied through by rx²·ry² to stay in
      // integers. For 5 by 5 (rx = ry = 2), (2, 0) gives 16 <= 16 and is in, (1, 1) gives 8 and is
      // in, and (1, 2) gives 20 and is out. That leaves 13 points.
      if (dx * dx * ry * ry + dy * dy * rx * rx > rx * rx * ry * ry) continue;
      // Clamps into the w by h rectangle passed in, not src's full size, so that rectangle's edges
      // are the ones repeated.
      const int32_t sx = std::clamp(static_cast<int32_t>(x + dx), 0, w - 1);
      const int32_t sy = std::clamp(static_cast<int32_t>(y + dy), 0, h - 1);
      best = std::max(best, reinterpret_cast<const T*>(Byte(src, sx, sy, 0))[c]);
    }
  return best;
}

// Checks four channels per pixel, so it suits only four-channel pixels.
template <class T>
void ExpectDilated(const ImageBuffer& src, const ImageBuffer& dst, int32_t w, int32_t h, int32_t mw,
                   int32_t mh) {
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      for (int32_t c = 0; c < 4; ++c)
        ASSERT_EQ(reinterpret_cast<const T*>(Byte(dst, x, y, 0))[c], DilatedAt<T>(src, w, h, mw, mh, x, y, c))
            << mw << "x" << mh << " at " << x << "," << y;
}

TEST(DilateEllipse, MatchesTheElementwiseMaximumWithReplicatedEdges) {
  // Includes an even-sized mask and one, 11 by 11, nearly as wide as the 13 by 9 picture.
  const struct { int32_t mw, mh; } masks[] = {{5, 5}, {9, 5}, {4, 6}, {3, 3}, {11, 11}};
  for (const auto& m : masks) {
    ImageBuffer src, dst;
    MakeImage(&src, 13, 9, 4, kFormatArgb8, 41);
    MakeImage(&dst, 13, 9, 4, kFormatArgb8, 42);
    ASSERT_TRUE(DilateEllipse(&src, &dst, m.mw, m.mh));
    ExpectDilated<uint8_t>(src, dst, 13, 9, m.mw, m.mh);
    ImageBuffer fsrc, fdst;
    MakeFloatImage(&fsrc, 13, 9, kFormatBgraFloat, 43);
    MakeFloatImage(&fdst, 13, 9, kFormatBgraFloat, 44);
    ASSERT_TRUE(DilateEllipse(&fsrc, &fdst, m.mw, m.mh));
    ExpectDilated<float>(fsrc, fdst, 13, 9, m.mw, m.mh);
  }
}

// A destination smaller than the source receives the dilation of the common
// rectangle and nothing beyond it.
TEST(DilateEllipse, WorksOnTheCommonRectangle) {
  ImageBuffer src, canvas, canvasBefore;
  MakeImage(&src, 12, 10, 4, kFormatBgra8, 51);
  MakeImage(&canvas, 20, 20, 4, kFormatBgra8, 52);
  MakeImage(&canvasBefore, 20, 20, 4, kFormatBgra8, 52);
  ImageBuffer view;
  view.SubRect(canvas, 3, 3, 7, 5);
  ASSERT_TRUE(DilateEllipse(&src, &view, 5, 5));
  // The reference clamps to 7 by 5, the common rectangle, so the source's columns beyond 6 and
  // rows beyond 4 must not take part.
  ExpectDilated<uint8_t>(src, view, 7, 5, 5, 5);
  // The view covers canvas columns 3 to 9 and rows 3 to 7. Nothing else may change.
  ExpectUnchangedOutside(canvas, canvasBefore, 3, 3, 10, 8);
}

TEST(DilateEllipse, RefusesBadMasksAndMismatchedPixelsAndLeavesOtherFormatsAlone) {
  ImageBuffer src, dst, grey, floats;
  MakeImage(&src, 6, 6, 4, kFormatBgra8, 1);
  MakeImage(&dst, 6, 6, 4, kFormatBgra8, 2);
  MakeImage(&grey, 6, 6, 1, kFormatGray8, 3);
  MakeFloatImage(&floats, 6, 6, kFormatBgraFloat, 4);
  const std::vector<uint8_t> before = Bytes(dst), greyBefore = Bytes(grey);
  // The calls give, in turn: a zero mask width, negative sizes, and a float source with a byte
  // destination. All three are refused without writing.
  EXPECT_FALSE(DilateEllipse(&src, &dst, 0, 5));
  EXPECT_FALSE(DilateEllipse(&src, &dst, -3, -3));
  EXPECT_FALSE(DilateEllipse(&floats, &dst, 5, 5));
  EXPECT_EQ(Bytes(dst), before);
  // A grey image is accepted but left exactly as it was.
  EXPECT_TRUE(DilateEllipse(&grey, &grey, 5, 5));
  EXPECT_EQ(Bytes(grey), greyBefore);
}

}  // namespace
}  // namespace tw
