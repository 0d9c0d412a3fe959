// "Posterize": the cross-faded picture's hue, saturation and value scaled,
// then every colour channel reduced to two to nine levels, optionally with an
// ordered dither, like a poster print. It works on the frames in their own
// pixel format, one path per format, and treats every picture as a whole
// frame.
#include <algorithm>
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
constexpr uint32_t kMostLevelChoice = 254;  // 256 levels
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

// 8-bit pictures in the adapters' order: scaled into the work image and
// quantised there (the quantiser reads each value before it writes it).
bool Posterize8(const ImageBuffer& plain, ImageBuffer* work, const Posterizing& p) {
  return ScaleHsv16(&plain, work, p.hue, p.saturation, p.value) &&
         prim::QuantizeLevels_8u_AC4(work->data, work->rowBytes, work->data, work->rowBytes,
                                     CommonSize(plain, *work), 0, p.dither, p.levels) == prim::StatusOk;
}

// 8-bit pictures with alpha first: turned into the adapters' order for the
// scaling and quantising, and turned back.
bool PosterizeReversed8(const ImageBuffer& plain, ImageBuffer* work, const Posterizing& p) {
  return ReverseChannels8(&plain, work) && Posterize8(*work, work, p) && ReverseChannels(work, work);
}

// Float pictures with alpha first: turned and scaled to 0..65535, through
// 16-bit planes for the HSV scaling and the quantising, and back. Every step
// works pixel by pixel and the dither repeats every 4 rows, so the picture
// goes through in strips of a multiple of 4 rows that stay in the caches.
bool PosterizeReversedFloat(const ImageBuffer& plain, ImageBuffer* work, const Posterizing& p,
                            MemoryAllocator* allocator) {
  constexpr int32_t kStripPixels = 8192;
  if (!HasPixelsOf(&plain, 16) || !HasPixelsOf(work, 16)) return false;
  const prim::ImageSize size = CommonSize(plain, *work);
  const int32_t rows = std::max(4, kStripPixels / size.width / 4 * 4);
  ImageBuffer floats;
  WorkPlane16 rgb, levels;
  if (!floats.Allocate(size.width, rows, 16, allocator, plain.format, false) || !rgb.Allocate(4, size.width, rows) ||
      !levels.Allocate(4, size.width, rows))
    return false;
  float* pixels = reinterpret_cast<float*>(floats.data);
  const float widen[3] = {65535, 65535, 65535};
  const float narrow[3] = {1.5259022e-05f, 1.5259022e-05f, 1.5259022e-05f};  // 1/65535
  for (int32_t y = 0; y < size.height; y += rows) {
    const prim::ImageSize strip = {size.width, std::min(rows, size.height - y)};
    ImageBuffer from, to, turned;
    from.SubRect(plain, 0, y, strip.width, strip.height);
    to.SubRect(*work, 0, y, strip.width, strip.height);
    turned.SubRect(floats, 0, 0, strip.width, strip.height);
    if (!ReverseChannels(&from, &turned) ||
        prim::MulConst_32f_AC4_InPlace(widen, pixels, floats.rowBytes, strip) != prim::StatusOk ||
        prim::Convert_32f16u_AC4(pixels, floats.rowBytes, rgb.data, rgb.rowBytes, strip, 2) != prim::StatusOk ||
        !ScaleHsvPlanes16(&rgb, &levels, strip, p.hue, p.saturation, p.value) ||
        prim::QuantizeLevels_16u_AC4(rgb.data, rgb.rowBytes, levels.data, levels.rowBytes, strip, 0, p.dither,
                                     p.levels) != prim::StatusOk ||
        prim::Convert_16u32f_AC4(levels.data, levels.rowBytes, pixels, floats.rowBytes, strip) != prim::StatusOk ||
        prim::MulConst_32f_AC4_InPlace(narrow, pixels, floats.rowBytes, strip) != prim::StatusOk ||
        !ReverseChannels(&turned, &to))
      return false;
  }
  return true;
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
  // Choices beyond the table's nine levels render as their count asks, up to
  // the 256 levels an 8-bit channel can hold; larger or negative ones are
  // refused, as the quantiser refuses them.
  if (static_cast<uint32_t>(levelChoice) > kMostLevelChoice) return false;
  if (!frame.CrossFade(crossFade, tempo, WorkFormat::FrameFormat)) return false;

  const float amount = frame.Amount();
  const Posterizing p = {Factor(colorShift, amount), Factor(color, amount), Factor(brightness, amount),
                         dither ? prim::DitherOrdered : prim::DitherNone, levelChoice + 2};
  const ImageBuffer& plain = frame.WorkPlain();
  ImageBuffer& work = frame.WorkOut();
  bool done;
  switch (plain.format) {
    case kFormatBgra8:
      done = Posterize8(plain, &work, p);
      break;
    case kFormatArgb8:
      done = PosterizeReversed8(plain, &work, p);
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
