// The per-render allocator. A render makes one on its stack with its host;
// when the host offers an IMemoryAllocator, every image and raw block the
// render takes through it comes from the host (with no fallback when the host
// refuses), otherwise from the primitives' aligned image allocators and the C
// heap, through the library's cache of earlier renders' blocks
// (block_cache.h). Images must be released before the allocator that served
// them.
#pragma once
#include <cstdint>

#include "effects/engine/contracts.h"

namespace tw {

class MemoryAllocator {
 public:
  // Asks the host (may be null) once for its allocator; the answer code is
  // not looked at, only whether a pointer came back.
  explicit MemoryAllocator(IVideoHost* host);
  // Gives back the host allocator's reference.
  virtual ~MemoryAllocator();
  MemoryAllocator(const MemoryAllocator&) = delete;
  MemoryAllocator& operator=(const MemoryAllocator&) = delete;

  IMemoryAllocator* HostAllocator() const { return host_; }

 private:
  IMemoryAllocator* host_ = nullptr;
};

// An image buffer of `height` rows of *rowBytes each. False, touching nothing,
// for null out-pointers or a size or pixel size below 1; otherwise *pixels is
// set to null first. A null allocator serves from the library's own heap.
bool AllocImageBuffer(MemoryAllocator* allocator, uint8_t** pixels, int32_t width, int32_t height,
                      int32_t bytesPerPixel, int32_t* rowBytes);
void FreeImageBuffer(MemoryAllocator* allocator, uint8_t* pixels);

// A raw block; false for a null out-pointer or a count of 0.
bool AllocRawBlock(MemoryAllocator* allocator, void** block, uint32_t bytes);
void FreeRawBlock(MemoryAllocator* allocator, void* block);

}  // namespace tw
