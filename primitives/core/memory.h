// Aligned memory, image buffers, rounding and the block fills and copies that
// the primitives share.
#pragma once
#include <cstddef>
#include <cstdint>

#include "primitives/core/dispatch.h"

namespace prim {

// Process-wide heap functions behind the aligned allocators: the C run-time
// heap. Only allocate and release are used.
struct MemoryHookTable {
  void* (*allocate)(size_t bytes);
  void* (*allocateZeroed)(size_t count, size_t size);
  void* (*reallocate)(void* block, size_t bytes);
  void (*release)(void* block);
};
extern MemoryHookTable MemoryHooks;

// Largest byte count any allocation may ask the heap for.
constexpr int64_t kMaxAllocationBytes = 2147483647;

// Float (double or wider) to int32 toward zero, independent of the rounding
// mode; NaN and values outside int32 give -2147483648.
int32_t TruncToInt(double value);

// Every block starts at a multiple of 32; null for counts below 1 or when the
// heap refuses.
PRIM_DISPATCHED_RET(void*, AlignedMalloc, (int32_t count));
PRIM_FORWARDED_RET(float*, AlignedMallocFloats, (int32_t count));
uint16_t* AlignedMallocWords(int32_t count);
PRIM_FORWARDED_RET(void, AlignedFree, (void* block));

// The row bytes of an image buffer `width` pixels of `bytesPerPixel` wide:
// rows padded to a multiple of 32 bytes.
int64_t ImageRowStep(int32_t width, int32_t bytesPerPixel);

// Work memory that a primitive takes for itself and gives back before it
// returns (a morphology state: at its free): aligned as AlignedMalloc's,
// null for counts below 1 or beyond kMaxAllocationBytes, or when refused.
// It comes from AlignedMalloc unless a library that keeps freed blocks for
// later calls installs its own pair, before any primitive runs.
struct WorkMemoryHookTable {
  void* (*take)(int32_t bytes);
  void (*give)(void* block);
};
extern WorkMemoryHookTable WorkMemoryHooks;
void* TakeWorkMemory(int64_t bytes);
void GiveWorkMemory(void* block);

// Image buffers: rows padded to a multiple of 32 bytes; the step is written to
// *step (0 for a bad size, nothing for a null step pointer).
PRIM_DISPATCHED_RET(uint8_t*, ImageMalloc_8u_C1, (int32_t width, int32_t height, int32_t* step));
PRIM_DISPATCHED_RET(uint8_t*, ImageMalloc_8u_C2, (int32_t width, int32_t height, int32_t* step));
PRIM_DISPATCHED_RET(uint8_t*, ImageMalloc_8u_C3, (int32_t width, int32_t height, int32_t* step));
PRIM_DISPATCHED_RET(uint8_t*, ImageMalloc_8u_C4, (int32_t width, int32_t height, int32_t* step));
PRIM_DISPATCHED_RET(uint16_t*, ImageMalloc_16u_C1, (int32_t width, int32_t height, int32_t* step));
PRIM_DISPATCHED_RET(uint16_t*, ImageMalloc_16u_C2, (int32_t width, int32_t height, int32_t* step));
PRIM_DISPATCHED_RET(uint16_t*, ImageMalloc_16u_C3, (int32_t width, int32_t height, int32_t* step));
PRIM_DISPATCHED_RET(uint16_t*, ImageMalloc_16u_C4, (int32_t width, int32_t height, int32_t* step));
PRIM_DISPATCHED_RET(float*, ImageMalloc_32f_C4, (int32_t width, int32_t height, int32_t* step));
PRIM_DISPATCHED_RET(void, ImageFree, (void* image));

// Block fills and copies used inside the primitives. Source comes first.
void ZeroBytes(void* data, int32_t length);
void* CopyBytes(const void* source, void* destination, int32_t length);
Status ZeroBuffer(uint8_t* data, int32_t length);
Status CopyDwords(const int32_t* source, int32_t* destination, int32_t count);
Status CopyVectorChecked(const uint8_t* source, uint8_t* destination, int32_t length);

}  // namespace prim
