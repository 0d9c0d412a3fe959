// IUnknown bodies shared by the library's counted classes.
#pragma once
#include <type_traits>

#include "effects/engine/contracts.h"
#include "effects/engine/interlocked.h"

namespace tw {

// Answers IUnknown and the face's own interface with the face (count raised
// through its AddRef); anything else gives null and kNoInterface. A null out
// pointer is refused with kFail rather than written through.
inline HResult AnswerQueryInterface(IUnknown* face, const Guid& own, const Guid& iid, void** out) {
  if (!out) return kFail;
  if (IsEqualGuid(iid, kIidIUnknown) || IsEqualGuid(iid, own)) {
    *out = face;
    face->AddRef();
    return kOk;
  }
  *out = nullptr;
  return kNoInterface;
}

// AddRef of every counted class: the new count.
inline uint32_t CountedAddRef(int32_t& count) { return static_cast<uint32_t>(InterlockedRaise(count)); }

// The counted object behind one interface: an int32 count right after the
// interface pointer, 1 at creation, and a Release that deletes the most
// derived class at 0. The derived class is final (it is deleted as itself, and
// a virtual destructor would add slots to the interface).
template <class Derived, class Interface, const Guid& kIid>
class Counted : public Interface {
 public:
  HResult TW_COMCALL QueryInterface(const Guid& iid, void** out) override {
    return AnswerQueryInterface(this, kIid, iid, out);
  }
  uint32_t TW_COMCALL AddRef() override { return CountedAddRef(count_); }
  uint32_t TW_COMCALL Release() override {
    static_assert(std::is_final_v<Derived>, "counted classes are final");
    const int32_t left = InterlockedLower(count_);
    if (left == 0) delete static_cast<Derived*>(this);
    return static_cast<uint32_t>(left);
  }

 protected:
  Counted() = default;
  ~Counted() = default;

 private:
  int32_t count_ = 1;
};

}  // namespace tw
