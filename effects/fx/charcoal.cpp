// "Charcoal": the picture's grey is smoothed, its edges found and spread into
// strokes whose width follows "Thickness" and the picture's height, and every
// pixel painted from the surface colour (no stroke), the charcoal colour (in
// the strokes) and the picture's own colour, mixed into the strokes by
// "Color"; an arctangent contrast curve finishes it. The drawing is mixed
// over the plain cross-fade by the look's amount across the whole transition.
#include "effects/fx/charcoal.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "effects/engine/effect_factory.h"
#include "effects/engine/effect_object.h"
#include "effects/engine/param_table.h"
#include "effects/engine/render_frame.h"
#include "effects/engine/routines/charcoal_strokes.h"
#include "effects/engine/routines/edge_preserving_smooth.h"
#include "effects/engine/routines/image_area.h"
#include "primitives/core/portable_math.h"

namespace tw {

namespace {

enum : int32_t {
  kDetails, kThickness, kContrast, kCharcoal, kSurface, kColor, kTempo, kCrossFade, kParamCount
};

const ParamSpec kParams[kParamCount] = {
    SliderSpec("Details", 0.25f, 0, 100, 1, 0, 0),
    SliderSpec("Thickness", 0.525f, 0, 100, 1, 66, 0),
    SliderSpec("Contrast", 0.6f, 0, 100, 1, 132, 0),
    ColourSpec("Charcoal", 0x000000, 0, 90),
    ColourSpec("Surface", 0xFFFFFF, 66, 90),
    SliderSpec("Color", 0.735f, 0, 100, 1, 132, 90),
    SliderSpec("Tempo", 0.735f, 0, 100, 1, 0, 180),
    SliderSpec("Cross Fade", 0.735f, 0, 100, 1, 66, 180),
};

constexpr const char* kPresetNames[] = {
    "Charcoal", "Colored Chalk", "Colored Pencils", "Faded Parchment", "Green", "Light Gray",
    "Light Sketch", "Scratched Blue", "Soft Pink", "Turquoise", "Yellow",
};
constexpr int32_t kPresetCount = sizeof(kPresetNames) / sizeof(kPresetNames[0]);

// A slider's value, or a ParamValue as it stands.
constexpr ParamValue Value(float slider) { return SliderValue(slider); }
ParamValue Value(ParamValue value) { return value; }

#define C(details, thickness, contrast, charcoal, surface, color, tempo, crossFade)           \
  Value(details), Value(thickness), Value(contrast), ColourValue(charcoal), ColourValue(surface), \
      Value(color), Value(tempo), Value(crossFade)
// Two presets hold a colour's bits in a slider's place; read as a float they
// are about 2e-38, effectively 0.
#define BITS(pattern) ColourValue(pattern)
const ParamValue kPresetValues[kPresetCount * kParamCount] = {
    C(0.395f, 0.63f, 0.235f, 0x000000, 0xE6E6E6, 0, 0.205f, 0.96f),     // Charcoal
    C(0.7f, 0.785f, 0.465f, 0xFFFFFF, 0x000000, 1, 0.28f, 0.885f),      // Colored Chalk
    C(0.84f, 0.805f, 0.315f, 0x000000, 0xFFFFFF, 1, 0.245f, 1),         // Colored Pencils
    C(1, 0.635f, 0, 0x0452BB, 0x61C8F3, 0.375f, 0.07f, 0.67f),          // Faded Parchment
    C(BITS(0x00CF8A63), 1, 1, 0xCF8A63, 0x40FF00, 0.59f, 0.055f, 0.7f), // Green
    C(1, 0.365f, 0, 0x0000FF, 0xB4B4B4, 1, 0.14f, 0.7f),                // Light Gray
    C(1, 0.27f, 0, 0x000000, 0xFFFFFF, 0.44f, BITS(0x00C13E44), 1),     // Light Sketch
    C(0.75f, 0.395f, 0.605f, 0xCF8A63, 0xC13E44, 1, 0.19f, 0.78f),      // Scratched Blue
    C(0.76f, 0.94f, 0, 0x0000FF, 0xCCCCFF, 1, 0.195f, 0.84f),           // Soft Pink
    C(1, 0.92f, 0.4f, 0xD38F6A, 0xC6FFC6, 0.31f, 0.195f, 0.63f),        // Turquoise
    C(0.795f, 0.93f, 0.485f, 0x0000FF, 0x00FFFF, 1, 0.105f, 0.59f),     // Yellow
};
#undef BITS
#undef C

constexpr EffectTables kTables = {"Charcoal", kEffectFlagsCommon, kParams, kParamCount,
                                  kPresetNames, kPresetValues, kPresetCount};

float Default(int32_t index) { return kParams[index].defaultValue.point.x; }
int32_t DefaultColour(int32_t index) { return kParams[index].defaultValue.colour; }

// A slider from a file may hold any number; those whose value sizes a loop
// or a table index are taken within 0..1.
float Unit(float value) { return std::clamp(value, 0.0f, 1.0f); }

// Byte `channel` (0 blue, 1 green, 2 red) of a colour 0x00BBGGRR.
int32_t ColourByte(int32_t colour, int32_t channel) { return (colour >> (8 * (2 - channel))) & 0xFF; }

// Paints every pixel of `work` from the surface colour, the charcoal colour
// and the plain picture's colour at the same place, by the stroke image
// (bright where there is a stroke); byte 3 becomes opaque. The loop covers
// the work image, whose size is the render's working size.
void PaintStrokes(ImageBuffer* work, const ImageBuffer& strokes, const ImageBuffer& plain, float color,
                  int32_t charcoal, int32_t surface) {
  // Stroke level 0..95 (three times the paper's grey 255 - stroke, over 8) to
  // paper share 0..252.
  uint8_t ramp[96];
  for (int32_t i = 0; i < 96; ++i) ramp[i] = static_cast<uint8_t>(255 * i / 96);
  const int32_t k = static_cast<int32_t>(255 * color);
  for (int32_t y = 0; y < work->height; ++y) {
    uint8_t* w = RowOf(*work, y);
    const uint8_t* m = RowOf(plain, y);
    const uint8_t* stroke = RowOf(strokes, y);
    for (int32_t x = 0; x < work->width; ++x, w += 4, m += 4) {
      const int32_t v = ramp[(3 * (255 - stroke[x])) >> 3];
      const int32_t e = ((255 - v) * k) >> 8;
      const int32_t c = 255 - v - e;
      for (int32_t b = 0; b < 3; ++b)
        w[b] = static_cast<uint8_t>((m[b] * e + ColourByte(surface, b) * v + ColourByte(charcoal, b) * c) >> 8);
      w[3] = 255;
    }
  }
}

}  // namespace

float CharcoalStrokeWidth(float amount, float thickness, int32_t height, int32_t field) {
  return static_cast<float>((2.0 * amount * thickness + 0.01) *
                            std::sqrt(static_cast<double>(height) * (field + 1) / 240));
}

void BuildCharcoalContrastCurve(float strength, uint8_t table[256]) {
  const float a = std::isnan(strength) ? 0.0f : Unit(strength);
  const double g = pm::Atan2(1.25f * a, 0.1) + 0.005;
  for (int32_t i = 0; i < 128; ++i) {
    const float c = i / 255.0f;
    const float e = a * (2.5f * c - 1.25f);
    const float s = static_cast<float>(pm::Sin(c * 0.15707964f));
    const float f = static_cast<float>(pm::Atan2(e, 0.1));
    const float y = static_cast<float>(((1 - s) * f + 3.4f * e * s + g) / (2 * g));
    // Without strength the arctangent term is flat; the blend keeps the ramp.
    const float value = (1 - a) * c + a * y;
    table[i] = static_cast<uint8_t>(static_cast<int32_t>(256 * value));
    table[255 - i] = static_cast<uint8_t>(static_cast<int32_t>(255 - 256 * value));
  }
}

bool ApplyCharcoalContrast(ImageBuffer* dst, const ImageBuffer* src, float strength) {
  if (!HasPixelsOf(dst, 4) || !HasPixelsOf(src, 4)) return false;
  uint8_t table[256];
  BuildCharcoalContrastCurve(strength, table);
  const prim::ImageSize size = CommonSize(*dst, *src);
  for (int32_t y = 0; y < size.height; ++y) {
    const uint8_t* s = RowOf(*src, y);
    uint8_t* d = RowOf(*dst, y);
    for (int32_t x = 0; x < size.width; ++x, s += 4, d += 4) {
      d[0] = table[s[0]];
      d[1] = table[s[1]];
      d[2] = table[s[2]];
      d[3] = s[3];
    }
  }
  return true;
}

class CCharcoal final : public TableEffect<CCharcoal, kTables> {
 public:
  bool Render(IVideoHost* host, const FrameDescriptor* from, const FrameDescriptor* to,
              FrameDescriptor* out, const TimeRecord* time) override;
};

bool CCharcoal::Render(IVideoHost* host, const FrameDescriptor* from, const FrameDescriptor* to,
                       FrameDescriptor* out, const TimeRecord* time) {
  RenderFrame frame(host, from, to, out, time);
  if (!frame.Accepted()) return false;
  const float details = 1 - frame.Slider(kDetails, Default(kDetails));
  const float thickness = Unit(frame.Slider(kThickness, Default(kThickness)));
  const float contrast = frame.Slider(kContrast, Default(kContrast));
  const int32_t charcoal = frame.Colour(kCharcoal, DefaultColour(kCharcoal));
  const int32_t surface = frame.Colour(kSurface, DefaultColour(kSurface));
  const float color = Unit(frame.Slider(kColor, Default(kColor)));
  const float tempo = frame.Slider(kTempo, Default(kTempo));
  const float crossFade = frame.Slider(kCrossFade, Default(kCrossFade));
  if (!frame.CrossFade(crossFade, tempo, WorkFormat::Bytes)) return false;

  const float amount = frame.Amount();
  const ImageBuffer& plain = frame.WorkPlain();
  ImageBuffer& work = frame.WorkOut();
  const int32_t field = frame.FieldFlag();
  const float strokeWidth = CharcoalStrokeWidth(amount, thickness, plain.height, field);

  ImageBuffer grey, edges, strokes;
  grey.Allocate(work.width, work.height, 1, frame.Allocator(), kFormatGray8, false);
  edges.Allocate(work.width, work.height, 1, frame.Allocator(), kFormatGray8, false);
  strokes.Allocate(work.width, work.height, 1, frame.Allocator(), kFormatGray8, false);
  SmoothingTables tables;
  if (!GreyFixed(&plain, &grey) ||
      !EdgePreservingSmooth(&tables, &grey, &grey, frame.Allocator(), 1.0f, 0.5f * details, 0.11f,
                            0.0f, static_cast<uint8_t>(field)) ||
      !EdgeImage(&grey, &edges) || !StrokeBlur(&edges, &strokes, strokeWidth, field != 0))
    return false;
  PaintStrokes(&work, strokes, plain, color, charcoal, surface);
  if (!ApplyCharcoalContrast(&work, &work, contrast)) return false;
  return frame.Deliver(1 - amount, amount);
}

IVideoEffect* NewCharcoal() { return new (std::nothrow) CCharcoal(); }

}  // namespace tw
