/*
 * Tests the aligned and image allocators, the checked and unchecked copy and fill helpers, and
 * TruncToInt. The fixture swaps MemoryHooks for HeapSpy in SetUp and restores the saved table in
 * TearDown. While a fixture test runs, each heap request and release the allocators make through
 * the hooks is recorded, and each test starts with empty records. Tests outside the fixture leave
 * the hooks alone.
 */
#include "primitives/core/memory.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace prim {
namespace {

// Records what the aligned allocators ask of the heap.
struct HeapSpy {
  // Byte counts of each allocate call, in order; the tests clear it before each allocation they
  // measure.
  static inline std::vector<size_t> requests;
  static inline int releases = 0;
  static void* Allocate(size_t bytes) {
    requests.push_back(bytes);
    return std::malloc(bytes);
  }
  static void Release(void* block) {
    ++releases;
    std::free(block);
  }
};

class MemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = MemoryHooks;
    HeapSpy::requests.clear();
    HeapSpy::releases = 0;
    MemoryHooks.allocate = HeapSpy::Allocate;
    MemoryHooks.release = HeapSpy::Release;
  }
  void TearDown() override { MemoryHooks = saved_; }
  MemoryHookTable saved_;
};

// The heap request for n payload bytes is n + kExtra, e.g. 40 + 40 = 80 for ten floats on a 64-bit
// build.
constexpr size_t kExtra = sizeof(void*) + 32;  // 36 on 32-bit builds

TEST_F(MemoryTest, CountsBelowOneNeverReachTheHeap) {
  // Zero and negative counts return null without calling the heap, and freeing null releases
  // nothing.
  EXPECT_EQ(AlignedMalloc(0), nullptr);
  EXPECT_EQ(AlignedMalloc(-1), nullptr);
  EXPECT_EQ(AlignedMallocFloats(0), nullptr);
  EXPECT_EQ(AlignedMallocWords(-5), nullptr);
  EXPECT_TRUE(HeapSpy::requests.empty());
  AlignedFree(nullptr);
  ImageFree(nullptr);
  EXPECT_EQ(HeapSpy::releases, 0);
}

TEST_F(MemoryTest, BlocksAreAlignedAndReleasedThroughTheHeap) {
  struct Case {
    void* (*allocate)(int32_t);
    int32_t count;
    size_t bytes;
  };
  const Case cases[] = {
      {[](int32_t n) { return AlignedMalloc(n); }, 1, 1},
      {[](int32_t n) { return static_cast<void*>(AlignedMallocFloats(n)); }, 10, 40},
      {[](int32_t n) { return static_cast<void*>(AlignedMallocWords(n)); }, 7, 14},
      {[](int32_t n) { return AlignedMalloc(n); }, 1000, 1000},
  };
  for (const Case& c : cases) {
    HeapSpy::requests.clear();
    void* block = c.allocate(c.count);
    ASSERT_NE(block, nullptr);
    // Each block starts on a 32-byte boundary and comes from a single heap request.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 32, 0u);
    ASSERT_EQ(HeapSpy::requests.size(), 1u);
    EXPECT_EQ(HeapSpy::requests[0], c.bytes + kExtra);
    std::memset(block, 0xAB, c.bytes);  // every byte asked for is writable
    AlignedFree(block);
  }
  // There is one release per AlignedFree, so each of the four blocks went back through the hook.
  EXPECT_EQ(HeapSpy::releases, 4);
}

TEST_F(MemoryTest, RequestsAbove2GiBAreRefusedWithoutWrapping) {
  // 0x20000000 floats is 2^31 bytes, one past INT32_MAX, so the limit must be checked before the
  // byte count can wrap; 65536 by 65536 pixels of 16 bytes is far past it too.
  EXPECT_EQ(AlignedMallocFloats(0x20000000), nullptr);  // 2 GiB exactly
  EXPECT_EQ(AlignedMallocFloats(INT32_MAX), nullptr);   // would wrap in 32 bits
  EXPECT_EQ(AlignedMalloc(INT32_MAX), nullptr);
  int32_t step = -1;
  EXPECT_EQ(ImageMalloc_32f_C4(65536, 65536, &step), nullptr);
  EXPECT_TRUE(HeapSpy::requests.empty());
}

TEST_F(MemoryTest, ImageStepsArePaddedTo32Bytes) {
  struct Case {
    void* (*allocate)(int32_t, int32_t, int32_t*);
    int32_t width, height, step;
  };
  const Case cases[] = {
      {[](int32_t w, int32_t h, int32_t* s) -> void* { return ImageMalloc_8u_C3(w, h, s); }, 11, 2, 64},
      {[](int32_t w, int32_t h, int32_t* s) -> void* { return ImageMalloc_8u_C3(w, h, s); }, 1, 1, 32},
      {[](int32_t w, int32_t h, int32_t* s) -> void* { return ImageMalloc_32f_C4(w, h, s); }, 2, 5, 32},
      {[](int32_t w, int32_t h, int32_t* s) -> void* { return ImageMalloc_32f_C4(w, h, s); }, 3, 5, 64},
      {[](int32_t w, int32_t h, int32_t* s) -> void* { return ImageMalloc_8u_C1(w, h, s); }, 33, 1, 64},
      {[](int32_t w, int32_t h, int32_t* s) -> void* { return ImageMalloc_8u_C2(w, h, s); }, 16, 1, 32},
      {[](int32_t w, int32_t h, int32_t* s) -> void* { return ImageMalloc_16u_C1(w, h, s); }, 17, 1, 64},
      {[](int32_t w, int32_t h, int32_t* s) -> void* { return ImageMalloc_8u_C4(w, h, s); }, 9, 3, 64},
      {[](int32_t w, int32_t h, int32_t* s) -> void* { return ImageMalloc_16u_C2(w, h, s); }, 8, 3, 32},
      {[](int32_t w, int32_t h, int32_t* s) -> void* { return ImageMalloc_16u_C3(w, h, s); }, 6, 2, 64},
      {[](int32_t w, int32_t h, int32_t* s) -> void* { return ImageMalloc_16u_C4(w, h, s); }, 5, 2, 64},
  };
  for (const Case& c : cases) {
    HeapSpy::requests.clear();
    int32_t step = 0;
    void* image = c.allocate(c.width, c.height, &step);
    ASSERT_NE(image, nullptr);
    // The step is the row's bytes rounded up to a multiple of 32: 11 pixels of 3 bytes is 33
    // bytes, so 64; 2 pixels of 16 bytes is exactly 32.
    EXPECT_EQ(step, c.step) << c.width << "x" << c.height;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(image) % 32, 0u);
    ASSERT_EQ(HeapSpy::requests.size(), 1u);
    // The heap request is the whole padded image, step times height, plus kExtra.
    EXPECT_EQ(HeapSpy::requests[0], static_cast<size_t>(c.step) * c.height + kExtra);
    ImageFree(image);
  }
}

TEST_F(MemoryTest, ImageAllocatorsRefuseBadSizes) {
  int32_t step = 77;
  EXPECT_EQ(ImageMalloc_8u_C4(0, 10, &step), nullptr);
  // A refused size sets the step to 0 rather than leaving the caller's value.
  EXPECT_EQ(step, 0);
  step = 77;
  EXPECT_EQ(ImageMalloc_8u_C4(10, -1, &step), nullptr);
  EXPECT_EQ(step, 0);
  // A null step pointer is refused as well, still without a heap request.
  EXPECT_EQ(ImageMalloc_8u_C4(10, 10, nullptr), nullptr);
  EXPECT_TRUE(HeapSpy::requests.empty());
}

TEST_F(MemoryTest, RefusedHeapKeepsTheComputedStep) {
  MemoryHooks.allocate = [](size_t) -> void* { return nullptr; };
  int32_t step = 0;
  EXPECT_EQ(ImageMalloc_8u_C4(9, 3, &step), nullptr);
  // When the heap returns null, the step is still reported: 9 pixels of 4 bytes is 36 bytes,
  // padded to 64.
  EXPECT_EQ(step, 64);
}

TEST(CheckedCopies, CheckPointersBeforeSizes) {
  uint8_t a[16] = {}, b[16] = {};
  // A null pointer is reported ahead of a zero length, and zero or negative lengths are size
  // errors for these checked forms.
  EXPECT_EQ(ZeroBuffer(nullptr, 0), StatusNullPointer);
  EXPECT_EQ(ZeroBuffer(a, 0), StatusSizeError);
  EXPECT_EQ(CopyDwords(nullptr, reinterpret_cast<int32_t*>(b), 0), StatusNullPointer);
  EXPECT_EQ(CopyDwords(reinterpret_cast<int32_t*>(a), reinterpret_cast<int32_t*>(b), 0),
            StatusSizeError);
  EXPECT_EQ(CopyVectorChecked(a, nullptr, 3), StatusNullPointer);
  EXPECT_EQ(CopyVectorChecked(a, b, -1), StatusSizeError);
}

TEST(CheckedCopies, CopyExactlyTheirLength) {
  alignas(4) uint8_t source[16], dwords[16], bytes[16];
  for (int i = 0; i < 16; ++i) source[i] = static_cast<uint8_t>(i + 1);
  std::memset(dwords, 0xEE, 16);
  std::memset(bytes, 0xEE, 16);
  EXPECT_EQ(CopyDwords(reinterpret_cast<const int32_t*>(source), reinterpret_cast<int32_t*>(dwords), 3),
            StatusOk);
  EXPECT_EQ(CopyVectorChecked(source, bytes, 3), StatusOk);
  for (int i = 0; i < 16; ++i) {
    // Three dwords are 12 bytes while three bytes are 3, and nothing past either length may
    // change.
    EXPECT_EQ(dwords[i], i < 12 ? source[i] : 0xEE);
    EXPECT_EQ(bytes[i], i < 3 ? source[i] : 0xEE);
  }
}

TEST(UncheckedFills, TouchExactlyTheirBytes) {
  alignas(4) uint8_t buffer[96], source[96];
  for (int i = 0; i < 96; ++i) source[i] = static_cast<uint8_t>(200 - i);
  std::memset(buffer, 0x5A, sizeof buffer);
  // Starting one byte in with a length of 70 exercises an unaligned start and an uneven length.
  ZeroBytes(buffer + 1, 70);
  for (int i = 0; i < 96; ++i) EXPECT_EQ(buffer[i], (i >= 1 && i < 71) ? 0 : 0x5A) << i;

  std::memset(buffer, 0x5A, sizeof buffer);
  EXPECT_EQ(CopyBytes(source + 3, buffer + 1, 70), buffer + 1);
  // Destination offset 1 pairs with source offset 3, so buffer[i] holds source[i + 2]; CopyBytes
  // returns the destination.
  for (int i = 0; i < 96; ++i) EXPECT_EQ(buffer[i], (i >= 1 && i < 71) ? source[i + 2] : 0x5A) << i;

  ZeroBytes(buffer, 0);
  // Zero and negative counts are accepted, and CopyBytes still returns the destination.
  EXPECT_EQ(CopyBytes(source, buffer, -3), buffer);
}

TEST(TruncToInt, RoundsTowardZeroWhateverTheMode) {
  const struct {
    double value;
    int32_t expected;
  } cases[] = {
      {2.999, 2}, {2.9, 2}, {-2.9, -2}, {-0.5, 0}, {-2.5, -2}, {0.0, 0},
      {2147483647.0, 2147483647}, {-2147483648.0, INT32_MIN}, {-2147483648.9, INT32_MIN},
      {3e9, INT32_MIN}, {-3e9, INT32_MIN}, {2147483648.0, INT32_MIN},
      {std::numeric_limits<double>::quiet_NaN(), INT32_MIN},
      {std::numeric_limits<double>::infinity(), INT32_MIN},
  };
  // Out-of-range, NaN and infinite inputs all give INT32_MIN, while -2147483648.9 truncates to
  // INT32_MIN as an in-range result. Results must not depend on the rounding mode, and TruncToInt
  // must leave the mode as it found it.
  for (int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD}) {
    std::fesetround(mode);
    for (const auto& c : cases) EXPECT_EQ(TruncToInt(c.value), c.expected) << c.value;
    EXPECT_EQ(std::fegetround(), mode);
  }
  // Restores the default mode so later tests do not run under FE_DOWNWARD.
  std::fesetround(FE_TONEAREST);
}

}  // namespace
}  // namespace prim
