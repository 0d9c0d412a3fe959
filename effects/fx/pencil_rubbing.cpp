// "Pencil Rubbing": the cross-faded picture convolved with a 3 x 3 relief
// kernel that "Angle" turns, like paper rubbed with a pencil over a relief,
// then coloured. It works on the frames in their own pixel format and treats
// every picture as a whole frame.
#include "effects/fx/pencil_rubbing.h"

#include <cmath>
#include <new>

#include "effects/engine/effect_factory.h"
#include "effects/engine/effect_object.h"
#include "effects/engine/param_table.h"
#include "effects/engine/pixel_formats.h"
#include "effects/engine/render_frame.h"
#include "effects/engine/routines/border_convolve_dilate.h"
#include "effects/engine/routines/color_adjust.h"

namespace tw {

namespace {

enum : int32_t { kColorShift, kColor, kBrightness, kContrast, kAngle, kTempo, kCrossFade, kParamCount };

constexpr ParamSpec kParams[kParamCount] = {
    SliderSpec("Color Shift", 0.5f, -100, 100, 1, 0, 0),
    SliderSpec("Color", 0.5f, -100, 100, 1, 66, 0),
    SliderSpec("Brightness", 0.5f, -100, 100, 1, 132, 0),
    SliderSpec("Contrast", 0.5f, -100, 100, 1, 198, 0),
    SliderSpec("Angle", 0.5f, 0, 360, 0, 0, 90),
    SliderSpec("Tempo", 0.05f, 0, 100, 1, 132, 90),
    SliderSpec("Cross Fade", 0.935f, 0, 100, 1, 198, 90),
};

constexpr const char* kPresetNames[] = {
    "Black and White", "Bleached", "Bright Colors", "Changed Colors", "Faded", "Gray", "High Contrast",
};
constexpr int32_t kPresetCount = sizeof(kPresetNames) / sizeof(kPresetNames[0]);

#define P(cs, c, b, ct, a, t, cf)                                                          \
  SliderValue(cs), SliderValue(c), SliderValue(b), SliderValue(ct), SliderValue(a), \
      SliderValue(t), SliderValue(cf)
constexpr ParamValue kPresetValues[kPresetCount * kParamCount] = {
    P(0.425f, 0, 0.45f, 0.75f, 0.5f, 0.75f, 0.5f),                 // Black and White
    P(0.47f, 1, 0.95f, 0.32f, 0.69f, 0.75f, 0.5f),                 // Bleached
    P(0.5001f, 1.0001f, 0.3751f, 0.55f, 0, 0.75f, 0.5f),           // Bright Colors
    P(0, 0.5001f, 0.3401f, 0.5851f, 0.6834f, 0.75f, 0.5f),         // Changed Colors
    P(0, 0.325f, 0.5351f, 0.5f, 0.15f, 0.75f, 0.5f),               // Faded
    P(0.5701f, 0.43f, 1, 0, 0.575f, 0.75f, 0.5f),                  // Gray
    P(0.47f, 1, 0.165f, 1, 0.48f, 0.75f, 0.5f),                    // High Contrast
};
#undef P

constexpr EffectTables kTables = {"Pencil Rubbing", kEffectFlagsCommon, kParams, kParamCount,
                                  kPresetNames, kPresetValues, kPresetCount};

float Default(int32_t index) { return kParams[index].defaultValue.point.x; }

// The outer ring clockwise from the top left, as row-order indices.
constexpr int32_t kRing[8] = {0, 1, 2, 5, 8, 7, 6, 3};

}  // namespace

void RotateKernelRing(float kernel[9], float turn) {
  const float t = static_cast<float>(static_cast<double>(turn) * 8);
  // Beyond 2^26 every float is a whole number of turns, and a place past
  // the largest float (or NaN) names none: neither turns the ring.
  if (!std::isfinite(t)) return;
  const double whole = std::floor(static_cast<double>(t));
  const float c = static_cast<float>(static_cast<double>(t) - whole);
  // A non-negative place on the ring for any turn: a negative Angle from a
  // file must not index before the ring, a huge one must not overflow.
  double place = std::fmod(whole, 8.0);
  if (place < 0) place += 8;
  const int32_t base = static_cast<int32_t>(place);
  float turned[8];
  for (int32_t n = 0; n < 8; ++n) {
    const double next = kernel[kRing[(base + n + 1) % 8]];
    const double here = kernel[kRing[(base + n) % 8]];
    turned[n] = static_cast<float>(c * next + (1.0 - c) * here);
  }
  for (int32_t n = 0; n < 8; ++n) kernel[kRing[n]] = turned[n];
}

class CPencilRubbing final : public TableEffect<CPencilRubbing, kTables> {
 public:
  bool Render(IVideoHost* host, const FrameDescriptor* from, const FrameDescriptor* to,
              FrameDescriptor* out, const TimeRecord* time) override;
};

bool CPencilRubbing::Render(IVideoHost* host, const FrameDescriptor* from, const FrameDescriptor* to,
                            FrameDescriptor* out, const TimeRecord* time) {
  RenderFrame frame(host, from, to, out, time);
  if (!frame.Accepted()) return false;
  const float colorShift = frame.Slider(kColorShift, Default(kColorShift));
  const float color = frame.Slider(kColor, Default(kColor));
  const float brightness = static_cast<float>(
      (static_cast<double>(frame.Slider(kBrightness, Default(kBrightness))) - 0.5) * 0.7f + 0.45f);
  const float contrast = frame.Slider(kContrast, Default(kContrast));
  const float angle = frame.Slider(kAngle, Default(kAngle));
  const float tempo = frame.Slider(kTempo, Default(kTempo));
  const float crossFade = frame.Slider(kCrossFade, Default(kCrossFade));
  if (!frame.CrossFade(crossFade, tempo, WorkFormat::FrameFormat)) return false;

  const float amount = frame.Amount();
  const ImageBuffer& plain = frame.WorkPlain();
  ImageBuffer& work = frame.WorkOut();
  float kernel[9];
  for (int32_t i = 0; i < 9; ++i) kernel[i] = kReliefKernel[i];
  RotateKernelRing(kernel, angle);

  // Past the picture's edge the kernel reads the edge pixels again.
  if (!ConvolveReplicated(&work, &plain, kernel, 3, frame.Allocator())) return false;
  // The colour matrix is linear: float sums beyond 0..1 would carry their
  // excess through it.
  if (IsQuadFloat(work.format) && !ClampFloatRect(&work)) return false;
  if (!ColorAdjust(&work, &work, FadeTowardMiddle(contrast, amount), FadeTowardMiddle(brightness, amount),
                   FadeTowardMiddle(color, amount), FadeTowardMiddle(colorShift, amount), frame.Allocator()))
    return false;

  const float plainShare = amount < 0.3f ? static_cast<float>(1.0 - amount / static_cast<double>(0.3f)) : 0.0f;
  return frame.Deliver(plainShare);
}

IVideoEffect* NewPencilRubbing() { return new (std::nothrow) CPencilRubbing(); }

}  // namespace tw
