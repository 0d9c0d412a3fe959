#include "effects/engine/block_cache.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "effects/engine/live_objects.h"
#include "effects/engine/memory_allocator.h"
#include "effects/engine/primitives_start.h"
#include "effects/engine/routines/border_convolve_dilate.h"
#include "effects/engine/routines/median_sharpen.h"
#include "primitives/core/memory.h"
#include "tests/effects/support/fake_host.h"

namespace tw {
namespace {

constexpr size_t kMegabyte = 1024 * 1024;

// A block of one of the library allocator's two kinds.
struct Request {
  bool image;
  int32_t width, height, bytesPerPixel;  // images
  uint32_t bytes;                        // raw blocks

  void* Take(MemoryAllocator* allocator) const {
    if (image) {
      uint8_t* pixels = nullptr;
      int32_t rowBytes = 0;
      return AllocImageBuffer(allocator, &pixels, width, height, bytesPerPixel, &rowBytes) ? pixels : nullptr;
    }
    void* block = nullptr;
    return AllocRawBlock(allocator, &block, bytes) ? block : nullptr;
  }
  void Give(MemoryAllocator* allocator, void* block) const {
    if (image) {
      FreeImageBuffer(allocator, static_cast<uint8_t*>(block));
    } else {
      FreeRawBlock(allocator, block);
    }
  }
  size_t Bytes() const { return image ? static_cast<size_t>(height) * ((width * bytesPerPixel + 31) / 32 * 32) : bytes; }
};

Request Image(int32_t width, int32_t height, int32_t bytesPerPixel) { return {true, width, height, bytesPerPixel, 0}; }
Request Raw(uint32_t bytes) { return {false, 0, 0, 0, bytes}; }

class BlockCache : public ::testing::Test {
 protected:
  void SetUp() override { EmptyBlockCache(); }
  void TearDown() override { EmptyBlockCache(); }
};

TEST_F(BlockCache, AFreedBlockServesTheNextRequestOfItsSizeOnly) {
  const Request requests[] = {Image(256, 256, 4), Image(512, 200, 1), Image(64, 64, 16), Raw(300000)};
  for (const Request& r : requests) {
    EmptyBlockCache();
    MemoryAllocator render(nullptr);
    void* first = r.Take(&render);
    void* second = r.Take(&render);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    r.Give(&render, first);
    EXPECT_EQ(BlockCacheBytes(), r.Bytes());
    // Another size does not take it; the same size does, while the other
    // block stays in use.
    Request other = r;
    if (other.image) {
      other.height += 1;
    } else {
      other.bytes += 1;
    }
    void* third = other.Take(&render);
    EXPECT_NE(third, first);
    void* fourth = r.Take(&render);
    EXPECT_EQ(fourth, first);
    EXPECT_NE(fourth, second);
    EXPECT_EQ(BlockCacheBytes(), 0u);
    other.Give(&render, third);
    r.Give(&render, second);
    r.Give(&render, fourth);
  }
  // Small blocks stay with the heap.
  EmptyBlockCache();
  {
    MemoryAllocator render(nullptr);
    Image(16, 16, 4).Give(&render, Image(16, 16, 4).Take(&render));
    Raw(1000).Give(&render, Raw(1000).Take(&render));
  }
  EXPECT_EQ(BlockCacheBytes(), 0u);
}

// Renders on several threads take and give back blocks of the same sizes:
// no block is ever held by two of them at once, and each keeps what it wrote.
TEST_F(BlockCache, NoBlockIsInUseTwiceAcrossThreads) {
  const Request requests[] = {Image(256, 256, 4), Image(256, 256, 4), Raw(262144)};
  std::mutex lock;
  std::set<void*> live;
  bool twice = false, overwritten = false;
  auto render = [&](uint8_t stamp) {
    for (int32_t frame = 0; frame < 150; ++frame) {
      MemoryAllocator allocator(nullptr);
      void* blocks[3] = {};
      for (int32_t i = 0; i < 3; ++i) {
        blocks[i] = requests[i].Take(&allocator);
        if (!blocks[i]) continue;
        std::memset(blocks[i], stamp + i, requests[i].Bytes());
        std::lock_guard<std::mutex> hold(lock);
        twice |= !live.insert(blocks[i]).second;
      }
      std::this_thread::yield();
      for (int32_t i = 0; i < 3; ++i) {
        if (!blocks[i]) continue;
        const auto* bytes = static_cast<const uint8_t*>(blocks[i]);
        for (size_t b = 0; b < requests[i].Bytes(); b += 4093) overwritten |= bytes[b] != static_cast<uint8_t>(stamp + i);
        {
          std::lock_guard<std::mutex> hold(lock);
          live.erase(blocks[i]);
        }
        requests[i].Give(&allocator, blocks[i]);
      }
    }
  };
  std::vector<std::thread> threads;
  for (uint8_t t = 0; t < 4; ++t) threads.emplace_back(render, static_cast<uint8_t>(t * 16));
  for (std::thread& t : threads) t.join();
  EXPECT_FALSE(twice);
  EXPECT_FALSE(overwritten);
  EXPECT_GT(BlockCacheBytes(), 0u);
}

// The heap behind the aligned allocators, counting the blocks it has out.
struct CountingHeap {
  static std::mutex lock;
  static std::set<void*> out;
  static void* Allocate(size_t bytes) {
    void* block = std::malloc(bytes);
    std::lock_guard<std::mutex> hold(lock);
    if (block) out.insert(block);
    return block;
  }
  static void Release(void* block) {
    {
      std::lock_guard<std::mutex> hold(lock);
      out.erase(block);
    }
    std::free(block);
  }
};
std::mutex CountingHeap::lock;
std::set<void*> CountingHeap::out;

class Library : public DLLDependentObject {};

TEST_F(BlockCache, TheLastLibraryObjectTakesTheCacheWithIt) {
  ASSERT_EQ(LiveObjectCount(), 0);
  const prim::MemoryHookTable saved = prim::MemoryHooks;
  prim::MemoryHooks.allocate = CountingHeap::Allocate;
  prim::MemoryHooks.release = CountingHeap::Release;
  auto* first = new Library();
  auto* second = new Library();
  {
    MemoryAllocator render(nullptr);
    for (const Request& r : {Image(300, 300, 4), Image(300, 300, 4), Raw(500000)}) r.Give(&render, r.Take(&render));
  }
  EXPECT_EQ(BlockCacheBytes(), 300u * 1216 + 500000);
  EXPECT_EQ(CountingHeap::out.size(), 1u);
  delete first;
  EXPECT_GT(BlockCacheBytes(), 0u);
  delete second;
  EXPECT_EQ(BlockCacheBytes(), 0u);
  EXPECT_TRUE(CountingHeap::out.empty());
  prim::MemoryHooks = saved;
}

// The primitives' work memory (the median's rows and column histograms, the
// dilation's state) once the library has started them: what the first call
// took serves the second, no block is lost, and emptying the cache frees it.
TEST_F(BlockCache, ThePrimitivesWorkMemoryServesTheirNextCall) {
  const prim::MemoryHookTable savedHeap = prim::MemoryHooks;
  const prim::WorkMemoryHookTable savedWork = prim::WorkMemoryHooks;
  prim::MemoryHooks.allocate = CountingHeap::Allocate;
  prim::MemoryHooks.release = CountingHeap::Release;
  StartImagePrimitives();
  const struct {
    const char* name;
    bool (*filter)(ImageBuffer*);
  } calls[] = {
      {"median", [](ImageBuffer* image) { return MedianFilter(image, image, 18, 18); }},
      {"dilation", [](ImageBuffer* image) { return DilateEllipse(image, image, 41, 41); }},
  };
  for (const auto& call : calls) {
    ImageBuffer image;
    ASSERT_TRUE(image.Allocate(1920, 40, 4, nullptr, kFormatBgra8, false));
    std::memset(image.data, 0x5A, static_cast<size_t>(image.rowBytes) * image.height);
    ASSERT_TRUE(call.filter(&image)) << call.name;
    EXPECT_GT(BlockCacheBytes(), 0u) << call.name;
    const std::set<void*> heapAfterFirst = CountingHeap::out;
    ASSERT_TRUE(call.filter(&image)) << call.name;
    EXPECT_EQ(CountingHeap::out, heapAfterFirst) << call.name;
    image.Release();
    EmptyBlockCache();
    EXPECT_EQ(BlockCacheBytes(), 0u) << call.name;
    EXPECT_TRUE(CountingHeap::out.empty()) << call.name;
  }
  prim::WorkMemoryHooks = savedWork;
  prim::MemoryHooks = savedHeap;
}

TEST_F(BlockCache, HoldsWhatTheLastFewRendersNeededAndNeverMoreThanTheLimit) {
  // A render of blocks of one size, `held` of them at once.
  auto run = [](const Request& r, int32_t held) {
    MemoryAllocator render(nullptr);
    std::vector<void*> blocks;
    for (int32_t i = 0; i < held; ++i) blocks.push_back(r.Take(&render));
    for (void* b : blocks) r.Give(&render, b);
    // The same again, one at a time: served from the cache.
    r.Give(&render, r.Take(&render));
  };
  const Request megabyte = Image(1024, 256, 4), eight = Image(2048, 1024, 4);
  run(megabyte, 3);
  EXPECT_EQ(BlockCacheBytes(), 3 * kMegabyte);
  EXPECT_EQ(BlockCacheCap(), 3 * kMegabyte);

  // A render that needs more than the limit keeps only the limit.
  run(eight, 18);
  EXPECT_EQ(BlockCacheCap(), kBlockCacheLimit);
  EXPECT_LE(BlockCacheBytes(), kBlockCacheLimit);
  EXPECT_GE(BlockCacheBytes(), kBlockCacheLimit - 8 * kMegabyte);

  // It is remembered for the few renders after it, then forgotten.
  for (int32_t i = 1; i < kRendersRemembered; ++i) {
    run(megabyte, 1);
    EXPECT_EQ(BlockCacheCap(), kBlockCacheLimit) << i;
  }
  run(megabyte, 1);
  EXPECT_EQ(BlockCacheCap(), kMegabyte);
  EXPECT_EQ(BlockCacheBytes(), kMegabyte);

  // Blocks of a new size push out the least recently used ones: the cache
  // and the blocks in use stay within what the renders needed.
  {
    MemoryAllocator render(nullptr);
    void* other = Raw(static_cast<uint32_t>(kMegabyte)).Take(&render);
    EXPECT_EQ(BlockCacheBytes(), 0u);
    Raw(static_cast<uint32_t>(kMegabyte)).Give(&render, other);
  }
}

TEST_F(BlockCache, AHostAllocatorServesEveryRequestItself) {
  testing::FakeMemoryAllocator hostAllocator;
  testing::FakeVideoHost host;
  host.allocator = &hostAllocator;
  for (int32_t frame = 0; frame < 2; ++frame) {
    MemoryAllocator render(&host);
    for (const Request& r : {Image(512, 512, 4), Raw(400000)}) r.Give(&render, r.Take(&render));
  }
  EXPECT_EQ(hostAllocator.imagesServed, 2);
  EXPECT_EQ(hostAllocator.blocksServed, 2);
  EXPECT_EQ(hostAllocator.OutstandingImages() + hostAllocator.OutstandingBlocks(), 0);
  EXPECT_EQ(BlockCacheBytes(), 0u);
}

}  // namespace
}  // namespace tw
