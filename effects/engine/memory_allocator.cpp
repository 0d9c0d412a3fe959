#include "effects/engine/memory_allocator.h"

#include <cstdlib>

#include "effects/engine/block_cache.h"
#include "primitives/core/memory.h"

namespace tw {

MemoryAllocator::MemoryAllocator(IVideoHost* host) {
  BlockCacheRenderBegins();
  if (!host) return;
  void* answer = nullptr;
  host->QueryInterface(kIidIMemoryAllocator, &answer);
  host_ = static_cast<IMemoryAllocator*>(answer);
}

MemoryAllocator::~MemoryAllocator() {
  if (host_) {
    host_->Release();
    host_ = nullptr;
  }
  BlockCacheRenderEnds();
}

namespace {

IMemoryAllocator* HostOf(MemoryAllocator* allocator) {
  return allocator ? allocator->HostAllocator() : nullptr;
}

uint8_t* LibraryImage(int32_t width, int32_t height, int32_t bytesPerPixel, int32_t* rowBytes) {
  switch (bytesPerPixel) {
    case 1:
      return prim::ImageMalloc_8u_C1(width, height, rowBytes);
    case 2:
      return prim::ImageMalloc_8u_C2(width, height, rowBytes);
    case 3:
      return prim::ImageMalloc_8u_C3(width, height, rowBytes);
    case 4:
      return prim::ImageMalloc_8u_C4(width, height, rowBytes);
    case 16:
      return reinterpret_cast<uint8_t*>(prim::ImageMalloc_32f_C4(width, height, rowBytes));
    default:
      return nullptr;
  }
}

}  // namespace

bool AllocImageBuffer(MemoryAllocator* allocator, uint8_t** pixels, int32_t width, int32_t height,
                      int32_t bytesPerPixel, int32_t* rowBytes) {
  if (!pixels || !rowBytes || width < 1 || height < 1 || bytesPerPixel < 1) return false;
  *pixels = nullptr;
  IMemoryAllocator* host = HostOf(allocator);
  if (!host) {
    // Earlier renders' blocks first: a fresh block costs a page fault for
    // every page the render touches. The row bytes are the aligned
    // allocators' own.
    const int64_t row = prim::ImageRowStep(width, bytesPerPixel);
    const bool known = bytesPerPixel <= 4 || bytesPerPixel == 16;
    if (!known || row > prim::kMaxAllocationBytes) {
      *pixels = LibraryImage(width, height, bytesPerPixel, rowBytes);
    } else {
      *rowBytes = static_cast<int32_t>(row);
      *pixels = CachedOrNewImage(*rowBytes, height, [&] { return LibraryImage(width, height, bytesPerPixel, rowBytes); });
    }
    return *pixels != nullptr;
  }
  int32_t hostRowBytes = 0;
  host->AllocImage(pixels, width, height, bytesPerPixel, &hostRowBytes);
  if (!*pixels) return false;
  // Rows shorter than a row of pixels would make every routine write into
  // the next row and past the buffer's end, and pixels of whole 32-bit words
  // (floats among them) on rows that are not would be read misaligned: such a
  // buffer is given back.
  if (static_cast<int64_t>(hostRowBytes) < static_cast<int64_t>(width) * bytesPerPixel ||
      (bytesPerPixel % 4 == 0 && (hostRowBytes % 4 != 0 || reinterpret_cast<uintptr_t>(*pixels) % 4 != 0))) {
    host->FreeImage(*pixels);
    *pixels = nullptr;
    return false;
  }
  *rowBytes = hostRowBytes;
  return true;
}

void FreeImageBuffer(MemoryAllocator* allocator, uint8_t* pixels) {
  if (!pixels) return;
  if (IMemoryAllocator* host = HostOf(allocator)) {
    host->FreeImage(pixels);
  } else {
    CacheOrFreeImage(pixels);
  }
}

bool AllocRawBlock(MemoryAllocator* allocator, void** block, uint32_t bytes) {
  if (!block || bytes == 0) return false;
  *block = nullptr;
  // Byte counts above the largest signed 32-bit count are refused everywhere.
  if (static_cast<int64_t>(bytes) > prim::kMaxAllocationBytes) return false;
  if (IMemoryAllocator* host = HostOf(allocator)) {
    host->Alloc(block, bytes);
  } else if (!(*block = TakeCachedBlock(bytes))) {
    *block = std::malloc(bytes);
    CacheNewBlock(*block, bytes);
  }
  return *block != nullptr;
}

void FreeRawBlock(MemoryAllocator* allocator, void* block) {
  if (!block) return;
  if (IMemoryAllocator* host = HostOf(allocator)) {
    host->Free(block);
  } else if (!GiveBackBlock(block)) {
    std::free(block);
  }
}

}  // namespace tw
