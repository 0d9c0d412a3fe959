// CACFUnknown: the base of every object the plug-in hands the host (its
// components and class factories). It counts references on a face of its
// own, the non-delegating unknown, so that a host may aggregate a component:
// the component's interfaces then count on the host's outer object, and the
// host holds the inner object through the private unknown. Every live object
// counts in ModuleLockCount.
#pragma once
#include <cstdint>

#include "adapters/avx/avx_api.h"

namespace tw::avx {

// The non-delegating face, by slot.
class INonDelegatingUnknown {
 public:
  // Slot 0: the deleting destructor (bit 0 of `flags` frees the memory).
  virtual void* DeleteThis(uint32_t flags) = 0;
  // Slots 1 and 2 keep their places.
  virtual int32_t ReturnsZero() { return 0; }
  virtual void DoesNothing() {}
  virtual HResult TW_AVX_CALL NonDelegatingQueryInterface(const Guid& iid, void** out) = 0;
  virtual uint32_t TW_AVX_CALL NonDelegatingAddRef() = 0;
  virtual uint32_t TW_AVX_CALL NonDelegatingRelease() = 0;

 protected:
  ~INonDelegatingUnknown() = default;
};

class CACFUnknown : public INonDelegatingUnknown {
 public:
  // IACFUnknown answers the private unknown; anything else kAvxNoInterface.
  HResult TW_AVX_CALL NonDelegatingQueryInterface(const Guid& iid, void** out) override;
  uint32_t TW_AVX_CALL NonDelegatingAddRef() override;
  // Deletes the object (slot 0 with 1) when the count reaches 0.
  uint32_t TW_AVX_CALL NonDelegatingRelease() override;

  // Where the faces' QueryInterface, AddRef and Release go: the aggregating
  // object, else the private unknown.
  IACFUnknown* outer() const { return outer_; }
  IACFUnknown* privateUnknown() { return &private_; }

 protected:
  // `outer`: the aggregating object's unknown, or null.
  explicit CACFUnknown(IACFUnknown* outer);
  ~CACFUnknown();
  CACFUnknown(const CACFUnknown&) = delete;
  CACFUnknown& operator=(const CACFUnknown&) = delete;

  // Raises the count once more for good: a destructor calls this before it
  // releases its members, so that their releases cannot delete it again.
  void HoldForDestruction();

 private:
  // Forwards to the owner's non-delegating slots.
  class PrivateUnknown final : public IACFUnknown {
   public:
    explicit PrivateUnknown(CACFUnknown* owner) : owner_(owner) {}
    HResult TW_AVX_CALL QueryInterface(const Guid& iid, void** out) override {
      return owner_->NonDelegatingQueryInterface(iid, out);
    }
    uint32_t TW_AVX_CALL AddRef() override { return owner_->NonDelegatingAddRef(); }
    uint32_t TW_AVX_CALL Release() override { return owner_->NonDelegatingRelease(); }

   private:
    CACFUnknown* owner_;
  };

  int32_t count_ = 0;
  IACFUnknown* outer_;
  PrivateUnknown private_;
};

// The IACFUnknown slots of a face of an object derived from CACFUnknown:
// everything goes to the outer unknown.
#define TW_AVX_DELEGATE_UNKNOWN(Base)                                        \
  HResult TW_AVX_CALL QueryInterface(const Guid& iid, void** out) override { \
    return Base::outer()->QueryInterface(iid, out);                          \
  }                                                                          \
  uint32_t TW_AVX_CALL AddRef() override { return Base::outer()->AddRef(); } \
  uint32_t TW_AVX_CALL Release() override { return Base::outer()->Release(); }

}  // namespace tw::avx
