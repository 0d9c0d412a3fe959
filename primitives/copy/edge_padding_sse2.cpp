// Copies into a larger image with replicated borders: SSE2 build.
#include "primitives/copy/copy.h"
#include "primitives/copy/edge_padding.h"
#include "primitives/copy/rows_sse2.h"

namespace prim::sse2 {

namespace {

// Sends Pad's row moves and pixel runs to the SSE2 helpers; checks and layout come from the same
// Pad as the generic build, so both give the same pixels and the same first failure.
struct Sse2Kit {
  static void CopyRow(const uint8_t* from, uint8_t* to, size_t bytes) {
    sse2_rows::CopyRow(from, to, bytes);
  }
  template <int Bpp>
  static void RepeatPixel(const uint8_t* pixel, uint8_t* to, int32_t count) {
    // Runs under 48 bytes go byte by byte; longer runs store a 48-byte pattern, which holds whole
    // pixels of 1, 3 and 4 bytes.
    sse2_rows::RepeatPixel<Bpp>(pixel, to, count);
  }
};

}  // namespace

Status CopyWithEdgePadding_8u_C1(const uint8_t* src, int32_t srcStep, ImageSize srcSize,
                                 uint8_t* dst, int32_t dstStep, ImageSize dstSize, int32_t top,
                                 int32_t left) {
  // These are the prim::sse2 builds that copy.h names with PRIM_BUILD(sse2, ...).
  return edge_padding::Pad<1, Sse2Kit>(src, srcStep, srcSize, dst, dstStep, dstSize, top, left);
}

Status CopyWithEdgePadding_8u_C3(const uint8_t* src, int32_t srcStep, ImageSize srcSize,
                                 uint8_t* dst, int32_t dstStep, ImageSize dstSize, int32_t top,
                                 int32_t left) {
  return edge_padding::Pad<3, Sse2Kit>(src, srcStep, srcSize, dst, dstStep, dstSize, top, left);
}

Status CopyWithEdgePadding_8u_C4(const uint8_t* src, int32_t srcStep, ImageSize srcSize,
                                 uint8_t* dst, int32_t dstStep, ImageSize dstSize, int32_t top,
                                 int32_t left) {
  return edge_padding::Pad<4, Sse2Kit>(src, srcStep, srcSize, dst, dstStep, dstSize, top, left);
}

}  // namespace prim::sse2
