// The plug-in's way to the pixels of Premiere's pictures: their bounds
// through the record's PPix functions, their pixels, row bytes and format
// through the "Premiere PPix Suite", acquired for the life of one
// PPixSuiteLease. Every answer is checked: a missing table, function or
// suite gives "none", never a call through null.
#pragma once
#include <cstdint>

#include "adapters/premiere/premiere_api.h"

namespace tw::premiere {

// The picture's bounds; false when the host cannot give them.
bool PictureBounds(const EffectRecord& record, PPixHandle picture, Rect* out);
// The width and height of `bounds`; false when either is not positive or
// does not fit an int32.
bool SizeOf(const Rect& bounds, int32_t* width, int32_t* height);

class PPixSuiteLease {
 public:
  explicit PPixSuiteLease(const EffectRecord& record);
  ~PPixSuiteLease();
  PPixSuiteLease(const PPixSuiteLease&) = delete;
  PPixSuiteLease& operator=(const PPixSuiteLease&) = delete;

  bool acquired() const { return suite_ != nullptr; }
  // The picture's format; kPixelFormatUnknown when not answered.
  uint32_t PixelFormat(PPixHandle picture) const;
  // The first byte of the picture's first row; null when not answered.
  char* Pixels(PPixHandle picture, PixelAccess access) const;
  // False when not answered.
  bool RowBytes(PPixHandle picture, int32_t* out) const;

 private:
  const SuiteFunctions* functions_ = nullptr;
  const PPixSuite* suite_ = nullptr;
};

}  // namespace tw::premiere
