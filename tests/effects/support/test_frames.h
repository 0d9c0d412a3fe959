// Host frames for render tests: a FrameDescriptor over a buffer of its own
// with guard bytes before, between and after the rows, so tests see any write
// outside the picture, and time records.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "effects/engine/contracts.h"
#include "effects/engine/pixel_formats.h"

namespace tw::testing {

class TestFrame {
 public:
  static constexpr uint8_t kGuard = 0xA5;

  // A frame of `format` whose rows lie `gap` bytes apart beyond the row of
  // pixels; `upward` makes the stride negative (pixels at the top row, the
  // following rows at lower addresses).
  TestFrame(int32_t width, int32_t height, int32_t format, int32_t gap = 8, bool upward = false)
      : TestFrame(width, height, format, FormatPixelBytes(format), gap, upward) {}
  // Pixels of a size no format names (packed 4:2:2 frames have 2 bytes).
  TestFrame(int32_t width, int32_t height, int32_t format, int32_t bytesPerPixel, int32_t gap, bool upward)
      : rowLength_(width * bytesPerPixel), step_(rowLength_ + gap) {
    bytes_.assign(static_cast<size_t>(step_) * height + 2 * kMargin, kGuard);
    descriptor.width = width;
    descriptor.height = height;
    descriptor.bytesPerPixel = bytesPerPixel;
    descriptor.format = format;
    descriptor.rowStride = upward ? -step_ : step_;
    descriptor.pixels = bytes_.data() + kMargin + (upward ? static_cast<size_t>(step_) * (height - 1) : 0);
    for (int32_t y = 0; y < height; ++y) std::memset(Row(y), 0, static_cast<size_t>(rowLength_));
  }
  TestFrame(const TestFrame&) = delete;
  TestFrame& operator=(const TestFrame&) = delete;

  // Row `y` as the host counts its rows.
  uint8_t* Row(int32_t y) { return descriptor.pixels + static_cast<ptrdiff_t>(y) * descriptor.rowStride; }
  uint8_t* Pixel(int32_t x, int32_t y) { return Row(y) + x * descriptor.bytesPerPixel; }
  float* FloatPixel(int32_t x, int32_t y) { return reinterpret_cast<float*>(Pixel(x, y)); }

  // Every pixel set to the four bytes (8-bit) or the four floats b/255.
  void Fill(const uint8_t value[4]) {
    for (int32_t y = 0; y < descriptor.height; ++y)
      for (int32_t x = 0; x < descriptor.width; ++x) SetPixel(x, y, value);
  }
  void SetPixel(int32_t x, int32_t y, const uint8_t value[4]) {
    if (descriptor.bytesPerPixel == 16) {
      // Copied in: rows of a hostile stride may leave the floats misaligned.
      const float floats[4] = {value[0] / 255.0f, value[1] / 255.0f, value[2] / 255.0f, value[3] / 255.0f};
      std::memcpy(Pixel(x, y), floats, sizeof floats);
    } else {
      std::memcpy(Pixel(x, y), value, 4);
    }
  }
  // Every byte of the pixels from a seed, whatever their size.
  void FillBytes(uint32_t seed) {
    uint32_t state = seed;
    for (int32_t y = 0; y < descriptor.height; ++y)
      for (int32_t i = 0; i < rowLength_; ++i) {
        state = state * 1664525u + 1013904223u;
        Row(y)[i] = static_cast<uint8_t>(state >> 24);
      }
  }
  // Distinct bytes for every pixel and channel, from a seed.
  void FillPattern(uint32_t seed) {
    uint32_t state = seed;
    for (int32_t y = 0; y < descriptor.height; ++y)
      for (int32_t x = 0; x < descriptor.width; ++x) {
        uint8_t v[4];
        for (auto& b : v) {
          state = state * 1664525u + 1013904223u;
          b = static_cast<uint8_t>(state >> 24);
        }
        SetPixel(x, y, v);
      }
  }

  // True while nothing outside the rows of pixels was written.
  bool GuardsIntact() const {
    const uint8_t* base = bytes_.data() + kMargin;
    for (size_t i = 0; i < kMargin; ++i)
      if (bytes_[i] != kGuard || bytes_[bytes_.size() - 1 - i] != kGuard) return false;
    for (int32_t r = 0; r < descriptor.height; ++r)
      for (int32_t i = rowLength_; i < step_; ++i)
        if (base[static_cast<size_t>(r) * step_ + i] != kGuard) return false;
    return true;
  }

  std::vector<uint8_t> Snapshot() const { return bytes_; }

  FrameDescriptor descriptor = {};

 private:
  static constexpr size_t kMargin = 64;
  int32_t rowLength_;
  int32_t step_;
  std::vector<uint8_t> bytes_;
};

inline TimeRecord TimeAt(double progress, uint32_t flags = kTimeProgressValid, int16_t fieldCode = 3) {
  TimeRecord time = {};
  time.size = sizeof(TimeRecord);
  time.flags = flags;
  time.progress = progress;
  time.fieldCode = fieldCode;
  return time;
}

// A whole frame at `progress`, or when `field` is set field `fieldCode` (1 or
// 2) of an interlaced one.
inline TimeRecord FrameOrFieldAt(double progress, bool field, int16_t fieldCode) {
  return field ? TimeAt(progress, kTimeProgressValid | kTimeMayBeField, fieldCode) : TimeAt(progress);
}

}  // namespace tw::testing
