/*
 * Fills a whole image with one colour or sets one channel of every pixel, picking a primitive set
 * routine by the image's format and pixel size. Byte values become float components through
 * UnitBits, which returns the float's bit pattern as a 32-bit integer, so the integer set routines
 * write float pixels unchanged. Both functions return false for an image without pixels or a
 * format and size pair no branch takes; otherwise they report whether the primitive returned
 * StatusOk.
 */
#include "effects/engine/routines/pixel_fills.h"

#include <cstring>

#include "effects/engine/routines/image_area.h"
#include "primitives/arith/arith.h"

namespace tw {

namespace {

// The bits of the byte as a 0..1 component: float(byte * (1/255 as a float)),
// so that 255 gives exactly 1.
int32_t UnitBits(uint32_t byte) {
  const float unit = static_cast<float>(static_cast<double>(byte) * kByteToUnit);
  int32_t bits;
  // Copying the bytes keeps the float's exact bit pattern in the integer without breaking aliasing
  // rules.
  std::memcpy(&bits, &unit, sizeof bits);
  return bits;
}

}  // namespace

bool FillImage(ImageBuffer* image, uint32_t value) {
  if (!HasPixels(image)) return false;
  // Byte 0 is the lowest: 0x80FF0010 gives b = {0x10, 0x00, 0xFF, 0x80}.
  const uint32_t b[4] = {value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF, value >> 24};
  const prim::ImageSize size = WholeSize(*image);
  int32_t* words = reinterpret_cast<int32_t*>(image->data);
  prim::Status status;
  if (IsQuad8(image->format) && image->bytesPerPixel == 4) {
    const uint8_t bytes[4] = {uint8_t(b[0]), uint8_t(b[1]), uint8_t(b[2]), uint8_t(b[3])};
    status = prim::Set_8u_C4(bytes, image->data, image->rowBytes, size);
  } else if (image->format == kFormatBgraFloat && image->bytesPerPixel == 16) {
    const int32_t units[4] = {UnitBits(b[0]), UnitBits(b[1]), UnitBits(b[2]), UnitBits(b[3])};
    status = prim::Set_32s_C4(units, words, image->rowBytes, size);
  } else if (image->format == kFormatArgbFloat && image->bytesPerPixel == 16) {
    // Alpha-first float order takes the bytes reversed, so channel 0 gets b3.
    const int32_t units[4] = {UnitBits(b[3]), UnitBits(b[2]), UnitBits(b[1]), UnitBits(b[0])};
    status = prim::Set_32s_C4(units, words, image->rowBytes, size);
  } else if ((IsQuadFloat(image->format) || image->format == kFormatSingle32) &&
             image->bytesPerPixel == 4) {
    // One-channel 32-bit pixels use only b0, as a 0..1 component.
    status = prim::Set_32s_C1(UnitBits(b[0]), words, image->rowBytes, size);
  } else if (image->bytesPerPixel == 1) {
    // Any one-byte image takes the raw b0 whatever its format.
    status = prim::Set_8u_C1(uint8_t(b[0]), image->data, image->rowBytes, size);
  } else {
    return false;
  }
  return status == prim::StatusOk;
}

bool SetChannel(ImageBuffer* image, uint8_t value, int32_t channel) {
  if (!HasPixels(image) || channel < 0 || channel > 3) return false;
  const prim::ImageSize size = WholeSize(*image);
  prim::Status status;
  if (IsQuad8(image->format) && image->bytesPerPixel == 4) {
    // Adding the channel index addresses that channel's byte in the first pixel.
    status = prim::SetChannel_8u_C4(value, image->data + channel, image->rowBytes, size);
  } else if (IsQuadFloat(image->format) && image->bytesPerPixel == 16) {
    // Float channels are 4 bytes wide, so the offset counts int32 components.
    status = prim::SetChannel_32s_C4(UnitBits(value),
                                     reinterpret_cast<int32_t*>(image->data) + channel,
                                     image->rowBytes, size);
  } else {
    return false;
  }
  return status == prim::StatusOk;
}

}  // namespace tw
