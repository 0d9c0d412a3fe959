/*
 * Creates the class factory for a class identifier and, through it, the components. Effect classes
 * from kEffectTable become CMCHost objects, and parameter-update classes go to
 * CreateParameterUpdateComponent. Both creation functions follow one reference pattern: take a
 * creation reference, query the asked interface, then drop the creation reference.
 */
#include "adapters/avx/host_factory.h"

#include <new>

#include "adapters/avx/avx_module.h"
#include "adapters/avx/avx_result.h"
#include "adapters/avx/effect_table.h"
#include "adapters/avx/mc_host.h"
#include "adapters/avx/parameter_update.h"

namespace tw::avx {

void* CMCHostFactory::DeleteThis(uint32_t flags) {
  // Bit 0 of flags frees the object; without it only the destructor runs and the memory stays with
  // the caller.
  if (flags & 1) {
    delete this;
  } else {
    this->~CMCHostFactory();
  }
  return this;
}

HResult CMCHostFactory::NonDelegatingQueryInterface(const Guid& iid, void** out) {
  if (out == nullptr) return kAvxNullPointer;
  if (!IsEqualGuid(iid, kIidIACFClassFactory)) return CACFUnknown::NonDelegatingQueryInterface(iid, out);
  IACFClassFactory* face = this;
  face->AddRef();
  *out = face;
  return kAvxOk;
}

HResult CMCHostFactory::CreateInstance(IACFUnknown* host, IACFUnknown* outer, const Guid& iid, void** out) {
  if (host == nullptr || out == nullptr) return kAvxInvalidArgument;
  *out = nullptr;
  // An aggregating host may only have the inner unknown: any other face would
  // count on the outer object while the component's own count fell back to
  // nothing and deleted it.
  if (outer != nullptr && !IsEqualGuid(iid, kIidIACFUnknown)) return kAvxNoInterface;
  return Guarded([&] {
    // Effect classes are looked up before parameter-update classes; the update component receives
    // the effect's class identifier as GetClassId gives it, not the factory's.
    if (EffectDescriptor::FromClassId(classId_).index != -1) {
      return ThrowIfFailed(CreateEffectComponent(classId_, host, outer, iid, out));
    }
    const EffectDescriptor updated = FindParameterUpdateComponent(classId_);
    if (updated.index != -1) {
      return ThrowIfFailed(CreateParameterUpdateComponent(updated.GetClassId(), host, outer, iid, out));
    }
    return kAvxNoInterface;
  });
}

HResult CreateComponentFactory(const Guid& classId, const Guid& iid, void** out) {
  if (out == nullptr) return kAvxInvalidArgument;
  *out = nullptr;
  auto* factory = new (std::nothrow) CMCHostFactory(classId);
  if (factory == nullptr) return kAvxOutOfMemory;
  factory->NonDelegatingAddRef();
  const HResult result = factory->NonDelegatingQueryInterface(iid, out);
  // Once the query holds its own reference, this release leaves only the caller's reference, or
  // none when the query failed.
  factory->NonDelegatingRelease();
  return result;
}

HResult CreateEffectComponent(const Guid& classId, IACFUnknown* host, IACFUnknown* outer, const Guid& iid,
                              void** out) {
  auto* component = new (std::nothrow) CMCHost(outer);
  if (component == nullptr) return kAvxOutOfMemory;
  component->NonDelegatingAddRef();
  HResult result;
  try {
    result = component->Initialize(host, classId);
  } catch (...) {
    // Initialize can throw for a missing library or effect, so the creation reference is dropped
    // before the throw goes on.
    component->NonDelegatingRelease();
    throw;
  }
  if (result >= 0) result = component->NonDelegatingQueryInterface(iid, out);
  component->NonDelegatingRelease();
  return result;
}

}  // namespace tw::avx
