// The edge-padding copy, shared by the generic and processor builds: they
// differ only in how they move a row and repeat a pixel, which `Kit` supplies:
//   Kit::CopyRow(const uint8_t* from, uint8_t* to, size_t bytes)
//   Kit::RepeatPixel<Bpp>(const uint8_t* pixel, uint8_t* to, int32_t count)
// A build instantiates it with a kit of its own file's anonymous namespace.
#pragma once
#include <cstdint>

#include "primitives/copy/copy_checks.h"
#include "primitives/core/rows.h"

namespace prim::edge_padding {

template <int Bpp, class Kit>
Status Pad(const uint8_t* src, int32_t srcStep, ImageSize srcSize, uint8_t* dst,
           int32_t dstStep, ImageSize dstSize, int32_t top, int32_t left) {
  if (Status s = copy_checks::EdgePadding(src, srcStep, srcSize, dst, dstStep, dstSize, top, left))
    return s;
  const int32_t right = dstSize.width - srcSize.width - left;
  const int32_t bottom = dstSize.height - srcSize.height - top;
  const size_t srcBytes = static_cast<size_t>(srcSize.width) * Bpp;
  const size_t dstBytes = static_cast<size_t>(dstSize.width) * Bpp;

  uint8_t* row = AdvanceRows(dst, dstStep, top);
  for (int32_t i = 0; i < srcSize.height; ++i) {
    const uint8_t* lastPixel = src + srcBytes - Bpp;
    Kit::template RepeatPixel<Bpp>(src, row, left);
    Kit::CopyRow(src, row + static_cast<size_t>(left) * Bpp, srcBytes);
    Kit::template RepeatPixel<Bpp>(lastPixel, row + static_cast<size_t>(left) * Bpp + srcBytes,
                                   right);
    src = AdvanceRows(src, srcStep);
    row = AdvanceRows(row, dstStep);
  }
  const uint8_t* lastRow = AdvanceRows(dst, dstStep, top + srcSize.height - 1);
  for (int32_t j = 0; j < bottom; ++j, row = AdvanceRows(row, dstStep))
    Kit::CopyRow(lastRow, row, dstBytes);
  const uint8_t* firstRow = AdvanceRows(dst, dstStep, top);
  row = dst;
  for (int32_t j = 0; j < top; ++j, row = AdvanceRows(row, dstStep))
    Kit::CopyRow(firstRow, row, dstBytes);
  return StatusOk;
}

}  // namespace prim::edge_padding
