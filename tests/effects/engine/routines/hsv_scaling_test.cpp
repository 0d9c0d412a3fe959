/*
 * Tests WorkPlane16 and ScaleHsv16, which scales the hue, saturation and value of four-byte 8-bit
 * pictures. The plane tests pin down allocation geometry, failure cases and release. The scaling
 * tests check the identities for factors of one, zero value and zero saturation, and the wrapping
 * of factor constants. They also check that only the common rectangle is written. Finally, the
 * routine, run into a separate picture and in place, must give the same bytes as converting the
 * whole picture to 16-bit planes, scaling them with ScaleHsvPlanes16 and converting back.
 */
#include "effects/engine/routines/hsv_scaling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <random>

#include "primitives/copy/copy.h"
#include "tests/effects/engine/engine_testing.h"

namespace tw {
namespace {

using testing::Byte;
using testing::Bytes;
using testing::MakeImage;

TEST(WorkPlane16, AllocatesOneToFourChannelsOfSixteenBits) {
  WorkPlane16 plane;
  for (int32_t channels = 1; channels <= 4; ++channels) {
    ASSERT_TRUE(plane.Allocate(channels, 13, 5)) << channels;  // releases the previous pixels
    EXPECT_TRUE(plane.ownsData);
    EXPECT_EQ(plane.width, 13);
    EXPECT_EQ(plane.height, 5);
    EXPECT_EQ(plane.roiWidth, 13);
    EXPECT_EQ(plane.roiHeight, 5);
    EXPECT_EQ(plane.channels, channels);
    EXPECT_EQ(plane.bytesPerChannel, 2);
    // Rows are padded to multiples of 32 bytes, and rowPixels counts the whole pixels in a padded
    // row; for example, if 13 four-channel pixels are padded to 128 bytes, rowPixels is 16.
    EXPECT_EQ(plane.rowBytes % 32, 0);
    EXPECT_GE(plane.rowBytes, 13 * 2 * channels);
    EXPECT_EQ(plane.rowPixels, plane.rowBytes / (2 * channels));
    // Writing every byte of rowBytes × height shows the whole block is usable by the plane.
    std::fill_n(reinterpret_cast<uint8_t*>(plane.data), plane.rowBytes * 5, uint8_t{7});
  }
  plane.Release();
  EXPECT_EQ(plane.data, nullptr);
  EXPECT_FALSE(plane.ownsData);

  // Channel counts outside 1..4 fail and leave no data and a rowPixels of 0.
  for (int32_t channels : {0, 5, -1}) {
    EXPECT_FALSE(plane.Allocate(channels, 4, 4)) << channels;
    EXPECT_EQ(plane.data, nullptr);
    EXPECT_EQ(plane.rowPixels, 0);
  }
  EXPECT_FALSE(plane.Allocate(4, 0, 4));
  // A width of 1 << 30 is refused: at 8 bytes a pixel, its row alone is beyond the 32-bit range.
  EXPECT_FALSE(plane.Allocate(4, 1 << 30, 4));
}

// A picture of 8-bit pixels with saturated colours, greys and alpha.
void MakePicture(ImageBuffer* image, int32_t width, int32_t height) {
  MakeImage(image, width, height, 4, kFormatBgra8, 11);
}

// With all factors at 1, colour bytes may drift by one step through the 16-bit round trip, but
// alpha must be copied exactly.
TEST(ScaleHsv16, FactorsOneReturnThePictureUpToRounding) {
  ImageBuffer src, dst;
  MakePicture(&src, 31, 9);
  MakeImage(&dst, 31, 9, 4, kFormatBgra8);
  ASSERT_TRUE(ScaleHsv16(&src, &dst, 1.0f, 1.0f, 1.0f));
  for (int32_t y = 0; y < 9; ++y) {
    for (int32_t x = 0; x < 31; ++x) {
      for (int32_t k = 0; k < 3; ++k) EXPECT_LE(std::abs(*Byte(dst, x, y, k) - *Byte(src, x, y, k)), 1);
      EXPECT_EQ(*Byte(dst, x, y, 3), *Byte(src, x, y, 3));  // carried through
    }
  }
}

// A value factor of 0 blackens every colour byte, and a saturation factor of 0 gives each colour
// byte the pixel's largest component; alpha survives both.
TEST(ScaleHsv16, ValueZeroGivesBlackSaturationZeroGivesGreyOfTheValue) {
  ImageBuffer src, black, grey;
  MakePicture(&src, 17, 6);
  MakeImage(&black, 17, 6, 4, kFormatBgra8);
  MakeImage(&grey, 17, 6, 4, kFormatBgra8);
  ASSERT_TRUE(ScaleHsv16(&src, &black, 1.0f, 1.0f, 0.0f));
  ASSERT_TRUE(ScaleHsv16(&src, &grey, 1.0f, 0.0f, 1.0f));
  for (int32_t y = 0; y < 6; ++y) {
    for (int32_t x = 0; x < 17; ++x) {
      const uint8_t value = std::max({*Byte(src, x, y, 0), *Byte(src, x, y, 1), *Byte(src, x, y, 2)});
      for (int32_t k = 0; k < 3; ++k) {
        EXPECT_EQ(*Byte(black, x, y, k), 0);
        EXPECT_EQ(*Byte(grey, x, y, k), value) << x << "," << y;
      }
      EXPECT_EQ(*Byte(black, x, y, 3), *Byte(src, x, y, 3));
    }
  }
}

TEST(ScaleHsv16, FactorConstantsKeepTheirLowSixteenBits) {
  // trunc(600 x 128) = 76800 keeps 11264 = 88 x 128; 512 x 128 keeps 0. NaN
  // and factors beyond the 32-bit range give 0 as the truncating conversion.
  struct Case {
    float factor, same;
  };
  // Each factor is paired with the one whose factor × 128 has the same low 16 bits, so both must
  // scale the picture identically.
  const Case cases[] = {
      {600.0f, 88.0f},
      {512.0f, 0.0f},
      {std::numeric_limits<float>::quiet_NaN(), 0.0f},
      {1.0e30f, 0.0f},
  };
  ImageBuffer src, wrapped, plain;
  MakePicture(&src, 9, 4);
  MakeImage(&wrapped, 9, 4, 4, kFormatBgra8);
  MakeImage(&plain, 9, 4, 4, kFormatBgra8);
  for (const Case& c : cases) {
    ASSERT_TRUE(ScaleHsv16(&src, &wrapped, 1.0f, 1.0f, c.factor));
    ASSERT_TRUE(ScaleHsv16(&src, &plain, 1.0f, 1.0f, c.same));
    EXPECT_EQ(Bytes(wrapped), Bytes(plain)) << c.factor;
  }
}

// dst is 9 × 10 against a 12 × 7 source. Only the 9 × 7 overlap is written, and it must match an
// in-place run on the same seeded picture, while rows 7 to 9 keep their earlier bytes.
TEST(ScaleHsv16, InPlaceAndOverTheCommonRectangle) {
  ImageBuffer src, dst, image;
  MakePicture(&src, 12, 7);
  MakePicture(&image, 12, 7);
  MakeImage(&dst, 9, 10, 4, kFormatBgra8, 3);
  const auto before = Bytes(dst);
  ASSERT_TRUE(ScaleHsv16(&src, &dst, 0.8f, 1.3f, 0.9f));
  ASSERT_TRUE(ScaleHsv16(&image, &image, 0.8f, 1.3f, 0.9f));
  for (int32_t y = 0; y < 10; ++y) {
    for (int32_t x = 0; x < 9; ++x) {
      for (int32_t k = 0; k < 4; ++k) {
        const uint8_t expected = y < 7 ? *Byte(image, x, y, k) : before[y * dst.rowBytes + x * 4 + k];
        EXPECT_EQ(*Byte(dst, x, y, k), expected) << x << "," << y;
      }
    }
  }
}

// The scaling over whole-picture work planes, step by step.
void ScaleHsvWhole(const ImageBuffer& src, ImageBuffer* dst, float hue, float saturation, float value) {
  // Only the common size is processed, and both work planes are allocated for just that size.
  const prim::ImageSize size = {std::min(src.width, dst->width), std::min(src.height, dst->height)};
  WorkPlane16 rgb, hsv;
  ASSERT_TRUE(rgb.Allocate(4, size.width, size.height) && hsv.Allocate(4, size.width, size.height));
  ASSERT_EQ(prim::Convert_8u16s_C4(src.data, src.rowBytes, reinterpret_cast<int16_t*>(rgb.data), rgb.rowBytes, size),
            prim::StatusOk);
  // The result is taken back from rgb after scaling, with hsv passed as the second plane.
  ASSERT_TRUE(ScaleHsvPlanes16(&rgb, &hsv, size, hue, saturation, value));
  ASSERT_EQ(prim::Convert_16u8u_C4(rgb.data, rgb.rowBytes, dst->data, dst->rowBytes, size), prim::StatusOk);
}

// The routine goes through the picture in strips of rows and scales each
// run of one colour once; each pixel must come out as the whole-picture
// steps give it: narrow and wide pictures, pictures of one strip, of several
// and of a part strip, single rows, greys, saturated colours, black and
// white, runs across row and strip ends whose alpha varies, factors that
// wrap.
TEST(ScaleHsv16, StripsGiveTheWholePictureResult) {
  const struct {
    int32_t width, height;
  } sizes[] = {{1, 1}, {7, 3}, {40, 2}, {33, 500}, {700, 50}, {701, 47}, {2000, 9}, {16384, 2}, {16385, 3}, {20000, 1}};
  const float factors[][3] = {{1.1f, 1.4f, 0.9f}, {0.5f, 1.5f, 1.5f}, {600.0f, 0.0f, 1.0f}};
  std::mt19937 rng(9);
  for (const auto& size : sizes)
    for (const bool runs : {false, true}) {
      ImageBuffer src;
      MakePicture(&src, size.width, size.height);
      // Some greys, blacks and whites among the random colours.
      for (int32_t y = 0; y < size.height; ++y)
        for (int32_t x = y % 5; x < size.width; x += 5) {
          // Every fifth pixel, staggered by row, becomes black, white or a grey of its own byte 0,
          // depending on x mod 3. std::fill covers bytes 0..2 and leaves alpha alone.
          const uint8_t level = static_cast<uint8_t>(x % 3 == 0 ? 0 : x % 3 == 1 ? 255 : *Byte(src, x, y, 0));
          std::fill(Byte(src, x, y, 0), Byte(src, x, y, 3), level);
        }
      if (runs) {
        // Runs of 1..40 pixels that repeat the colour of the first one.
        int32_t left = 0;
        const uint8_t* first = nullptr;
        for (int32_t y = 0; y < size.height; ++y)
          for (int32_t x = 0; x < size.width; ++x) {
            // left carries over row ends, so a run can continue onto the next row. Only colour
            // bytes are copied, so alpha varies within a run.
            if (left-- > 0) {
              std::copy(first, first + 3, Byte(src, x, y, 0));
            } else {
              left = static_cast<int32_t>(rng() % 40);
              first = Byte(src, x, y, 0);
            }
          }
      }
      for (const auto& f : factors) {
        ImageBuffer strips, whole, inPlace;
        MakeImage(&strips, size.width, size.height, 4, kFormatBgra8, 5);
        MakeImage(&whole, size.width, size.height, 4, kFormatBgra8, 5);
        MakePicture(&inPlace, size.width, size.height);
        // inPlace gets all of src's bytes, row padding included, and is then scaled onto itself.
        std::copy(src.data, src.data + src.rowBytes * size.height, inPlace.data);
        ASSERT_TRUE(ScaleHsv16(&src, &strips, f[0], f[1], f[2]));
        ASSERT_TRUE(ScaleHsv16(&inPlace, &inPlace, f[0], f[1], f[2]));
        ScaleHsvWhole(src, &whole, f[0], f[1], f[2]);
        ASSERT_EQ(Bytes(strips), Bytes(whole)) << size.width << " x " << size.height << ", factor " << f[0] << ", runs "
                                               << runs;
        ASSERT_EQ(testing::Pixels(inPlace), testing::Pixels(whole)) << size.width << " x " << size.height;
      }
    }
}

// A four-byte source into a one-byte destination, 16-byte float pixels and an empty source are all
// refused, and the one-byte destination keeps its bytes.
TEST(ScaleHsv16, RefusesOtherPixelSizesLeavingTheDestination) {
  ImageBuffer quad, grey, floats, empty;
  MakePicture(&quad, 4, 4);
  MakeImage(&grey, 4, 4, 1, kFormatGray8);
  MakeImage(&floats, 4, 4, 16, kFormatBgraFloat);
  const auto before = Bytes(grey);
  EXPECT_FALSE(ScaleHsv16(&quad, &grey, 1, 1, 1));
  EXPECT_EQ(Bytes(grey), before);
  EXPECT_FALSE(ScaleHsv16(&floats, &quad, 1, 1, 1));
  EXPECT_FALSE(ScaleHsv16(&empty, &quad, 1, 1, 1));
}

}  // namespace
}  // namespace tw
