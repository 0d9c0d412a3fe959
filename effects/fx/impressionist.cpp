// "Impressionist": the cross-faded picture repainted with short straight
// brush strokes that start at random free pixels and take the picture's
// colour there, then smoothed by a median and colour-adjusted. Strokes are
// painted in the frames' own pixel format, with nothing mixed back. With
// "Lock Variations" the random sequence restarts alike on every frame, so
// the strokes stay in place.
#include "effects/fx/impressionist.h"

#include <xmmintrin.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "effects/engine/bounded_trunc.h"
#include "effects/engine/crt_random.h"
#include "effects/engine/effect_factory.h"
#include "effects/engine/effect_object.h"
#include "effects/engine/param_table.h"
#include "effects/engine/pixel_formats.h"
#include "effects/engine/render_frame.h"
#include "effects/engine/routines/color_adjust.h"
#include "effects/engine/routines/image_area.h"
#include "effects/engine/routines/median_sharpen.h"
#include "effects/engine/routines/pixel_copies.h"
#include "effects/engine/routines/pixel_fills.h"
#include "effects/engine/routines/table_math.h"

namespace tw {

namespace {

enum : int32_t {
  kColorShift, kColor, kBrightness, kContrast, kBrushSize, kBrushStroke, kBrushAngle, kSmoothing,
  kRandomSize, kRandomAngle, kLockVariations, kTempo, kCrossFade, kParamCount
};

constexpr ParamSpec kParams[kParamCount] = {
    SliderSpec("Color Shift", 0.5f, -100, 100, 1, 0, 0, 198, 30),
    SliderSpec("Color", 0.5f, -100, 100, 1, 66, 0, 198, 30),
    SliderSpec("Brightness", 0.5f, -100, 100, 1, 132, 0, 198, 30),
    SliderSpec("Contrast", 0.5f, -100, 100, 1, 198, 0, 198, 30),
    SliderSpec("Brush Size", 0.2f, 0, 100, 1, 0, 90, 198, 30),
    SliderSpec("Brush Stroke", 0.1f, 0, 100, 1, 66, 90, 198, 30),
    SliderSpec("Brush Angle", 0.0f, 0, 360, 1, 132, 90, 198, 30),
    SliderSpec("Smoothing", 0.5f, 0, 100, 1, 198, 90, 198, 30),
    CheckBoxSpec("Random Size", false, 0, 180, 198, 10),
    CheckBoxSpec("Random Angle", true, 0, 205, 198, 10),
    CheckBoxSpec("Lock Variations", true, 0, 230, 198, 10),
    SliderSpec("Tempo", 0.735f, 0, 100, 1, 132, 180, 198, 30),
    SliderSpec("Cross Fade", 0.95f, 0, 100, 1, 198, 180, 48, 30),
};

constexpr const char* kPresetNames[] = {
    "Abstract", "Confetti Storm", "Dark Murk", "Electrified Hair", "Mottled Haze",
    "Noise", "Oil", "Reset to None", "Splashed Paint", "Water Color",
};
constexpr int32_t kPresetCount = sizeof(kPresetNames) / sizeof(kPresetNames[0]);

#define P(cs, c, b, ct, bs, st, ba, sm, rs, ra, lv, t, cf)                                            \
  SliderValue(cs), SliderValue(c), SliderValue(b), SliderValue(ct), SliderValue(bs), SliderValue(st), \
      SliderValue(ba), SliderValue(sm), CheckBoxValue(rs), CheckBoxValue(ra), CheckBoxValue(lv),      \
      SliderValue(t), SliderValue(cf)
constexpr ParamValue kPresetValues[kPresetCount * kParamCount] = {
    P(0.5451f, 1, 0.42f, 0.91f, 0.855f, 0.815f, 0.62f, 0.505f, 0, 1, 1, 1, 1),           // Abstract
    P(0.5001f, 0.5001f, 0.5f, 0.5001f, 1, 0, 0.115f, 0, 0, 1, 0, 1, 1),                 // Confetti Storm
    P(0.525f, 0.21f, 0.47f, 0.54f, 0.21f, 0.35f, 0.63f, 1, 1, 1, 1, 1, 1),               // Dark Murk
    P(0.525f, 0.54f, 0.53f, 0.525f, 0.82f, 1, 0.63f, 0, 1, 1, 1, 0.855f, 1),             // Electrified Hair
    P(0.695f, 0.235f, 0.425f, 0.675f, 0.19f, 0.205f, 0.54f, 1, 0, 1, 1, 0.5f, 1),        // Mottled Haze
    P(0.5001f, 0.5001f, 0.5f, 0.5001f, 0.135f, 0, 0.115f, 0, 0, 1, 0, 0.39f, 1),         // Noise
    P(0.525f, 0.675f, 0.47f, 0.54f, 0.175f, 0.155f, 0.63f, 0.54f, 1, 1, 1, 0.73f, 1),    // Oil
    P(0.5001f, 0.5001f, 0.5f, 0.5001f, 0, 0, 0, 0, 0, 1, 1, 0, 1),                       // Reset to None
    P(0.5451f, 1, 0.49f, 1, 0.855f, 0.53f, 0.35f, 1, 0, 0, 1, 1, 1),                     // Splashed Paint
    P(0.5451f, 0.5951f, 0.5f, 0.5001f, 0.125f, 0, 0, 0.795f, 0, 1, 1, 0.65f, 1),         // Water Color
};
#undef P

constexpr EffectTables kTables = {"Impressionist", kEffectFlagsCommon, kParams, kParamCount,
                                  kPresetNames, kPresetValues, kPresetCount};

float DefaultSlider(int32_t index) { return kParams[index].defaultValue.slider; }
bool DefaultCheck(int32_t index) { return kParams[index].defaultValue.checked != 0; }

constexpr double kTurn = 6.2831853;

// One rand() result as a fraction 0 <= r < 1.
double Fraction(CrtRandom* random) { return random->Rand() / 32768.0; }

// Step i of Bresenham's rule along the major axis: the minor coordinate and
// the error term.
struct BresenhamStep {
  int32_t i, m, e;
  void Next(int32_t minor, int32_t major, int32_t minorStep) {
    ++i;
    if (e < 0) {
      e += 2 * minor;
    } else {
      m += minorStep;
      e += 2 * (minor - major);
    }
  }
};

// NewtonSqrt remembered for the values last asked: strokes of one length
// ask for few of them, and each answer costs five divisions.
class SquareRoots {
 public:
  SquareRoots() {
    for (Entry& e : entries_) e.bits = kNone;
  }
  float operator()(float x) {
    uint32_t bits;
    std::memcpy(&bits, &x, 4);
    Entry& e = entries_[((bits ^ (bits >> 11)) * 2654435761u) >> (32 - kOrder)];
    if (e.bits != bits) e.bits = bits, e.root = NewtonSqrt(x);
    return e.root;
  }

 private:
  static constexpr int32_t kOrder = 10;
  static constexpr uint32_t kNone = 0xFFFFFFFFu;  // a NaN: sums of squares are never one
  struct Entry {
    uint32_t bits;
    float root;
  };
  Entry entries_[1 << kOrder];
};

// Calls row(y, from, to) for the stroke's pixels in row y, columns from up
// to `to`, within a picture of width x height; each pixel once. root(v) is
// NewtonSqrt(v).
template <class Row, class Root>
void WalkStroke(int32_t width, int32_t height, int32_t x, int32_t y, int32_t x2, int32_t y2, int32_t thick,
                Row row, Root&& root) {
  const auto clipped = [&](int64_t r, int64_t from, int64_t to) {
    from = std::max<int64_t>(from, 0), to = std::min<int64_t>(to, width);
    if (r >= 0 && r < height && from < to)
      row(static_cast<int32_t>(r), static_cast<int32_t>(from), static_cast<int32_t>(to));
  };
  const int32_t dx = x2 - x, dy = y2 - y;
  const bool xMajor = std::abs(dx) >= std::abs(dy);
  const int32_t major = std::abs(xMajor ? dx : dy), minor = std::abs(xMajor ? dy : dx);
  // The run across the line shrinks as the line turns from its major axis.
  const float d = root(static_cast<float>(dx) * dx + static_cast<float>(dy) * dy);
  const float t = d < 0.001f ? 0.0f : static_cast<float>(major) / d;
  const int32_t k = std::max(TruncWithin(static_cast<double>(thick) * t, 0, INT32_MAX), 1);
  // From the end with the smaller major coordinate.
  int32_t a, m, endMinor;
  if ((xMajor ? x : y) <= (xMajor ? x2 : y2)) {
    a = xMajor ? x : y, m = xMajor ? y : x, endMinor = xMajor ? y2 : x2;
  } else {
    a = xMajor ? x2 : y2, m = xMajor ? y2 : x2, endMinor = xMajor ? y : x;
  }
  const int32_t minorStep = endMinor >= m ? 1 : -1;
  const int32_t half = k / 2;
  BresenhamStep step = {0, m, 2 * minor - major};
  if (!xMajor) {
    // Each step's run lies along row a + i.
    for (;; step.Next(minor, major, minorStep)) {
      clipped(static_cast<int64_t>(a) + step.i, static_cast<int64_t>(step.m) - half,
              static_cast<int64_t>(step.m) - half + k);
      if (step.i == major) break;
    }
    return;
  }
  // Each step's run lies down column a + i, rows m - half .. m - half + k - 1.
  // As m only moves one way, the steps whose runs cross a row are
  // consecutive, from `first` to `last`, and both advance as the rows do in
  // that direction: the stroke goes row by row, over the picture's rows only.
  BresenhamStep first = step, last = step;
  const bool down = minorStep > 0;
  int64_t r = down ? std::max<int64_t>(static_cast<int64_t>(m) - half, 0)
                   : std::min<int64_t>(static_cast<int64_t>(m) - half + k - 1, height - 1);
  for (; down ? r < height : r >= 0; r += minorStep) {
    // Steps whose m lies in low..high cross this row.
    const int64_t low = r + half - k + 1, high = r + half;
    const auto behind = [&](int32_t v) { return down ? v < low : v > high; };
    const auto beyond = [&](int32_t v) { return down ? v > high : v < low; };
    while (first.i <= major && behind(first.m)) first.Next(minor, major, minorStep);
    if (first.i > major) break;
    if (beyond(first.m)) continue;
    if (last.i < first.i) last = first;
    for (BresenhamStep next = last; last.i < major; last = next) {
      next.Next(minor, major, minorStep);
      if (beyond(next.m)) break;
    }
    clipped(r, static_cast<int64_t>(a) + first.i, static_cast<int64_t>(a) + last.i + 1);
  }
}

template <int32_t kBytes>
void PaintStrokeOf(ImageBuffer* image, int32_t x, int32_t y, int32_t x2, int32_t y2, int32_t thick,
                   const uint8_t* source) {
  uint8_t colour[kBytes];
  std::memcpy(colour, source, kBytes);
  WalkStroke(image->width, image->height, x, y, x2, y2, thick, [&](int32_t r, int32_t from, int32_t to) {
    uint8_t* p = PixelAddress(image, from, r, 0);
    for (int32_t i = from; i < to; ++i, p += kBytes) std::memcpy(p, colour, kBytes);
  }, NewtonSqrt);
}

// A stroke of the sequence, as drawn from the random numbers.
struct StrokeRecord {
  int32_t x, y, x2, y2, thick;
};

// One bit per pixel, row by row in 32-bit words: a map of a full HD picture
// stays within the caches for the strokes' random look-ups.
bool AllocateBitMap(ImageBuffer* map, int32_t width, int32_t height, MemoryAllocator* allocator) {
  return map->Allocate((width + 31) / 32, height, 4, allocator, kFormatBgra8, false) && FillImage(map, 0);
}

bool BitSet(const ImageBuffer& map, int32_t x, int32_t y) {
  return (RowOf<uint32_t>(map, y)[x >> 5] >> (x & 31)) & 1;
}

void SetBit(ImageBuffer* map, int32_t x, int32_t y) { RowOf<uint32_t>(*map, y)[x >> 5] |= 1u << (x & 31); }

// Paints the strokes last first, each pixel only by the first stroke to
// reach it: the last of the sequence to cover it, whose colour painting in
// order would leave. Stroke n takes pixel n of `colours`. `covered` (a bit
// map of the output, all clear) marks the pixels taken and `left` counts
// each row's untaken pixels, so that the many strokes crossing finished
// rows cost next to nothing; once every pixel is taken the earlier strokes
// would paint nothing.
template <int32_t kBytes>
void PaintLastFirst(ImageBuffer* output, const ImageBuffer& colours, const ImageBuffer& records,
                    int32_t count, ImageBuffer* covered, int32_t* left) {
  const int32_t perRow = records.width / 5;
  const auto record = [&](int32_t n) {
    return reinterpret_cast<const StrokeRecord*>(RowOf(records, n / perRow)) + n % perRow;
  };
  for (int32_t y = 0; y < output->height; ++y) left[y] = output->width;
  int64_t untaken = static_cast<int64_t>(output->width) * output->height;
  SquareRoots roots;
  for (int32_t n = count - 1; n >= 0 && untaken > 0; --n) {
    const StrokeRecord* s = record(n);
    uint8_t colour[kBytes];
    std::memcpy(colour, RowOf(colours, n / perRow) + n % perRow * kBytes, kBytes);
    WalkStroke(output->width, output->height, s->x, s->y, s->x2, s->y2, s->thick,
               [&](int32_t r, int32_t from, int32_t to) {
                 if (left[r] == 0) return;
                 uint32_t* taken = RowOf<uint32_t>(*covered, r);
                 uint8_t* row = RowOf(*output, r);
                 for (int32_t w = from >> 5; w <= (to - 1) >> 5; ++w) {
                   // This word's pixels of from .. to - 1 not taken yet.
                   const int32_t low = std::max(from - 32 * w, 0), high = std::min(to - 32 * w, 32);
                   uint32_t bits = (high == 32 ? ~0u : (1u << high) - 1) & ~((1u << low) - 1) & ~taken[w];
                   if (bits == 0) continue;
                   taken[w] |= bits;
                   int32_t painted = 0;
                   for (; bits != 0; bits &= bits - 1, ++painted)
                     std::memcpy(row + (32 * w + __builtin_ctz(bits)) * kBytes, colour, kBytes);
                   left[r] -= painted;
                   untaken -= painted;
                 }
               },
               roots);
  }
}

}  // namespace

void PaintStroke(ImageBuffer* image, int32_t x, int32_t y, int32_t x2, int32_t y2, int32_t thick,
                 const uint8_t* colour) {
  if (image->bytesPerPixel == 16)
    PaintStrokeOf<16>(image, x, y, x2, y2, thick, colour);
  else if (image->bytesPerPixel == 4)
    PaintStrokeOf<4>(image, x, y, x2, y2, thick, colour);
}

class CImpressionist final : public TableEffect<CImpressionist, kTables> {
 public:
  bool Render(IVideoHost* host, const FrameDescriptor* from, const FrameDescriptor* to,
              FrameDescriptor* out, const TimeRecord* time) override;
};

bool CImpressionist::Render(IVideoHost* host, const FrameDescriptor* from, const FrameDescriptor* to,
                            FrameDescriptor* out, const TimeRecord* time) {
  RenderFrame frame(host, from, to, out, time);
  if (!frame.Accepted()) return false;
  const float colorShift = static_cast<float>(
      (static_cast<double>(frame.Slider(kColorShift, DefaultSlider(kColorShift))) - 0.5) * 0.3f + 0.5);
  const float color = frame.Slider(kColor, DefaultSlider(kColor));
  const float brightness = static_cast<float>(
      (static_cast<double>(frame.Slider(kBrightness, DefaultSlider(kBrightness))) - 0.5) * 0.7f + 0.5);
  const float contrast = frame.Slider(kContrast, DefaultSlider(kContrast));
  const float brushSize = frame.Slider(kBrushSize, DefaultSlider(kBrushSize));
  const float brushStroke = frame.Slider(kBrushStroke, DefaultSlider(kBrushStroke));
  // The angle does not fade.
  const float angle = static_cast<float>((1.0 - frame.Slider(kBrushAngle, DefaultSlider(kBrushAngle))) * kTurn);
  const float smoothing = frame.Slider(kSmoothing, DefaultSlider(kSmoothing));
  const bool randomSize = frame.CheckBox(kRandomSize, DefaultCheck(kRandomSize));
  const bool randomAngle = frame.CheckBox(kRandomAngle, DefaultCheck(kRandomAngle));
  const bool lock = frame.CheckBox(kLockVariations, DefaultCheck(kLockVariations));
  const float tempo = frame.Slider(kTempo, DefaultSlider(kTempo));
  const float crossFade = frame.Slider(kCrossFade, DefaultSlider(kCrossFade));
  // Painted in the clips' own format; an out frame of another format gets
  // the strokes through 8-bit work images, which every format converts to.
  const WorkFormat work = from->format == out->format ? WorkFormat::FrameFormat : WorkFormat::Bytes;
  // 8-bit frames of one layout get the cross-fade in the out frame itself:
  // the strokes' colours are taken before any is painted.
  if (!(work == WorkFormat::Bytes || from->format == kFormatBgra8 ? frame.CrossFadeIntoOut(crossFade, tempo)
                                                                  : frame.CrossFade(crossFade, tempo, work)))
    return false;

  const float amount = frame.Amount();
  const float size = amount * brushSize;
  const float stroke = (1 - amount * brushStroke) * size;
  const float smooth = amount * smoothing;
  const ImageBuffer& picture = frame.WorkPlain();
  ImageBuffer& output = frame.WorkOut();
  if (picture.data != output.data && !CopyImage(&picture, &output)) return false;

  const int32_t field = frame.FieldFlag();
  const int32_t fz = field ? 2 : 1;
  const double fs = field ? 0.5 : 1.0;
  const prim::ImageSize common = CommonSize(picture, output);
  const int32_t W = common.width, H = common.height;
  // Strokes longer or wider than a few pictures would only be walked off
  // the picture: values no control gives are held there.
  const int32_t reach = 4 * std::max(W, H);
  const int32_t length = TruncWithin(static_cast<double>(H) * size * 0.25 * fz, -reach, reach);
  const int32_t width = TruncWithin(static_cast<double>(H) * stroke * 0.25 * fz, -reach, reach);

  // Strokes start only on free pixels. They are drawn from the random
  // numbers in order and painted afterwards, last first. A step that cannot
  // be done ends the render, which leaves the plain cross-fade.
  const bool pixelColours = picture.format == kFormatBgra8 || picture.format == kFormatArgb8 ||
                            picture.format == kFormatArgbFloat;
  const int32_t count = static_cast<int32_t>(static_cast<double>(W) * H * 0.1f);
  constexpr int32_t kRecordsPerRow = 8;
  ImageBuffer occupied, records, colours;
  if (!AllocateBitMap(&occupied, W, H, frame.Allocator()) ||
      (pixelColours && count >= 1 &&
       (!records.Allocate(5 * kRecordsPerRow, (count + kRecordsPerRow - 1) / kRecordsPerRow, 4, frame.Allocator(),
                          kFormatBgra8, false) ||
        !colours.Allocate(kRecordsPerRow, (count + kRecordsPerRow - 1) / kRecordsPerRow, output.bytesPerPixel,
                          frame.Allocator(), output.format, false))))
    return false;
  const auto record = [&](int32_t n) {
    return reinterpret_cast<StrokeRecord*>(RowOf(records, n / kRecordsPerRow)) + n % kRecordsPerRow;
  };
  // Stroke n's colour: the picture's at its start.
  const auto takeColour = [&](int32_t n) {
    const StrokeRecord* s = record(n);
    uint8_t* colour = RowOf(colours, n / kRecordsPerRow) + n % kRecordsPerRow * colours.bytesPerPixel;
    const uint8_t* source = RowOf(picture, s->y) + s->x * picture.bytesPerPixel;
    if (picture.bytesPerPixel == 4)
      std::memcpy(colour, source, 4);
    else
      std::memcpy(colour, source, 16);
  };
  constexpr int32_t kColourDelay = 16;
  CrtRandom random(lock ? 10000u : static_cast<uint32_t>(frame.Time().frameNumber));
  const int32_t thick0 = static_cast<int32_t>(width * fs);
  for (int32_t n = 0; n < count; ++n) {
    int32_t x, y;
    do {
      x = static_cast<int32_t>(Fraction(&random) * W);
      y = static_cast<int32_t>(Fraction(&random) * H);
    } while (BitSet(occupied, x, y));
    SetBit(&occupied, x, y);
    const float theta = randomAngle ? static_cast<float>(Fraction(&random) * kTurn) : angle;
    int32_t len = length, thick = thick0;
    if (randomSize) {
      len = static_cast<int32_t>(Fraction(&random) * 2 * length);
      thick = static_cast<int32_t>(Fraction(&random) * (2 * width * fs));
    }
    const int32_t x2 = TruncWithin(static_cast<double>(TableCosine(theta)) * static_cast<float>(len) + x,
                                   INT32_MIN, INT32_MAX);
    const int32_t y2 = TruncWithin(static_cast<double>(TableSine(theta)) * static_cast<float>(len) * fs + y,
                                   INT32_MIN, INT32_MAX);
    // Float pictures with alpha last get no strokes (they are still counted).
    if (pixelColours) {
      *record(n) = {x, y, x2, y2, thick};
      // The colours lie anywhere in the picture: each is asked for here and
      // taken a few strokes later.
      _mm_prefetch(reinterpret_cast<const char*>(RowOf(picture, y) + x * picture.bytesPerPixel), _MM_HINT_T0);
      if (n >= kColourDelay) takeColour(n - kColourDelay);
    }
  }
  if (pixelColours)
    for (int32_t n = std::max(count - kColourDelay, 0); n < count; ++n) takeColour(n);
  if (pixelColours && count > 0) {
    // The occupancy map, cleared, marks the painted pixels of the output
    // (work images share one size: the output is W x H).
    ImageBuffer rowsLeft;
    if (output.width != W || output.height != H || !FillImage(&occupied, 0) ||
        !rowsLeft.Allocate(H, 1, 4, frame.Allocator(), kFormatBgra8, false))
      return false;
    int32_t* left = reinterpret_cast<int32_t*>(rowsLeft.data);
    if (output.bytesPerPixel == 16)
      PaintLastFirst<16>(&output, colours, records, count, &occupied, left);
    else if (output.bytesPerPixel == 4)
      PaintLastFirst<4>(&output, colours, records, count, &occupied, left);
  }

  if (smooth > 0 && output.bytesPerPixel == 4) {
    const int32_t r = std::max(1, TruncWithin(smooth * 5.0 * H / 240 * fz, 0, std::max(W, H)));
    if (!MedianFilter(&output, &output, r, field ? std::max(r >> 1, 1) : r)) return false;
  }
  if (!ColorAdjust(&output, &output, FadeTowardMiddle(contrast, amount), FadeTowardMiddle(brightness, amount),
                   FadeTowardMiddle(color, amount), FadeTowardMiddle(colorShift, amount), frame.Allocator()))
    return false;
  return frame.DeliverUnmixed();
}

IVideoEffect* NewImpressionist() { return new (std::nothrow) CImpressionist(); }

}  // namespace tw
