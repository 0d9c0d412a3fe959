// "Posterize": the cross-faded picture's hue, saturation and value scaled,
// then every colour channel reduced to two to nine levels, optionally with an
// ordered dither, like a poster print. It works on the frames in their own
// pixel format, one path per format, and treats every picture as a whole
// frame.
#include <new>

#include "effects/engine/effect_factory.h"
#include "effects/engine/effect_object.h"
#include "effects/engine/param_table.h"
#include "effects/engine/render_frame.h"
#include "effects/engine/routines/format_conversions.h"
#include "effects/engine/routines/hsv_scaling.h"
#include "effects/engine/routines/image_area.h"
#include "effects/engine/routines/pixel_copies.h"
#include "primitives/arith/arith.h"
#include "primitives/color/quantize.h"
#include "primitives/copy/copy.h"

namespace tw {

namespace {

enum : int32_t { kColorShift, kColor, kBrightness, kLevels, kDither, kTempo, kCrossFade, kParamCount };

constexpr int32_t kLevelChoices = 8;  // 2..9 levels
constexpr const char* kLevelLabels[kLevelChoices] = {"2", "3", "4", "5", "6", "7", "8", "9"};

constexpr ParamSpec kParams[kParamCount] = {
    SliderSpec("Color Shift", 0.43f, -100, 100, 1, 0, 0),
    SliderSpec("Color", 0.555f, -100, 100, 1, 66, 0),
    SliderSpec("Brightness", 0.48f, -100, 100, 1, 132, 0),
    ParamSpec{kParamChoice, "Levels", ParamValue{}, 0, 0, 0, kLevelLabels, kLevelChoices, 0, 0, 90, 53, 20},
    CheckBoxSpec("Dither", false, 0, 150, 114, 10),
    SliderSpec("Tempo", 0.05f, 0, 100, 1, 66, 90),
    SliderSpec("Cross Fade", 0.935f, 0, 100, 1, 132, 90),
};

constexpr const char* kPresetNames[] = {
    "6 Colors", "Bright Faded", "Dark", "Dots", "Mix", "Offset Printing", "Swapped Palette", "Wash Out",
};
constexpr int32_t kPresetCount = sizeof(kPresetNames) / sizeof(kPresetNames[0]);

// Levels as the choice index, Dither as the byte 0 or 1; the rest zero.
#define P(cs, c, b, levels, dither, t, cf)                                                      \
  SliderValue(cs), SliderValue(c), SliderValue(b), ParamValue{.choice = levels},              \
      CheckBoxValue(dither), SliderValue(t), SliderValue(cf)
constexpr ParamValue kPresetValues[kPresetCount * kParamCount] = {
    P(0.47f, 0.5f, 0.555f, 0, 0, 0.185f, 0.71f),    // 6 Colors
    P(0.47f, 0, 1, 4, 1, 0, 0.455f),                // Bright Faded
    P(0.49f, 0, 0.03f, 0, 0, 0.44f, 0.235f),        // Dark
    P(0.47f, 0.5f, 0.555f, 0, 1, 0, 0.54f),         // Dots
    P(0.49f, 0, 0.51f, 7, 0, 0.245f, 1),            // Mix
    P(0.485f, 0, 0.7001f, 0, 1, 0, 0.55f),          // Offset Printing
    P(0.185f, 0.51f, 0.51f, 0, 0, 0, 0.235f),       // Swapped Palette
    P(0.5f, 0, 0.985f, 0, 0, 0.44f, 0.625f),        // Wash Out
};
#undef P

constexpr EffectTables kTables = {"Posterize", kEffectFlagsCommon, kParams, kParamCount,
                                  kPresetNames, kPresetValues, kPresetCount};

float Default(int32_t index) { return kParams[index].defaultValue.point.x; }

// A slider faded toward the middle by the look's amount, as a factor 0.5..1.5.
float Factor(float value, float amount) {
  return static_cast<float>(static_cast<double>(FadeTowardMiddle(value, amount)) + 0.5);
}

struct Posterizing {
  float hue, saturation, value;
  uint32_t dither;
  int32_t levels;
};

// 8-bit pictures in the adapters' order: scaled into a work image, quantised
// into the output.
bool Posterize8(const ImageBuffer& plain, ImageBuffer* work, const Posterizing& p, MemoryAllocator* allocator) {
  ImageBuffer scaled;
  return scaled.Allocate(plain.width, plain.height, 4, allocator, plain.format, false) &&
         ScaleHsv16(&plain, &scaled, p.hue, p.saturation, p.value) &&
         prim::QuantizeLevels_8u_AC4(scaled.data, scaled.rowBytes, work->data, work->rowBytes,
                                     CommonSize(scaled, *work), 0, p.dither, p.levels) == prim::StatusOk;
}

// 8-bit pictures with alpha first: turned into the adapters' order for the
// scaling and quantising, and the output turned back.
bool PosterizeReversed8(const ImageBuffer& plain, ImageBuffer* work, const Posterizing& p,
                        MemoryAllocator* allocator) {
  ImageBuffer turned;
  return turned.Allocate(plain.width, plain.height, 4, allocator, plain.format, false) &&
         ReverseChannels8(&plain, &turned) && ScaleHsv16(&turned, &turned, p.hue, p.saturation, p.value) &&
         prim::QuantizeLevels_8u_AC4(turned.data, turned.rowBytes, work->data, work->rowBytes,
                                     CommonSize(turned, *work), 0, p.dither, p.levels) == prim::StatusOk &&
         ReverseChannels(work, work);
}

// Float pictures with alpha first: turned and scaled to 0..65535, through
// 16-bit planes for the HSV scaling and the quantising, and back.
bool PosterizeReversedFloat(const ImageBuffer& plain, ImageBuffer* work, const Posterizing& p,
                            MemoryAllocator* allocator) {
  ImageBuffer floats;
  WorkPlane16 rgb, levels;
  if (!floats.Allocate(plain.width, plain.height, 16, allocator, plain.format, false) ||
      !rgb.Allocate(4, plain.width, plain.height) || !levels.Allocate(4, plain.width, plain.height))
    return false;
  const prim::ImageSize size = CommonSize(plain, *work);
  float* pixels = reinterpret_cast<float*>(floats.data);
  const float widen[3] = {65535, 65535, 65535};
  const float narrow[3] = {1.5259022e-05f, 1.5259022e-05f, 1.5259022e-05f};  // 1/65535
  return ReverseChannels(&plain, &floats) &&
         prim::MulConst_32f_AC4_InPlace(widen, pixels, floats.rowBytes, size) == prim::StatusOk &&
         prim::Convert_32f16u_AC4(pixels, floats.rowBytes, rgb.data, rgb.rowBytes, size, 2) == prim::StatusOk &&
         ScaleHsvPlanes16(&rgb, &levels, size, p.hue, p.saturation, p.value) &&
         prim::QuantizeLevels_16u_AC4(rgb.data, rgb.rowBytes, levels.data, levels.rowBytes, size, 0,
                                      p.dither, p.levels) == prim::StatusOk &&
         prim::Convert_16u32f_AC4(levels.data, levels.rowBytes, pixels, floats.rowBytes, size) == prim::StatusOk &&
         prim::MulConst_32f_AC4_InPlace(narrow, pixels, floats.rowBytes, size) == prim::StatusOk &&
         ReverseChannels(&floats, work);
}

}  // namespace

class CPosterize final : public TableEffect<CPosterize, kTables> {
 public:
  bool Render(IVideoHost* host, const FrameDescriptor* from, const FrameDescriptor* to,
              FrameDescriptor* out, const TimeRecord* time) override;
};

bool CPosterize::Render(IVideoHost* host, const FrameDescriptor* from, const FrameDescriptor* to,
                        FrameDescriptor* out, const TimeRecord* time) {
  RenderFrame frame(host, from, to, out, time);
  if (!frame.Accepted()) return false;
  const float colorShift = frame.Slider(kColorShift, Default(kColorShift));
  const float color = frame.Slider(kColor, Default(kColor));
  const float brightness = frame.Slider(kBrightness, Default(kBrightness));
  const int32_t levelChoice = frame.Choice(kLevels, 0);
  const bool dither = frame.CheckBox(kDither, false);
  const float tempo = frame.Slider(kTempo, Default(kTempo));
  const float crossFade = frame.Slider(kCrossFade, Default(kCrossFade));
  // A level count the table does not offer is refused, as the quantiser
  // refuses one outside its range.
  if (static_cast<uint32_t>(levelChoice) >= static_cast<uint32_t>(kLevelChoices)) return false;
  if (!frame.CrossFade(crossFade, tempo, WorkFormat::FrameFormat)) return false;

  const float amount = frame.Amount();
  const Posterizing p = {Factor(colorShift, amount), Factor(color, amount), Factor(brightness, amount),
                         dither ? prim::DitherOrdered : prim::DitherNone, levelChoice + 2};
  const ImageBuffer& plain = frame.WorkPlain();
  ImageBuffer& work = frame.WorkOut();
  bool done;
  switch (plain.format) {
    case kFormatBgra8:
      done = Posterize8(plain, &work, p, frame.Allocator());
      break;
    case kFormatArgb8:
      done = PosterizeReversed8(plain, &work, p, frame.Allocator());
      break;
    case kFormatArgbFloat:
      done = PosterizeReversedFloat(plain, &work, p, frame.Allocator());
      break;
    default:
      // Float pictures in the adapters' order pass through unposterized.
      done = CopyImage(&plain, &work);
      break;
  }
  if (!done) return false;

  const float plainShare = amount < 0.5f ? static_cast<float>(1.0 - 2.0 * amount) : 0.0f;
  return frame.Deliver(plainShare);
}

IVideoEffect* NewPosterize() { return new (std::nothrow) CPosterize(); }

}  // namespace tw
