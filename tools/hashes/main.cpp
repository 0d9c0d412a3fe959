// hashes: renders a fixed table of cases through every effect the factory
// creates (its defaults and each built-in preset, at several progress values,
// sizes, formats and field records) from generated pictures, and prints one
// line per case:
//
//   effect "preset" progress size format frame|field1|field2 hash
//
// Every build must print the same lines: scripts/hashes compares them.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "effects/engine/effect_factory.h"
#include "effects/engine/pixel_formats.h"
#include "effects/engine/primitives_start.h"
#include "tools/preview/preview_host.h"

namespace {

struct Shape {
  int32_t width, height, format;
  int16_t fieldCode;  // 3 for a whole frame
  bool upward;        // rows at falling addresses, flagged bottom-up
};

// Small pictures, a field of each kind, and heights at which the
// size-dependent filters of the effects reach past their smallest windows.
constexpr Shape kShapes[] = {
    {32, 18, tw::kFormatBgra8, 3, false},    {21, 13, tw::kFormatArgb8, 1, false},
    {33, 17, tw::kFormatBgra8, 3, true},     {160, 120, tw::kFormatBgra8, 3, false},
    {160, 120, tw::kFormatBgraFloat, 2, false}, {48, 520, tw::kFormatArgbFloat, 3, false},
    {40, 260, tw::kFormatBgra8, 1, false},
};
constexpr double kProgress[] = {0.0, 0.3, 0.5, 1.0};

// Full HD, where tiled and vectorised paths run over long rows and many
// columns; defaults only, to keep the run short.
constexpr Shape kFullHd[] = {{1920, 1080, tw::kFormatBgra8, 3, false}};
constexpr double kFullHdProgress[] = {0.3, 0.5};

// A host frame over its own bytes.
struct Frame {
  std::vector<uint8_t> bytes;
  tw::FrameDescriptor descriptor = {};

  Frame(const Shape& s) {
    const int32_t pixelBytes = tw::FormatPixelBytes(s.format), row = s.width * pixelBytes;
    bytes.assign(static_cast<size_t>(row) * s.height, 0);
    descriptor.width = s.width;
    descriptor.height = s.height;
    descriptor.bytesPerPixel = pixelBytes;
    descriptor.format = s.format;
    descriptor.rowStride = s.upward ? -row : row;
    descriptor.pixels = bytes.data() + (s.upward ? static_cast<size_t>(row) * (s.height - 1) : 0);
    descriptor.bottomUp = s.upward ? 1 : 0;
  }
  uint8_t* Row(int32_t y) { return descriptor.pixels + static_cast<ptrdiff_t>(y) * descriptor.rowStride; }
};

// A picture of integer arithmetic only, so that every build draws the same
// bytes: gradients, bands a line wide and wider, a hard diagonal edge, a
// lone bright pixel, and noise.
void Draw(Frame* frame, uint32_t seed) {
  const tw::FrameDescriptor& d = frame->descriptor;
  uint32_t state = seed;
  for (int32_t y = 0; y < d.height; ++y) {
    uint8_t* row = frame->Row(y);
    for (int32_t x = 0; x < d.width; ++x) {
      state = state * 1664525u + 1013904223u;
      const int noise = static_cast<int>(state >> 27);  // 0..31
      uint8_t c[4];
      c[0] = static_cast<uint8_t>(x * 255 / d.width);
      c[1] = static_cast<uint8_t>(y * 255 / d.height);
      c[2] = static_cast<uint8_t>(((y / (1 + y % 3)) % 2 ? 220 : 30) + noise);
      c[3] = static_cast<uint8_t>(128 + noise);
      if (x * d.height > y * d.width) c[1] = static_cast<uint8_t>(255 - c[1]);
      if (x == d.width / 3 && y == d.height / 2) c[0] = c[1] = c[2] = 255;
      if (seed & 1) std::swap(c[0], c[2]);
      if (d.bytesPerPixel == 16) {
        float f[4];
        for (int k = 0; k < 4; ++k) f[k] = c[k] / 255.0f;
        std::memcpy(row + x * 16, f, sizeof f);
      } else {
        std::memcpy(row + x * 4, c, 4);
      }
    }
  }
}

// FNV-1a over the out frame's pixels, row by row.
uint64_t Hash(Frame* frame) {
  uint64_t h = 14695981039346656037ull;
  const size_t row = static_cast<size_t>(frame->descriptor.width) * frame->descriptor.bytesPerPixel;
  for (int32_t y = 0; y < frame->descriptor.height; ++y) {
    const uint8_t* p = frame->Row(y);
    for (size_t i = 0; i < row; ++i) h = (h ^ p[i]) * 1099511628211ull;
  }
  return h;
}

template <size_t S, size_t P>
void RenderCases(tw::IVideoEffect* effect, int32_t preset, const Shape (&shapes)[S], const double (&progresses)[P]) {
  preview::PreviewHost host(effect);
  if (preset >= 0) host.UsePreset(preset);
  const char* presetName = preset >= 0 ? effect->GetPresetName(preset) : "defaults";
  for (const Shape& shape : shapes) {
    for (const double progress : progresses) {
      Frame from(shape), to(shape), out(shape);
      Draw(&from, 2);
      Draw(&to, 7);
      tw::TimeRecord time = {};
      time.size = sizeof time;
      time.flags = tw::kTimeProgressValid | (shape.fieldCode < 3 ? uint32_t{tw::kTimeMayBeField} : 0u);
      time.progress = progress;
      time.duration = 2.0;
      time.frameRate = 25.0;
      time.position = progress * time.duration;
      time.frameNumber = static_cast<int32_t>(time.position * time.frameRate + 0.5);
      time.fieldCode = shape.fieldCode;
      const bool rendered =
          effect->Render(&host, &from.descriptor, &to.descriptor, &out.descriptor, &time);
      const std::string field = shape.fieldCode < 3 ? "field" + std::to_string(shape.fieldCode) : "frame";
      std::printf("%s \"%s\" %.1f %dx%d %d %s ", effect->GetName(), presetName, progress, shape.width,
                  shape.height, shape.format, field.c_str());
      if (rendered)
        std::printf("%016" PRIx64 "\n", Hash(&out));
      else
        std::printf("failed\n");
    }
  }
}

}  // namespace

int main() {
  tw::StartImagePrimitives();
  for (int32_t index = 0; index < tw::kEffectCount; ++index) {
    tw::IVideoEffect* effect = tw::NewEffect(index);
    if (!effect) continue;
    RenderCases(effect, -1, kShapes, kProgress);
    for (int32_t preset = 0; effect->GetPresetName(preset); ++preset)
      RenderCases(effect, preset, kShapes, kProgress);
    RenderCases(effect, -1, kFullHd, kFullHdProgress);
    effect->Release();
  }
  return 0;
}
