// The counted objects of the stub libraries: each counts itself in its
// stub's state and may log its every Release.
#pragma once
#include <cstdint>

#include "effects/engine/unknown_bodies.h"
#include "tests/adapters/support/stub_common.h"

namespace tw::testing {

template <class Derived, class Interface, const Guid& kIid>
class StubObject : public Counted<Derived, Interface, kIid> {
 public:
  uint32_t TW_COMCALL Release() override {
    if (log_ != nullptr && *log_ != nullptr) (*log_)->Add(released_);
    return Counted<Derived, Interface, kIid>::Release();
  }

 protected:
  // `log` (may be null) names the state's log pointer, read at each Release.
  StubObject(int32_t& made, int32_t& alive, StubEventLog* const* log = nullptr,
             StubEvent released = {})
      : alive_(alive), log_(log), released_(released) {
    ++made;
    ++alive;
  }
  ~StubObject() { --alive_; }

 private:
  int32_t& alive_;
  StubEventLog* const* log_;
  StubEvent released_;
};

}  // namespace tw::testing
