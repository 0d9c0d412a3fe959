// "Watercolor": colours adjusted, a large median flattens the picture into
// patches of even colour, and a 3 x 3 sharpen brings the patch edges back like
// pigment collecting at the rim of a wash. The median follows "Brush Width" and
// the picture's height, so the look is the same at every resolution.
#include <algorithm>
#include <new>

#include "effects/engine/routines/color_adjust.h"
#include "effects/engine/effect_factory.h"
#include "effects/engine/effect_object.h"
#include "effects/engine/routines/median_sharpen.h"
#include "effects/engine/param_table.h"
#include "effects/engine/render_frame.h"
#include "effects/engine/transition_curve.h"
#include "effects/fx/watercolor.h"

namespace tw {

namespace {

enum : int32_t { kColorShift, kColor, kBrightness, kContrast, kBrushWidth, kTempo, kCrossFade, kParamCount };

constexpr ParamSpec kParams[kParamCount] = {
    SliderSpec("Color Shift", 0.53f, -100, 100, 1, 0, 0),
    SliderSpec("Color", 0.69f, -100, 100, 1, 66, 0),
    SliderSpec("Brightness", 0.435f, -100, 100, 1, 132, 0),
    SliderSpec("Contrast", 0.64f, -100, 100, 1, 198, 0),
    SliderSpec("Brush Width", 0.595f, 1, 10, 1, 0, 90),
    SliderSpec("Tempo", 0.335f, 0, 100, 1, 132, 90),
    SliderSpec("Cross Fade", 0.935f, 0, 100, 1, 198, 90),
};

constexpr const char* kPresetNames[] = {
    "Bright Colors", "Burnt", "Color Cycle", "Fade to Black", "Glow in the Dark",
    "Noir", "Pastels", "Posterize", "Smokey", "White Out",
};
constexpr int32_t kPresetCount = sizeof(kPresetNames) / sizeof(kPresetNames[0]);

#define W(cs, c, b, ct, bw, t, cf)                                                          \
  SliderValue(cs), SliderValue(c), SliderValue(b), SliderValue(ct), SliderValue(bw), \
      SliderValue(t), SliderValue(cf)
constexpr ParamValue kPresetValues[kPresetCount * kParamCount] = {
    W(0.5001f, 1, 0.5001f, 0.5001f, 0.5701f, 0.125f, 0.73f),  // Bright Colors
    W(0, 0.23f, 0.285f, 1, 0.53f, 0.5f, 0.5f),               // Burnt
    W(0.74f, 1, 0.2401f, 0.8001f, 0.3751f, 0, 0.5f),          // Color Cycle
    W(0.49f, 1, 0, 0.075f, 0.78f, 0.47f, 0.2f),               // Fade to Black
    W(0.5001f, 0.715f, 0.015f, 1, 0.32f, 1, 0.42f),           // Glow in the Dark
    W(0.525f, 0, 0.22f, 1, 0, 0.43f, 0.545f),                 // Noir
    W(0.5001f, 0.715f, 0.37f, 1, 0.575f, 0.34f, 0.715f),      // Pastels
    W(0.525f, 1, 0.24f, 1, 0, 0.56f, 0.615f),                 // Posterize
    W(0.6101f, 0, 0.5001f, 0.5001f, 1, 0, 0.545f),            // Smokey
    W(0.49f, 1, 0.7f, 1, 0.78f, 0.135f, 0.2f),                // White Out
};
#undef W

constexpr EffectTables kTables = {"Watercolor", kEffectFlagsCommon, kParams, kParamCount,
                                  kPresetNames, kPresetValues, kPresetCount};

float Default(int32_t index) { return kParams[index].defaultValue.point.x; }

// The plain picture's share in the mix back at the look's strength `amount`.
float PlainShare(float amount) { return amount < 0.2f ? static_cast<float>(1.0 - amount / 0.2) : 0.0f; }

}  // namespace

// The median radius for a brush factor k on a picture `height` rows high (a
// field's rows when `field` is 1). Computed in double and bounded by the
// picture's larger side: no legitimate value comes near, and a hostile
// "Brush Width" cannot ask for a window that wraps or exhausts memory.
int32_t WatercolorMedianRadius(float brushWidth, int32_t height, int32_t field, int32_t largerSide) {
  const float k = static_cast<float>(static_cast<double>(brushWidth) * 5 + 1);
  const float s = static_cast<float>(static_cast<double>(height) / 240 * (1 + field));
  const double r = static_cast<double>(s) * k + 0.5;
  if (!(r < largerSide)) return largerSide;
  return r < 1 ? 0 : static_cast<int32_t>(r);
}

class CWaterColor final : public TableEffect<CWaterColor, kTables> {
 public:
  bool Render(IVideoHost* host, const FrameDescriptor* from, const FrameDescriptor* to,
              FrameDescriptor* out, const TimeRecord* time) override;
};

bool CWaterColor::Render(IVideoHost* host, const FrameDescriptor* from, const FrameDescriptor* to,
                         FrameDescriptor* out, const TimeRecord* time) {
  RenderFrame frame(host, from, to, out, time);
  if (!frame.Accepted()) return false;
  const float brushWidth = frame.Slider(kBrushWidth, Default(kBrushWidth));
  const float contrast = frame.Slider(kContrast, Default(kContrast));
  const float brightness = static_cast<float>(
      (static_cast<double>(frame.Slider(kBrightness, Default(kBrightness))) - 0.5) * 0.7 + 0.5);
  const float color = frame.Slider(kColor, Default(kColor));
  const float colorShift = frame.Slider(kColorShift, Default(kColorShift));
  const float tempo = frame.Slider(kTempo, Default(kTempo));
  const float crossFade = frame.Slider(kCrossFade, Default(kCrossFade));
  // Past the first fifth of the look nothing of the plain picture is mixed
  // back, and the colour adjust is its only reader: it is then made in the
  // out frame and adjusted in place.
  const float plainShareAhead = PlainShare(TransitionCurve(FrameProgress(frame.Time()), crossFade, tempo).amount);
  if (!(plainShareAhead == 0.0f ? frame.CrossFadeIntoOut(crossFade, tempo)
                                : frame.CrossFade(crossFade, tempo, WorkFormat::Bytes)))
    return false;

  const float amount = frame.Amount();
  ImageBuffer& plain = frame.WorkPlain();
  ImageBuffer& work = frame.WorkOut();
  const int32_t field = frame.FieldFlag();
  const int32_t radius = WatercolorMedianRadius(brushWidth, plain.height, field,
                                                std::max(plain.width, plain.height));

  ColorAdjust(&plain, &work, FadeTowardMiddle(contrast, amount), FadeTowardMiddle(brightness, amount),
              FadeTowardMiddle(color, amount), FadeTowardMiddle(colorShift, amount), frame.Allocator());
  if (radius > 0) {
    const int32_t radiusY = std::max(field ? radius >> 1 : radius, 1);
    if (!MedianFilter(&work, &work, radius, radiusY)) return false;
    if (static_cast<int64_t>(frame.Plain().height) * (1 + field) > 500 &&
        !MedianFilter(&work, &work, radius, radiusY))
      return false;
  }
  if (!Sharpen3x3(&work, &work)) return false;

  return frame.Deliver(PlainShare(amount));
}

IVideoEffect* NewWaterColor() { return new (std::nothrow) CWaterColor(); }

}  // namespace tw
