// Interlocked changes of the library's 32-bit counts (reference counts sit as
// plain int32 fields at fixed places in the objects, so no std::atomic member).
#pragma once
#include <cstdint>

namespace tw {

inline int32_t InterlockedRaise(int32_t& count) {
  return __atomic_add_fetch(&count, 1, __ATOMIC_SEQ_CST);
}

inline int32_t InterlockedLower(int32_t& count) {
  return __atomic_sub_fetch(&count, 1, __ATOMIC_SEQ_CST);
}

inline int32_t InterlockedRead(const int32_t& count) {
  return __atomic_load_n(&count, __ATOMIC_SEQ_CST);
}

}  // namespace tw
