// Whole-plane copies and the moves between three- and four-channel layouts.
#include <cstddef>
#include <cstring>

#include "primitives/copy/copy.h"
#include "primitives/copy/copy_checks.h"
#include "primitives/core/rows.h"

namespace prim::generic {

namespace {

// Rows of `rowBytes` bytes moved as plain blocks.
Status CopyRows(const void* src, int32_t srcStep, void* dst, int32_t dstStep, ImageSize size,
                int32_t pixelBytes) {
  // Checked before anything is computed, so a null or empty image touches no memory.
  if (Status s = copy_checks::PlaneCopy(src, dst, size)) return s;
  // In size_t so the product cannot overflow int32: a width of 200,000,000 with 16-byte pixels
  // gives 3,200,000,000 bytes.
  const size_t rowBytes = static_cast<size_t>(size.width) * static_cast<size_t>(pixelBytes);
  auto* s = static_cast<const uint8_t*>(src);
  auto* d = static_cast<uint8_t*>(dst);
  for (int32_t y = 0; y < size.height; ++y) {
    // memcpy: a source row and its destination row must not overlap.
    std::memcpy(d, s, rowBytes);
    // AdvanceRows moves by the signed step, so a negative step walks the image upward.
    s = AdvanceRows(s, srcStep);
    d = AdvanceRows(d, dstStep);
  }
  return StatusOk;
}

// Channels 0..2 of every pixel between pixels of SrcPixel and DstPixel bytes.
template <int SrcPixel, int DstPixel>
Status CopyThreeChannels(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                         ImageSize size) {
  if (Status s = copy_checks::PlaneCopy(src, dst, size)) return s;
  for (int32_t y = 0; y < size.height; ++y) {
    // x is ptrdiff_t so the byte offsets x * SrcPixel are computed at pointer width.
    for (ptrdiff_t x = 0; x < size.width; ++x) {
      const uint8_t* p = src + x * SrcPixel;
      uint8_t* q = dst + x * DstPixel;
      // Only bytes 0..2 move: with DstPixel 4 the destination's fourth byte keeps its value, and
      // with SrcPixel 4 the source's fourth byte is never read.
      q[0] = p[0];
      q[1] = p[1];
      q[2] = p[2];
    }
    src = AdvanceRows(src, srcStep);
    dst = AdvanceRows(dst, dstStep);
  }
  return StatusOk;
}

}  // namespace

Status Copy_8u_C1(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                  ImageSize size) {
  return CopyRows(src, srcStep, dst, dstStep, size, 1);
}

Status Copy_8u_C4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                  ImageSize size) {
  return CopyRows(src, srcStep, dst, dstStep, size, 4);
}

Status Copy_32s_C1(const int32_t* src, int32_t srcStep, int32_t* dst, int32_t dstStep,
                   ImageSize size) {
  // Four bytes per element; the words are moved as bytes, unchanged.
  return CopyRows(src, srcStep, dst, dstStep, size, 4);
}

Status Copy_32s_C4(const int32_t* src, int32_t srcStep, int32_t* dst, int32_t dstStep,
                   ImageSize size) {
  // Four 32-bit channels make 16 bytes per pixel; a width of 3 moves 48 bytes per row.
  return CopyRows(src, srcStep, dst, dstStep, size, 16);
}

Status Copy_8u_C3AC4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                     ImageSize size) {
  // Source pixel x starts at byte 3x, destination pixel x at byte 4x: x = 2 reads bytes 6..8 and
  // writes bytes 8..10.
  return CopyThreeChannels<3, 4>(src, srcStep, dst, dstStep, size);
}

Status Copy_8u_AC4C3(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                     ImageSize size) {
  return CopyThreeChannels<4, 3>(src, srcStep, dst, dstStep, size);
}

}  // namespace prim::generic
