// Sixteen bytes processed side by side. The compiler's vector extension maps
// them onto SSE2 registers where available and onto plain byte code elsewhere,
// so the same source serves every build and gives the same bytes.
#pragma once
#include <cstdint>
#include <cstring>

namespace prim::filter_detail {

typedef uint8_t Bytes16 __attribute__((vector_size(16)));

inline Bytes16 Load16(const uint8_t* p) {
  Bytes16 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline void Store16(uint8_t* p, Bytes16 v) { std::memcpy(p, &v, sizeof v); }

inline Bytes16 Min(Bytes16 a, Bytes16 b) { return a < b ? a : b; }
inline Bytes16 Max(Bytes16 a, Bytes16 b) { return a < b ? b : a; }
inline uint8_t Min(uint8_t a, uint8_t b) { return a < b ? a : b; }
inline uint8_t Max(uint8_t a, uint8_t b) { return a < b ? b : a; }

// Bytes of channels 0..2 of four 4-byte pixels set, those of channel 3 clear.
inline Bytes16 ColourLanes() {
  return Bytes16{255, 255, 255, 0, 255, 255, 255, 0, 255, 255, 255, 0, 255, 255, 255, 0};
}

// Stores channels 0..2 of four pixels and keeps channel 3 of the destination.
inline void StoreColour16(uint8_t* p, Bytes16 v) {
  const Bytes16 keep = ColourLanes();
  Store16(p, (v & keep) | (Load16(p) & ~keep));
}

}  // namespace prim::filter_detail
