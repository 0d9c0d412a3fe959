// Host objects as raw tables of functions, one per slot, for tests that check
// which slots of the host's objects an adapter calls. The tables are typed
// from the hosts' written interface descriptions, never from the adapter's
// own declarations, so a slot that moved or an argument list that changed in
// a declaration shows: each function records its own slot number and, on the
// 32-bit build, the bytes of arguments its caller passed, which must be the
// bytes of the slot's written argument list (the callee pops them there, so
// any other count unbalances the caller's stack).
//
// Unlike raw_slots.h, whose slots take every argument as one machine word,
// each function here has its slot's written signature, so hosts whose slots
// take doubles by value (the AVX host's times) are typed as written on both
// builds.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "effects/engine/contracts.h"

namespace tw::testing {

// The bytes of arguments, the object included, that the caller pushed for the
// call returning to `returnAddress`. This compiler follows every call of a
// function that pops its own arguments with "sub $bytes, %esp", which gives
// back to the caller's outgoing area what the callee took. -1 on 64-bit
// builds (registers carry the first arguments, the caller cleans) and when
// the call site has another form.
int32_t CallerArgumentBytes(const void* returnAddress);

// The argument bytes a 32-bit caller pushes for a slot of this signature.
template <class R, class... A>
constexpr int32_t ArgumentBytes(R(TW_COMCALL*)(A...)) {
  return (0 + ... + static_cast<int32_t>((sizeof(A) + 3) / 4 * 4));
}

// One slot of a table: its function and its written argument bytes.
struct SlotEntry {
  void* function;
  int32_t argumentBytes;
};
template <class R, class... A>
SlotEntry Slot(R(TW_COMCALL* function)(A...)) {
  return {reinterpret_cast<void*>(function), ArgumentBytes(function)};
}

struct HostCall {
  std::string object;  // the host object's role
  int32_t slot;
  int32_t argumentBytes;  // what the caller passed; -1 where not read
  int32_t writtenBytes;   // the slot's written argument list; -1: no call should reach the slot
};

// The calls the host objects of one test received, in order. A call that
// reaches a slot no call should reach, or (32-bit build) passes other bytes
// than the slot's written list, also fails the running test at once, before
// an unbalanced stack can take the program down.
struct HostCallLog {
  std::vector<HostCall> calls;

  // The slots of `object` at or above `from` (past IUnknown's), sorted: what
  // was called, how often.
  std::vector<int32_t> SlotsOf(const std::string& object, int32_t from = 3) const;
};

// A host object: its first word addresses its table. Role objects hold one as
// their first member, so a slot function may take the role object itself.
struct HostObject {
  HostObject(std::string role, HostCallLog& log, const std::vector<SlotEntry>& slots, HResult noInterface);
  HostObject(const HostObject&) = delete;
  HostObject& operator=(const HostObject&) = delete;

  // Records a call of `slot` returning to `returnAddress`.
  void Called(int32_t slot, const void* returnAddress);
  // The object as the adapter's side receives it.
  template <class T>
  T* as() {
    return reinterpret_cast<T*>(this);
  }

  void* const* table;
  std::string role;
  HostCallLog& log;
  std::vector<void*> functions;
  std::vector<int32_t> argumentBytes;
  HResult noInterface;     // QueryInterface's answer for what the object lacks
  int32_t references = 0;  // beyond the test's own
  // Further interfaces the object answers, with the object that serves each.
  std::vector<std::pair<Guid, HostObject*>> faces;
};

// Records the running slot function's call on `object`.
#define TW_SLOT_CALLED(object, slot) (object)->Called(slot, __builtin_return_address(0))

// Slots 0 to 2 of every host object: QueryInterface answers IUnknown and
// `faces`; the counts never delete.
HResult TW_COMCALL HostQueryInterface(HostObject* self, const Guid* iid, void** out);
uint32_t TW_COMCALL HostAddRef(HostObject* self);
uint32_t TW_COMCALL HostRelease(HostObject* self);

// A slot no call should reach (the adapter has no use for it): a call fails
// the test.
template <int32_t kSlot>
HResult TW_COMCALL UncalledSlotFunction(HostObject* self) {
  TW_SLOT_CALLED(self, kSlot);
  return static_cast<HResult>(0x80004001u);
}
template <int32_t kSlot>
SlotEntry Uncalled() {
  return {reinterpret_cast<void*>(&UncalledSlotFunction<kSlot>), -1};
}

// The three slots every object starts with.
#define TW_HOST_UNKNOWN_SLOTS Slot(&HostQueryInterface), Slot(&HostAddRef), Slot(&HostRelease)

}  // namespace tw::testing
