// The class factory the host asks for by class identifier, and the creation
// of the components it makes.
#pragma once
#include "adapters/avx/acf_unknown.h"
#include "adapters/avx/avx_api.h"

namespace tw::avx {

class CMCHostFactory final : public IACFClassFactory, public CACFUnknown {
 public:
  explicit CMCHostFactory(const Guid& classId) : CACFUnknown(nullptr), classId_(classId) {}

  void* DeleteThis(uint32_t flags) override;
  // IACFClassFactory, and IACFUnknown through the private unknown.
  HResult TW_AVX_CALL NonDelegatingQueryInterface(const Guid& iid, void** out) override;
  TW_AVX_DELEGATE_UNKNOWN(CACFUnknown)

  // A component of the factory's class, aggregated by `outer` when given
  // (then only IACFUnknown is answered). A class this plug-in does not make,
  // or another interface of an aggregated one, is refused with
  // kAvxNoInterface.
  HResult TW_AVX_CALL CreateInstance(IACFUnknown* host, IACFUnknown* outer, const Guid& iid,
                                     void** out) override;

 private:
  ~CMCHostFactory() = default;

  Guid classId_;
};

// A factory for `classId` answering `iid` into `out`.
HResult CreateComponentFactory(const Guid& classId, const Guid& iid, void** out);
// An effect component of `classId` for `host`, answering `iid` into `out`.
HResult CreateEffectComponent(const Guid& classId, IACFUnknown* host, IACFUnknown* outer, const Guid& iid,
                              void** out);

}  // namespace tw::avx
