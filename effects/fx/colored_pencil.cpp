// "Colored Pencil": the picture is smoothed with its edges kept, then every
// colour byte is looked up in a pencil-tone table by its own value and by how
// far it lies from its neighbours, which pales flat areas toward white and
// keeps colour along edges; a colour adjustment finishes the sketch, mixed
// over the plain cross-fade by the look's amount across the whole transition.
#include "effects/fx/colored_pencil.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "effects/engine/effect_factory.h"
#include "effects/engine/effect_object.h"
#include "effects/engine/param_table.h"
#include "effects/engine/render_frame.h"
#include "effects/engine/routines/color_adjust.h"
#include "effects/engine/routines/edge_preserving_smooth.h"
#include "effects/engine/routines/image_area.h"
#include "effects/engine/routines/median_sharpen.h"

namespace tw {

namespace {

enum : int32_t {
  kColorShift, kColor, kBrightness, kContrast, kDetails, kFill, kTempo, kCrossFade, kParamCount
};

constexpr ParamSpec kParams[kParamCount] = {
    SliderSpec("Color Shift", 0.385f, -100, 100, 1, 0, 0),
    SliderSpec("Color", 0.58f, -100, 100, 1, 66, 0),
    SliderSpec("Brightness", 0.735f, -100, 100, 1, 132, 0),
    SliderSpec("Contrast", 0.735f, -100, 100, 1, 198, 0),
    SliderSpec("Details", 0.0f, 0, 100, 1, 0, 90),
    SliderSpec("Fill", 0.825f, 0, 100, 1, 66, 90),
    SliderSpec("Tempo", 0.735f, 0, 100, 1, 132, 90),
    SliderSpec("Cross Fade", 0.735f, 0, 100, 1, 198, 90),
};

constexpr const char* kPresetNames[] = {
    "Colored Lines", "Dark Colors", "Faded",          "Night",     "Pastels",
    "Pencil Fill",   "Penciled Lines", "Rubbed Charcoal", "Silky Fog", "Strange Dream",
};
constexpr int32_t kPresetCount = sizeof(kPresetNames) / sizeof(kPresetNames[0]);

#define P(colorShift, color, brightness, contrast, details, fill, tempo, crossFade)            \
  SliderValue(colorShift), SliderValue(color), SliderValue(brightness), SliderValue(contrast), \
      SliderValue(details), SliderValue(fill), SliderValue(tempo), SliderValue(crossFade)
constexpr ParamValue kPresetValues[kPresetCount * kParamCount] = {
    P(0.5001f, 0.5001f, 0.405f, 0.82f, 0.265f, 0, 0.1f, 0.725f),         // Colored Lines
    P(0.495f, 1, 0.315f, 0.395f, 1, 1, 0.2951f, 0.705f),                 // Dark Colors
    P(0.705f, 0.46f, 0.775f, 0.325f, 0.7001f, 0.34f, 0.115f, 0.795f),    // Faded
    P(0.505f, 0.69f, 0, 0.695f, 0.25f, 1, 0.15f, 0.68f),                 // Night
    P(0.5001f, 1, 0.795f, 0.48f, 0, 1, 0.195f, 0.58f),                   // Pastels
    P(0.5001f, 0.64f, 0.38f, 0.735f, 0, 0.495f, 0.255f, 0.36f),          // Pencil Fill
    P(0.5001f, 0, 0.4201f, 1.0001f, 0.385f, 0, 0.72f, 0.65f),            // Penciled Lines
    P(0.5001f, 0, 0.665f, 0.6f, 0, 1, 0.81f, 0.545f),                    // Rubbed Charcoal
    P(0.425f, 0.575f, 0.53f, 0.415f, 0, 0.5001f, 0.1501f, 0.61f),        // Silky Fog
    P(0, 1, 0.79f, 0.59f, 0.67f, 0.5001f, 0.1951f, 0.69f),               // Strange Dream
};
#undef P

constexpr EffectTables kTables = {"Colored Pencil", kEffectFlagsCommon, kParams, kParamCount,
                                  kPresetNames, kPresetValues, kPresetCount};

float Default(int32_t index) { return kParams[index].defaultValue.point.x; }

}  // namespace

namespace {

// The table's rows in the x87's extended precision (64-bit mantissa, every
// operation rounded there), which its caller has set. Kept out of line so
// that none of its arithmetic moves across the control-word changes around
// the call.
__attribute__((noinline)) void BuildToneRowsExtended(float paleness, uint8_t* table) {
  const long double p = paleness;
  for (int32_t j = 0; j < 256; ++j) {
    const long double s = std::sqrt(static_cast<float>(j + 1));
    const int32_t m = j / 100;
    uint8_t* row = table + j * 256;
    for (int32_t i = 0; i < 256; ++i) {
      const long double y = ((255 - j) / (1 + i / (3 * s)) - m * i) * p + j;
      row[i] = !(y > 0) ? 0 : y >= 255 ? 255 : static_cast<uint8_t>(y);
    }
  }
}

}  // namespace

void BuildPencilToneTable(float paleness, uint8_t table[kPencilToneTableBytes]) {
  // The table is computed in extended precision in every build: the x87's
  // precision control is set to a 64-bit mantissa for it (a host process may
  // run with 53 bits) and restored after. Double precision would give some
  // entries one level more (at Fill 0, j = 3 and i = 8 give 111, not 110).
  uint16_t saved = 0;
  __asm__ __volatile__("fnstcw %0" : "=m"(saved) : : "memory");
  const uint16_t extended = static_cast<uint16_t>(saved | 0x0300);  // precision control 11: 64 bits
  __asm__ __volatile__("fldcw %0" : : "m"(extended) : "memory");
  BuildToneRowsExtended(paleness, table);
  __asm__ __volatile__("fldcw %0" : : "m"(saved) : "memory");
}

namespace {

// |a - b| of sixteen bytes.
inline __m128i AbsoluteDifference(__m128i a, __m128i b) {
  return _mm_or_si128(_mm_subs_epu8(a, b), _mm_subs_epu8(b, a));
}

inline __m128i Load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

}  // namespace

bool ShadePencil(const ImageBuffer* padded, ImageBuffer* dst, const uint8_t table[kPencilToneTableBytes]) {
  if (!HasPixelsOf(padded, 4) || !HasPixelsOf(dst, 4)) return false;
  const int32_t width = std::min(dst->width, padded->width - 2);
  const int32_t height = std::min(dst->height, padded->height - 2);
  for (int32_t y = 0; y < height; ++y) {
    // Rows y, y + 1 and y + 2 of the padded copy are the picture's rows y - 1,
    // y and y + 1; its column x + 1 is the picture's column x.
    const uint8_t* rows[3] = {RowOf(*padded, y), RowOf(*padded, y + 1), RowOf(*padded, y + 2)};
    uint8_t* out = RowOf(*dst, y);
    // The pixel's own column and the one to its left; not the right. Four
    // pixels at a time find their differences together.
    int32_t x = 0;
    for (; x + 4 <= width; x += 4) {
      const __m128i centre = Load16(rows[1] + (x + 1) * 4);
      __m128i d = AbsoluteDifference(centre, Load16(rows[1] + x * 4));
      for (const int32_t r : {0, 2}) {
        d = _mm_max_epu8(d, AbsoluteDifference(centre, Load16(rows[r] + x * 4)));
        d = _mm_max_epu8(d, AbsoluteDifference(centre, Load16(rows[r] + (x + 1) * 4)));
      }
      alignas(16) uint8_t q[16], differences[16];
      _mm_store_si128(reinterpret_cast<__m128i*>(q), centre);
      _mm_store_si128(reinterpret_cast<__m128i*>(differences), d);
      for (int32_t i = 0; i < 16; i += 4) {
        for (int32_t b = 0; b < 3; ++b) out[x * 4 + i + b] = table[q[i + b] * 256 + differences[i + b]];
        out[x * 4 + i + 3] = q[i + 3];
      }
    }
    for (; x < width; ++x) {
      const uint8_t* q0 = rows[1] + (x + 1) * 4;
      for (int32_t b = 0; b < 3; ++b) {
        int32_t d = 0;
        for (const uint8_t* row : rows)
          for (int32_t column = x; column <= x + 1; ++column)
            d = std::max(d, std::abs(q0[b] - row[column * 4 + b]));
        out[x * 4 + b] = table[q0[b] * 256 + d];
      }
      out[x * 4 + 3] = q0[3];
    }
  }
  return true;
}

class CGraphitone final : public TableEffect<CGraphitone, kTables> {
 public:
  bool Render(IVideoHost* host, const FrameDescriptor* from, const FrameDescriptor* to,
              FrameDescriptor* out, const TimeRecord* time) override;
};

bool CGraphitone::Render(IVideoHost* host, const FrameDescriptor* from, const FrameDescriptor* to,
                         FrameDescriptor* out, const TimeRecord* time) {
  // A missing incoming clip is refused with the rest: the render would
  // otherwise colour-adjust whatever the out frame held and report success.
  RenderFrame frame(host, from, to, out, time);
  if (!frame.Accepted()) return false;
  const float colorShift = static_cast<float>(
      0.3 * (static_cast<double>(frame.Slider(kColorShift, Default(kColorShift))) - 0.5) + 0.5);
  const float color = frame.Slider(kColor, Default(kColor));
  const float brightness = frame.Slider(kBrightness, Default(kBrightness));
  const float contrast = frame.Slider(kContrast, Default(kContrast));
  const float details =
      static_cast<float>(0.85 * (1 - static_cast<double>(frame.Slider(kDetails, Default(kDetails)))));
  const float fill = frame.Slider(kFill, Default(kFill));
  const float tempo = frame.Slider(kTempo, Default(kTempo));
  const float crossFade = frame.Slider(kCrossFade, Default(kCrossFade));
  if (!frame.CrossFade(crossFade, tempo, WorkFormat::Bytes)) return false;

  const double amount = frame.Amount();
  const float paleness = static_cast<float>(0.7 * (1 - amount * fill) + 0.3);
  const float contrastFaded = FadeTowardMiddle(contrast, frame.Amount());
  // The colour adjustment's own contrast and brightness settings.
  const float adjustContrast =
      static_cast<float>((0.5 * contrastFaded + 0.5) * (0.5 * contrastFaded + 0.5));
  const float adjustBrightness = static_cast<float>(FadeTowardMiddle(brightness, frame.Amount()) *
                                              (0.4 - 0.27 * contrastFaded) +
                                          (0.3 - 0.13 * contrastFaded));

  ImageBuffer& plain = frame.WorkPlain();
  ImageBuffer& work = frame.WorkOut();
  SmoothingTables smoothing;
  if (!EdgePreservingSmooth(&smoothing, &plain, &work, frame.Allocator(), 1.0f, 0.5f * details + 0.1f,
                            0.2f, 0.0f, static_cast<uint8_t>(frame.FieldFlag())))
    return false;
  ImageBuffer padded;
  MakePaddedCopy(&work, &padded, 1, 1);
  // The tone table is rebuilt for every frame (it follows the faded Fill) in
  // the render's own storage.
  uint8_t tones[kPencilToneTableBytes];
  BuildPencilToneTable(paleness, tones);
  if (!ShadePencil(&padded, &work, tones) ||
      !ColorAdjust(&work, &work, adjustContrast, adjustBrightness, FadeTowardMiddle(color, frame.Amount()),
                   FadeTowardMiddle(colorShift, frame.Amount()), frame.Allocator()))
    return false;
  return frame.Deliver(1 - frame.Amount(), frame.Amount());
}

IVideoEffect* NewGraphitone() { return new (std::nothrow) CGraphitone(); }

}  // namespace tw
