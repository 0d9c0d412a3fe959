// Sizes and layout of the work buffers that a state holds and its drivers
// carve up. Sizes are computed in 64 bits so that a huge region width cannot
// wrap into a small block. The pointer rings hold native pointers, so their
// slots are pointer-sized (4 bytes on the 32-bit build).
#pragma once
#include <cstdint>

namespace prim::morph {

constexpr int64_t kPointerBytes = static_cast<int64_t>(sizeof(void*));

// A driver's row buffer: the row's bytes rounded up to a multiple of 32.
inline int64_t RowBufferBytes(int64_t width, int64_t elementBytes) {
  return (4 * width * elementBytes + 31) & ~int64_t{31};
}

// Rectangle path: a ring of 4 * rectHeight pointers and 2 * rectHeight row
// buffers, with room to align both.
inline int64_t RectWorkBytes(int64_t roiWidth, int64_t rectHeight, int64_t elementBytes) {
  return 4 * kPointerBytes * rectHeight + 2 * rectHeight * (4 * roiWidth * elementBytes + 32) + 32;
}

// Row-runs path: a kernel list and a ring of 4 * boxHeight pointers, and
// boxHeight slots of one row buffer per distinct length, with room to align.
inline int64_t RunsWorkBytes(int64_t roiWidth, int64_t boxHeight, int64_t lengthCount,
                             int64_t elementBytes, int64_t channels) {
  return (roiWidth * channels * elementBytes + 32) * (boxHeight * lengthCount + 1) +
         5 * kPointerBytes * boxHeight + 36;
}

// Rounds a pointer up to a multiple of `alignment` (a power of two).
template <class T>
T* AlignUp(void* p, uintptr_t alignment) {
  const uintptr_t v = reinterpret_cast<uintptr_t>(p);
  return reinterpret_cast<T*>((v + alignment - 1) & ~(alignment - 1));
}

}  // namespace prim::morph
