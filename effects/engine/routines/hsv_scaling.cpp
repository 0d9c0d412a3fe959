#include "effects/engine/routines/hsv_scaling.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "effects/engine/block_cache.h"
#include "effects/engine/routines/image_area.h"
#include "primitives/arith/arith.h"
#include "primitives/color/color_conversion.h"
#include "primitives/copy/copy.h"
#include "primitives/core/memory.h"

namespace tw {

#if defined(__i386__)
static_assert(sizeof(WorkPlane16) == 48 && offsetof(WorkPlane16, ownsData) == 28 &&
                  offsetof(WorkPlane16, roiWidth) == 40,
              "the 32-bit work plane record");
#endif

bool WorkPlane16::Allocate(int32_t newChannels, int32_t newWidth, int32_t newHeight) {
  Release();
  reserved[0] = reserved[1] = 0;
  ownsData = true;
  width = roiWidth = newWidth;
  height = roiHeight = newHeight;
  channels = newChannels;
  bytesPerChannel = 2;
  rowBytes = rowPixels = 0;
  if (channels < 1 || channels > 4) return false;  // no allocator for this channel count
  // Through the library's cache of earlier renders' blocks, with the row
  // bytes the aligned allocators give.
  const int64_t row = prim::ImageRowStep(width, 2 * channels);
  auto allocate = [&] {
    switch (channels) {
      case 1:
        return prim::ImageMalloc_16u_C1(width, height, &rowBytes);
      case 2:
        return prim::ImageMalloc_16u_C2(width, height, &rowBytes);
      case 3:
        return prim::ImageMalloc_16u_C3(width, height, &rowBytes);
      default:
        return prim::ImageMalloc_16u_C4(width, height, &rowBytes);
    }
  };
  if (width < 1 || height < 1 || row > prim::kMaxAllocationBytes) {
    data = allocate();
  } else {
    rowBytes = static_cast<int32_t>(row);
    data = CachedOrNewImage(rowBytes, height, allocate);
  }
  rowPixels = rowBytes / (2 * channels);
  return data != nullptr;
}

void WorkPlane16::Release() {
  if (ownsData && data) CacheOrFreeImage(data);
  data = nullptr;
  ownsData = false;
}

namespace {

// Pixels of one strip of the 8-bit scaling: at most 128 KiB per work plane.
constexpr int32_t kStripPixels = 16384;

// trunc(factor x 128) as a 16-bit constant: its low 16 bits. NaN and factors
// beyond the 32-bit range give 0, as the processor's truncating conversion
// (0x80000000) does.
uint16_t FactorConstant(float factor) {
  return static_cast<uint16_t>(prim::TruncToInt(static_cast<double>(factor) * 128));
}

}  // namespace

bool ScaleHsvPlanes16(WorkPlane16* rgb, WorkPlane16* hsv, prim::ImageSize size, float hueFactor,
                      float saturationFactor, float valueFactor) {
  if (prim::RgbToHsv_16u_AC4(rgb->data, rgb->rowBytes, hsv->data, hsv->rowBytes, size) != prim::StatusOk)
    return false;
  const uint16_t factors[4] = {FactorConstant(hueFactor), FactorConstant(saturationFactor),
                               FactorConstant(valueFactor), 128};
  if (prim::MulConstScale_16u_AC4_InPlace(factors, hsv->data, hsv->rowBytes, size, 7) != prim::StatusOk)
    return false;
  return prim::HsvToRgb_16u_AC4(hsv->data, hsv->rowBytes, rgb->data, rgb->rowBytes, size) ==
         prim::StatusOk;
}

bool ScaleHsv16(const ImageBuffer* src, ImageBuffer* dst, float hueFactor, float saturationFactor,
                float valueFactor) {
  if (!HasPixelsOf(src, 4) || !HasPixelsOf(dst, 4)) return false;
  const prim::ImageSize size = CommonSize(*src, *dst);
  // Every step works pixel by pixel, so the picture goes through in strips
  // of rows, and of each strip only the first pixel of every run of one
  // colour (painted pictures hold long runs): its colours are lined up in
  // one row, scaled in work planes that stay in the processor's caches, and
  // spread back over their runs. Channel 3 is carried through unchanged.
  const int32_t rows = std::min(size.height, std::max(1, kStripPixels / size.width));
  const int32_t stripPixels = size.width * rows;
  ImageBuffer colours;
  WorkPlane16 rgb, hsv;
  if (!colours.Allocate(stripPixels, 1, 4, nullptr, kFormatBgra8, false) || !rgb.Allocate(4, stripPixels, 1) ||
      !hsv.Allocate(4, stripPixels, 1))
    return false;
  uint32_t* lined = reinterpret_cast<uint32_t*>(colours.data);
  constexpr uint32_t kColour = 0x00FFFFFFu;  // channels 0..2 of a pixel read as one word
  // Runs are counted without branches (on noisy pictures they end anywhere):
  // every pixel is written to the next free place, which only a new colour
  // keeps; the strip's first pixel differs from a `last` made unlike it.
  for (int32_t top = 0; top < size.height; top += rows) {
    const int32_t bottom = std::min(top + rows, size.height);
    int32_t count = 0;
    uint32_t first;
    std::memcpy(&first, RowOf(*src, top), 4);
    uint32_t last = first ^ kColour;
    for (int32_t y = top; y < bottom; ++y) {
      const uint8_t* from = RowOf(*src, y);
      for (int32_t x = 0; x < size.width; ++x) {
        uint32_t pixel;
        std::memcpy(&pixel, from + static_cast<ptrdiff_t>(x) * 4, 4);
        lined[count] = pixel;
        count += ((pixel ^ last) & kColour) != 0;
        last = pixel;
      }
    }
    const prim::ImageSize row = {count, 1};
    if (prim::Convert_8u16s_C4(colours.data, colours.rowBytes, reinterpret_cast<int16_t*>(rgb.data), rgb.rowBytes,
                               row) != prim::StatusOk ||
        !ScaleHsvPlanes16(&rgb, &hsv, row, hueFactor, saturationFactor, valueFactor) ||
        prim::Convert_16u8u_C4(rgb.data, rgb.rowBytes, colours.data, colours.rowBytes, row) != prim::StatusOk)
      return false;
    // src may be dst: each pixel is read before it is written.
    int32_t run = -1;
    last = first ^ kColour;
    for (int32_t y = top; y < bottom; ++y) {
      const uint8_t* from = RowOf(*src, y);
      uint8_t* to = RowOf(*dst, y);
      for (int32_t x = 0; x < size.width; ++x) {
        uint32_t pixel;
        std::memcpy(&pixel, from + static_cast<ptrdiff_t>(x) * 4, 4);
        run += ((pixel ^ last) & kColour) != 0;
        last = pixel;
        const uint32_t scaled = (lined[run] & kColour) | (pixel & ~kColour);
        std::memcpy(to + static_cast<ptrdiff_t>(x) * 4, &scaled, 4);
      }
    }
  }
  return true;
}

}  // namespace tw
