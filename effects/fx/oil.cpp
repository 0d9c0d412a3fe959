// "Oil": the cross-faded picture painted in flat dabs of oil colour. A mode
// filter gives every pixel the colour of the most frequent brightness around
// it (the window grows with "Brush Size" and the picture's height), hue,
// saturation and value are scaled, and a median smooths the dabs.
#include <algorithm>
#include <new>

#include "effects/engine/effect_factory.h"
#include "effects/engine/effect_object.h"
#include "effects/engine/param_table.h"
#include "effects/engine/render_frame.h"
#include "effects/engine/routines/hsv_scaling.h"
#include "effects/engine/routines/median_sharpen.h"
#include "effects/fx/oil.h"
#include "primitives/core/memory.h"

namespace tw {

namespace {

enum : int32_t { kColorShift, kColor, kBrightness, kBrushSize, kSmoothing, kTempo, kCrossFade, kParamCount };

constexpr ParamSpec kParams[kParamCount] = {
    SliderSpec("Color Shift", 0.47f, -100, 100, 1, 0, 0),
    SliderSpec("Color", 0.595f, -100, 100, 1, 66, 0),
    SliderSpec("Brightness", 0.48f, -100, 100, 1, 132, 0),
    SliderSpec("Brush Size", 0.21f, 1, 100, 1, 0, 90),
    SliderSpec("Smoothing", 0.38f, 0, 100, 1, 66, 90),
    SliderSpec("Tempo", 0.05f, 0, 100, 1, 132, 90),
    SliderSpec("Cross Fade", 0.935f, 0, 100, 1, 198, 90),
};

constexpr const char* kPresetNames[] = {
    "Bright", "Broad Strokes", "Dark", "Dreary", "Fine Details", "Gritty", "Modified Palette", "Reset to None",
};
constexpr int32_t kPresetCount = sizeof(kPresetNames) / sizeof(kPresetNames[0]);

#define W(cs, c, b, bs, sm, t, cf)                                                                      \
  SliderValue(cs), SliderValue(c), SliderValue(b), SliderValue(bs), SliderValue(sm), SliderValue(t), \
      SliderValue(cf)
constexpr ParamValue kPresetValues[kPresetCount * kParamCount] = {
    W(0.5f, 0.98f, 0.77f, 0.1f, 0.575f, 0.75f, 0.75f),              // Bright
    W(0.5f, 0.64f, 0.555f, 1, 0.39f, 1, 0.75f),                     // Broad Strokes
    W(0.745f, 0.09f, 0, 0.1f, 0.34f, 0.58f, 0.75f),                 // Dark
    W(0.46f, 0, 0.52f, 0.1f, 0.34f, 0.75f, 0.75f),                  // Dreary
    W(0.5f, 1, 0.59f, 0, 0.39f, 0.525f, 0.75f),                     // Fine Details
    W(0.47f, 1, 0.98f, 0, 0, 1, 0.75f),                             // Gritty
    W(0.205f, 1, 0.54f, 0.115f, 0.475f, 0.82f, 0.75f),              // Modified Palette
    W(0.5001f, 0.5001f, 0.5001f, 0.0001f, 0.0001f, 0.0001f, 0.75f),  // Reset to None
};
#undef W

constexpr EffectTables kTables = {"Oil", kEffectFlagsCommon, kParams, kParamCount,
                                  kPresetNames, kPresetValues, kPresetCount};

float Default(int32_t index) { return kParams[index].defaultValue.point.x; }

// x pulled toward the middle by the look's strength, then raised by one
// half: a factor of 1 at the ends of the transition.
float ScaleFactor(float x, float amount) { return FadeTowardMiddle(x, amount) + 0.5f; }

}  // namespace

OilWindows OilWindowsFor(float amount, float brushSize, float smoothing, int32_t height, int32_t field,
                         int32_t largerSide) {
  OilWindows w = {};
  const float size = amount * brushSize, smooth = amount * smoothing;
  w.scale = static_cast<float>(static_cast<double>(height) / 240 * (1 + field));
  // Neither window of a legitimate value comes near the picture's larger
  // side; beyond it a window covers the picture anyway, so a hostile value
  // stops there rather than ask for a window that wraps, exhausts memory or
  // only costs time. A negative brush (only a stored file can hold one)
  // paints with the smallest window.
  w.median = std::min(prim::TruncToInt((static_cast<double>(smooth) + 1) * w.scale), largerSide);
  const double halfWidth = (3 * static_cast<double>(size) + 2) * w.scale;
  w.halfWidth = halfWidth < 0 ? 0 : halfWidth < largerSide ? static_cast<int32_t>(halfWidth) : largerSide;
  w.halfHeight = std::max(field ? w.halfWidth >> 1 : w.halfWidth, 1);
  return w;
}

class COilPaint final : public TableEffect<COilPaint, kTables> {
 public:
  bool Render(IVideoHost* host, const FrameDescriptor* from, const FrameDescriptor* to,
              FrameDescriptor* out, const TimeRecord* time) override;
};

bool COilPaint::Render(IVideoHost* host, const FrameDescriptor* from, const FrameDescriptor* to,
                       FrameDescriptor* out, const TimeRecord* time) {
  RenderFrame frame(host, from, to, out, time);
  if (!frame.Accepted()) return false;
  const float colorShift = frame.Slider(kColorShift, Default(kColorShift));
  const float color = static_cast<float>(static_cast<double>(frame.Slider(kColor, Default(kColor))) + 0.5);
  const float brightness =
      static_cast<float>(static_cast<double>(frame.Slider(kBrightness, Default(kBrightness))) + 0.5);
  const float brushSize = frame.Slider(kBrushSize, Default(kBrushSize));
  const float smoothing = frame.Slider(kSmoothing, Default(kSmoothing));
  const float tempo = frame.Slider(kTempo, Default(kTempo));
  const float crossFade = frame.Slider(kCrossFade, Default(kCrossFade));
  if (!frame.CrossFade(crossFade, tempo, WorkFormat::Bytes)) return false;

  const float amount = frame.Amount();
  ImageBuffer& work = frame.WorkOut();
  const int32_t field = frame.FieldFlag();
  const OilWindows windows =
      OilWindowsFor(amount, brushSize, smoothing, work.height, field, std::max(work.width, work.height));

  if (!OilModeFilter(&frame.WorkPlain(), &work, windows.halfWidth, windows.halfHeight, frame.Allocator()))
    return false;

  if (!ScaleHsv16(&work, &work, ScaleFactor(colorShift, amount), ScaleFactor(color, amount),
                  ScaleFactor(brightness, amount)))
    return false;
  if (windows.median > 0) {
    const int32_t radiusY = std::max(field ? windows.median >> 1 : windows.median, 1);
    if (!MedianFilter(&work, &work, windows.median, radiusY)) return false;
    if (static_cast<int64_t>(frame.Plain().height) * (1 + field) > 500 &&
        !MedianFilter(&work, &work, windows.median, radiusY))
      return false;
  }

  const float plainShare = amount < 0.3f ? static_cast<float>(1.0 - amount / 0.3f) : 0.0f;
  return frame.Deliver(plainShare);
}

IVideoEffect* NewOilPaint() { return new (std::nothrow) COilPaint(); }

}  // namespace tw
