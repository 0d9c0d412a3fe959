// The library's cache of freed work blocks. A host's heap gives large blocks
// back to the system when they are freed (the Windows heap does, and so does
// wine's), so without it every work image of every frame arrives as fresh
// pages and the first touch of each page costs a fault. Blocks of the
// library's own allocators (images and raw blocks that no host allocator
// served) go back here instead and serve the next request of the same size.
//
// The cap suits a 32-bit host: the cache and the blocks in use together hold
// at most what the most demanding of the last few renders needed (of every
// block size, the most it had in use at once: what serves a render like it
// from the cache alone), and never more than 128 MB; blocks beyond it go
// back to the heap, the least recently used first. One lock guards the cache,
// so renders on several threads share it; a block handed out is in use until
// it is given back, and only then can it serve another request.
#pragma once
#include <cstddef>
#include <cstdint>

namespace tw {

// Blocks smaller than this stay with the heap, which keeps them itself.
constexpr size_t kSmallestCachedBlock = 64 * 1024;
// The most the cache and the blocks in use may hold.
constexpr size_t kBlockCacheLimit = 128u * 1024 * 1024;
// How many of the last renders the cap looks back on.
constexpr int32_t kRendersRemembered = 4;

// An image of the primitives' aligned image allocators (or any aligned
// block): `height` rows of `rowBytes`, the row bytes those allocators give it.
// Null when none is cached; then a new one comes from those allocators and is
// recorded with CacheNewImage. Blocks of one row size and height are alike
// whatever their pixels, and ImageFree frees any of them.
uint8_t* TakeCachedImage(int32_t rowBytes, int32_t height);
void CacheNewImage(void* pixels, int32_t rowBytes, int32_t height);
// Takes back an image that TakeCachedImage or CacheNewImage handed out and
// answers true; false (the caller frees it) for any other pixels.
bool GiveBackImage(void* pixels);

// The two together: a cached image, else `allocate()`'s, recorded.
template <typename Allocate>
auto CachedOrNewImage(int32_t rowBytes, int32_t height, Allocate allocate) -> decltype(allocate()) {
  using Pointer = decltype(allocate());
  if (uint8_t* cached = TakeCachedImage(rowBytes, height)) return reinterpret_cast<Pointer>(cached);
  Pointer pixels = allocate();
  CacheNewImage(pixels, rowBytes, height);
  return pixels;
}
// Gives an image back to the cache, or to the heap when it is not the cache's.
void CacheOrFreeImage(void* pixels);

// The primitives' own work memory (prim::WorkMemoryHooks, which the
// library's start points here): aligned blocks that a primitive takes and
// gives back within one call, kept as images of one row. Without it, the
// median's rows and histograms and the dilation's state would be fresh
// pages at every call.
void* TakeWorkBlock(int32_t bytes);
void GiveWorkBlock(void* block);

// The same for raw blocks of the C heap, by byte count.
void* TakeCachedBlock(size_t bytes);
void CacheNewBlock(void* block, size_t bytes);
bool GiveBackBlock(void* block);

// A render begins and ends: a render's need is measured from the first of
// the renders in flight to the last one's end.
void BlockCacheRenderBegins();
void BlockCacheRenderEnds();

// Frees every cached block and forgets the renders' needs: when the
// library's last object is released, and when the library is unloaded.
// Blocks in use stay theirs.
void EmptyBlockCache();

// What the cache holds now (cached, not in use) and what it may hold.
size_t BlockCacheBytes();
size_t BlockCacheCap();

}  // namespace tw
