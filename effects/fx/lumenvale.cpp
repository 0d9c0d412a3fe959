// "Lumenvale Plus": the cross-faded picture glows. After a colour adjustment
// every pixel takes the brightest value of an elliptical neighbourhood, so
// light areas spread a halo that follows "Halo" and the picture's height; an
// edge filter brings out the outlines ("Edges" sets how much of it is mixed
// with the halo) and a soft filter smooths the result. It works on the
// frames in their own pixel format.
#include <algorithm>
#include <new>

#include "effects/engine/effect_factory.h"
#include "effects/engine/effect_object.h"
#include "effects/engine/param_table.h"
#include "effects/engine/render_frame.h"
#include "effects/engine/routines/blends.h"
#include "effects/engine/routines/border_convolve_dilate.h"
#include "effects/engine/routines/color_adjust.h"
#include "effects/engine/routines/pixel_copies.h"
#include "effects/fx/lumenvale.h"
#include "primitives/core/memory.h"

namespace tw {

namespace {

enum : int32_t { kColor, kBrightness, kContrast, kHalo, kEdges, kTempo, kCrossFade, kParamCount };

constexpr ParamSpec kParams[kParamCount] = {
    SliderSpec("Color", 0.575f, -100, 100, 1, 0, 0),
    SliderSpec("Brightness", 0.44f, -100, 100, 1, 66, 0),
    SliderSpec("Contrast", 0.54f, -100, 100, 1, 132, 0),
    SliderSpec("Halo", 0.36f, 0, 100, 1, 0, 90),
    SliderSpec("Edges", 0.735f, 0, 100, 1, 66, 90),
    SliderSpec("Tempo", 0.735f, 0, 100, 1, 132, 90),
    SliderSpec("Cross Fade", 0.735f, 0, 100, 1, 198, 90),
};

constexpr const char* kPresetNames[] = {
    "Angelic Vision", "Bright Edges", "Cotton",         "Edgy Blobs", "Glowing Edges",   "Heaven",
    "Noir Abstract",  "Reset to None", "Soft Halos",    "Vibrant Texture", "Vivi Blur",
};
constexpr int32_t kPresetCount = sizeof(kPresetNames) / sizeof(kPresetNames[0]);

#define W(c, b, ct, h, e, t, cf)                                                                    \
  SliderValue(c), SliderValue(b), SliderValue(ct), SliderValue(h), SliderValue(e), SliderValue(t), \
      SliderValue(cf)
constexpr ParamValue kPresetValues[kPresetCount * kParamCount] = {
    W(0.665f, 0.3601f, 0.6551f, 0.8401f, 0.705f, 0.56f, 1),   // Angelic Vision
    W(1, 0.4501f, 0.9151f, 0.4401f, 0.905f, 0.5f, 1),         // Bright Edges
    W(0.3551f, 0.4151f, 0.7651f, 0.8801f, 0, 1, 1),           // Cotton
    W(0.5001f, 0.5001f, 0.5001f, 0.8051f, 0.845f, 1, 1),      // Edgy Blobs
    W(0.31f, 0.51f, 0.545f, 0, 1, 0.75f, 1),                  // Glowing Edges
    W(0.9551f, 0.395f, 0.715f, 0.525f, 0.865f, 0.58f, 1),     // Heaven
    W(0, 0.27f, 1, 0.56f, 1, 1, 1),                           // Noir Abstract
    W(0.5001f, 0.5001f, 0.5001f, 0, 0, 0, 1),                 // Reset to None
    W(0.5001f, 0.4151f, 0.6251f, 0.8051f, 0.845f, 0.335f, 1), // Soft Halos
    W(0.9551f, 0.395f, 0.825f, 0, 1, 0.69f, 1),               // Vibrant Texture
    W(1, 0.305f, 1, 0.56f, 0.63f, 1, 1),                      // Vivi Blur
};
#undef W

constexpr EffectTables kTables = {"Lumenvale Plus", kEffectFlagsCommon, kParams, kParamCount,
                                  kPresetNames, kPresetValues, kPresetCount};

// Both sum to 1: the edge image keeps the picture's level, the soft one too.
constexpr float kEdgeKernel[9] = {1, 1, 1, 1, -7, 1, 1, 1, 1};
constexpr float kSoftKernel[9] = {0.055555556f, 0.055555556f, 0.055555556f, 0.055555556f, 0.5555556f,
                                  0.055555556f, 0.055555556f, 0.055555556f, 0.055555556f};

// The border rebuild replaces the picture's two outermost rows and columns
// too, so a smaller picture has nothing to rebuild from.
constexpr int32_t kSmallestPicture = 5;

float Default(int32_t index) { return kParams[index].defaultValue.point.x; }

// The glow of `plain` (w x h, the frames' format) written into `out`. False
// when a work image or a step's temporaries could not be had; `out` then
// keeps what it held.
bool Glow(const ImageBuffer& plain, ImageBuffer* out, int32_t w, int32_t h, int32_t g, int32_t field,
          float contrast, float brightness, float color, int32_t edgeWeight, MemoryAllocator* allocator) {
  ImageBuffer g1, g2;
  const int32_t side = 2 * g;
  if (!g1.Allocate(w + side, h + side, plain.bytesPerPixel, allocator, plain.format, false) ||
      !g2.Allocate(w + side, h + side, plain.bytesPerPixel, allocator, plain.format, false))
    return false;
  // Only the picture is adjusted: the border is rebuilt from it next, in
  // place. The edge image lands on the padded picture, whose outermost ring
  // the convolution leaves as it was.
  ImageBuffer inner;
  inner.SubRect(g1, g, g, w, h);
  return CopyRect(&plain, &g1, 0, 0, g, g, w, h) &&
         ColorAdjust(&inner, &inner, contrast, brightness, color, 0.5f, allocator) &&
         ReplicateBorder(&g1, &g1, g + 2, g + 2) &&
         DilateEllipse(&g1, &g2, g, std::max(1, g / (1 + field))) &&
         Convolve(&g1, &g2, kEdgeKernel, 3, false) && WeightedSum(&g2, &g1, 255 - edgeWeight, edgeWeight) &&
         Convolve(&g2, &g1, kSoftKernel, 3, false) && CopyRect(&g2, out, g, g, 0, 0, w, h);
}

}  // namespace

int32_t LumenvaleHaloWindow(float halo, float amount, int32_t height, int32_t field) {
  // A negative or oversized "Halo" (only a stored file can hold one) would
  // put the picture outside its work images.
  const double spread = static_cast<double>(amount * std::clamp(halo, 0.0f, 1.0f));
  const int32_t g0 = prim::TruncToInt(height * spread * 0.1 * (1 + field));
  // Odd, so that the element has a centre pixel.
  return static_cast<uint16_t>(g0 & 0xFFFE) + 1;
}

class CLumenvale final : public TableEffect<CLumenvale, kTables> {
 public:
  bool Render(IVideoHost* host, const FrameDescriptor* from, const FrameDescriptor* to,
              FrameDescriptor* out, const TimeRecord* time) override;
};

bool CLumenvale::Render(IVideoHost* host, const FrameDescriptor* from, const FrameDescriptor* to,
                        FrameDescriptor* out, const TimeRecord* time) {
  RenderFrame frame(host, from, to, out, time);
  if (!frame.Accepted()) return false;
  const float color = frame.Slider(kColor, Default(kColor));
  const float brightness = static_cast<float>(
      0.7 * (static_cast<double>(frame.Slider(kBrightness, Default(kBrightness))) - 0.5) + 0.45);
  const float contrast = frame.Slider(kContrast, Default(kContrast));
  const float halo = frame.Slider(kHalo, Default(kHalo));
  const float edges = frame.Slider(kEdges, Default(kEdges));
  const float tempo = frame.Slider(kTempo, Default(kTempo));
  const float crossFade = frame.Slider(kCrossFade, Default(kCrossFade));
  // The glow is made in the frames' own format. An out frame of another
  // format (no adapter sends one) may have no direct conversion from it, so
  // such a render goes through 8-bit work images, which every format pairs
  // with.
  if (!frame.CrossFade(crossFade, tempo,
                       out->format == from->format ? WorkFormat::FrameFormat : WorkFormat::Bytes))
    return false;

  const float amount = frame.Amount();
  const int32_t w = frame.Width(), h = frame.Height(), field = frame.FieldFlag();
  // A picture too small for the border rebuild keeps no look: it gets the
  // plain picture.
  if (w < kSmallestPicture || h < kSmallestPicture) return frame.DeliverPlain();
  const int32_t g = LumenvaleHaloWindow(halo, amount, h, field);
  const int32_t edgeWeight = std::clamp(prim::TruncToInt(255 * static_cast<double>(amount * edges)), 0, 255);
  // A glow that cannot be made ends the render, which leaves the plain
  // cross-fade.
  if (!Glow(frame.WorkPlain(), &frame.WorkOut(), w, h, g, field, FadeTowardMiddle(contrast, amount),
            FadeTowardMiddle(brightness, amount), FadeTowardMiddle(color, amount), edgeWeight, frame.Allocator()))
    return false;

  const float plainShare = amount < 0.2f ? static_cast<float>(1.0 - amount / 0.2) : 0.0f;
  return frame.Deliver(plainShare);
}

IVideoEffect* NewLumenvale() { return new (std::nothrow) CLumenvale(); }

}  // namespace tw
