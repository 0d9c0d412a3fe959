/*
 * Tests ImageBuffer, a pixel record that either views pixels it does not own (WrapFrame,
 * WrapPixels, SubRect) or owns pixels from Allocate. Allocate asks a MemoryAllocator, which is
 * built over a FakeVideoHost or, with no host, falls back to rows padded to 32 bytes. A record
 * that owns its pixels returns them to its allocator when it is refilled, turned into a view,
 * released or destroyed. The fake host allocator's counters show that each owned buffer comes back
 * once. A failed call leaves an empty record, and ToFrameDescriptor turns a record back into a
 * descriptor.
 */
#include "effects/engine/image_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "effects/engine/memory_allocator.h"
#include "tests/effects/support/fake_host.h"

namespace tw {
namespace {

using testing::FakeMemoryAllocator;
using testing::FakeVideoHost;

TEST(ImageBuffer, WrapFrameOfAnUpwardFrameViewsItsLowestRow) {
  const int32_t width = 5;
  std::vector<uint8_t> pixels(4 * width * 3);
  FrameDescriptor frame = {};
  // Rows are 4 * width bytes, so 8 * width is the start of the third and last row; the negative
  // stride then walks toward lower addresses.
  frame.pixels = pixels.data() + 8 * width;  // the top row lies highest
  frame.width = width;
  frame.height = 3;
  frame.rowStride = -4 * width;
  frame.bytesPerPixel = 4;
  frame.format = kFormatArgb8;
  frame.bottomUp = 1;

  ImageBuffer image;
  ASSERT_TRUE(image.WrapFrame(&frame));
  // WrapFrame turns the upward description around: pixels + (height - 1) * rowStride is 8w + 2 *
  // (-4w) = 0 bytes in, so data lands on the lowest row and rowBytes comes out positive.
  EXPECT_EQ(image.data, frame.pixels - 8 * width);
  EXPECT_EQ(image.data, pixels.data());
  EXPECT_EQ(image.rowBytes, 4 * width);
  EXPECT_EQ(image.rowPixels, width);
  EXPECT_EQ(image.width, width);
  EXPECT_EQ(image.height, 3);
  EXPECT_EQ(image.format, kFormatArgb8);
  EXPECT_TRUE(image.bottomUp);
  EXPECT_FALSE(image.ownsData);
  EXPECT_EQ(image.allocator, nullptr);

  // The same picture described downward gives the same record.
  FrameDescriptor downward = frame;
  downward.pixels = pixels.data();
  downward.rowStride = 4 * width;
  ImageBuffer same;
  same.WrapFrame(&downward);
  EXPECT_EQ(same.data, image.data);
  EXPECT_EQ(same.rowBytes, image.rowBytes);

  // A null descriptor fails and also empties the record, instead of leaving the earlier view in
  // place.
  EXPECT_FALSE(image.WrapFrame(nullptr));
  EXPECT_EQ(image.data, nullptr);
}

TEST(ImageBuffer, AllocateWithoutHostGivesAlignedPaddedRows) {
  MemoryAllocator allocator(nullptr);
  struct Case {
    int32_t width, bytesPerPixel, format, rowBytes, expectedFormat;
  };
  // Expected rows are width * bytesPerPixel rounded up to a multiple of 32: 5 gives 32, 36 gives
  // 64, 48 gives 64, 33 gives 64 and 32 stays 32.
  const Case cases[] = {
      {5, 1, kFormatBgra8, 32, kFormatGray8},  // one byte per pixel is always format 6
      {9, 4, kFormatArgb8, 64, kFormatArgb8},
      {3, 16, kFormatBgraFloat, 64, kFormatBgraFloat},
      {11, 3, kFormatBgra8, 64, kFormatBgra8},
      {16, 2, kFormatGray8, 32, kFormatGray8},
  };
  for (const Case& c : cases) {
    ImageBuffer image;
    // Every case is 7 rows high, and the last argument becomes the record's bottomUp flag.
    ASSERT_TRUE(image.Allocate(c.width, 7, c.bytesPerPixel, &allocator, c.format, true));
    // Buffers from the fallback start on a 32-byte boundary.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(image.data) % 32, 0u);
    EXPECT_EQ(image.rowBytes, c.rowBytes) << c.width << " x " << c.bytesPerPixel;
    EXPECT_EQ(image.rowPixels, c.rowBytes / c.bytesPerPixel);
    EXPECT_EQ(image.format, c.expectedFormat);
    EXPECT_TRUE(image.ownsData);
    EXPECT_TRUE(image.bottomUp);
    EXPECT_EQ(image.allocator, &allocator);
    // Every byte of every row is writable (the sanitizer watches).
    for (int32_t y = 0; y < 7; ++y) image.data[y * image.rowBytes + c.rowBytes - 1] = 1;
  }
}

TEST(ImageBuffer, FailedAllocationEmptiesTheRecordAndFreesNothing) {
  FakeMemoryAllocator hostAllocator;
  // With zero images before refusal, the host refuses the very first request, so the Allocate
  // below must fail.
  hostAllocator.imagesBeforeRefusal = 0;
  FakeVideoHost host;
  host.allocator = &hostAllocator;
  uint8_t marker[4] = {};
  {
    MemoryAllocator allocator(&host);
    ImageBuffer image;
    // The record starts as a view of marker, which the failed Allocate has to drop without freeing
    // it.
    ASSERT_TRUE(image.WrapPixels(marker, 1, 1, 4, 4, kFormatBgra8, true));
    EXPECT_FALSE(image.Allocate(12, 4, 4, &allocator, kFormatBgra8, false));
    EXPECT_EQ(image.data, nullptr);
    EXPECT_EQ(image.width, 0);
    EXPECT_EQ(image.height, 0);
    EXPECT_EQ(image.rowBytes, 0);
    EXPECT_EQ(image.bytesPerPixel, 0);
    EXPECT_FALSE(image.ownsData);
    EXPECT_FALSE(image.bottomUp);
    EXPECT_EQ(image.allocator, nullptr);
    // Release on an emptied record gives nothing back, as the counters checked after the scope
    // show.
    image.Release();
    // Without a host, bytes per pixel the library has no allocator for fail.
    ImageBuffer odd;
    EXPECT_FALSE(odd.Allocate(4, 4, 5, nullptr, kFormatBgra8, false));
  }
  EXPECT_EQ(hostAllocator.imagesFreed, 0);
  EXPECT_EQ(hostAllocator.strayFrees, 0);
}

TEST(ImageBuffer, RefillingAndReleasingGiveEveryOwnedBufferBack) {
  FakeMemoryAllocator hostAllocator;
  FakeVideoHost host;
  host.allocator = &hostAllocator;
  std::vector<uint8_t> outside(64, 7);
  {
    MemoryAllocator allocator(&host);
    ImageBuffer image;
    ASSERT_TRUE(image.Allocate(4, 4, 4, &allocator, kFormatBgra8, false));
    // A second Allocate of another size returns the first buffer before it keeps the new one.
    ASSERT_TRUE(image.Allocate(8, 2, 1, &allocator, kFormatBgra8, false));  // frees the first
    EXPECT_EQ(hostAllocator.imagesFreed, 1);
    image.WrapPixels(outside.data(), 4, 4, 16, 4, kFormatBgra8, false);  // frees the second
    EXPECT_EQ(hostAllocator.imagesFreed, 2);
    image.Release();  // a view frees nothing and leaves the pixels alone
    EXPECT_EQ(hostAllocator.imagesFreed, 2);
    EXPECT_EQ(outside, std::vector<uint8_t>(64, 7));
    ImageBuffer last;
    ASSERT_TRUE(last.Allocate(3, 3, 16, &allocator, kFormatBgraFloat, false));
  }  // the destructor releases `last`
  // Three buffers were served and each was freed once: two by refilling the record, one by the
  // destructor of last.
  EXPECT_EQ(hostAllocator.imagesServed, 3);
  EXPECT_EQ(hostAllocator.OutstandingImages(), 0);
  EXPECT_EQ(hostAllocator.strayFrees, 0);
}

TEST(ImageBuffer, SubRectViewsTheRectangle) {
  ImageBuffer source;
  ASSERT_TRUE(source.Allocate(10, 6, 4, nullptr, kFormatArgb8, true));
  ImageBuffer view;
  view.SubRect(source, 3, 2, 4, 3);
  // The view starts 2 rows plus 3 pixels of 4 bytes into the source and keeps the source's row
  // pitch.
  EXPECT_EQ(view.data, source.data + 2 * source.rowBytes + 3 * 4);
  EXPECT_EQ(view.width, 4);
  EXPECT_EQ(view.height, 3);
  EXPECT_EQ(view.rowBytes, source.rowBytes);
  EXPECT_EQ(view.rowPixels, source.rowPixels);
  EXPECT_EQ(view.format, kFormatArgb8);
  // The view is not bottom-up, although the source was allocated with that flag set.
  EXPECT_FALSE(view.bottomUp);
  EXPECT_FALSE(view.ownsData);

  // A view can narrow itself.
  view.SubRect(view, 1, 1, 2, 2);
  // Offsets add up: row 2 + 1 and pixel 3 + 1 of the source.
  EXPECT_EQ(view.data, source.data + 3 * source.rowBytes + 4 * 4);

  // An owning record never becomes a view of itself (it would free what it shows).
  const uint8_t* owned = source.data;
  source.SubRect(source, 1, 1, 2, 2);
  EXPECT_EQ(source.data, owned);
  EXPECT_TRUE(source.ownsData);
  EXPECT_EQ(source.width, 10);

  // An empty source gives a view without pixels of the requested size.
  ImageBuffer empty;
  view.SubRect(empty, 1, 1, 5, 6);
  EXPECT_EQ(view.data, nullptr);
  EXPECT_EQ(view.width, 5);
  EXPECT_EQ(view.height, 6);
}

TEST(ImageBuffer, ToFrameDescriptorDescribesTheRecord) {
  ImageBuffer image;
  ASSERT_TRUE(image.Allocate(7, 3, 16, nullptr, kFormatArgbFloat, true));
  FrameDescriptor frame;
  // Filling with 0xCC makes any field that ToFrameDescriptor leaves unwritten fail its check.
  std::memset(&frame, 0xCC, sizeof frame);
  image.ToFrameDescriptor(&frame);
  EXPECT_EQ(frame.pixels, image.data);
  EXPECT_EQ(frame.width, 7);
  EXPECT_EQ(frame.height, 3);
  EXPECT_EQ(frame.rowStride, image.rowBytes);
  EXPECT_EQ(frame.bytesPerPixel, 16);
  // The two host words are cleared rather than carried over from anywhere.
  EXPECT_EQ(frame.hostWord1, 0);
  EXPECT_EQ(frame.hostWord2, 0);
  EXPECT_EQ(frame.format, kFormatArgbFloat);
  EXPECT_EQ(frame.bottomUp, 1);
}

}  // namespace
}  // namespace tw
