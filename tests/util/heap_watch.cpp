/*
 * Replaces the global operator new and delete forms so every heap block goes through one allocator
 * that counts allocations and releases, records the last request size, and can be made to refuse
 * requests. Scope reports the counts made since it was built; Refusal sets how many allocations
 * may still succeed while it lives. A released block is overwritten with 0xDD bytes before it is
 * freed.
 */
#include "heap_watch.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Each block is preceded by its size, padded to keep 16-byte alignment.
struct alignas(16) BlockHeader {
  size_t bytes;
};

int64_t g_allocations = 0;
int64_t g_releases = 0;
size_t g_lastRequest = 0;
int g_allowedBeforeRefusal = -1;  // -1: never refuse

void* Allocate(size_t bytes) {
  // A countdown of 0 refuses and a positive one is spent, so Refusal(2) lets two allocations
  // through and refuses the third. A refused request changes neither the count nor the last
  // request size.
  if (g_allowedBeforeRefusal == 0) return nullptr;
  if (g_allowedBeforeRefusal > 0) --g_allowedBeforeRefusal;
  auto* header = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + bytes));
  if (header == nullptr) return nullptr;
  header->bytes = bytes;
  ++g_allocations;
  g_lastRequest = bytes;
  // The caller gets the byte just past the header; Release steps back one header to find the size
  // and the malloc pointer.
  return header + 1;
}

void Release(void* block) {
  if (block == nullptr) return;
  BlockHeader* header = static_cast<BlockHeader*>(block) - 1;
  std::memset(block, 0xDD, header->bytes);
  ++g_releases;
  std::free(header);
}

void* AllocateOrThrow(size_t bytes) {
  void* block = Allocate(bytes);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

}  // namespace

// The plain forms throw std::bad_alloc on refusal; the nothrow forms return null.
void* operator new(size_t bytes) { return AllocateOrThrow(bytes); }
void* operator new[](size_t bytes) { return AllocateOrThrow(bytes); }
void* operator new(size_t bytes, const std::nothrow_t&) noexcept { return Allocate(bytes); }
void* operator new[](size_t bytes, const std::nothrow_t&) noexcept { return Allocate(bytes); }
void operator delete(void* block) noexcept { Release(block); }
void operator delete[](void* block) noexcept { Release(block); }
void operator delete(void* block, size_t) noexcept { Release(block); }
void operator delete[](void* block, size_t) noexcept { Release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { Release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { Release(block); }

namespace heap_watch {

// The globals are never reset, so a Scope reports differences only; lastRequest is the latest
// request overall, not one made inside the scope.
Scope::Scope() : allocationsAtStart_(g_allocations), releasesAtStart_(g_releases) {}
int64_t Scope::allocations() const { return g_allocations - allocationsAtStart_; }
int64_t Scope::releases() const { return g_releases - releasesAtStart_; }
size_t Scope::lastRequest() const { return g_lastRequest; }

Refusal::Refusal(int allowed) { g_allowedBeforeRefusal = allowed; }
// Refusals do not nest: ending any Refusal restores never-refuse, not the earlier countdown.
Refusal::~Refusal() { g_allowedBeforeRefusal = -1; }

}  // namespace heap_watch
