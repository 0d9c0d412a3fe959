/*
 * Checks the byte-level copy routines: finding a byte's address, copying whole pixels over the
 * rectangle two images share, and moving one channel between pixel layouts. Each test builds
 * images with MakeImage, snapshots the destination with Bytes, runs a routine, and then checks
 * every destination byte. A byte must match either the source byte it should have received or its
 * snapshot value. Bytes are compared raw, so a copy between alpha-first and blue-first formats
 * keeps byte order rather than reordering channels.
 */
#include "effects/engine/routines/pixel_copies.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/effects/engine/engine_testing.h"

namespace tw {
namespace {

using testing::Byte;
using testing::Bytes;
using testing::MakeImage;

TEST(PixelAddress, AddsColumnRowAndOffset) {
  ImageBuffer image;
  MakeImage(&image, 5, 4, 16, kFormatBgraFloat);
  // The address is the column times the pixel size (2 * 16 = 32 bytes), plus the row times
  // rowBytes, plus the byte offset within the pixel.
  EXPECT_EQ(PixelAddress(&image, 2, 3, 4), image.data + 2 * 16 + 3 * image.rowBytes + 4);
  ImageBuffer empty;
  // A default ImageBuffer and a null pointer both give nullptr rather than an address.
  EXPECT_EQ(PixelAddress(&empty, 1, 1, 0), nullptr);
  EXPECT_EQ(PixelAddress(nullptr, 0, 0, 0), nullptr);
}

TEST(CopyImage, CopiesTheCommonRectangleByFormat) {
  struct Case {
    int32_t bytes, srcFormat, dstFormat;
  };
  const Case cases[] = {{4, kFormatBgra8, kFormatBgra8},
                        {4, kFormatArgb8, kFormatBgra8},
                        {16, kFormatBgraFloat, kFormatArgbFloat},
                        {1, kFormatGray8, kFormatGray8}};
  for (const Case& c : cases) {
    ImageBuffer src, dst;
    // Source 7 x 3 and destination 5 x 4 share a 5 x 3 rectangle, so destination row 3 must keep
    // its old bytes.
    MakeImage(&src, 7, 3, c.bytes, c.srcFormat, 1);
    MakeImage(&dst, 5, 4, c.bytes, c.dstFormat, 2);
    const std::vector<uint8_t> before = Bytes(dst);
    ASSERT_TRUE(CopyImage(&src, &dst)) << c.bytes;
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 0; x < 5; ++x)
        for (int32_t k = 0; k < c.bytes; ++k) {
          // Formats differ in the second and third cases, yet each expected byte is the source's
          // unchanged: the copy does not reorder channels. The snapshot is indexed by rowBytes,
          // the same layout Byte reads.
          const uint8_t expected =
              y < 3 ? *Byte(src, x, y, k) : before[y * dst.rowBytes + x * c.bytes + k];
          ASSERT_EQ(*Byte(dst, x, y, k), expected) << x << "," << y;
        }
  }
}

TEST(CopyImage, PairsWithoutACopyAndMismatchedSizes) {
  ImageBuffer grey, quad, floats;
  MakeImage(&grey, 4, 4, 1, kFormatGray8, 1);
  MakeImage(&quad, 4, 4, 4, kFormatBgra8, 2);
  MakeImage(&floats, 4, 4, 16, kFormatBgraFloat, 3);
  const std::vector<uint8_t> before = Bytes(quad);
  EXPECT_TRUE(CopyImage(&grey, &quad));  // nothing to copy between these
  EXPECT_EQ(Bytes(quad), before);
  // Float pixels never land in a four-byte image, nor the other way round.
  EXPECT_FALSE(CopyImage(&floats, &quad));
  EXPECT_FALSE(CopyImage(&quad, &floats));
  EXPECT_EQ(Bytes(quad), before);
  ImageBuffer empty;
  // An empty image on either side is refused.
  EXPECT_FALSE(CopyImage(&empty, &quad));
  EXPECT_FALSE(CopyImage(&quad, &empty));
}

// An image copied onto itself is left as it is, but only where a copy
// between its format and pixel size would be accepted at all.
TEST(CopyImage, OntoItselfStillRefusesWhatNoCopyAccepts) {
  const struct {
    int32_t bytes, format;
    bool accepted;
  } cases[] = {{4, kFormatBgra8, true},
               {16, kFormatBgraFloat, true},
               {1, kFormatGray8, true},
               {4, kFormatBgraFloat, false},
               {16, kFormatBgra8, false}};
  for (const auto& c : cases) {
    ImageBuffer image;
    MakeImage(&image, 4, 3, c.bytes, c.format, 1);
    const std::vector<uint8_t> before = Bytes(image);
    // Either result leaves the bytes as they were; only the return value depends on the pair, and
    // four bytes under a float format or sixteen under an 8-bit one are refused.
    EXPECT_EQ(CopyImage(&image, &image), c.accepted) << c.bytes << " " << c.format;
    EXPECT_EQ(Bytes(image), before);
  }
}

TEST(CopyRect, ShrinksToWhatFitsInBoth) {
  struct Case {
    int32_t srcX, srcY, dstX, dstY, width, height;
    bool ok;
    int32_t copiedWidth, copiedHeight;
  };
  // Source 8 x 6, destination 6 x 5.
  const Case cases[] = {
      {0, 0, 0, 0, 3, 2, true, 3, 2},
      {6, 1, 0, 0, 5, 5, true, 2, 5},   // source right edge
      {1, 4, 2, 1, 10, 10, true, 4, 2},  // source bottom, destination right
      {0, 0, 4, 3, 8, 8, true, 2, 2},
      {8, 0, 0, 0, 2, 2, false, 0, 0},  // starts at the source's right edge: width 0
      {0, 0, 0, 5, 2, 2, false, 0, 0},  // starts at the destination's bottom edge
      {-1, 0, 0, 0, 2, 2, false, 0, 0},
      {0, 0, 0, -2, 2, 2, false, 0, 0},
      {0, 0, 0, 0, 0, 3, false, 0, 0},
  };
  for (const Case& c : cases) {
    ImageBuffer src, dst;
    MakeImage(&src, 8, 6, 4, kFormatBgra8, 1);
    MakeImage(&dst, 6, 5, 4, kFormatBgra8, 2);
    const std::vector<uint8_t> before = Bytes(dst);
    // The copied size is the smallest of the asked size and what remains right of and below each
    // origin; for {1, 4, 2, 1, 10, 10} that is min(10, 8 - 1, 6 - 2) = 4 wide and min(10, 6 - 4, 5
    // - 1) = 2 high. A zero width or height after this, or a negative origin, is refused.
    EXPECT_EQ(CopyRect(&src, &dst, c.srcX, c.srcY, c.dstX, c.dstY, c.width, c.height), c.ok)
        << c.srcX << "," << c.srcY << " -> " << c.dstX << "," << c.dstY;
    for (int32_t y = 0; y < 5; ++y)
      for (int32_t x = 0; x < 6; ++x) {
        // A refused call must leave every byte as before; inside the copied rectangle each
        // destination pixel maps back to the source pixel at the same distance from srcX, srcY.
        const bool inside = c.ok && x >= c.dstX && x < c.dstX + c.copiedWidth && y >= c.dstY &&
                            y < c.dstY + c.copiedHeight;
        for (int32_t k = 0; k < 4; ++k) {
          const uint8_t expected = inside ? *Byte(src, x - c.dstX + c.srcX, y - c.dstY + c.srcY, k)
                                          : before[y * dst.rowBytes + x * 4 + k];
          ASSERT_EQ(*Byte(dst, x, y, k), expected) << x << "," << y;
        }
      }
  }
}

TEST(CopyRect, CopiesEachPixelSizeAndRefusesMixedOnes) {
  struct Case {
    int32_t bytes, format;
    bool ok;
  };
  const Case cases[] = {{16, kFormatArgbFloat, true},
                        {1, kFormatGray8, true},
                        {4, kFormatSingle32, true},
                        {2, kFormatGray8, false},       // two bytes per pixel: no copy
                        {4, kFormatBgraFloat, false}};  // four bytes under a four-float format
  for (const Case& c : cases) {
    ImageBuffer src, dst;
    MakeImage(&src, 4, 4, c.bytes, c.format, 1);
    MakeImage(&dst, 4, 4, c.bytes, c.format, 2);
    // On 4 x 4 images this clips to 3 x 2, since only rows 2 and 3 fit below dstY 2. Destination
    // pixel 2, 3 comes from source 2 - 0 + 1, 3 - 2 + 1 = 3, 2.
    EXPECT_EQ(CopyRect(&src, &dst, 1, 1, 0, 2, 3, 3), c.ok) << c.bytes;
    if (!c.ok) continue;
    for (int32_t k = 0; k < c.bytes; ++k) {
      EXPECT_EQ(*Byte(dst, 2, 3, k), *Byte(src, 3, 2, k));
    }
  }
  ImageBuffer quad, grey;
  MakeImage(&quad, 4, 4, 4, kFormatBgra8, 1);
  MakeImage(&grey, 4, 4, 1, kFormatGray8, 2);
  const std::vector<uint8_t> before = Bytes(grey);
  // A four-byte and a one-byte image are refused in both directions, and the destination keeps its
  // bytes.
  EXPECT_FALSE(CopyRect(&quad, &grey, 0, 0, 0, 0, 4, 4));
  EXPECT_FALSE(CopyRect(&grey, &quad, 0, 0, 0, 0, 4, 4));
  EXPECT_EQ(Bytes(grey), before);
}

TEST(CopyChannel, MovesOneChannelBetweenLayouts) {
  struct Case {
    int32_t srcBytes, srcFormat, dstBytes, dstFormat, srcChannel, dstChannel;
    int32_t component;  // bytes of one channel
  };
  const Case cases[] = {
      {4, kFormatBgra8, 1, kFormatGray8, 2, 0, 1},
      {1, kFormatGray8, 4, kFormatArgb8, 0, 3, 1},
      {4, kFormatArgb8, 4, kFormatBgra8, 0, 2, 1},
      {16, kFormatBgraFloat, 4, kFormatSingle32, 1, 0, 4},
      {4, kFormatSingle32, 16, kFormatArgbFloat, 0, 3, 4},
      {16, kFormatArgbFloat, 16, kFormatBgraFloat, 3, 0, 4},
  };
  for (const Case& c : cases) {
    ImageBuffer src, dst;
    MakeImage(&src, 5, 4, c.srcBytes, c.srcFormat, 1);
    // Source 5 x 4 and destination 4 x 5 share 4 x 4, so destination row 4 is untouched.
    MakeImage(&dst, 4, 5, c.dstBytes, c.dstFormat, 2);
    const std::vector<uint8_t> before = Bytes(dst);
    ASSERT_TRUE(CopyChannel(&src, &dst, c.srcChannel, c.dstChannel)) << c.srcBytes << c.dstBytes;
    // A single-channel image keeps its one component at offset 0 whatever channel number is asked.
    // Otherwise the channel starts at channel * component: channel 1 of a float pixel starts at
    // byte 4, and channel 2 of a Bgra8 pixel at byte 2.
    const int32_t srcOffset = c.srcBytes == c.component ? 0 : c.srcChannel * c.component;
    const int32_t dstOffset = c.dstBytes == c.component ? 0 : c.dstChannel * c.component;
    for (int32_t y = 0; y < 5; ++y)
      for (int32_t x = 0; x < 4; ++x)
        for (int32_t k = 0; k < c.dstBytes; ++k) {
          // Only the component's bytes of each destination pixel change; the channel index picks a
          // byte position, not a colour, so Argb8 channel 0 lands in Bgra8 byte 2.
          const bool copied = y < 4 && k >= dstOffset && k < dstOffset + c.component;
          const uint8_t expected = copied ? *Byte(src, x, y, srcOffset + k - dstOffset)
                                          : before[y * dst.rowBytes + x * c.dstBytes + k];
          ASSERT_EQ(*Byte(dst, x, y, k), expected) << x << "," << y << " byte " << k;
        }
  }
}

TEST(CopyChannel, RefusesCombinationsWithoutAMove) {
  ImageBuffer quad, grey, floats, grey2;
  MakeImage(&quad, 4, 4, 4, kFormatBgra8);
  MakeImage(&grey, 4, 4, 1, kFormatGray8);
  MakeImage(&grey2, 4, 4, 1, kFormatGray8);
  MakeImage(&floats, 4, 4, 16, kFormatBgraFloat);
  // Refused: two single-channel images, components of different sizes (one byte against four), and
  // a channel index outside 0 to 3.
  EXPECT_FALSE(CopyChannel(&grey, &grey2, 0, 0));
  EXPECT_FALSE(CopyChannel(&quad, &floats, 0, 0));
  EXPECT_FALSE(CopyChannel(&floats, &grey, 0, 0));
  EXPECT_FALSE(CopyChannel(&quad, &grey, 4, 0));   // no channel 4
  EXPECT_FALSE(CopyChannel(&grey, &quad, 0, -1));
}

}  // namespace
}  // namespace tw
