// "Paper Collage": the cross-faded picture smoothed and cut into 2 to 8 grey
// levels; every level becomes a flat sheet of paper, coloured between the
// Background and Foreground colours or after the picture's own average at
// that level, and each sheet throws a soft shadow onto the sheets below it.
#include "effects/fx/paper_collage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>

#include "effects/engine/bounded_trunc.h"
#include "effects/engine/effect_factory.h"
#include "effects/engine/effect_object.h"
#include "effects/engine/param_table.h"
#include "effects/engine/pixel_formats.h"
#include "effects/engine/render_frame.h"
#include "effects/engine/routines/border_convolve_dilate.h"
#include "effects/engine/routines/compositing.h"
#include "effects/engine/routines/grey_invert.h"
#include "effects/engine/routines/image_area.h"
#include "effects/engine/routines/pixel_copies.h"
#include "effects/engine/routines/pixel_fills.h"
#include "effects/engine/routines/tent_blur.h"
#include "primitives/core/portable_math.h"
#include "primitives/filter/neighbourhood_filters.h"

namespace tw {

namespace {

enum : int32_t {
  kRounding, kLayers, kBalance, kForeground, kBackground, kBlendColors, kShadow, kAngle, kTempo,
  kCrossFade, kParamCount
};

const ParamSpec kParams[kParamCount] = {
    SliderSpec("Rounding", 0.39f, 0, 100, 1, 0, 0),
    SliderSpec("Layers", 0.87f, 2, 8, 0, 66, 0),
    SliderSpec("Balance", 0.815f, -100, 100, 0, 132, 0),
    ColourSpec("Foreground", 0x44FEFE, 0, 90),
    ColourSpec("Background", 0x400080, 66, 90),
    SliderSpec("Blend Colors", 1.0f, 0, 100, 1, 132, 90),
    SliderSpec("Shadow", 0.66f, 0, 100, 1, 0, 180),
    SliderSpec("Angle", 0.415f, 0, 360, 1, 66, 180),
    SliderSpec("Tempo", 0.0f, 0, 100, 1, 132, 180),
    SliderSpec("Cross Fade", 1.0f, 0, 100, 1, 198, 180),
};

constexpr const char* kPresetNames[] = {
    "Black and White", "Blue", "Chill", "Curvey Cuts", "Dark", "Etched", "Heat",
    "Ice", "Negative", "Ooze", "Red", "Topagraphic Map", "Yellow",
};
constexpr int32_t kPresetCount = sizeof(kPresetNames) / sizeof(kPresetNames[0]);

#define P(r, l, b, fg, bg, bc, s, a, t, cf)                                                   \
  SliderValue(r), SliderValue(l), SliderValue(b), ColourValue(fg), ColourValue(bg),         \
      SliderValue(bc), SliderValue(s), SliderValue(a), SliderValue(t), SliderValue(cf)
const ParamValue kPresetValues[kPresetCount * kParamCount] = {
    P(0.125f, 0.005f, 0.5f, 0xFFFFFF, 0x000000, 0, 0, 0, 0.415f, 0.805f),                // Black and White
    P(0.275f, 0.295f, 0.5001f, 0xFF8000, 0xFF0000, 0.5651f, 0.6f, 0.15f, 0.69f, 0.89f),  // Blue
    P(0.33f, 0.575f, 0.5001f, 0xFCF986, 0xFF6800, 0.1051f, 0, 0.15f, 0.435f, 0.89f),     // Chill
    P(1, 0.61f, 0.5001f, 0x43FEFF, 0x5B4639, 1, 1, 0.15f, 1, 1),                         // Curvey Cuts
    P(0.35f, 1, 0.81f, 0xC08000, 0x00376F, 0.14f, 0.635f, 0.175f, 0.635f, 0.79f),        // Dark
    P(0, 1, 0.5001f, 0xA8D3FF, 0x5B4639, 0.4201f, 0.225f, 0.635f, 0.715f, 0.745f),       // Etched
    P(0.33f, 1, 0.5001f, 0x47FDFE, 0x0000FF, 0.1051f, 0, 0.15f, 0.215f, 0.685f),         // Heat
    P(0, 0.795f, 0.435f, 0xFFFF82, 0xFFFFFF, 0, 0.575f, 0.635f, 0.515f, 0.835f),         // Ice
    P(0.435f, 0.85f, 0.5001f, 0x000000, 0xFFFFFF, 0, 0.58f, 0.17f, 0, 0.615f),           // Negative
    P(1, 0, 0.5001f, 0x43FEFF, 0x5B4639, 1.0001f, 1, 0.15f, 0.64f, 0.82f),               // Ooze
    P(0.275f, 0.225f, 0.5001f, 0x0000FF, 0x0000FF, 0.2301f, 0.6f, 0.15f, 0.445f, 0.67f), // Red
    P(0.43f, 1, 0.5f, 0xFFFF82, 0x000071, 0, 0.465f, 0.21f, 0.83f, 0.755f),              // Topagraphic Map
    P(0.275f, 0.225f, 0.5001f, 0x47FDFE, 0x00FFFF, 0.2251f, 0.6f, 0.15f, 0.335f, 0.89f), // Yellow
};
#undef P

const EffectTables kTables = {"Paper Collage", kEffectFlagsCommon, kParams, kParamCount,
                              kPresetNames, kPresetValues, kPresetCount};

float DefaultSlider(int32_t index) { return kParams[index].defaultValue.slider; }
int32_t DefaultColour(int32_t index) { return kParams[index].defaultValue.colour; }

uint8_t Component(int32_t colour, int32_t shift) { return static_cast<uint8_t>(colour >> shift); }

}  // namespace

void BuildCollageLevels(float balance, int32_t levelCount, uint8_t levels[kCollageMaxLevels],
                        uint8_t map[256]) {
  const int32_t n = std::clamp(levelCount, kCollageMinLevels, kCollageMaxLevels);
  // The steps are single-precision: for 8 levels the top one lands on 254.
  const float s1 = static_cast<float>(255.0 / (n - 1));
  for (int32_t i = 0; i < n; ++i) levels[i] = static_cast<uint8_t>(TruncWithin(i * static_cast<double>(s1), 0, 255));
  uint8_t bands[256] = {};
  const float s2 = static_cast<float>(255.0 / n);
  for (int32_t j = 0; j < n; ++j) {
    // Ascending, so an end entry shared by two bands takes the higher level.
    const int32_t last = TruncWithin((j + 1) * static_cast<double>(s2), 0, 255);
    for (int32_t k = TruncWithin(j * static_cast<double>(s2), 0, 255); k <= last; ++k) bands[k] = levels[j];
  }
  bands[255] = levels[n - 1];
  // Held inside 1..254: either side of the balance point has at least one
  // grey value to divide by.
  const int32_t m = TruncWithin(255 * (0.9 * balance + 0.05), 1, 254);
  for (int32_t k = 0; k < m; ++k) map[k] = bands[127 * k / m];
  for (int32_t k = m; k < 256; ++k) map[k] = bands[255 - 127 * (255 - k) / (255 - m)];
}

namespace {

// SmoothMask3x3 with its temporary copy given: `padded` is a one-byte image
// 4 pixels wider and higher than the mask, so the layering can keep one for
// every shadow.
bool SmoothMaskWith(ImageBuffer* mask, ImageBuffer* padded) {
  // The border is the mask's own edge repeated, so the mean along the edge
  // is the same on every render.
  return ReplicateBorder(mask, padded, 2, 2) &&
         prim::FilterLowpass_8u_C1(PixelAddress(padded, 2, 2, 0), padded->rowBytes, mask->data, mask->rowBytes,
                                   WholeSize(*mask), prim::kLowpassMask3x3) == prim::StatusOk;
}

}  // namespace

bool SmoothMask3x3(ImageBuffer* mask, MemoryAllocator* allocator) {
  if (!HasPixelsOf(mask, 1)) return false;
  ImageBuffer padded;
  return padded.Allocate(mask->width + 4, mask->height + 4, 1, allocator, kFormatGray8, false) &&
         SmoothMaskWith(mask, &padded);
}

bool ComposeCollageLayers(const ImageBuffer* picture, ImageBuffer* grey, const CollageLayout& layout,
                          MemoryAllocator* allocator) {
  if (!HasPixelsOf(picture, 4) || !HasPixelsOf(grey, 4)) return false;
  const int32_t n = std::clamp(layout.levelCount, kCollageMinLevels, kCollageMaxLevels);
  uint8_t levels[kCollageMaxLevels], map[256];
  BuildCollageLevels(layout.balance, n, levels, map);
  const prim::ImageSize size = CommonSize(*picture, *grey);
  const int32_t W = size.width, H = size.height;

  // Every pixel's level; each level sums the picture's colours of its own
  // pixels. The map gives nothing but levels, which are distinct.
  ImageBuffer levelOf;
  if (!levelOf.Allocate(W, H, 1, allocator, kFormatGray8, false)) return false;
  int32_t indexOf[256] = {};
  for (int32_t i = 0; i < n; ++i) indexOf[levels[i]] = i;
  uint32_t sums[kCollageMaxLevels][3] = {}, counts[kCollageMaxLevels] = {};
  for (int32_t y = 0; y < H; ++y) {
    const uint8_t* g = RowOf(*grey, y);
    const uint8_t* p = RowOf(*picture, y);
    uint8_t* q = RowOf(levelOf, y);
    for (int32_t x = 0; x < W; ++x) {
      q[x] = map[g[4 * x + 2]];
      const int32_t i = indexOf[q[x]];
      for (int32_t c = 0; c < 3; ++c) sums[i][c] += p[4 * x + c];
      ++counts[i];
    }
  }

  // One work mask around the picture, wide enough for every shadow's
  // offset: mask i (255 over the pixels of level i and above) is cut into
  // it moved for the shadow, softened, then cut again in the sheet's own
  // place over the picture, where the sheet takes its alpha from it.
  const int32_t o = layout.shadowOffset;
  const int32_t f = layout.field ? 2 : 1;
  const int32_t pad = n * f * o;
  const int32_t cw = W + 2 * pad, ch = H + 2 * pad;
  ImageBuffer work, padded, sheetMask;
  if (!work.Allocate(cw, ch, 1, allocator, kFormatGray8, false) ||
      (o != 0 && !padded.Allocate(cw + 4, ch + 4, 1, allocator, kFormatGray8, false)))
    return false;
  // Cleared: the first shadow leaves the work mask's outer strips as they
  // were, and the smoothing reads them.
  if (o != 0 && !FillImage(&work, 0)) return false;
  sheetMask.SubRect(work, pad, pad, W, H);
  const auto cut = [&](uint8_t level, int32_t x0, int32_t y0) {
    for (int32_t y = 0; y < H; ++y) {
      const uint8_t* q = RowOf(levelOf, y);
      uint8_t* m = PixelAddress(&work, x0, y0 + y, 0);
      for (int32_t x = 0; x < W; ++x) m[x] = q[x] >= level ? 255 : 0;
    }
  };
  // The stack is built in place over the grey picture, whose levels are
  // all taken now.
  ImageBuffer canvas;
  if (!canvas.WrapPixels(grey->data, W, H, grey->rowBytes, 4, kFormatBgra8, false) ||
      !FillImage(&canvas, static_cast<uint32_t>(layout.background) | 0xFF000000u))
    return false;

  const int32_t beta = TruncWithin(255.0 * layout.blendColors, 0, 255);
  const int32_t alpha = TruncWithin(255.0 * layout.inverseAmount, 0, 255);
  const double cosine = static_cast<float>(pm::Cos(layout.angle));
  const double sine = static_cast<float>(pm::Sin(layout.angle));
  const int32_t dx = f * TruncWithin(cosine * o, -o, o);
  const int32_t dy = TruncWithin(sine * o, -o, o);

  // Channel order blue, green, red as the pixels hold them.
  const int32_t shifts[3] = {16, 8, 0};
  uint8_t shadow[3] = {};
  for (int32_t i = 0; i < n; ++i) {
    uint8_t colour[3];
    for (int32_t c = 0; c < 3; ++c) {
      const int32_t average = counts[i] ? static_cast<int32_t>(sums[i][c] / counts[i]) : 0;
      const int32_t fg = Component(layout.foreground, shifts[c]), bg = Component(layout.background, shifts[c]);
      const int32_t d = (fg * levels[i] + bg * (255 - levels[i])) >> 8;
      colour[c] = static_cast<uint8_t>((d * (255 - beta) + average * beta) >> 8);
      shadow[c] = static_cast<uint8_t>((colour[c] * alpha + shadow[c] * (255 - alpha)) >> 8);
    }
    if (o != 0) {
      // The shadow's value carries red and blue exchanged against the
      // sheet's own, as the look has always had it.
      const uint32_t shadowValue = (uint32_t{shadow[0]} << 16) | (uint32_t{shadow[1]} << 8) | shadow[2];
      cut(levels[i], pad + dx, pad + dy);
      if (!SmoothMaskWith(&work, &padded) || !CompositeColourOver(&canvas, shadowValue, &sheetMask)) return false;
    }
    const uint32_t layerValue = (uint32_t{colour[2]} << 16) | (uint32_t{colour[1]} << 8) | colour[0];
    cut(levels[i], pad, pad);
    if (!CompositeColourOver(&canvas, layerValue, &sheetMask)) return false;
  }
  return true;
}

class CEmbossedPaper final : public TableEffect<CEmbossedPaper, kTables> {
 public:
  bool Render(IVideoHost* host, const FrameDescriptor* from, const FrameDescriptor* to,
              FrameDescriptor* out, const TimeRecord* time) override;
};

bool CEmbossedPaper::Render(IVideoHost* host, const FrameDescriptor* from, const FrameDescriptor* to,
                            FrameDescriptor* out, const TimeRecord* time) {
  RenderFrame frame(host, from, to, out, time);
  if (!frame.Accepted()) return false;
  const float rounding = frame.Slider(kRounding, DefaultSlider(kRounding));
  const float layers = frame.Slider(kLayers, DefaultSlider(kLayers));
  const float balance = frame.Slider(kBalance, DefaultSlider(kBalance));
  const int32_t foreground = frame.Colour(kForeground, DefaultColour(kForeground));
  const int32_t background = frame.Colour(kBackground, DefaultColour(kBackground));
  const float blendColors = frame.Slider(kBlendColors, DefaultSlider(kBlendColors));
  const float shadow = frame.Slider(kShadow, DefaultSlider(kShadow));
  const float angle = frame.Slider(kAngle, DefaultSlider(kAngle));
  const float tempo = frame.Slider(kTempo, DefaultSlider(kTempo));
  const float crossFade = frame.Slider(kCrossFade, DefaultSlider(kCrossFade));
  if (!frame.CrossFade(crossFade, tempo, WorkFormat::Bytes)) return false;

  const float amount = frame.Amount();
  ImageBuffer& plain = frame.WorkPlain();
  ImageBuffer& work = frame.WorkOut();
  const double height = plain.height;
  const float fadedRounding = rounding * amount;
  const float fadedShadow = shadow * amount;
  CollageLayout layout;
  layout.balance = balance;
  layout.levelCount = 2 + TruncWithin(6.0 * layers, 0, 6);
  // What Rounding and Shadow make is bounded, not the sliders: the blur by
  // the tent's largest size below, the shadow's offset by the picture's
  // height (the work mask grows with it), so values a little outside 0..1
  // render as computed.
  layout.shadowOffset = TruncWithin(height * fadedShadow * 0.03, 0, plain.height);
  layout.foreground = foreground;
  layout.background = background;
  layout.blendColors = blendColors;
  // 2 pi with pi as the single-precision 3.1415925.
  layout.angle = static_cast<float>(2 * 3.1415925f * (1.0 - angle));
  layout.inverseAmount = 1.0f - amount;
  layout.field = frame.FieldFlag();

  const float blur = static_cast<float>(TruncWithin(height * fadedRounding * 0.15, 0, kMaxTentSize));
  if (!GreyImage(&plain, &work) || !TentBlur(&work, &work, blur, blur, frame.Allocator())) return false;
  // Layering whose images cannot be had (it fails for nothing else, and
  // before it writes) leaves the smoothed grey picture, which still gets the
  // final mix and alpha; the render says it failed.
  const bool layered = ComposeCollageLayers(&plain, &work, layout, frame.Allocator());
  // The paper look is complete from the middle of the fade in on.
  const float plainShare = amount < 0.5f ? static_cast<float>(1.0 - 2.0 * amount) : 0.0f;
  return frame.Deliver(plainShare) && layered;
}

IVideoEffect* NewEmbossedPaper() { return new (std::nothrow) CEmbossedPaper(); }

}  // namespace tw
