#include "effects/engine/live_objects.h"

#include "effects/engine/interlocked.h"

namespace tw {
namespace {

int32_t liveObjects = 0;

}  // namespace

DLLDependentObject::DLLDependentObject() { InterlockedRaise(liveObjects); }

DLLDependentObject::~DLLDependentObject() { InterlockedLower(liveObjects); }

int32_t LiveObjectCount() { return InterlockedRead(liveObjects); }

}  // namespace tw
