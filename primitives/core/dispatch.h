// Entries of the image primitives.
//
// Every primitive is reached through an entry that passes the call on, arguments
// unchanged, to the build chosen once per process for the processor:
//  - a dispatched entry picks its build from a table of six columns indexed by
//    CpuVariantIndex (generic, SSE, SSE2, SSE3, SSSE3, SSE4.1);
//  - a forwarded entry calls the build in its Waterfall slot, which holds the
//    generic build until WaterfallSelectBuilds installs one column.
// An entry is a constant-initialised object whose call operator costs one
// indirect call; calling it reads exactly like calling a function.
//
// A family declares each entry once in its header:
//   PRIM_DISPATCHED(Copy_8u_C1, (const uint8_t* src, int32_t srcStep, ...));
//   PRIM_FORWARDED(Copy_8u_C4, (...));
// which declares the generic build prim::generic::<name> and the entry
// prim::<name>. Processor builds are declared with PRIM_BUILD(sse2, <name>) and
// the tables are defined in the family's entries file with PRIM_DISPATCH_TABLE
// and PRIM_FORWARD_SLOT.
#pragma once
#include <cstdint>

#include "primitives/core/types.h"

namespace prim {

// Column used by every dispatched entry; 0 until InitCpuVariantIndex runs.
extern int32_t CpuVariantIndex;

constexpr int kDispatchColumns = 6;
constexpr int kWaterfallColumns = 4;  // generic, SSE, SSE2, SSE3

template <class Signature>
struct Dispatched;

template <class R, class... A>
struct Dispatched<R(A...)> {
  using Build = R (*)(A...);
  Build builds[kDispatchColumns];
  R operator()(A... args) const { return builds[CpuVariantIndex](args...); }
};

// Type-erased function pointer: the Waterfall moves builds of every signature.
using RawBuild = void (*)();

template <class Signature>
struct Forwarded;

template <class R, class... A>
struct Forwarded<R(A...)> {
  using Build = R (*)(A...);
  RawBuild slot;
  R operator()(A... args) const { return reinterpret_cast<Build>(slot)(args...); }
};

template <class R, class... A>
RawBuild Raw(R (*build)(A...)) {
  return reinterpret_cast<RawBuild>(build);
}

// One record per forwarded entry: its slot and its builds for the columns
// generic, SSE, SSE2 and SSE3 (null where a column has no build).
struct WaterfallRecord {
  RawBuild* slot;
  RawBuild builds[kWaterfallColumns];
};

// Slot address of a forwarded entry, for its Waterfall record.
template <class Signature>
RawBuild* SlotOf(Forwarded<Signature>& entry) {
  return &entry.slot;
}

// Test hook: makes every dispatched entry use `column` (0..5) and installs the
// matching Waterfall column (SSE3 for the columns above it) into every slot, so
// tests compare each processor build with the generic build. Not thread-safe.
void ForceBuildColumn(int column);

}  // namespace prim

#define PRIM_DISPATCHED_RET(result, name, params) \
  namespace generic {                             \
  result name params;                             \
  }                                               \
  extern const ::prim::Dispatched<result params> name

#define PRIM_FORWARDED_RET(result, name, params) \
  namespace generic {                            \
  result name params;                            \
  }                                              \
  extern ::prim::Forwarded<result params> name

// Most primitives return a status.
#define PRIM_DISPATCHED(name, params) PRIM_DISPATCHED_RET(::prim::Status, name, params)
#define PRIM_FORWARDED(name, params) PRIM_FORWARDED_RET(::prim::Status, name, params)

// Declares a processor build with the generic build's signature.
#define PRIM_BUILD(column, name)                            \
  namespace column {                                        \
  using name##_Signature = decltype(::prim::generic::name); \
  name##_Signature name;                                    \
  }

// Defines a dispatched entry with one build per column.
#define PRIM_DISPATCH_TABLE(name, c0, c1, c2, c3, c4, c5) \
  const decltype(name) name = {{c0, c1, c2, c3, c4, c5}}

// Defines a dispatched entry served by its generic build in every column.
#define PRIM_GENERIC_TABLE(name)                                                      \
  PRIM_DISPATCH_TABLE(name, generic::name, generic::name, generic::name, generic::name, \
                      generic::name, generic::name)

// Defines a dispatched entry whose SSE2 build serves the SSE2 column and every
// column above it; the SSE column keeps the generic build.
#define PRIM_SSE2_TABLE(name)                                                               \
  PRIM_DISPATCH_TABLE(name, generic::name, generic::name, sse2::name, sse2::name, sse2::name, \
                      sse2::name)

// Defines a dispatched entry whose SSSE3 build serves the SSSE3 and SSE4.1
// columns; the columns below keep the generic build.
#define PRIM_SSSE3_TABLE(name)                                                                  \
  PRIM_DISPATCH_TABLE(name, generic::name, generic::name, generic::name, generic::name, ssse3::name, \
                      ssse3::name)

// Defines a forwarded entry, its slot starting out at the generic build.
// The cast of a function's address is a constant initialiser, so the slot is
// set before any code runs.
#define PRIM_FORWARD_SLOT(name) \
  decltype(name) name = {reinterpret_cast<::prim::RawBuild>(&generic::name)}


