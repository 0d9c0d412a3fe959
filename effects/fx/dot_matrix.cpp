// "Dot Matrix": the transition as a halftone screen. The picture between the
// clips is cut into a grid of cells that swell toward the middle of the
// transition; every cell takes its mean colour and draws a square, circle,
// heart or digit of it, darker cells larger, over a canvas that fades from
// the picture to the "Background" colour and back. With "Transparent" the
// canvas stays clear and only the shapes cover it; the host is asked to lay
// the result over its background clip. The effect keeps its own clock: no
// transition curve, no "Tempo", a cross-fade of its own and a look that
// follows sin(3.1415 progress).
#include <algorithm>
#include <cmath>
#include <new>

#include "effects/engine/effect_factory.h"
#include "effects/engine/effect_object.h"
#include "effects/engine/param_table.h"
#include "effects/engine/render_frame.h"
#include "effects/engine/routines/blends.h"
#include "effects/engine/routines/border_convolve_dilate.h"
#include "effects/engine/routines/hsv_conversions.h"
#include "effects/engine/routines/pixel_copies.h"
#include "effects/engine/routines/pixel_fills.h"
#include "effects/fx/dot_masks.h"
#include "effects/fx/dot_matrix.h"
#include "effects/fx/dot_shapes.h"
#include "primitives/core/memory.h"
#include "primitives/core/portable_math.h"

namespace tw {

namespace {

enum : int32_t {
  kShape, kSize, kOverlap, kColor, kBackground, kTransparent, kTempo, kCrossFade, kParamCount
};
enum : int32_t { kSquare, kCircle, kHeart, kNumber };

constexpr const char* kShapeLabels[] = {"Square", "Circle", "Heart", "Number"};

constexpr ParamSpec kParams[kParamCount] = {
    ChoiceSpec("Shape", kCircle, kShapeLabels, 4, 0, 90, 80, 20),
    SliderSpec("Size", 0.52f, 0, 100, 1, 0, 0),
    SliderSpec("Overlap", 0.205f, 0, 100, 1, 66, 0),
    SliderSpec("Color", 0.665f, -100, 100, 1, 132, 0),
    ColourSpec("Background", 0xFFFFFF, 0, 140, 48, 30),
    CheckBoxSpec("Transparent", false, 99, 100, 80, 10),
    SliderSpec("Tempo", 0.6f, 0, 100, 1, 66, 140),
    SliderSpec("Cross Fade", 0.74f, 0, 100, 1, 132, 140),
};

constexpr const char* kPresetNames[] = {
    "Gray On Black", "Gray On Transparent", "Gray On White", "Half Tone", "Huge Dots", "Numbers",
    "Pixelate", "Small Dots", "Tiny Numbers", "Valentines", "Vivid Tone Transparent",
};
constexpr int32_t kPresetCount = sizeof(kPresetNames) / sizeof(kPresetNames[0]);

// "Transparent" is stored in the presets as a whole 32-bit word whose low
// byte is the check box: stored projects and peers hold these exact bytes,
// and a reader that took the whole word would see every one of them as on.
constexpr uint32_t kOff = 0x3F800000, kOn = 0x3F800001, kOnToo = 0x3EF85101;

#define W(shape, size, overlap, color, background, transparent, tempo, crossFade)                 \
  ChoiceValue(shape), SliderValue(size), SliderValue(overlap), SliderValue(color),              \
      ColourValue(background), ParamValue{.colour = static_cast<int32_t>(transparent)},          \
      SliderValue(tempo), SliderValue(crossFade)
constexpr ParamValue kPresetValues[kPresetCount * kParamCount] = {
    W(0, 0.38f, 0.31f, 0.07f, 0x000000, kOff, 0.16f, 0.505f),      // Gray On Black
    W(0, 0.38f, 0.31f, 0.07f, 0xFFFFFF, kOn, 0.16f, 0.505f),       // Gray On Transparent
    W(0, 0.38f, 0.31f, 0.07f, 0xFFFFFF, kOff, 0.16f, 0.505f),      // Gray On White
    W(1, 0, 0.11f, 0, 0xFFFFFF, kOff, 0.16f, 0.505f),              // Half Tone
    W(1, 1, 1, 1, 0xFFFFFF, kOff, 0.16f, 0.505f),                  // Huge Dots
    W(3, 0.465f, 0.155f, 0.625f, 0xFFFFFF, kOff, 0.505f, 0.155f),  // Numbers
    W(0, 0.205f, 1, 0.665f, 0xFFFFFF, kOnToo, 0.16f, 0.85f),       // Pixelate
    W(1, 0, 0.735f, 0.665f, 0xFFFFFF, kOff, 0.16f, 0.505f),        // Small Dots
    W(3, 0.005f, 0.735f, 0.665f, 0x000000, kOff, 0.16f, 0.505f),   // Tiny Numbers
    W(2, 0.205f, 1, 0.665f, 0xFFEAFF, kOff, 0.16f, 0.85f),         // Valentines
    W(1, 0, 0.41f, 1, 0xFFFFFF, kOn, 0.16f, 0.505f),               // Vivid Tone Transparent
};
#undef W

constexpr EffectTables kTables = {"Dot Matrix", kEffectFlagsDotMatrix, kParams, kParamCount,
                                  kPresetNames, kPresetValues, kPresetCount};

float Default(int32_t index) { return kParams[index].defaultValue.point.x; }

// float(expr): computed in double, rounded once.
float F(double value) { return static_cast<float>(value); }

// The cell colour block: 4 bytes a cell through the render's allocator.
class CellColours {
 public:
  explicit CellColours(MemoryAllocator* allocator) : allocator_(allocator) {}
  ~CellColours() { FreeRawBlock(allocator_, block_); }
  CellColours(const CellColours&) = delete;
  CellColours& operator=(const CellColours&) = delete;

  // False when the block is larger than any allocation may be or cannot be had.
  bool Allocate(int64_t cells) {
    const int64_t bytes = 4 * cells;
    if (bytes < 1 || bytes > prim::kMaxAllocationBytes) return false;
    return AllocRawBlock(allocator_, &block_, static_cast<uint32_t>(bytes));
  }
  uint8_t* Cell(int64_t index) { return static_cast<uint8_t*>(block_) + 4 * index; }

 private:
  MemoryAllocator* allocator_;
  void* block_ = nullptr;
};

}  // namespace

float DotMatrixAmount(float progress) {
  // Both ends show the clips themselves: sin(3.1415) alone would leave a
  // trace of the look on the last frame.
  if (progress <= 0.0f || progress >= 1.0f) return 0.0f;
  return F(pm::Sin(3.1415 * progress));
}

float DotGrid::Left(int64_t i) const { return F(originX + i * static_cast<double>(cellWidth)); }
float DotGrid::Top(int64_t j) const { return F(originY + j * static_cast<double>(cellHeight)); }

DotGrid DotMatrixGrid(int32_t width, int32_t height, int32_t field, float amount, float size) {
  DotGrid grid;
  const float z = F(4.0 * size + 0.02);
  const float cx = F(0.5 * width + 0.5);
  const float cy = F(0.5 * height + 0.5);
  // The cell size follows the whole frame's height, also for one field.
  const double frameRows = static_cast<double>(height) * (1 + field);
  // At least one pixel, so the grid never turns inside out (a stored Size
  // below 0); at most four frame sides, beyond which a cell covers the whole
  // picture anyway, so every coordinate stays finite for any stored Size.
  const float largest = F(4.0 * (std::max(width, height) + 1));
  const float cell = F(1.0 + frameRows * amount * (0.15 * z + 0.025));
  // Written so that NaN (an endless Size times no look) gives 1 as well.
  grid.cellWidth = cell >= 1.0f ? std::min(cell, largest) : 1.0f;
  grid.cellHeight = field ? F(0.5 * grid.cellWidth + 1.0) : grid.cellWidth;
  const double c = grid.cellWidth;
  grid.originX = F(cx - std::trunc((cx + c - 1) / c) * c);
  grid.originY = F(cy - std::trunc((cy + c - 1) / c) * c);
  grid.columns = static_cast<int64_t>((width - grid.originX + c - 1) / c + 0.5);
  grid.rows = static_cast<int64_t>((height - grid.originY + grid.cellHeight - 1.0) / grid.cellHeight + 0.5);
  return grid;
}

class CDithering final : public TableEffect<CDithering, kTables> {
 public:
  bool Render(IVideoHost* host, const FrameDescriptor* from, const FrameDescriptor* to,
              FrameDescriptor* out, const TimeRecord* time) override;
};

bool CDithering::Render(IVideoHost* host, const FrameDescriptor* from, const FrameDescriptor* to,
                        FrameDescriptor* out, const TimeRecord* time) {
  RenderFrame frame(host, from, to, out, time);
  if (!frame.Accepted()) return false;
  const float size = frame.Slider(kSize, Default(kSize));
  const float crossFade = frame.Slider(kCrossFade, Default(kCrossFade));
  const float k = F(2.0 * frame.Slider(kColor, Default(kColor)) - 1.0);
  const int32_t shape = frame.Choice(kShape, kParams[kShape].defaultValue.choice);
  const bool transparent = frame.CheckBox(kTransparent, false);
  const float v = F(1.0 - frame.Slider(kOverlap, Default(kOverlap)));
  const uint32_t background = static_cast<uint32_t>(frame.Colour(kBackground, kParams[kBackground].defaultValue.colour));
  // Progress is held to 0..1 before anything else reads it.
  const float p = FrameProgress(frame.Time());
  const float s = DotMatrixAmount(p);
  // The picture: the clips' own cross-fade, centred on the middle. Only
  // outside its window is it a copy of a clip; on the window's edges it is
  // a blend at weight 0 or 1, which is not quite the clip. What cannot be
  // drawn leaves that cross-fade, plain and opaque, and answers false.
  const float t = TransitionCurve(p, crossFade, 0.0f).weight;
  if (!frame.MakeWorkImages(WorkFormat::Bytes, t)) return false;

  const int32_t w = frame.Width(), h = frame.Height();
  MemoryAllocator* allocator = frame.Allocator();
  ImageBuffer picture;
  if (!picture.Allocate(w, h, 4, allocator, kFormatBgra8, frame.WorkFrom().bottomUp)) return false;
  const float windowStart = F(0.5 - static_cast<double>(crossFade) * 0.5);
  const bool made =
      p < windowStart               ? CopyImage(&frame.WorkFrom(), &picture)
      : p > crossFade + windowStart ? CopyImage(&frame.WorkTo(), &picture)
                                    : WeightedBlend(&frame.WorkFrom(), &frame.WorkTo(), &picture, 1.0f - t, t);
  if (!made) return false;
  if (k != 0.0f && !SaturationCurve(&picture, &picture, k * s)) return false;

  const DotGrid grid = DotMatrixGrid(w, h, frame.FieldFlag(), s, size);
  CellColours cells(allocator);
  if (!cells.Allocate(grid.columns * grid.rows)) return false;
  for (int64_t j = 0; j < grid.rows; ++j) {
    const float y0 = grid.Top(j);
    const int64_t ya = static_cast<int64_t>(std::min(y0, static_cast<float>(h - 2)));
    const int64_t yb = static_cast<int64_t>(std::min(F(ya + static_cast<double>(grid.cellHeight)), static_cast<float>(h - 1)));
    const int64_t y = std::max<int64_t>(ya, 0);
    for (int64_t i = 0; i < grid.columns; ++i) {
      const float x0 = grid.Left(i);
      const int64_t xa = static_cast<int64_t>(std::min(x0, static_cast<float>(w - 2)));
      const int64_t xb = static_cast<int64_t>(std::min(F(xa + static_cast<double>(grid.cellWidth)), static_cast<float>(w - 1)));
      const int64_t x = std::max<int64_t>(xa, 0);
      CellAverage(&picture, static_cast<int32_t>(x), static_cast<int32_t>(y),
                  static_cast<int32_t>(std::max<int64_t>(xb - x, 0)),
                  static_cast<int32_t>(std::max<int64_t>(yb - y, 0)), cells.Cell(j * grid.columns + i));
    }
  }

  // The canvas and the padded picture, one pixel wider on every side. The
  // mask drawer puts a mask's last row (the heart's point, a digit's foot)
  // on a shape's lowest-addressed row unless its image is flagged bottom-up;
  // the canvas carries the flag exactly when the out frame shows its
  // lowest-addressed row at the top, so hearts point down and digits stand
  // upright on screen either way.
  const bool topRowFirst = (out->bottomUp != 0) == (out->rowStride < 0);
  ImageBuffer canvas, padded;
  if (!canvas.Allocate(w + 2, h + 2, 4, allocator, kFormatBgra8, topRowFirst) ||
      !padded.Allocate(w + 2, h + 2, 4, allocator, kFormatBgra8, false))
    return false;
  // 0x00BBGGRR as a pixel: blue, green, red, alpha 0.
  const uint32_t backgroundPixel = ((background >> 16) & 0xFF) | (background & 0xFF00) | ((background & 0xFF) << 16);
  FillImage(&canvas, backgroundPixel);
  CopyRect(&picture, &padded, 0, 0, 1, 1, w, h);
  // The picture's outermost rows and columns are rebuilt from the ones
  // inside them along with the pad.
  if (w > 2 && h > 2) ReplicateBorder(&padded, &padded, 2, 2);
  if (!transparent) WeightedBlend(&padded, &canvas, &canvas, 1.0f - s, s);
  SetChannel(&canvas, transparent ? 0 : 255, 3);
  padded.Release();

  // Equal cells draw equal circles: the last one's coverage is reused.
  CircleCache circles;
  for (int64_t j = 0; j < grid.rows; ++j) {
    const float y0 = grid.Top(j);
    const float yc = F((y0 + F(y0 + static_cast<double>(grid.cellHeight))) / 2.0);
    for (int64_t i = 0; i < grid.columns; ++i) {
      const float x0 = grid.Left(i);
      const float xc = F((x0 + F(x0 + static_cast<double>(grid.cellWidth))) / 2.0);
      const uint8_t* mean = cells.Cell(j * grid.columns + i);
      const uint32_t colour = mean[0] | (mean[1] << 8) | (mean[2] << 16);
      const int32_t luma = (76 * mean[2] + 149 * mean[1] + 30 * mean[0]) >> 8;
      // Darker cells draw larger; at the ends every shape is twice its cell.
      const float f = F((1.0 - luma / 255.0 * s * v) * (2.0 - s));
      const float sx = F(f * static_cast<double>(grid.cellWidth));
      const float sy = F(f * static_cast<double>(grid.cellHeight));
      const float left = F(xc - sx / 2.0 + 1.0);
      const float top = F(yc - sy / 2.0 + 1.0);
      const float right = F(left + std::max(sx - 1.0, 0.0));
      const float bottom = F(top + std::max(sy - 1.0, 0.0));
      switch (shape) {
        case kSquare:
          DrawSquare(&canvas, colour, transparent, left, top, right, bottom);
          break;
        case kCircle:
          DrawCircle(&canvas, left, top, right, bottom, colour, transparent, &circles);
          break;
        case kHeart:
          DrawMaskShape(&canvas, colour, transparent, kHeartMask, kDotMaskSide, -1, left, top, right, bottom);
          break;
        case kNumber:
          DrawMaskShape(&canvas, colour, transparent, kDigitStrip, kDigitStripLength, kDigitGlyphCount, left,
                        top, right, bottom);
          break;
        default:
          break;
      }
    }
  }

  CopyRect(&canvas, &frame.WorkOut(), 1, 1, 0, 0, w, h);
  return frame.DeliverUnmixed(!transparent);
}

IVideoEffect* NewDithering() { return new (std::nothrow) CDithering(); }

}  // namespace tw
