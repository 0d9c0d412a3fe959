/*
 * Tests the functions that hand out image buffers and raw blocks through a MemoryAllocator. The
 * allocator asks the host once, at construction, for its memory allocator and holds one reference
 * to it until it is destroyed. With no host allocator, images come from a library fallback whose
 * rows are padded to 32 bytes, and raw blocks come from the heap. A host allocator that exists is
 * used alone: its refusals are final, and a buffer is given back when its rows cannot hold the
 * picture or split word-sized pixels. Invalid requests fail before any out-parameter or the host
 * is touched.
 */
#include "effects/engine/memory_allocator.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "tests/effects/support/fake_host.h"

namespace tw {
namespace {

using testing::FakeMemoryAllocator;
using testing::FakeVideoHost;

TEST(MemoryAllocator, AsksTheHostOnceAndGivesItsReferenceBack) {
  FakeMemoryAllocator hostAllocator;
  FakeVideoHost host;
  host.allocator = &hostAllocator;
  {
    MemoryAllocator allocator(&host);
    EXPECT_EQ(allocator.HostAllocator(), &hostAllocator);
    // The query happens at construction; HostAllocator only returns the pointer stored then.
    EXPECT_EQ(host.allocatorQueries, 1);
    EXPECT_EQ(hostAllocator.references, 1);
  }
  EXPECT_EQ(hostAllocator.references, 0);
  EXPECT_EQ(host.allocatorQueries, 1);
  EXPECT_EQ(host.references, 0);  // the host itself is never released
}

TEST(MemoryAllocator, HostsWithoutAnAllocatorLeaveItNull) {
  FakeVideoHost refusing;
  MemoryAllocator fromRefusal(&refusing);
  EXPECT_EQ(fromRefusal.HostAllocator(), nullptr);

  // Success without a pointer stored still leaves no allocator.
  FakeVideoHost careless;
  careless.answerWithoutPointer = true;
  MemoryAllocator fromCareless(&careless);
  EXPECT_EQ(fromCareless.HostAllocator(), nullptr);

  // A null host is accepted as well and also leaves no allocator.
  MemoryAllocator withoutHost(nullptr);
  EXPECT_EQ(withoutHost.HostAllocator(), nullptr);
}

TEST(MemoryAllocator, BadImageRequestsTouchNothing) {
  FakeMemoryAllocator hostAllocator;
  FakeVideoHost host;
  host.allocator = &hostAllocator;
  MemoryAllocator allocator(&host);
  uint8_t marker = 0;
  struct Case {
    bool nullPixels, nullRowBytes;
    int32_t width, height, bytesPerPixel;
  };
  // Each case spoils one thing: a null pixel or row-size pointer, or a width, height or pixel size
  // of zero or below.
  const Case cases[] = {
      {true, false, 4, 4, 4}, {false, true, 4, 4, 4}, {false, false, 0, 4, 4},
      {false, false, 4, 0, 4}, {false, false, 4, 4, 0}, {false, false, -3, 4, 4},
  };
  for (const Case& c : cases) {
    // Out-parameters start at recognisable values, so any write made on failure shows.
    uint8_t* pixels = &marker;
    int32_t rowBytes = -77;
    EXPECT_FALSE(AllocImageBuffer(&allocator, c.nullPixels ? nullptr : &pixels, c.width, c.height,
                                  c.bytesPerPixel, c.nullRowBytes ? nullptr : &rowBytes));
    EXPECT_EQ(pixels, &marker);
    EXPECT_EQ(rowBytes, -77);
  }
  EXPECT_TRUE(hostAllocator.imageRequests.empty());
}

TEST(MemoryAllocator, ImagesGoToTheHostUnchangedWithoutFallback) {
  FakeMemoryAllocator hostAllocator;
  hostAllocator.rowPadding = 12;
  FakeVideoHost host;
  host.allocator = &hostAllocator;
  MemoryAllocator allocator(&host);

  uint8_t* pixels = nullptr;
  int32_t rowBytes = 0;
  // Five bytes per pixel: the library has no allocator for it, the host does.
  ASSERT_TRUE(AllocImageBuffer(&allocator, &pixels, 3, 2, 5, &rowBytes));
  ASSERT_EQ(hostAllocator.imageRequests.size(), 1u);
  EXPECT_EQ(hostAllocator.imageRequests[0].width, 3);
  EXPECT_EQ(hostAllocator.imageRequests[0].height, 2);
  EXPECT_EQ(hostAllocator.imageRequests[0].bytesPerPixel, 5);
  // 27 is 3 pixels * 5 bytes plus the fake host's 12 bytes of row padding: the host's pitch is
  // passed through unchanged.
  EXPECT_EQ(rowBytes, 27);
  FreeImageBuffer(&allocator, pixels);
  EXPECT_EQ(hostAllocator.imagesFreed, 1);

  // A refusing host is final.
  hostAllocator.imagesBeforeRefusal = 1;
  // Pixels point somewhere non-null, so the failure can be seen to clear them.
  pixels = reinterpret_cast<uint8_t*>(&rowBytes);
  EXPECT_FALSE(AllocImageBuffer(&allocator, &pixels, 3, 2, 4, &rowBytes));
  EXPECT_EQ(pixels, nullptr);
  // The refused request reached the host, and no fallback request followed it.
  EXPECT_EQ(hostAllocator.imageRequests.size(), 2u);
}

TEST(MemoryAllocator, HostRowsShorterThanAPictureRowAreGivenBack) {
  FakeMemoryAllocator hostAllocator;
  // Host rows come out 4 bytes shorter than 8 * 4 = 32 bytes, too short for one picture row.
  hostAllocator.rowShortfall = 4;
  FakeVideoHost host;
  host.allocator = &hostAllocator;
  MemoryAllocator allocator(&host);
  uint8_t* pixels = nullptr;
  int32_t rowBytes = 0;
  EXPECT_FALSE(AllocImageBuffer(&allocator, &pixels, 8, 8, 4, &rowBytes));
  EXPECT_EQ(pixels, nullptr);
  // The buffer was served and then freed again inside the failed call.
  EXPECT_EQ(hostAllocator.imagesServed, 1);
  EXPECT_EQ(hostAllocator.OutstandingImages(), 0);
}

TEST(MemoryAllocator, HostRowsThatSplitWordPixelsAreGivenBack) {
  // Pixels of 4 and 16 bytes are read as 32-bit words and floats: rows a
  // whole number of words long are kept, others given back. Other pixel
  // sizes keep any row length.
  const struct {
    int32_t bytesPerPixel, rowPadding;
    bool kept;
  } cases[] = {
      {16, 0, true}, {16, 4, true}, {16, 2, false}, {16, 1, false}, {4, 8, true},
      {4, 3, false}, {1, 3, true},  {3, 1, true},
  };
  for (const auto& c : cases) {
    FakeMemoryAllocator hostAllocator;
    hostAllocator.rowPadding = c.rowPadding;
    FakeVideoHost host;
    host.allocator = &hostAllocator;
    MemoryAllocator allocator(&host);
    uint8_t* pixels = nullptr;
    int32_t rowBytes = 0;
    // With width 5, 16-byte pixels plus padding 2 give 82-byte rows, which are not a multiple of
    // 4, so the buffer is returned; padding 4 gives 84 and is kept.
    EXPECT_EQ(AllocImageBuffer(&allocator, &pixels, 5, 3, c.bytesPerPixel, &rowBytes), c.kept)
        << c.bytesPerPixel << " bytes, padding " << c.rowPadding;
    EXPECT_EQ(pixels != nullptr, c.kept);
    // This is called with null as well when the buffer was given back.
    FreeImageBuffer(&allocator, pixels);
    EXPECT_EQ(hostAllocator.OutstandingImages(), 0);
  }
}

TEST(MemoryAllocator, LibraryImagesCoverTheirPixelSizes) {
  for (int32_t bytes : {1, 2, 3, 4, 16}) {
    uint8_t* pixels = nullptr;
    int32_t rowBytes = 0;
    ASSERT_TRUE(AllocImageBuffer(nullptr, &pixels, 33, 2, bytes, &rowBytes)) << bytes;
    // Rows round up to 32 bytes: 33 * 3 = 99 becomes 128, and 33 * 16 = 528 becomes 544.
    EXPECT_EQ(rowBytes, (33 * bytes + 31) / 32 * 32);
    // Writes the last byte of the second row, which has to lie inside the buffer.
    pixels[rowBytes * 2 - 1] = 0;
    FreeImageBuffer(nullptr, pixels);
  }
  uint8_t* pixels = nullptr;
  int32_t rowBytes = 0;
  // Pixel sizes other than 1, 2, 3, 4 and 16 have no fallback.
  EXPECT_FALSE(AllocImageBuffer(nullptr, &pixels, 4, 4, 5, &rowBytes));
  EXPECT_FALSE(AllocImageBuffer(nullptr, &pixels, 4, 4, 8, &rowBytes));
  // Freeing null without an allocator does nothing.
  FreeImageBuffer(nullptr, nullptr);
}

TEST(MemoryAllocator, RawBlocksComeFromTheHostOrTheHeap) {
  FakeMemoryAllocator hostAllocator;
  FakeVideoHost host;
  host.allocator = &hostAllocator;
  MemoryAllocator allocator(&host);

  // block points at itself, so a failure that leaves it alone can be told apart from one that
  // clears it.
  void* block = &block;
  EXPECT_FALSE(AllocRawBlock(&allocator, &block, 0));
  EXPECT_EQ(block, &block);
  EXPECT_FALSE(AllocRawBlock(&allocator, nullptr, 16));
  // Counts above the largest signed 32-bit count are refused before any heap.
  EXPECT_FALSE(AllocRawBlock(&allocator, &block, 0x80000000u));
  // Unlike the zero count, this refusal clears the out-pointer.
  EXPECT_EQ(block, nullptr);
  EXPECT_TRUE(hostAllocator.blockRequests.empty());

  // A valid count goes to the host allocator with its size unchanged.
  ASSERT_TRUE(AllocRawBlock(&allocator, &block, 40));
  ASSERT_EQ(hostAllocator.blockRequests.size(), 1u);
  EXPECT_EQ(hostAllocator.blockRequests[0], 40u);
  FreeRawBlock(&allocator, block);
  EXPECT_EQ(hostAllocator.blocksFreed, 1);

  hostAllocator.blocksBeforeRefusal = 1;
  // After one served block the host refuses, and the heap is not tried instead.
  EXPECT_FALSE(AllocRawBlock(&allocator, &block, 40));
  EXPECT_EQ(block, nullptr);

  void* heapBlock = nullptr;
  // With no allocator the block comes from the heap, and all 40 bytes are writable.
  ASSERT_TRUE(AllocRawBlock(nullptr, &heapBlock, 40));
  static_cast<uint8_t*>(heapBlock)[39] = 1;
  FreeRawBlock(nullptr, heapBlock);
  // Freeing null through a host allocator is not passed on to the host as a stray free.
  FreeRawBlock(&allocator, nullptr);
  EXPECT_EQ(hostAllocator.strayFrees, 0);
}

}  // namespace
}  // namespace tw
