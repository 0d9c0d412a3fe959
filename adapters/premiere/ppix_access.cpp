/*
 * Wraps the record's PPix functions and the PPix suite so that every query checks each table and
 * function before calling it and reports its absence as false, null or the unknown format.
 * PPixSuiteLease acquires the suite in its constructor and releases it in its destructor, so a
 * caller holds the suite for one scope.
 */
#include "adapters/premiere/ppix_access.h"

#include <limits>

namespace tw::premiere {

bool PictureBounds(const EffectRecord& record, PPixHandle picture, Rect* out) {
  const Callbacks* callbacks = record.callbacks;
  if (picture == nullptr || callbacks == nullptr || callbacks->ppix == nullptr ||
      callbacks->ppix->bounds == nullptr) {
    return false;
  }
  *out = Rect{};
  // out is zeroed first, so a bounds function that writes nothing gives an empty rectangle, which
  // SizeOf rejects.
  callbacks->ppix->bounds(picture, out);
  return true;
}

bool SizeOf(const Rect& bounds, int32_t* width, int32_t* height) {
  // The differences are taken in 64 bits: left -2^31 and right 2^31-1 would overflow int32, but
  // here they give a width that fails the range check.
  const int64_t w = static_cast<int64_t>(bounds.right) - bounds.left;
  const int64_t h = static_cast<int64_t>(bounds.bottom) - bounds.top;
  if (w <= 0 || h <= 0 || w > std::numeric_limits<int32_t>::max() || h > std::numeric_limits<int32_t>::max()) {
    return false;
  }
  *width = static_cast<int32_t>(w);
  *height = static_cast<int32_t>(h);
  return true;
}

PPixSuiteLease::PPixSuiteLease(const EffectRecord& record) {
  const Callbacks* callbacks = record.callbacks;
  if (callbacks == nullptr || callbacks->suites == nullptr || callbacks->suites->acquire == nullptr) return;
  const void* suite = nullptr;
  if (callbacks->suites->acquire(kPPixSuiteName, kPPixSuiteVersion, &suite) != 0 || suite == nullptr) return;
  // functions_ is set only after acquisition succeeds, so the destructor releases only a suite
  // that was acquired.
  functions_ = callbacks->suites;
  suite_ = static_cast<const PPixSuite*>(suite);
}

PPixSuiteLease::~PPixSuiteLease() {
  if (suite_ != nullptr && functions_->release != nullptr) {
    functions_->release(kPPixSuiteName, kPPixSuiteVersion);
  }
}

uint32_t PPixSuiteLease::PixelFormat(PPixHandle picture) const {
  uint32_t format = kPixelFormatUnknown;
  if (suite_ != nullptr && suite_->pixelFormat != nullptr && picture != nullptr) {
    suite_->pixelFormat(picture, &format);
  }
  return format;
}

char* PPixSuiteLease::Pixels(PPixHandle picture, PixelAccess access) const {
  char* pixels = nullptr;
  if (suite_ == nullptr || suite_->pixels == nullptr || picture == nullptr ||
      suite_->pixels(picture, access, &pixels) != 0) {
    return nullptr;
  }
  return pixels;
}

bool PPixSuiteLease::RowBytes(PPixHandle picture, int32_t* out) const {
  *out = 0;
  return suite_ != nullptr && suite_->rowBytes != nullptr && picture != nullptr &&
         suite_->rowBytes(picture, out) == 0;
}

}  // namespace tw::premiere
