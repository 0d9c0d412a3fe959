/*
 * Supplies the reference counting behind every object handed to the host. The private unknown
 * forwards here. Queries answer only IACFUnknown. The object deletes itself when its count falls
 * to 0, and construction and destruction raise and lower the module's lock count.
 */
#include "adapters/avx/acf_unknown.h"

#include "adapters/avx/avx_module.h"
#include "effects/engine/interlocked.h"

namespace tw::avx {

CACFUnknown::CACFUnknown(IACFUnknown* outer) : outer_(outer != nullptr ? outer : &private_), private_(this) {
  InterlockedRaise(ModuleLockCount);
}

CACFUnknown::~CACFUnknown() { InterlockedLower(ModuleLockCount); }

HResult CACFUnknown::NonDelegatingQueryInterface(const Guid& iid, void** out) {
  if (out == nullptr) return kAvxNullPointer;
  *out = nullptr;
  if (!IsEqualGuid(iid, kIidIACFUnknown)) return kAvxNoInterface;
  *out = &private_;
  private_.AddRef();
  return kAvxOk;
}

uint32_t CACFUnknown::NonDelegatingAddRef() { return static_cast<uint32_t>(InterlockedRaise(count_)); }

uint32_t CACFUnknown::NonDelegatingRelease() {
  const int32_t left = InterlockedLower(count_);
  // Slot 0 with flag 1 frees the memory, so nothing after this call may touch members; `left` is a
  // local and stays safe to return.
  if (left == 0) DeleteThis(1);
  return static_cast<uint32_t>(left);
}

void CACFUnknown::HoldForDestruction() { InterlockedRaise(count_); }

}  // namespace tw::avx
