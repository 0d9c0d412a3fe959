#include "effects/engine/block_cache.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

#include "primitives/core/memory.h"

namespace tw {
namespace {

struct Block {
  void* data;
  size_t bytes;
  // Images: their size; raw blocks have 0 rows.
  int32_t rowBytes, height;

  bool Matches(int32_t row, int32_t rows, size_t rawBytes) const {
    return rows == 0 ? height == 0 && bytes == rawBytes : rowBytes == row && height == rows;
  }
};

void FreeBlock(const Block& block) {
  if (block.height == 0) {
    std::free(block.data);
  } else {
    prim::ImageFree(block.data);
  }
}

class Cache {
 public:
  // A cached block of that size, moved to the blocks in use; on a miss, the
  // least recently used cached blocks that leave no room for a new one of
  // `bytes` under the cap are moved to `evicted`, for the caller to free.
  bool Take(int32_t rowBytes, int32_t height, size_t bytes, Block* out, std::vector<Block>* evicted) {
    std::lock_guard<std::mutex> hold(lock_);
    for (size_t i = cached_.size(); i-- > 0;) {
      if (!cached_[i].Matches(rowBytes, height, bytes)) continue;
      *out = cached_[i];
      cached_.erase(cached_.begin() + static_cast<ptrdiff_t>(i));
      cachedBytes_ -= out->bytes;
      Use(*out);
      return true;
    }
    // The new block raises the need when more of its size are in use at once
    // than ever before in this spell.
    const Block wanted = {nullptr, bytes, rowBytes, height};
    const SizeUse* use = FindUse(wanted);
    const size_t cap = Cap(need_ + (!use || use->inUse == use->most ? bytes : 0));
    EvictUntil(cap > bytes + inUseBytes_ ? cap - bytes - inUseBytes_ : 0, evicted);
    return false;
  }

  // A new block from the heap, in use from now on. Untracked when the
  // record cannot be made (as a cached block can be): it then goes back to
  // the heap when freed.
  void Track(const Block& block) {
    std::lock_guard<std::mutex> hold(lock_);
    Use(block);
  }

  // True when the block is cached; false, for the caller to free it, when it
  // is not one in use or does not fit under the cap.
  bool GiveBack(void* data, bool image, std::vector<Block>* evicted) {
    std::lock_guard<std::mutex> hold(lock_);
    auto found = std::find_if(inUse_.begin(), inUse_.end(), [&](const Block& b) { return b.data == data; });
    if (found == inUse_.end() || (found->height != 0) != image) return false;
    const Block block = *found;
    *found = inUse_.back();
    inUse_.pop_back();
    Unuse(block);
    const size_t cap = Cap();
    if (block.bytes + inUseBytes_ > cap) return false;
    try {
      cached_.push_back(block);
    } catch (const std::bad_alloc&) {
      return false;
    }
    // The least recently used first: the older blocks make room for this one.
    EvictUntil(cap - inUseBytes_ - block.bytes, evicted);
    cachedBytes_ += block.bytes;
    return true;
  }

  void RenderBegins() {
    std::lock_guard<std::mutex> hold(lock_);
    ++rendersInFlight_;
  }

  void RenderEnds(std::vector<Block>* evicted) {
    std::lock_guard<std::mutex> hold(lock_);
    if (rendersInFlight_ == 0 || --rendersInFlight_ > 0) return;
    needs_[nextNeed_] = need_;
    nextNeed_ = (nextNeed_ + 1) % kRendersRemembered;
    RestartNeed();
    const size_t cap = Cap();
    EvictUntil(cap > inUseBytes_ ? cap - inUseBytes_ : 0, evicted);
  }

  void Empty(std::vector<Block>* evicted) {
    std::lock_guard<std::mutex> hold(lock_);
    EvictUntil(0, evicted);
    std::fill(std::begin(needs_), std::end(needs_), 0);
    RestartNeed();
    // The records' own storage goes too, so that an unloaded library leaves
    // nothing on the heap.
    std::vector<Block>().swap(cached_);
    if (inUse_.empty()) {
      std::vector<Block>().swap(inUse_);
      std::vector<SizeUse>().swap(sizes_);
    }
  }

  size_t CachedBytes() {
    std::lock_guard<std::mutex> hold(lock_);
    return cachedBytes_;
  }

  size_t CurrentCap() {
    std::lock_guard<std::mutex> hold(lock_);
    return Cap();
  }

 private:
  // The most that the cache and the blocks in use may hold together.
  size_t Cap(size_t need) const {
    for (size_t n : needs_) need = std::max(need, n);
    return std::min(need, kBlockCacheLimit);
  }
  size_t Cap() const { return Cap(need_); }

  // The blocks of one size: how many are in use now, and the most in use at
  // once since the renders in flight began.
  struct SizeUse {
    Block size;
    int32_t inUse, most;
  };

  SizeUse* FindUse(const Block& block) {
    for (SizeUse& use : sizes_)
      if (use.size.Matches(block.rowBytes, block.height, block.bytes)) return &use;
    return nullptr;
  }

  SizeUse* UseOf(const Block& block) {
    if (SizeUse* use = FindUse(block)) return use;
    try {
      sizes_.push_back(SizeUse{block, 0, 0});
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
    return &sizes_.back();
  }

  bool Use(const Block& block) {
    SizeUse* use = UseOf(block);
    if (!use) return false;
    try {
      inUse_.push_back(block);
    } catch (const std::bad_alloc&) {
      return false;
    }
    inUseBytes_ += block.bytes;
    if (++use->inUse > use->most) {
      use->most = use->inUse;
      need_ += block.bytes;
    }
    return true;
  }

  void Unuse(const Block& block) {
    inUseBytes_ -= block.bytes;
    if (SizeUse* use = UseOf(block)) --use->inUse;
  }

  // A new spell of renders needs, so far, what is in use now.
  void RestartNeed() {
    need_ = inUseBytes_;
    sizes_.erase(std::remove_if(sizes_.begin(), sizes_.end(), [](const SizeUse& u) { return u.inUse == 0; }),
                 sizes_.end());
    for (SizeUse& use : sizes_) use.most = use.inUse;
  }

  // Moves the least recently cached blocks out until at most `room` bytes
  // stay cached.
  void EvictUntil(size_t room, std::vector<Block>* evicted) {
    size_t count = 0;
    while (count < cached_.size() && cachedBytes_ > room) {
      cachedBytes_ -= cached_[count].bytes;
      ++count;
    }
    if (count == 0) return;
    try {
      evicted->insert(evicted->end(), cached_.begin(), cached_.begin() + static_cast<ptrdiff_t>(count));
    } catch (const std::bad_alloc&) {
      // Freed here, under the lock, rather than lost.
      std::for_each(cached_.begin(), cached_.begin() + static_cast<ptrdiff_t>(count), FreeBlock);
    }
    cached_.erase(cached_.begin(), cached_.begin() + static_cast<ptrdiff_t>(count));
  }

  std::mutex lock_;
  std::vector<Block> cached_;  // least recently given back first
  std::vector<Block> inUse_;
  size_t cachedBytes_ = 0, inUseBytes_ = 0;
  // What a cache must hold to serve every request of the renders in flight
  // since they began (of every size, the most in use at once), and of the
  // last few such spells.
  std::vector<SizeUse> sizes_;
  size_t need_ = 0;
  size_t needs_[kRendersRemembered] = {};
  int32_t nextNeed_ = 0;
  int32_t rendersInFlight_ = 0;
};

Cache& TheCache() {
  // Built in place on first use and never destroyed: blocks may come back
  // while other static objects go, and at process exit no lock is taken.
  alignas(Cache) static unsigned char storage[sizeof(Cache)];
  static Cache* cache = new (storage) Cache();
  return *cache;
}

// Frees, outside the lock, what the cache let go.
class Evicted {
 public:
  Evicted() = default;
  Evicted(const Evicted&) = delete;
  Evicted& operator=(const Evicted&) = delete;
  ~Evicted() { std::for_each(blocks.begin(), blocks.end(), FreeBlock); }
  std::vector<Block> blocks;
};

}  // namespace

uint8_t* TakeCachedImage(int32_t rowBytes, int32_t height) {
  if (rowBytes < 1 || height < 1) return nullptr;
  const size_t bytes = static_cast<size_t>(rowBytes) * static_cast<size_t>(height);
  if (bytes < kSmallestCachedBlock) return nullptr;
  Evicted evicted;
  Block block = {};
  if (!TheCache().Take(rowBytes, height, bytes, &block, &evicted.blocks)) return nullptr;
  return static_cast<uint8_t*>(block.data);
}

void CacheNewImage(void* pixels, int32_t rowBytes, int32_t height) {
  if (!pixels || rowBytes < 1 || height < 1) return;
  const size_t bytes = static_cast<size_t>(rowBytes) * static_cast<size_t>(height);
  if (bytes < kSmallestCachedBlock) return;
  TheCache().Track(Block{pixels, bytes, rowBytes, height});
}

bool GiveBackImage(void* pixels) {
  Evicted evicted;
  return pixels && TheCache().GiveBack(pixels, true, &evicted.blocks);
}

void CacheOrFreeImage(void* pixels) {
  if (pixels && !GiveBackImage(pixels)) prim::ImageFree(pixels);
}

void* TakeWorkBlock(int32_t bytes) {
  return CachedOrNewImage(bytes, 1, [bytes] { return prim::AlignedMalloc(bytes); });
}

void GiveWorkBlock(void* block) { CacheOrFreeImage(block); }

void* TakeCachedBlock(size_t bytes) {
  if (bytes < kSmallestCachedBlock) return nullptr;
  Evicted evicted;
  Block block = {};
  if (!TheCache().Take(0, 0, bytes, &block, &evicted.blocks)) return nullptr;
  return block.data;
}

void CacheNewBlock(void* block, size_t bytes) {
  if (!block || bytes < kSmallestCachedBlock) return;
  TheCache().Track(Block{block, bytes, 0, 0});
}

bool GiveBackBlock(void* block) {
  Evicted evicted;
  return block && TheCache().GiveBack(block, false, &evicted.blocks);
}

void BlockCacheRenderBegins() { TheCache().RenderBegins(); }

void BlockCacheRenderEnds() {
  Evicted evicted;
  TheCache().RenderEnds(&evicted.blocks);
}

void EmptyBlockCache() {
  Evicted evicted;
  TheCache().Empty(&evicted.blocks);
}

size_t BlockCacheBytes() { return TheCache().CachedBytes(); }

size_t BlockCacheCap() { return TheCache().CurrentCap(); }

}  // namespace tw
