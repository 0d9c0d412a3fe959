// The builders of the records the adapters hand to the library and to the
// custom-parameter dialog.
#include <cmath>
#include <cstring>
#include <limits>

#include "adapters/link/custom_ui.h"
#include "effects/engine/contracts.h"

namespace tw {

FrameDescriptor::FrameDescriptor(uint8_t* pixels, int32_t width, int32_t height, int32_t rowStride,
                                 int32_t bytesPerPixel, int32_t hostWord1, int32_t hostWord2,
                                 bool bottomUp) {
  Clear();
  this->pixels = pixels;
  this->width = width;
  this->height = height;
  this->rowStride = rowStride;
  this->bytesPerPixel = bytesPerPixel;
  this->hostWord1 = hostWord1;
  this->hostWord2 = hostWord2;
  format = kFormatBgra8;
  this->bottomUp = bottomUp ? 1 : 0;
}

void FrameDescriptor::Clear() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }

namespace {

// Truncates toward zero; a host's absurd timing (beyond int32, or not a
// number) saturates instead of being undefined.
int32_t TruncateToInt32(double value) {
  if (std::isnan(value)) return 0;
  if (value <= static_cast<double>(std::numeric_limits<int32_t>::min())) {
    return std::numeric_limits<int32_t>::min();
  }
  if (value >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
    return std::numeric_limits<int32_t>::max();
  }
  return static_cast<int32_t>(value);
}

}  // namespace

TimeRecord::TimeRecord(double position, double progress, double duration, double frameRate) {
  // Zeroed first: pixelAspect and the padding are never left undefined.
  std::memset(static_cast<void*>(this), 0, sizeof(*this));
  size = 56;
  // Progress and position usable, and three bits that no component reads.
  flags = 0x1F;
  this->progress = progress;
  this->position = position;
  this->duration = duration;
  this->frameRate = frameRate;
  frameNumber = TruncateToInt32(position * frameRate + 0.5);
  fieldCode = 3;
}

CustomUIInfo::CustomUIInfo(int32_t effectIndex) {
  std::memset(static_cast<void*>(this), 0, sizeof(*this));
  code = 115;
  enabled = 1;
  this->effectIndex = effectIndex;
}

CustomUILayout::CustomUILayout() {
  std::memset(static_cast<void*>(this), 0, sizeof(*this));
  baseSize = 64;
  compact = 0;
  scaleX = 1.0f;
  scaleY = 1.0f;
  columns = 1;
  spacing = 1.5f;
  labelWidth = 70;
  controlWidth = 80;
  rowHeight = 28;
  panelWidth = 164;
}

}  // namespace tw
