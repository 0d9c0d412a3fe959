/*
 * Tests the colour-adjust routines: the 3x4 channel matrix built from contrast, brightness, colour
 * and colour shift, the image pass that applies it in each pixel format, and the two float clamps.
 * The matrix is checked two ways: against values worked by hand, and bit for bit against an
 * independent single-precision composition of gain, offset, saturation and a hue turn about a
 * luminance axis. The image tests build small uniform or random buffers, run ColorAdjust, and
 * compare bytes. They cover saturation and rounding, alpha handling, reversed channel order,
 * unequal sizes, in-place use, and refusals that must leave the destination as it was.
 */
#include "effects/engine/routines/color_adjust.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "tests/effects/engine/engine_testing.h"
#include "tests/effects/support/fake_host.h"

namespace tw {
namespace {

// One hand-worked case: the colour and colour-shift inputs, and the three expected matrix rows,
// whose column 3 is the additive offset.
struct WorkedMatrix {
  float color, colorShift;
  float rows[3][4];
};

// Matrices worked out by hand for contrast = brightness = 0.5 (gain 1.15, no
// offset), to four decimals.
TEST(ColorAdjustMatrix, MatchesWorkedMatrices) {
  // With colour 0.5 the saturation factor 3·0.5^1.58496 is 1, so saturation is the identity, and
  // shift 0.5 gives a hue angle of 180 − 180 = 0, leaving pure gain (0.5²·3.8 + 0.2 = 1.15).
  // Colour 0 gives every row the luminance weights times the gain, for example 0.3086·1.15 ≈
  // 0.3549. Shift 0.25 gives a 90° turn.
  const WorkedMatrix cases[] = {
      {0.5f, 0.5f, {{1.15f, 0, 0, 0}, {0, 1.15f, 0, 0}, {0, 0, 1.15f, 0}}},
      {0.0f, 0.5f, {{0.3549f, 0.7008f, 0.0943f, 0}, {0.3549f, 0.7008f, 0.0943f, 0}, {0.3549f, 0.7008f, 0.0943f, 0}}},
      {0.5f, 0.25f,
       {{-0.8714f, 0.0669f, 1.9737f, 0}, {-0.2118f, 0.7265f, 0.6415f, 0}, {-1.5290f, 1.3855f, 1.2949f, 0}}},
  };
  for (const WorkedMatrix& c : cases) {
    // Brightness 0.5 gives an offset of 0.5·512 − 256 = 0 in the 8-bit format, so column 3 is 0 in
    // every case.
    const ChannelMatrix m = ColorAdjustMatrix(0.5f, 0.5f, c.color, c.colorShift, kFormatBgra8);
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(m.m[j][k], c.rows[j][k], 0.00015) << "s " << c.color << " h " << c.colorShift << " [" << j << "][" << k << "]";
  }
}

// The composition worked apart from the code, step by step in single
// precision: every matrix product sums its five terms in order, each term
// the exact product of two floats and the running sum rounded to a float
// after every addition (rounding each product first gives other bits).
using Matrix5 = std::array<std::array<float, 5>, 5>;

// 5x5 identity: rows and columns 0..3 are the channels and index 4 is the homogeneous one that
// carries the offset.
Matrix5 Identity5() {
  Matrix5 m{};
  for (int i = 0; i < 5; ++i) m[i][i] = 1.0f;
  return m;
}

// p x q over columns 0..3; column 4 is `target`'s own.
Matrix5 Times(const Matrix5& p, const Matrix5& q, const Matrix5& target) {
  // Starting from target means column 4 is copied from it rather than computed, so only columns
  // 0..3 are multiplied out.
  Matrix5 r = target;
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 4; ++j) {
      float sum = 0.0f;
      for (int k = 0; k < 5; ++k) {
        // Each product of two floats fits exactly in a double, so this is the exact product the
        // header comment relies on.
        const double exact = static_cast<double>(p[i][k]) * static_cast<double>(q[k][j]);
        sum = static_cast<float>(sum + exact);
      }
      r[i][j] = sum;
    }
  return r;
}
// Pre puts l on the left of m. Pixels act as row vectors (see WorkedComposition's final copy), so
// l is met before whatever m already holds. Post puts l on the right instead. Both keep m's column
// 4.
Matrix5 Pre(const Matrix5& l, const Matrix5& m) { return Times(l, m, m); }
Matrix5 Post(const Matrix5& m, const Matrix5& l) { return Times(m, l, m); }

// A plane rotation between axes a and b. The degrees are turned to radians in double precision and
// rounded to float, and sin and cos are taken in double and rounded too, matching the
// single-precision statement.
Matrix5 Rotation(int a, int b, float degrees) {
  const float phi = static_cast<float>(degrees * 0.017453292);
  Matrix5 r = Identity5();
  r[a][a] = r[b][b] = static_cast<float>(std::cos(static_cast<double>(phi)));
  r[a][b] = static_cast<float>(std::sin(static_cast<double>(phi)));
  r[b][a] = -r[a][b];
  return r;
}

// Identity with r at row 1, column 0: output channel 0 gains r times input channel 1.
Matrix5 Shear(float r) {
  Matrix5 s = Identity5();
  s[1][0] = r;
  return s;
}

// Builds the whole matrix the long way. The gain is c²·3.8 + 0.2, the saturation factor is
// 3·s^1.58496, the hue angle is 180 − 360·h degrees, and the brightness offset is in the format's
// units. These are then multiplied in a fixed order, with every intermediate rounded to float.
ChannelMatrix WorkedComposition(float c, float b, float s, float h, bool floats) {
  // The nested casts round c² to float before scaling, so the result matches a float multiply
  // followed by a float add.
  const float g = static_cast<float>(static_cast<float>(static_cast<double>(c) * c) * static_cast<double>(3.8f) +
                                     static_cast<double>(0.2f));
  const float k = static_cast<float>(3.0 * static_cast<float>(std::pow(static_cast<double>(s), static_cast<double>(1.58496f))));
  const float theta = static_cast<float>(180.0 - static_cast<double>(h) * 360.0);
  // Floats take the offset in the range −1..1; 8-bit formats take it in −256..256, so brightness 1
  // gives +256.
  const float o = floats ? static_cast<float>(static_cast<double>(b) * 2.0 - 1.0)
                         : static_cast<float>(static_cast<double>(b) * 512.0 - 256.0);
  Matrix5 gain = Identity5();
  gain[0][0] = gain[1][1] = gain[2][2] = g;
  Matrix5 offset = Identity5();
  offset[4][0] = offset[4][1] = offset[4][2] = o;
  // The off-diagonal entries of row `row` are that row's weight times (1 − k), and the diagonal
  // adds k. For k = 1 this is the identity; for k = 0 every output channel gets the same weighted
  // grey.
  const float u = static_cast<float>(1.0 - k);
  const float t[3] = {static_cast<float>(static_cast<double>(0.3086f) * u),
                      static_cast<float>(static_cast<double>(0.6094f) * u),
                      static_cast<float>(static_cast<double>(0.082f) * u)};
  Matrix5 saturate = Identity5();
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col)
      saturate[row][col] = row == col ? static_cast<float>(static_cast<double>(t[row]) + k) : t[row];

  // The hue rotation: the luminance axis turned onto channel 1 and sheared
  // upright, the turn about it, and the way back.
  Matrix5 a = Pre(Rotation(2, 0, -35.0f), Post(Identity5(), Rotation(0, 1, 45.0f)));
  // Weights in the reverse channel order of t, with 1 in slot 3. The point is pushed through a to
  // find where the luminance axis lies after the two turns.
  const float w[4] = {0.082f, 0.6094f, 0.3086f, 1.0f};
  float turned[4];
  for (int i = 0; i < 4; ++i) {
    // Row 4 of a is added first and the other terms follow in order, with a rounding to float
    // after each addition, as in Times.
    float sum = static_cast<float>(static_cast<double>(w[0]) * a[0][i] + a[4][i]);
    for (int r = 1; r < 4; ++r) sum = static_cast<float>(sum + static_cast<double>(w[r]) * a[r][i]);
    turned[i] = sum;
  }
  // The ratio of the turned point's components 0 and 2 sets the shear that brings the axis
  // upright. back then undoes the shear and the two turns in reverse order.
  const float r = static_cast<float>(static_cast<double>(turned[0]) / turned[2]);
  a = Pre(Shear(r), a);
  Matrix5 back = Post(Identity5(), Shear(-r));
  back = Pre(Rotation(2, 0, 35.0f), back);
  back = Pre(Rotation(0, 1, -45.0f), back);

  // Each Pre below puts its factor on the left, so in row-vector order the chain reads back · hue
  // turn · a · saturate · offset · gain. The offset therefore precedes the gain, which is why
  // brightness 1 yields 256·1.15.
  Matrix5 m = Post(Identity5(), gain);
  m = Pre(offset, m);
  m = Pre(saturate, m);
  m = Pre(a, m);
  m = Pre(Rotation(1, 2, theta), m);
  m = Pre(back, m);
  ChannelMatrix out;
  // Transposes into the routine's layout: output channel j's row takes column j of rows 0..2, and
  // row 4 (the offset) becomes column 3. Row 3 and column 3 of m are not used.
  for (int j = 0; j < 3; ++j) out.m[j][0] = m[0][j], out.m[j][1] = m[1][j], out.m[j][2] = m[2][j], out.m[j][3] = m[4][j];
  return out;
}

// Exact equality, not a tolerance: any change to the routine's order of operations or to its float
// rounding would show up here.
TEST(ColorAdjustMatrix, EqualsTheCompositionWorkedInSinglePrecisionBitForBit) {
  const struct {
    float contrast, brightness, color, colorShift;
    int32_t format;
  } cases[] = {
      {0.5f, 0.5f, 0.5f, 0.25f, kFormatBgra8}, {0.7f, 0.55f, 0.8f, 0.3f, kFormatBgra8},
      {0.735f, 0.405f, 0.58f, 0.385f, kFormatArgb8}, {0.2f, 0.9f, 0.0f, 0.9f, kFormatBgra8},
      {1.0f, 0.0f, 1.0f, 0.0f, kFormatBgra8}, {0.4588f, 0.61f, 0.33f, 0.71f, kFormatBgraFloat},
      {0.9f, 0.2f, 0.75f, 0.05f, kFormatArgbFloat},
  };
  for (const auto& c : cases) {
    // Only the float formats change the offset units. Format 1 takes the same matrix as format 0
    // in the 8-bit cases.
    const bool floats = c.format == kFormatBgraFloat || c.format == kFormatArgbFloat;
    const ChannelMatrix want = WorkedComposition(c.contrast, c.brightness, c.color, c.colorShift, floats);
    const ChannelMatrix got = ColorAdjustMatrix(c.contrast, c.brightness, c.color, c.colorShift, c.format);
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 4; ++k)
        EXPECT_EQ(got.m[j][k], want.m[j][k]) << c.contrast << " " << c.brightness << " " << c.color << " "
                                             << c.colorShift << " [" << j << "][" << k << "]";
  }
}

// Shift 0 gives an angle of 180° and shift 1 gives −180°. These differ only in the sign of a sine
// that is nearly 0, so the two matrices agree within 1e-5.
TEST(ColorAdjustMatrix, HalfTurnEitherWayIsTheSame) {
  const ChannelMatrix a = ColorAdjustMatrix(0.5f, 0.5f, 0.5f, 0.0f, kFormatBgra8);
  const ChannelMatrix b = ColorAdjustMatrix(0.5f, 0.5f, 0.5f, 1.0f, kFormatBgra8);
  for (int j = 0; j < 3; ++j)
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(a.m[j][k], b.m[j][k], 1e-5);
}

TEST(ColorAdjustMatrix, OffsetFollowsTheUnitsOfTheFormat) {
  // Brightness 1 adds 256 (8-bit) or 1 (float) before the gain.
  EXPECT_NEAR(ColorAdjustMatrix(0.5f, 1.0f, 0.5f, 0.5f, kFormatBgra8).m[0][3], 256 * 1.15, 0.01);
  // Column 3 holds the same offset in every row, so any row shows it: 256·1.15 = 294.4.
  EXPECT_NEAR(ColorAdjustMatrix(0.5f, 1.0f, 0.5f, 0.5f, kFormatArgb8).m[1][3], 256 * 1.15, 0.01);
  EXPECT_NEAR(ColorAdjustMatrix(0.5f, 1.0f, 0.5f, 0.5f, kFormatBgraFloat).m[2][3], 1.15, 1e-5);
  // Brightness 0 in float units is an offset of −1, scaled by the gain to −1.15.
  EXPECT_NEAR(ColorAdjustMatrix(0.5f, 0.0f, 0.5f, 0.5f, kFormatArgbFloat).m[0][3], -1.15, 1e-5);
}

// A small owning image filled with one pixel value.
void Uniform(ImageBuffer* out, int32_t format, const float value[4], int32_t width = 3, int32_t height = 2) {
  ImageBuffer& image = *out;
  // Four floats (16 bytes) per pixel for the float formats, 1 byte for grey, and 4 bytes for every
  // other code.
  const int32_t bpp = format == kFormatBgraFloat || format == kFormatArgbFloat ? 16 : format == kFormatGray8 ? 1 : 4;
  EXPECT_TRUE(image.Allocate(width, height, bpp, nullptr, format, false));
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      uint8_t* p = image.data + y * image.rowBytes + x * bpp;
      // Writes up to four elements per pixel: four floats, four bytes, or only value[0] for
      // one-byte grey.
      for (int k = 0; k < bpp / (bpp == 16 ? 4 : 1) && k < 4; ++k) {
        if (bpp == 16) reinterpret_cast<float*>(p)[k] = value[k];
        else p[k] = static_cast<uint8_t>(value[k]);
      }
    }
}

// With every parameter at 0.5 the matrix is pure gain 1.15, so each colour byte is simply scaled
// and the result saturates at 255.
TEST(ColorAdjust, GainSaturatesAndRoundsEightBitPixels) {
  const float pixel[4] = {100, 200, 221, 7};
  ImageBuffer src, dst;
  Uniform(&src, kFormatBgra8, pixel);
  Uniform(&dst, kFormatBgra8, pixel);
  dst.data[3] = 99;  // the destination keeps its own alpha
  EXPECT_TRUE(ColorAdjust(&src, &dst, 0.5f, 0.5f, 0.5f, 0.5f, nullptr));
  EXPECT_EQ(dst.data[0], 115);  // 100 x 1.15
  EXPECT_EQ(dst.data[1], 230);  // 200 x 1.15
  // 254.15 gives 254, so the result is rounded, not pushed up by the fraction.
  EXPECT_EQ(dst.data[2], 254);  // 221 x 1.15 = 254.15
  EXPECT_EQ(dst.data[3], 99);
}

// Brightness 1 adds 256 before the gain, so even 10 becomes (10 + 256)·1.15 and saturates to 255.
// Brightness 0 subtracts 256, so even 250 becomes negative and gives 0. The source and destination
// are the same buffer.
TEST(ColorAdjust, BrightnessEndsDriveEveryChannelToTheLimits) {
  const float pixel[4] = {10, 128, 250, 255};
  for (const auto& [brightness, expected] : {std::pair{1.0f, 255}, std::pair{0.0f, 0}}) {
    ImageBuffer image;
    Uniform(&image, kFormatBgra8, pixel);
    ColorAdjust(&image, &image, 0.5f, brightness, 0.5f, 0.5f, nullptr);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(image.data[k], expected) << "brightness " << brightness;
  }
}

TEST(ColorAdjust, NoSaturationGivesTheWeightedGrey) {
  const float pixel[4] = {40, 80, 120, 255};
  ImageBuffer image;
  Uniform(&image, kFormatBgra8, pixel);
  ColorAdjust(&image, &image, 0.5f, 0.5f, 0.0f, 0.5f, nullptr);
  // Works out to (12.344 + 48.752 + 9.84)·1.15 ≈ 81.58. The tolerance of 1 allows for rounding to
  // a byte.
  const double grey = (0.3086 * 40 + 0.6094 * 80 + 0.082 * 120) * 1.15;
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(image.data[k], grey, 1.0);
}

TEST(ColorAdjust, ReversedOrderFormatMatchesTheAdaptersOrder) {
  // The same colours in format 1 (alpha first, colour order reversed) give the
  // same colours as in format 0.
  const float bgra[4] = {30, 90, 200, 255}, argb[4] = {255, 200, 90, 30};
  ImageBuffer plain, reversed;
  Uniform(&plain, kFormatBgra8, bgra);
  Uniform(&reversed, kFormatArgb8, argb);
  ColorAdjust(&plain, &plain, 0.7f, 0.55f, 0.8f, 0.3f, nullptr);
  ColorAdjust(&reversed, &reversed, 0.7f, 0.55f, 0.8f, 0.3f, nullptr);
  // Format 1 stores alpha in byte 0 and the colours reversed, so byte 3 − k there pairs with byte
  // k of format 0.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(reversed.data[3 - k], plain.data[k]) << "channel " << k;
}

// Brightness 0.9 gives an offset of 0.8 before the gain, driving the colours past 1. The alpha
// starts at 1.5. Every element must still end in 0..1, in both float orders.
TEST(ColorAdjust, FloatResultsAreClampedAlphaIncluded) {
  const float pixel[4] = {0.9f, 0.5f, 0.1f, 1.5f};
  for (int32_t format : {kFormatBgraFloat, kFormatArgbFloat}) {
    ImageBuffer image;
    Uniform(&image, format, pixel);
    ColorAdjust(&image, &image, 0.5f, 0.9f, 0.5f, 0.5f, nullptr);
    const float* p = reinterpret_cast<const float*>(image.data);
    for (int k = 0; k < 4; ++k) {
      EXPECT_GE(p[k], 0.0f) << "format " << format << " channel " << k;
      EXPECT_LE(p[k], 1.0f) << "format " << format << " channel " << k;
    }
  }
}

TEST(ColorAdjust, OtherFormatsAreCopiedUnchanged) {
  // One-byte pixels and one 32-bit channel per pixel: no colour to adjust,
  // every pixel of the common rectangle arrives as it was.
  const float grey[4] = {77, 0, 0, 0}, word[4] = {77, 1, 2, 3}, zero[4] = {0, 0, 0, 0};
  // The source is 3x2 and the destination 2x3, so the common rectangle is 2x2. Row 2 of the
  // destination must keep its zeros.
  for (const auto& [format, pixel] : {std::pair{kFormatGray8, grey}, std::pair{kFormatSingle32, word}}) {
    ImageBuffer src, dst;
    Uniform(&src, format, pixel);
    Uniform(&dst, format, zero, 2, 3);
    EXPECT_TRUE(ColorAdjust(&src, &dst, 1.0f, 1.0f, 1.0f, 0.0f, nullptr));
    for (int32_t y = 0; y < 2; ++y)
      for (int32_t x = 0; x < 2; ++x)
        for (int32_t k = 0; k < src.bytesPerPixel; ++k)
          EXPECT_EQ(dst.data[y * dst.rowBytes + x * dst.bytesPerPixel + k], pixel[k])
              << "format " << format << " pixel " << x << "," << y << " byte " << k;
    for (int32_t k = 0; k < dst.bytesPerPixel; ++k)
      EXPECT_EQ(dst.data[2 * dst.rowBytes + k], 0) << "below the common rectangle, format " << format;
  }
}

TEST(ColorAdjust, AlphaFirstFormatsTakeTheSourceAlpha) {
  // The temporary the matrix pass writes starts with the source's alpha, so
  // the result's alpha is that, not what fresh memory held.
  const struct {
    int32_t format;
    float pixel[4];
  } cases[] = {{kFormatArgb8, {77, 200, 90, 30}}, {kFormatArgbFloat, {0.3f, 0.8f, 0.35f, 0.1f}}};
  for (const auto& c : cases) {
    const float zero[4] = {};
    ImageBuffer src, dst;
    Uniform(&src, c.format, c.pixel);
    // A zeroed destination, so an alpha of 0 would reveal that the source's alpha was not carried
    // over.
    Uniform(&dst, c.format, zero);
    ASSERT_TRUE(ColorAdjust(&src, &dst, 0.7f, 0.55f, 0.8f, 0.3f, nullptr));
    for (int32_t y = 0; y < 2; ++y)
      for (int32_t x = 0; x < 3; ++x) {
        const uint8_t* p = dst.data + y * dst.rowBytes + x * dst.bytesPerPixel;
        if (c.format == kFormatArgb8)
          EXPECT_EQ(p[0], 77) << x << "," << y;
        else
          EXPECT_EQ(reinterpret_cast<const float*>(p)[0], 0.3f) << x << "," << y;
      }
  }
}

// The reversed-order formats against their plain statement: reverse the
// source into format 0 or 3, adjust there, reverse back over the common
// rectangle with the source's alpha (clamped, for floats). Random pictures
// (floats a little outside 0..1), heights on both sides of the routine's
// bands of rows, sources and destinations of different sizes, in place;
// nothing outside the common rectangle is written.
TEST(ColorAdjust, ReversedFormatsMatchTheAdjustOfTheReversedPicture) {
  const struct {
    int32_t srcW, srcH, dstW, dstH;
  } shapes[] = {{1, 1, 1, 1}, {5, 15, 5, 15}, {7, 16, 7, 16}, {9, 17, 9, 17},
                {13, 40, 11, 35}, {6, 33, 8, 50}, {40, 3, 37, 5}};
  for (const int32_t format : {kFormatArgb8, kFormatArgbFloat})
    for (const auto& shape : shapes)
      for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(::testing::Message() << format << " " << shape.srcW << "x" << shape.srcH << " -> "
                                          << shape.dstW << "x" << shape.dstH << (inPlace ? " in place" : ""));
        const bool floats = format == kFormatArgbFloat;
        const int32_t bpp = floats ? 16 : 4, plainFormat = floats ? kFormatBgraFloat : kFormatBgra8;
        ImageBuffer src, dst;
        // The source's contents differ from shape to shape through the last argument. The
        // destination gets its own fixed value.
        testing::MakeAnyImage(&src, shape.srcW, shape.srcH, bpp, format, shape.srcW * 100 + shape.srcH);
        testing::MakeAnyImage(&dst, inPlace ? shape.srcW : shape.dstW, inPlace ? shape.srcH : shape.dstH, bpp,
                              format, 7);
        // In place, the destination buffer is given the source's size and bytes, so the expected
        // picture starts from the same bytes the routine will overwrite.
        if (inPlace) std::memcpy(dst.data, src.data, static_cast<size_t>(src.rowBytes) * src.height);
        const int32_t w = std::min(src.width, dst.width), h = std::min(src.height, dst.height);
        // The plain statement, pixel by pixel through a format-0/3 copy.
        ImageBuffer plain;
        testing::MakeAnyImage(&plain, w, h, bpp, plainFormat, 1);
        const int32_t unit = floats ? 4 : 1;
        // Swaps element k with element 3 − k over the common rectangle only, moving one byte or
        // one float at a time. Applying it twice restores the original order.
        const auto reversed = [&](const ImageBuffer& from, ImageBuffer& to) {
          for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
              for (int32_t k = 0; k < 4; ++k)
                std::memcpy(testing::Byte(to, x, y, k * unit), testing::Byte(from, x, y, (3 - k) * unit), unit);
        };
        reversed(src, plain);
        ASSERT_TRUE(ColorAdjust(&plain, &plain, 0.64f, 0.4545f, 0.69f, 0.53f, nullptr));
        // expectedImage is a view with dst's geometry that points into a copy of dst's bytes.
        // Writing the reversed result there leaves everything outside the common rectangle as dst
        // held it, and the whole-buffer comparison below then checks that the routine wrote
        // nothing else.
        std::vector<uint8_t> expected = testing::Bytes(dst);
        ImageBuffer expectedImage;
        expectedImage.SubRect(dst, 0, 0, dst.width, dst.height);
        expectedImage.data = expected.data();
        reversed(plain, expectedImage);
        ASSERT_TRUE(ColorAdjust(&src, inPlace ? &src : &dst, 0.64f, 0.4545f, 0.69f, 0.53f, nullptr));
        ASSERT_EQ(testing::Bytes(inPlace ? src : dst), expected);
      }
}

TEST(ColorAdjust, ReversedFormatsRefusedTheirTemporaryWriteNothing) {
  for (const int32_t format : {kFormatArgb8, kFormatArgbFloat}) {
    const int32_t bpp = format == kFormatArgbFloat ? 16 : 4;
    ImageBuffer src, dst;
    testing::MakeAnyImage(&src, 6, 20, bpp, format, 3);
    testing::MakeAnyImage(&dst, 6, 20, bpp, format, 4);
    const std::vector<uint8_t> before = testing::Bytes(dst);
    testing::FakeMemoryAllocator hostAllocator;
    // The fake host refuses the first image it is asked for. The reversed formats need a
    // temporary, so the call must fail before it touches dst.
    hostAllocator.imagesBeforeRefusal = 0;
    testing::FakeVideoHost host;
    host.allocator = &hostAllocator;
    MemoryAllocator allocator(&host);
    EXPECT_FALSE(ColorAdjust(&src, &dst, 0.64f, 0.4545f, 0.69f, 0.53f, &allocator)) << format;
    EXPECT_EQ(testing::Bytes(dst), before) << format;
  }
}

TEST(ColorAdjust, RefusesImagesOfAnotherPixelSizeAndWritesNothing) {
  const float pixel[4] = {10, 20, 30, 40}, unit[4] = {0.1f, 0.2f, 0.3f, 0.4f};
  ImageBuffer bgra, argb, floats, argbFloats, grey, empty, unknown;
  Uniform(&bgra, kFormatBgra8, pixel);
  Uniform(&argb, kFormatArgb8, pixel);
  Uniform(&floats, kFormatBgraFloat, unit);
  Uniform(&argbFloats, kFormatArgbFloat, unit);
  Uniform(&grey, kFormatGray8, pixel);
  Uniform(&unknown, kFormatGray8, pixel);
  unknown.format = 5;  // a code that names no pixel size: copied by its own
  const struct {
    const char* what;
    ImageBuffer *src, *dst;
  } cases[] = {
      {"four channels into one", &bgra, &grey},       {"reversed bytes into one", &argb, &grey},
      {"floats into bytes", &floats, &bgra},          {"reversed floats into bytes", &argbFloats, &argb},
      {"bytes into floats", &bgra, &floats},          {"one channel into four", &grey, &bgra},
      {"no source pixels", &empty, &bgra},            {"no destination pixels", &bgra, &empty},
      {"an unknown format into another pixel size", &unknown, &bgra},
  };
  for (const auto& c : cases) {
    // A snapshot of the destination. The empty image has no data, so its snapshot is empty.
    const std::vector<uint8_t> before(c.dst->data, c.dst->data + (c.dst->data ? c.dst->rowBytes * c.dst->height : 0));
    EXPECT_FALSE(ColorAdjust(c.src, c.dst, 0.9f, 0.8f, 0.7f, 0.2f, nullptr)) << c.what;
    EXPECT_EQ(std::vector<uint8_t>(c.dst->data, c.dst->data + before.size()), before) << c.what;
  }
}

// Values below 0 and above 1 are pulled to the ends. NaN passes, because neither comparison holds
// for it.
TEST(ClampFloatImage, ClampsFloatsKeepsNanAndRefusesOtherFormats) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float pixel[4] = {-0.5f, 2.0f, nan, 0.25f};
  ImageBuffer image;
  Uniform(&image, kFormatBgraFloat, pixel);
  EXPECT_TRUE(ClampFloatImage(&image));
  const float* p = reinterpret_cast<const float*>(image.data);
  EXPECT_EQ(p[0], 0.0f);
  EXPECT_EQ(p[1], 1.0f);
  EXPECT_TRUE(std::isnan(p[2]));
  EXPECT_EQ(p[3], 0.25f);
  const float bytes[4] = {1, 2, 3, 4};
  ImageBuffer eight;
  Uniform(&eight, kFormatBgra8, bytes);
  EXPECT_FALSE(ClampFloatImage(&eight));
  // The order-blind clamp takes either float order, and still no bytes.
  ImageBuffer reversed;
  Uniform(&reversed, kFormatArgbFloat, pixel);
  // ClampFloatImage accepts only format 3. ClampFloatRect accepts either float order, but still
  // refuses bytes.
  EXPECT_FALSE(ClampFloatImage(&reversed));
  EXPECT_TRUE(ClampFloatRect(&reversed));
  const float* r = reinterpret_cast<const float*>(reversed.data);
  EXPECT_EQ(r[0], 0.0f);
  EXPECT_EQ(r[1], 1.0f);
  EXPECT_TRUE(std::isnan(r[2]));
  EXPECT_EQ(r[3], 0.25f);
  EXPECT_FALSE(ClampFloatRect(&eight));
}

// Bit for bit the rule "below 0 gives 0, above 1 gives 1, all else stays":
// signed zeros, subnormals, infinities and NaNs with payloads and signs
// included, in every channel, across rows with a gap after them.
TEST(ClampFloatRect, KeepsEveryBitTheRuleKeeps) {
  const auto bits = [](uint32_t b) {
    float f;
    std::memcpy(&f, &b, 4);
    return f;
  };
  const float values[] = {0.0f, -0.0f, 1.0f, 0.5f, bits(0x3F800001), bits(0x3F7FFFFF), bits(0x00000001),
                          bits(0x80000001), -1e-30f, 1e30f, -std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::infinity(), bits(0x7FC00000), bits(0xFFC12345),
                          bits(0x7F800001), bits(0xFF812345)};
  constexpr int32_t kCount = sizeof(values) / sizeof(values[0]);
  ImageBuffer image;
  ASSERT_TRUE(image.Allocate(kCount, 3, 16, nullptr, kFormatBgraFloat, false));
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t i = 0; i < 4 * kCount; ++i)
      reinterpret_cast<float*>(image.data + y * image.rowBytes)[i] = values[(i + y) % kCount];
  ASSERT_TRUE(ClampFloatRect(&image));
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t i = 0; i < 4 * kCount; ++i) {
      const float v = values[(i + y) % kCount];
      // NaN fails both comparisons and is kept as it is. −0 is not below 0, so it also stays.
      const float expected = v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
      uint32_t got, want;
      // Compares bit patterns because float equality would fail for NaN and could not tell −0 from
      // 0.
      std::memcpy(&got, reinterpret_cast<const float*>(image.data + y * image.rowBytes) + i, 4);
      std::memcpy(&want, &expected, 4);
      EXPECT_EQ(got, want) << "row " << y << ", element " << i;
    }
}

}  // namespace
}  // namespace tw
