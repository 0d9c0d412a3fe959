// Copies into a larger image with replicated borders: generic build.
#include <cstring>

#include "primitives/copy/copy.h"
#include "primitives/copy/edge_padding.h"

namespace prim::generic {

namespace {

// Generic moves for Pad: rows go by memcpy, so a row must not overlap the row it is copied into.
struct PlainKit {
  static void CopyRow(const uint8_t* from, uint8_t* to, size_t bytes) {
    std::memcpy(to, from, bytes);
  }
  template <int Bpp>
  static void RepeatPixel(const uint8_t* pixel, uint8_t* to, int32_t count) {
    // Byte by byte; a count of 0 (no border on that side) writes nothing. For Bpp 3 and count 2 it
    // writes pixel[0..2] twice, 6 bytes.
    for (int32_t i = 0; i < count; ++i, to += Bpp)
      for (int c = 0; c < Bpp; ++c) to[c] = pixel[c];
  }
};

}  // namespace

// Pad checks the arguments and fills the destination. For a 4x2 source in a 6x5 destination at top
// 1, left 1, it computes right = 6-4-1 = 1 and bottom = 5-2-1 = 2.
Status CopyWithEdgePadding_8u_C1(const uint8_t* src, int32_t srcStep, ImageSize srcSize,
                                 uint8_t* dst, int32_t dstStep, ImageSize dstSize, int32_t top,
                                 int32_t left) {
  return edge_padding::Pad<1, PlainKit>(src, srcStep, srcSize, dst, dstStep, dstSize, top, left);
}

Status CopyWithEdgePadding_8u_C3(const uint8_t* src, int32_t srcStep, ImageSize srcSize,
                                 uint8_t* dst, int32_t dstStep, ImageSize dstSize, int32_t top,
                                 int32_t left) {
  // Bpp is bytes per pixel, so one source row is srcSize.width * 3 bytes.
  return edge_padding::Pad<3, PlainKit>(src, srcStep, srcSize, dst, dstStep, dstSize, top, left);
}

Status CopyWithEdgePadding_8u_C4(const uint8_t* src, int32_t srcStep, ImageSize srcSize,
                                 uint8_t* dst, int32_t dstStep, ImageSize dstSize, int32_t top,
                                 int32_t left) {
  return edge_padding::Pad<4, PlainKit>(src, srcStep, srcSize, dst, dstStep, dstSize, top, left);
}

}  // namespace prim::generic
