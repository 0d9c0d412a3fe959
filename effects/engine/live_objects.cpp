#include "effects/engine/live_objects.h"

#include "effects/engine/block_cache.h"
#include "effects/engine/interlocked.h"

namespace tw {
namespace {

int32_t liveObjects = 0;

}  // namespace

DLLDependentObject::DLLDependentObject() { InterlockedRaise(liveObjects); }

// With the last library object gone the host may unload the library: the
// blocks kept for further renders go back to the heap.
DLLDependentObject::~DLLDependentObject() {
  if (InterlockedLower(liveObjects) == 0) EmptyBlockCache();
}

int32_t LiveObjectCount() { return InterlockedRead(liveObjects); }

}  // namespace tw
