/*
 * Hands out 32-byte-aligned blocks and row-padded image buffers from the hooked heap, plus the
 * checked fills and copies the primitives share. AllocAligned asks the heap for extra bytes,
 * rounds up past a pointer-sized header and stores the heap address there, so AlignedFree can
 * recover it. AllocImage pads each row with ImageRowStep and takes one aligned block for all rows.
 * Work memory passes through a replaceable hook pair that defaults to the AlignedMalloc entry and
 * AlignedFree. The Status wrappers check pointers and sizes before calling the raw fill and copy.
 */
#include "primitives/core/memory.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace prim {

MemoryHookTable MemoryHooks = {std::malloc, std::calloc, std::realloc, std::free};

int32_t TruncToInt(double value) {
  // The conversion truncates whatever the rounding mode; the range test keeps
  // NaN and huge values away from an undefined cast.
  if (!(value > -2147483649.0 && value < 2147483648.0)) return INT32_MIN;
  return static_cast<int32_t>(value);
}

int64_t ImageRowStep(int32_t width, int32_t bytesPerPixel) {
  // The product is formed in 64 bits, so it cannot overflow. Example: width 3 at 3 bytes per pixel
  // gives 9, plus 31 is 40, masked down to 32; a 33-byte row gives 64.
  return (static_cast<int64_t>(width) * bytesPerPixel + 31) & ~int64_t{31};
}

namespace {

// The heap address is kept in the pointer-sized word just before the block,
// which starts at the first multiple of 32 past that word: the heap is asked for
// the pointer size plus 32 bytes more than the caller wants (36 on 32-bit builds).
constexpr int64_t kPointer = static_cast<int64_t>(sizeof(void*));
constexpr int64_t kExtra = kPointer + 32;

void* AllocAligned(int64_t count, int64_t elementSize) {
  if (count < 1) return nullptr;
  // With an int32 count and an element size of at most 4, this product fits in 64 bits. The limit
  // check then rejects anything the heap size type could not hold.
  const int64_t bytes = count * elementSize + kExtra;
  if (bytes > kMaxAllocationBytes) return nullptr;
  void* heap = MemoryHooks.allocate(static_cast<size_t>(bytes));
  if (!heap) return nullptr;
  // The offset from heap to start is between kPointer and kPointer + 31, and kExtra covers it.
  // Example on 64-bit: heap 0x1000 gives 0x1000 + 39 = 0x1027, masked to 0x1020, so the header
  // sits at 0x1018.
  const uintptr_t start =
      (reinterpret_cast<uintptr_t>(heap) + static_cast<uintptr_t>(kPointer + 31)) & ~uintptr_t{31};
  void* block = reinterpret_cast<void*>(start);
  std::memcpy(static_cast<char*>(block) - sizeof(void*), &heap, sizeof(void*));
  return block;
}

void* AllocImage(int32_t width, int32_t height, int32_t bytesPerPixel, int32_t* step) {
  if (!step) return nullptr;
  if (width < 1 || height < 1) {
    *step = 0;
    return nullptr;
  }
  const int64_t rowStep = ImageRowStep(width, bytesPerPixel);
  // Only the row step is checked here. Its product with the height is limited by the byte check
  // inside AllocAligned.
  if (rowStep > kMaxAllocationBytes) {
    *step = 0;
    return nullptr;
  }
  *step = static_cast<int32_t>(rowStep);
  return AllocAligned(rowStep * height, 1);
}

}  // namespace

namespace generic {

void* AlignedMalloc(int32_t count) { return AllocAligned(count, 1); }
float* AlignedMallocFloats(int32_t count) { return static_cast<float*>(AllocAligned(count, 4)); }

void AlignedFree(void* block) {
  if (!block) return;
  void* heap;
  // This reads the header that AllocAligned wrote. The block must therefore come from these
  // allocators, not straight from the heap.
  std::memcpy(&heap, static_cast<char*>(block) - sizeof(void*), sizeof(void*));
  MemoryHooks.release(heap);
}

void ImageFree(void* image) { AlignedFree(image); }

uint8_t* ImageMalloc_8u_C1(int32_t w, int32_t h, int32_t* step) {
  return static_cast<uint8_t*>(AllocImage(w, h, 1, step));
}
uint8_t* ImageMalloc_8u_C2(int32_t w, int32_t h, int32_t* step) {
  return static_cast<uint8_t*>(AllocImage(w, h, 2, step));
}
uint8_t* ImageMalloc_8u_C3(int32_t w, int32_t h, int32_t* step) {
  return static_cast<uint8_t*>(AllocImage(w, h, 3, step));
}
uint8_t* ImageMalloc_8u_C4(int32_t w, int32_t h, int32_t* step) {
  return static_cast<uint8_t*>(AllocImage(w, h, 4, step));
}
uint16_t* ImageMalloc_16u_C1(int32_t w, int32_t h, int32_t* step) {
  return static_cast<uint16_t*>(AllocImage(w, h, 2, step));
}
uint16_t* ImageMalloc_16u_C2(int32_t w, int32_t h, int32_t* step) {
  return static_cast<uint16_t*>(AllocImage(w, h, 4, step));
}
uint16_t* ImageMalloc_16u_C3(int32_t w, int32_t h, int32_t* step) {
  return static_cast<uint16_t*>(AllocImage(w, h, 6, step));
}
uint16_t* ImageMalloc_16u_C4(int32_t w, int32_t h, int32_t* step) {
  return static_cast<uint16_t*>(AllocImage(w, h, 8, step));
}
float* ImageMalloc_32f_C4(int32_t w, int32_t h, int32_t* step) {
  return static_cast<float*>(AllocImage(w, h, 16, step));
}

}  // namespace generic

uint16_t* AlignedMallocWords(int32_t count) {
  return static_cast<uint16_t*>(AllocAligned(count, 2));
}

// The defaults go through the AlignedMalloc entry and AlignedFree, so blocks given back are freed
// by reading their header.
WorkMemoryHookTable WorkMemoryHooks = {[](int32_t bytes) { return AlignedMalloc(bytes); },
                                       [](void* block) { AlignedFree(block); }};

void* TakeWorkMemory(int64_t bytes) {
  // The range is tested before narrowing to int32, so take never receives a truncated count.
  return bytes >= 1 && bytes <= kMaxAllocationBytes ? WorkMemoryHooks.take(static_cast<int32_t>(bytes)) : nullptr;
}

void GiveWorkMemory(void* block) {
  if (block) WorkMemoryHooks.give(block);
}

void ZeroBytes(void* data, int32_t length) {
  if (length < 1) return;
  std::memset(data, 0, static_cast<size_t>(length));
}

void* CopyBytes(const void* source, void* destination, int32_t length) {
  if (length > 0) std::memcpy(destination, source, static_cast<size_t>(length));
  return destination;
}

Status ZeroBuffer(uint8_t* data, int32_t length) {
  if (!data) return StatusNullPointer;
  if (length < 1) return StatusSizeError;
  ZeroBytes(data, length);
  return StatusOk;
}

Status CopyDwords(const int32_t* source, int32_t* destination, int32_t count) {
  if (!source || !destination) return StatusNullPointer;
  if (count < 1) return StatusSizeError;
  // The product is formed in 64 bits. Example: a count of 600,000,000 needs 2,400,000,000 bytes,
  // which is over the limit and gives StatusSizeError instead of an int32 overflow in count * 4.
  if (static_cast<int64_t>(count) * 4 > kMaxAllocationBytes) return StatusSizeError;
  CopyBytes(source, destination, count * 4);
  return StatusOk;
}

Status CopyVectorChecked(const uint8_t* source, uint8_t* destination, int32_t length) {
  if (!source || !destination) return StatusNullPointer;
  if (length < 1) return StatusSizeError;
  CopyBytes(source, destination, length);
  return StatusOk;
}

}  // namespace prim
