// Failures inside the plug-in travel as thrown result codes: a failing host
// call is thrown where it happens and turned back into its code where the host
// called in (the exports, the factory, the render). Host objects are held by
// Held, which releases them on every way out.
#pragma once
#include <utility>

#include "adapters/avx/avx_api.h"

namespace tw::avx {

// A negative code is thrown; anything else is returned.
inline HResult ThrowIfFailed(HResult result) {
  if (result < 0) throw result;
  return result;
}

// Runs `work` and returns its result; a thrown code becomes the result, any
// other exception kAvxUnexpected.
template <class Work>
HResult Guarded(Work&& work) {
  try {
    return std::forward<Work>(work)();
  } catch (HResult code) {
    return code;
  } catch (...) {
    return kAvxUnexpected;
  }
}

// One counted reference, released when the holder goes.
template <class Interface>
class Held {
 public:
  Held() = default;
  // Takes over a reference the caller owns.
  explicit Held(Interface* object) : object_(object) {}
  ~Held() { Reset(); }
  Held(Held&& other) noexcept : object_(other.Detach()) {}
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;

  Interface* get() const { return object_; }
  Interface* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  // Where a host call stores a new reference; the old one is released.
  Interface** Out() {
    Reset();
    return &object_;
  }
  void** OutVoid() { return reinterpret_cast<void**>(Out()); }
  void Reset() {
    if (object_ != nullptr) object_->Release();
    object_ = nullptr;
  }
  // Gives the reference to the caller.
  Interface* Detach() { return std::exchange(object_, nullptr); }

 private:
  Interface* object_ = nullptr;
};

// A new counted reference to `object` (which may be null).
template <class Interface>
Interface* AddRefed(Interface* object) {
  if (object != nullptr) object->AddRef();
  return object;
}

}  // namespace tw::avx
