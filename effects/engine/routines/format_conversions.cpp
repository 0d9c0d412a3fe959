#include "effects/engine/routines/format_conversions.h"

#include <utility>

#include "effects/engine/routines/image_area.h"
#include "primitives/copy/copy.h"

namespace tw {

namespace {

// A byte as a 0..1 float: float(x * (1/255 as a float)).
float ByteToUnit(uint8_t x) {
  return static_cast<float>(static_cast<double>(x) * static_cast<double>(kByteToUnit));
}

// A 0..1 float as a byte: clamped, scaled by 255 and rounded half up. A NaN is
// not clamped and lands on 0, as the processor's truncating conversion
// gives 0x80000000 for it.
uint8_t UnitToByte(float v) {
  if (v != v) return 0;
  const double clamped = v < 0.0f ? 0.0 : (v > 1.0f ? 1.0 : static_cast<double>(v));
  return static_cast<uint8_t>(static_cast<int32_t>(clamped * 255 + 0.5));
}

// Converts the common rectangle pixel by pixel; `kReverse` reads component
// 3 - k for component k.
template <bool kReverse, class In, class Out, class Convert>
void ConvertPixels(const ImageBuffer& src, ImageBuffer& dst, Convert convert) {
  const prim::ImageSize size = CommonSize(src, dst);
  for (int32_t y = 0; y < size.height; ++y) {
    const In* in = RowOf<In>(src, y);
    Out* out = RowOf<Out>(dst, y);
    for (int32_t x = 0; x < size.width; ++x, in += 4, out += 4) {
      for (int k = 0; k < 4; ++k) out[k] = convert(in[kReverse ? 3 - k : k]);
    }
  }
}

template <class In, class Out, class Convert>
void ConvertPixels(const ImageBuffer& src, ImageBuffer& dst, bool reverse, Convert convert) {
  if (reverse) {
    ConvertPixels<true, In, Out>(src, dst, convert);
  } else {
    ConvertPixels<false, In, Out>(src, dst, convert);
  }
}

}  // namespace

bool ReverseChannels8(const ImageBuffer* src, ImageBuffer* dst) {
  if (!HasPixelsOf(src, 4) || !HasPixelsOf(dst, 4)) return false;
  if (src->data == dst->data) {
    static const int32_t kReversed[4] = {3, 2, 1, 0};
    return prim::SwapChannels_8u_C4_InPlace(dst->data, dst->rowBytes, WholeSize(*dst),
                                            kReversed) == prim::StatusOk;
  }
  ConvertPixels<uint8_t, uint8_t>(*src, *dst, true, [](uint8_t v) { return v; });
  return true;
}

bool ReverseChannelsFloat(const ImageBuffer* src, ImageBuffer* dst) {
  if (!HasPixelsOf(src, 16) || !HasPixelsOf(dst, 16)) return false;
  if (src->data == dst->data) {
    const prim::ImageSize size = CommonSize(*src, *dst);
    for (int32_t y = 0; y < size.height; ++y) {
      float* pixel = RowOf<float>(*dst, y);
      for (int32_t x = 0; x < size.width; ++x, pixel += 4) {
        std::swap(pixel[0], pixel[3]);
        std::swap(pixel[1], pixel[2]);
      }
    }
    return true;
  }
  ConvertPixels<float, float>(*src, *dst, true, [](float v) { return v; });
  return true;
}

bool ReverseChannels(const ImageBuffer* src, ImageBuffer* dst) {
  if (!HasPixels(src) || !HasPixels(dst)) return false;
  if (IsQuad8(src->format)) return ReverseChannels8(src, dst);
  if (IsQuadFloat(src->format)) return ReverseChannelsFloat(src, dst);
  return false;
}

bool ConvertImage(const ImageBuffer* src, ImageBuffer* dst) {
  if (!HasPixels(src) || !HasPixels(dst)) return false;
  const int32_t from = src->format;
  const int32_t to = dst->format;
  if ((IsQuad8(from) && IsQuad8(to)) || (IsQuadFloat(from) && IsQuadFloat(to))) {
    if (from == to) return false;
    return ReverseChannels(src, dst);
  }
  const bool bytesToFloat = (from == kFormatBgra8 && to == kFormatBgraFloat) ||
                            (from == kFormatArgb8 && to == kFormatArgbFloat) ||
                            (from == kFormatBgra8 && to == kFormatArgbFloat);
  if (bytesToFloat) {
    if (!HasPixelsOf(src, 4) || !HasPixelsOf(dst, 16)) return false;
    ConvertPixels<uint8_t, float>(*src, *dst, from == kFormatBgra8 && to == kFormatArgbFloat,
                                  ByteToUnit);
    return true;
  }
  const bool floatToBytes = (from == kFormatBgraFloat && to == kFormatBgra8) ||
                            (from == kFormatArgbFloat && to == kFormatArgb8) ||
                            (from == kFormatArgbFloat && to == kFormatBgra8);
  if (floatToBytes) {
    if (!HasPixelsOf(src, 16) || !HasPixelsOf(dst, 4)) return false;
    ConvertPixels<float, uint8_t>(*src, *dst, from == kFormatArgbFloat && to == kFormatBgra8,
                                  UnitToByte);
    return true;
  }
  return false;
}

}  // namespace tw
