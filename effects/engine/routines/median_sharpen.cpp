#include "effects/engine/routines/median_sharpen.h"

#include <algorithm>

#include "effects/engine/routines/image_area.h"
#include "effects/engine/routines/pixel_copies.h"
#include "primitives/copy/copy.h"
#include "primitives/filter/median_histogram.h"
#include "primitives/filter/neighbourhood_filters.h"
#include "primitives/filter/sharpen_row.h"

namespace tw {

void MakePaddedCopy(const ImageBuffer* src, ImageBuffer* out, int32_t padX, int32_t padY) {
  out->Release();
  const int64_t width = static_cast<int64_t>(src->width) + 2 * static_cast<int64_t>(padX);
  const int64_t height = static_cast<int64_t>(src->height) + 2 * static_cast<int64_t>(padY);
  if (width > INT32_MAX || height > INT32_MAX) return;  // cannot be allocated; leaves no pixels
  const int32_t format = src->bytesPerPixel == 1 ? kFormatGray8 : kFormatBgra8;
  if (!out->Allocate(static_cast<int32_t>(width), static_cast<int32_t>(height), src->bytesPerPixel,
                     nullptr, format, false))
    return;
  const prim::ImageSize srcSize = {src->width, src->height}, outSize = {out->width, out->height};
  if (src->bytesPerPixel == 1)
    prim::CopyWithEdgePadding_8u_C1(src->data, src->rowBytes, srcSize, out->data, out->rowBytes, outSize,
                                    padY, padX);
  else if (src->bytesPerPixel == 3)
    prim::CopyWithEdgePadding_8u_C3(src->data, src->rowBytes, srcSize, out->data, out->rowBytes, outSize,
                                    padY, padX);
  else if (src->bytesPerPixel == 4)
    prim::CopyWithEdgePadding_8u_C4(src->data, src->rowBytes, srcSize, out->data, out->rowBytes, outSize,
                                    padY, padX);
}

bool MedianFilter(const ImageBuffer* src, ImageBuffer* dst, int32_t radiusX, int32_t radiusY) {
  if (!HasPixelsOf(src, 4) || !HasPixelsOf(dst, 4)) return false;
  // A window whose size does not fit in 32 bits cannot be filtered.
  if (radiusX < 0 || radiusY < 0 || radiusX > INT32_MAX / 2 - 1 || radiusY > INT32_MAX / 2 - 1) return false;
  // Windows beyond 5 x 5 (column histograms) replicate the edges themselves
  // and may write over their source; smaller ones (selection networks) read
  // an edge-padded copy, as do images that overlap otherwise.
  const bool inPlace = src->data == dst->data && src->rowBytes == dst->rowBytes;
  constexpr int32_t kNetworkMask = prim::filter_detail::kLargestNetworkMask;
  const bool byHistograms = 2 * radiusX + 1 > kNetworkMask || 2 * radiusY + 1 > kNetworkMask;
  if (byHistograms && (inPlace || !ImagesOverlap(*src, *dst)))
    return prim::filter_detail::MedianWithReplicatedEdges(src->data, src->rowBytes, {src->width, src->height},
                                                          dst->data, dst->rowBytes, CommonSize(*src, *dst),
                                                          radiusX, radiusY) == prim::StatusOk;
  ImageBuffer padded;
  MakePaddedCopy(src, &padded, radiusX, radiusY);
  if (!HasPixels(&padded)) return false;
  const prim::ImageSize mask = {2 * radiusX + 1, 2 * radiusY + 1};
  return prim::FilterMedian_8u_C4(PixelAddress(&padded, radiusX, radiusY, 0), padded.rowBytes, dst->data,
                                  dst->rowBytes, CommonSize(*src, *dst), mask,
                                  prim::ImagePoint{radiusX, radiusY}) == prim::StatusOk;
}

bool Sharpen3x3(const ImageBuffer* src, ImageBuffer* dst) {
  if (!HasPixelsOf(src, 4) || !HasPixelsOf(dst, 4)) return false;
  const prim::ImageSize size = CommonSize(*src, *dst);
  const bool inPlace = src->data == dst->data && src->rowBytes == dst->rowBytes;
  if (!inPlace && ImagesOverlap(*src, *dst)) {
    ImageBuffer padded;
    MakePaddedCopy(src, &padded, 1, 1);
    return HasPixels(&padded) && prim::FilterSharpen_8u_AC4(PixelAddress(&padded, 1, 1, 0), padded.rowBytes,
                                                            dst->data, dst->rowBytes, size) == prim::StatusOk;
  }
  // The rows are read where they lie, edges replicated by the row filter; in
  // place, the row filter saves each row as it reads it into a ring of two,
  // where the next row finds the row above as it was.
  const int32_t columns = std::min(src->width, size.width + 1);
  const bool replicateRight = columns == size.width;
  ImageBuffer saved;
  if (inPlace && !saved.Allocate(columns, 2, 4, nullptr, kFormatBgra8, false)) return false;
  const auto row = [&](int32_t y) { return PixelAddress(src, 0, std::clamp(y, 0, src->height - 1), 0); };
  for (int32_t y = 0; y < size.height; ++y) {
    prim::filter_detail::SharpenRows rows = {row(y - 1), row(y), row(y + 1)};
    uint8_t* keep = nullptr;
    if (inPlace) {
      keep = PixelAddress(&saved, 0, y & 1, 0);
      if (y > 0) rows.above = PixelAddress(&saved, 0, (y - 1) & 1, 0);
    }
    prim::filter_detail::SharpenRow(rows, PixelAddress(dst, 0, y, 0), size.width, true, replicateRight, keep);
  }
  return true;
}

}  // namespace tw
