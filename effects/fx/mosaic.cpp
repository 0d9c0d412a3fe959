// "Mosaic": the cross-faded picture as a wall of flat-coloured bricks, each
// the average colour along its centre line, on request with soft dark
// borders. The bricks grow with the look's amount, so the picture dissolves
// into large tiles toward the middle of the transition.
#include <new>

#include "effects/engine/effect_factory.h"
#include "effects/engine/effect_object.h"
#include "effects/engine/param_table.h"
#include "effects/engine/render_frame.h"
#include "effects/engine/routines/pixel_fills.h"
#include "effects/fx/mosaic_tiles.h"

namespace tw {

namespace {

enum : int32_t { kSize, kShape, kBorders, kTempo, kCrossFade, kParamCount };

constexpr ParamSpec kParams[kParamCount] = {
    SliderSpec("Size", 0.15f, 0, 100, 0, 0, 0),
    SliderSpec("Shape", 0.5f, 0, 100, 1, 66, 0),
    CheckBoxSpec("Borders", false, 0, 90, 114, 10),
    SliderSpec("Tempo", 0.05f, 0, 100, 1, 0, 120),
    SliderSpec("Cross Fade", 0.935f, 0, 100, 1, 66, 120),
};

constexpr const char* kPresetNames[] = {"Block Wall", "Layered Tiles", "Pebbles", "Slate Tiles", "Small Bricks"};
constexpr int32_t kPresetCount = sizeof(kPresetNames) / sizeof(kPresetNames[0]);

#define M(size, shape, borders, tempo, cf) \
  SliderValue(size), SliderValue(shape), CheckBoxValue(borders), SliderValue(tempo), SliderValue(cf)
constexpr ParamValue kPresetValues[kPresetCount * kParamCount] = {
    M(0.365f, 0, true, 0, 0.505f),    // Block Wall
    M(0.11f, 0, true, 0, 0.505f),     // Layered Tiles
    M(0.03f, 0.99f, false, 0, 0.94f), // Pebbles
    M(0.2f, 1, true, 0, 0.505f),      // Slate Tiles
    M(0, 0, true, 0, 0.505f),         // Small Bricks
};
#undef M

constexpr EffectTables kTables = {"Mosaic", kEffectFlagsCommon, kParams, kParamCount,
                                  kPresetNames, kPresetValues, kPresetCount};

float Default(int32_t index) { return kParams[index].defaultValue.slider; }

}  // namespace

class CStainedGlass final : public TableEffect<CStainedGlass, kTables> {
 public:
  bool Render(IVideoHost* host, const FrameDescriptor* from, const FrameDescriptor* to,
              FrameDescriptor* out, const TimeRecord* time) override;
};

bool CStainedGlass::Render(IVideoHost* host, const FrameDescriptor* from, const FrameDescriptor* to,
                           FrameDescriptor* out, const TimeRecord* time) {
  RenderFrame frame(host, from, to, out, time);
  if (!frame.Accepted()) return false;
  const float size = frame.Slider(kSize, Default(kSize));
  const float shape = frame.Slider(kShape, Default(kShape));
  const float jitter = static_cast<float>((1.0 - static_cast<double>(0.9f) * shape) * 0.88f);
  const bool borders = frame.CheckBox(kBorders, false);
  const float tempo = frame.Slider(kTempo, Default(kTempo));
  const float crossFade = frame.Slider(kCrossFade, Default(kCrossFade));
  if (!frame.CrossFade(crossFade, tempo, WorkFormat::Bytes)) return false;

  // The tiles grow from the smallest at the ends to Size in the middle.
  const float amount = frame.Amount();
  const float tileScale = static_cast<float>(static_cast<double>(amount) * size * 0.98f + 0.02f);
  ImageBuffer& canvas = frame.WorkOut();
  if (!FillImage(&canvas, 0xFFFFFFFFu) ||
      !BuildMosaicTiles(frame.FieldFlag() != 0, &frame.WorkPlain(), &canvas, tileScale, jitter, jitter, borders,
                        frame.Allocator()))
    return false;

  // The higher Tempo, the sooner the tiles take over; at Tempo 1 they never
  // give way.
  const float limit = static_cast<float>(static_cast<double>(0.3f) * (1.0 - tempo));
  const float plainShare =
      amount < limit ? static_cast<float>(1.0 - amount / (static_cast<double>(limit) + 0.01f)) : 0.0f;
  return frame.Deliver(plainShare);
}

IVideoEffect* NewStainedGlass() { return new (std::nothrow) CStainedGlass(); }

}  // namespace tw
