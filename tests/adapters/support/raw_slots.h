// Host objects as raw tables of functions, one per slot, typed from the
// host's written interface rather than from an adapter's declarations, so
// that a slot or an argument moved in a declaration shows: the host then
// answers another question than the one the adapter meant to ask.
//
// Each function records the object, its own slot number and the argument
// words it was given, then returns what the object's answer says. Every
// argument of the hosts' interfaces is one machine word (a pointer, a
// reference, an int32 or a bool). In the i686 build a COM slot takes exactly
// its written count of words off the stack, as the host's would.
//
// The other way round, CallFace calls a slot of a plug-in's face by its place
// in the table with given argument words; in the i686 build it also measures
// how many bytes of arguments the callee took off the stack.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <utility>
#include <vector>

#include "effects/engine/contracts.h"

namespace tw::testing {

using Word = intptr_t;

// One slot of a written interface: its name, how many argument words follow
// the object, and whether it answers a float (in a floating-point register)
// rather than a word.
struct SlotSpec {
  const char* name;
  int32_t arguments;
  bool answersFloat = false;
};

struct SlotCall {
  const void* object;  // the raw object or table called
  int32_t slot;
  std::vector<Word> arguments;

  // An argument read as its written type: the bits above an int32 or a
  // bool are not the caller's to set.
  int32_t Int(size_t i) const { return static_cast<int32_t>(arguments.at(i)); }
  bool Flag(size_t i) const { return (arguments.at(i) & 0xFF) != 0; }
  template <class T>
  T* Pointer(size_t i) const {
    return reinterpret_cast<T*>(arguments.at(i));
  }
};

// The answer of a slot that answers a float, as its word.
inline Word FloatWord(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return static_cast<Word>(bits);
}

using SlotAnswer = std::function<Word(const SlotCall&)>;
using SlotLog = std::vector<SlotCall>;

namespace raw_slots {

template <size_t>
using WordArgument = Word;

inline float FloatOf(Word word) {
  const auto bits = static_cast<uint32_t>(word);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// A slot of a COM object: the object first, then its words.
template <class Owner, int32_t Slot, bool AnswersFloat, class Sequence>
struct ComSlot;
template <class Owner, int32_t Slot, size_t... I>
struct ComSlot<Owner, Slot, false, std::index_sequence<I...>> {
  static Word TW_COMCALL Call(Owner* self, WordArgument<I>... arguments) { return self->Called(Slot, {arguments...}); }
};
template <class Owner, int32_t Slot, size_t... I>
struct ComSlot<Owner, Slot, true, std::index_sequence<I...>> {
  static float TW_COMCALL Call(Owner* self, WordArgument<I>... arguments) {
    return FloatOf(self->Called(Slot, {arguments...}));
  }
};

// A plain function of a callback table (the C calling convention): the
// table answering is the one made last.
template <class Owner, int32_t Slot, class Sequence>
struct PlainSlot;
template <class Owner, int32_t Slot, size_t... I>
struct PlainSlot<Owner, Slot, std::index_sequence<I...>> {
  static Word Call(WordArgument<I>... arguments) { return Owner::current->Called(Slot, {arguments...}); }
};

}  // namespace raw_slots

// A COM object of the host whose table is `Specs`, slot 0 first.
template <auto& Specs>
class RawObject {
 public:
  RawObject(SlotLog& log, SlotAnswer answer) : log_(&log), answer_(std::move(answer)) {}
  RawObject(const RawObject&) = delete;
  RawObject& operator=(const RawObject&) = delete;

  Word Called(int32_t slot, std::vector<Word> arguments) {
    const SlotCall call{this, slot, std::move(arguments)};
    log_->push_back(call);
    return answer_(call);
  }

 private:
  template <size_t... S>
  static const void* const* MakeTable(std::index_sequence<S...>) {
    static const void* const table[] = {reinterpret_cast<const void*>(
        &raw_slots::ComSlot<RawObject, static_cast<int32_t>(S), Specs[S].answersFloat,
                            std::make_index_sequence<Specs[S].arguments>>::Call)...};
    return table;
  }

  // First, where a caller looks for the table.
  const void* const* table_ = MakeTable(std::make_index_sequence<std::size(Specs)>());
  SlotLog* log_;
  SlotAnswer answer_;
};

// A table of plain functions of the host whose entries are `Specs`. Its
// functions reach the table of this type made last, which must outlive the
// calls.
template <auto& Specs>
class RawTable {
 public:
  RawTable(SlotLog& log, SlotAnswer answer) : log_(&log), answer_(std::move(answer)) {
    previous_ = current;
    current = this;
  }
  ~RawTable() { current = previous_; }
  RawTable(const RawTable&) = delete;
  RawTable& operator=(const RawTable&) = delete;

  // The table as the host hands it out.
  const void* functions() const { return Table(); }
  // One entry, for a function that the host hands out alone.
  const void* function(size_t slot) const { return Table()[slot]; }

  Word Called(int32_t slot, std::vector<Word> arguments) {
    const SlotCall call{this, slot, std::move(arguments)};
    log_->push_back(call);
    return answer_(call);
  }

  static inline RawTable* current = nullptr;

 private:
  static const void* const* Table() { return MakeTable(std::make_index_sequence<std::size(Specs)>()); }
  template <size_t... S>
  static const void* const* MakeTable(std::index_sequence<S...>) {
    static_assert(((!Specs[S].answersFloat) && ...), "plain functions answer words");
    static const void* const table[] = {reinterpret_cast<const void*>(
        &raw_slots::PlainSlot<RawTable, static_cast<int32_t>(S),
                              std::make_index_sequence<Specs[S].arguments>>::Call)...};
    return table;
  }

  SlotLog* log_;
  SlotAnswer answer_;
  RawTable* previous_;
};

// The calls in `log` to slot `slot` of `object`, in order.
inline std::vector<SlotCall> CallsTo(const SlotLog& log, const void* object, int32_t slot) {
  std::vector<SlotCall> found;
  for (const SlotCall& call : log) {
    if (call.object == object && call.slot == slot) found.push_back(call);
  }
  return found;
}

#if defined(__i386__)
// Calls `slot` of `face` with `arguments` after the object and returns its
// result and how many bytes of arguments the callee took off the stack: with
// the COM convention, all of them, else the caller's stack is unbalanced.
struct CountedCall {
  int32_t bytesTaken;
  int32_t result;
};
__attribute__((noinline)) inline CountedCall CallCounted(void* face, int32_t slot,
                                                         const std::vector<Word>& arguments) {
  std::vector<Word> words{reinterpret_cast<Word>(face)};
  words.insert(words.end(), arguments.begin(), arguments.end());
  const Word* pushed = words.data();
  const auto count = static_cast<int32_t>(words.size());
  void* function = (*static_cast<void***>(face))[slot];
  int32_t left, result;
  // Pushed last word first, so that the object ends on top.
  asm volatile(
      "movl %%esp, %%esi\n\t"
      "movl %[count], %%ecx\n"
      "1:\n\t"
      "testl %%ecx, %%ecx\n\t"
      "jz 2f\n\t"
      "decl %%ecx\n\t"
      "pushl (%[pushed],%%ecx,4)\n\t"
      "jmp 1b\n"
      "2:\n\t"
      "calll *%[function]\n\t"
      "movl %%eax, %%edx\n\t"
      "movl %%esi, %%eax\n\t"
      "subl %%esp, %%eax\n\t"
      "movl %%esi, %%esp\n\t"
      : "=&a"(left), "=&d"(result)
      : [function] "r"(function), [pushed] "r"(pushed), [count] "m"(count)
      : "ecx", "esi", "memory", "cc");
  return CountedCall{4 * count - left, result};
}
#endif

// Calls `slot` of a plug-in's `face` by its place with `arguments` (the COM
// convention) and returns its answer's register, of which only the bits of
// the written type count (the low byte of a bool); in the i686 build the
// callee must take exactly those arguments off the stack.
inline Word CallFace(void* face, int32_t slot, std::initializer_list<Word> arguments) {
#if defined(__i386__)
  const CountedCall call = CallCounted(face, slot, arguments);
  EXPECT_EQ(call.bytesTaken, 4 * static_cast<int32_t>(arguments.size() + 1)) << "slot " << slot;
  return call.result;
#else
  void* function = (*static_cast<void***>(face))[slot];
  const Word* a = arguments.begin();
  switch (arguments.size()) {
    case 0:
      return reinterpret_cast<Word (*)(void*)>(function)(face);
    case 1:
      return reinterpret_cast<Word (*)(void*, Word)>(function)(face, a[0]);
    case 2:
      return reinterpret_cast<Word (*)(void*, Word, Word)>(function)(face, a[0], a[1]);
    case 3:
      return reinterpret_cast<Word (*)(void*, Word, Word, Word)>(function)(face, a[0], a[1], a[2]);
    case 4:
      return reinterpret_cast<Word (*)(void*, Word, Word, Word, Word)>(function)(face, a[0], a[1], a[2], a[3]);
    case 5:
      return reinterpret_cast<Word (*)(void*, Word, Word, Word, Word, Word)>(function)(face, a[0], a[1], a[2],
                                                                                       a[3], a[4]);
  }
  ADD_FAILURE() << "more arguments than CallFace passes";
  return 0;
#endif
}

}  // namespace tw::testing
