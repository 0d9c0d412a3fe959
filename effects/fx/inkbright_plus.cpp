// "Inkbright Plus": a cartoon look. A painted colour layer (median-smoothed,
// its brightness reduced to a few levels taken from the picture's own
// histogram, saturation and hue changed, optionally sharpened) is darkened by
// ink lines from a pencil-sketch mask, and a wide local-contrast boost
// ("Shading") shapes the result. Per-pixel work outside the primitives is
// integer and table driven.
#include "effects/fx/inkbright_plus.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#include "effects/engine/effect_factory.h"
#include "effects/engine/effect_object.h"
#include "effects/engine/param_table.h"
#include "effects/engine/render_frame.h"
#include "effects/engine/routines/blends.h"
#include "effects/engine/routines/border_convolve_dilate.h"
#include "effects/engine/routines/edge_preserving_smooth.h"
#include "effects/engine/routines/grey_invert.h"
#include "effects/engine/routines/hsv_conversions.h"
#include "effects/engine/routines/image_area.h"
#include "effects/engine/routines/median_sharpen.h"
#include "effects/engine/routines/pixel_copies.h"
#include "effects/engine/routines/pixel_fills.h"
#include "effects/engine/routines/tent_blur.h"
#include "primitives/color/color_conversion.h"
#include "primitives/core/memory.h"
#include "primitives/core/portable_math.h"

namespace tw {

namespace {

enum : int32_t {
  kLinesHeading, kDensity, kCleanUp, kWidth, kMix, kLinesFrame,
  kPaintHeading, kLayers, kSmooth, kSharpen, kShading, kColorShift, kColor, kBrightness, kContrast,
  kPaintFrame, kTempo, kCrossFade, kParamCount
};

constexpr ParamSpec kParams[kParamCount] = {
    GroupSpec("Lines", 0, 0, 30, -18, 30),
    SliderSpec("Density", 0.485f, 0, 100, 1, 11, 20),
    SliderSpec("Clean Up", 0.285f, 1, 100, 1, 77, 20),
    SliderSpec("Width", 0.28f, 0, 100, 1, 143, 20),
    SliderSpec("Mix", 0.485f, 0, 100, 1, 209, 20),
    GroupSpec("Lines", 1, 0, 0, 264, 110),
    GroupSpec("Paint", 0, 0, 270, -18, 30),
    SliderSpec("Layers", 1.0f, 0, 100, 1, 11, 135),
    SliderSpec("Smooth", 0.38f, 0, 100, 1, 77, 135),
    SliderSpec("Sharpen", 0.0f, 0, 100, 1, 143, 135),
    SliderSpec("Shading", 1.0f, 1, 100, 1, 209, 135),
    SliderSpec("Color Shift", 0.49f, -100, 100, 1, 11, 225),
    SliderSpec("Color", 0.545f, -100, 100, 1, 77, 225),
    SliderSpec("Brightness", 0.305f, -100, 100, 1, 143, 225),
    SliderSpec("Contrast", 0.665f, -100, 100, 1, 209, 225),
    GroupSpec("Paint", 1, 0, 120, 264, 200),
    SliderSpec("Tempo", 0.735f, 0, 100, 1, 275, 135),
    SliderSpec("Cross Fade", 0.735f, 0, 100, 1, 275, 225),
};

constexpr const char* kPresetNames[] = {
    "Cel Animation", "Dense Texture", "Electric Night", "Gothic", "Hallucination", "Hard",
    "Illustrations", "Lava", "Light Cartoon", "Light Drawing", "Night", "Paint Blobs",
    "Pencil Test", "Radioactive", "Really Bad Dream", "Rich Colors", "Rough Texture", "Sketch",
    "Soft", "Splashy Paint", "Vivid",
};
constexpr int32_t kPresetCount = sizeof(kPresetNames) / sizeof(kPresetNames[0]);

// The group entries hold no value.
#define P(den, cu, wid, mix, lay, smo, shp, shd, cs, col, bri, con, tem, cf)                      \
  ParamValue{}, SliderValue(den), SliderValue(cu), SliderValue(wid), SliderValue(mix), ParamValue{}, \
      ParamValue{}, SliderValue(lay), SliderValue(smo), SliderValue(shp), SliderValue(shd),         \
      SliderValue(cs), SliderValue(col), SliderValue(bri), SliderValue(con), ParamValue{},          \
      SliderValue(tem), SliderValue(cf)
constexpr ParamValue kPresetValues[kPresetCount * kParamCount] = {
    P(0.585f, 0.545f, 0.08f, 0.87f, 0.26f, 0.405f, 0, 0, 0.5001f, 0.57f, 0.58f, 0.375f, 0.21f, 0.595f),
    P(1, 0, 0, 0.795f, 1, 0.38f, 0, 0.235f, 0.5001f, 0.48f, 0.615f, 0.565f, 0.705f, 0.44f),
    P(0.495f, 0, 0, 0.55f, 0, 0, 0.425f, 0, 0.5001f, 0.145f, 0, 1, 0.245f, 0.585f),
    P(0.985f, 0.43f, 1, 1, 1, 0.51f, 1, 0, 1, 0, 0.1f, 1, 0.2f, 0.725f),
    P(0.255f, 0.165f, 0.075f, 0.64f, 0.34f, 0.78f, 0.43f, 0.655f, 0, 0.635f, 0.595f, 0.71f, 0.27f, 0.56f),
    P(0.48f, 0.145f, 0.855f, 1, 1, 0, 0.675f, 0.42f, 0.5001f, 0.26f, 0.505f, 1, 0.285f, 0.565f),
    P(0.66f, 0.4f, 0.08f, 1, 0, 0.405f, 0, 0.12f, 0.5001f, 1, 0.8f, 1, 0.23f, 0.565f),
    P(0.62f, 0.34f, 0.155f, 0, 1, 0.725f, 0, 0.125f, 1, 1, 0.1f, 0.555f, 0, 0.725f),
    P(0.505f, 0.325f, 0.08f, 0.7f, 0.37f, 0.405f, 0, 0, 0.5001f, 0.3f, 0.605f, 0.625f, 0.1f, 0.43f),
    P(0.67f, 0.255f, 0.135f, 0.27f, 1, 0.35f, 0.045f, 0.905f, 0.55f, 0.515f, 0.655f, 0.71f, 0.495f, 0.56f),
    P(0.745f, 0.605f, 1, 0.42f, 1, 0, 0, 0.525f, 0.5001f, 0.145f, 0, 1, 0.735f, 0.66f),
    P(0.275f, 0, 0.155f, 0, 0.235f, 0.555f, 0, 0, 0.5001f, 0.665f, 0.61f, 0.71f, 0, 0.895f),
    P(0.565f, 0.615f, 0.165f, 1, 0.73f, 0.405f, 0.49f, 0, 0.5001f, 0, 1, 1, 0.575f, 0.545f),
    P(0.415f, 0.16f, 0.155f, 0.505f, 0.26f, 0.41f, 0, 0.375f, 0.2951f, 0.665f, 0.525f, 1, 0.235f, 0.995f),
    P(0.495f, 0, 0, 0.55f, 0.375f, 0, 1, 0.545f, 1, 0.985f, 0, 1, 0.19f, 1),
    P(0.43f, 0.25f, 0.085f, 0.245f, 0.275f, 0.29f, 0, 0.19f, 0.5001f, 0.645f, 0.61f, 0.69f, 0.355f, 0.88f),
    P(0, 0, 0, 0, 1, 0.35f, 1, 1, 0.55f, 0.635f, 0.595f, 0.71f, 0.185f, 0.825f),
    P(0.62f, 0.34f, 0.155f, 1, 0, 0.585f, 0, 0.125f, 0, 0, 0.845f, 1, 0, 0.725f),
    P(0.51f, 0.6f, 0.155f, 0.38f, 1, 0.2f, 0, 0, 0.5001f, 0.515f, 0.535f, 0.71f, 0.41f, 0.74f),
    P(0.34f, 0.28f, 0.155f, 0.545f, 0.295f, 0.94f, 0, 0.28f, 0.5001f, 0.705f, 0.61f, 0.805f, 0.035f, 0.525f),
    P(0.725f, 0.545f, 0.08f, 0.33f, 1, 0.22f, 0, 1, 0.5001f, 0.81f, 0.58f, 0.375f, 0, 0),
};
#undef P

constexpr EffectTables kTables = {"Inkbright Plus", kEffectFlagsCommon, kParams, kParamCount,
                                  kPresetNames, kPresetValues, kPresetCount};

float Default(int32_t index) { return kParams[index].defaultValue.point.x; }

// trunc toward zero, saturated to int32 (NaN gives 0): hostile slider values
// size nothing past what an int can say.
int32_t Whole(double value) {
  if (!(value == value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(value);
}

uint8_t LowByte(int64_t value) { return static_cast<uint8_t>(value & 0xFF); }

// A kernel of n x n floats from the library's own heap, freed on every path.
struct KernelBlock {
  explicit KernelBlock(int32_t n) : cells(prim::AlignedMallocFloats(n * n)) {}
  ~KernelBlock() { prim::AlignedFree(cells); }
  KernelBlock(const KernelBlock&) = delete;
  KernelBlock& operator=(const KernelBlock&) = delete;
  float* cells;
};

}  // namespace

namespace inkbright {

void BuildToneCurve(float weight, float shape, float base, uint8_t table[256]) {
  const float d = static_cast<float>(pm::Pow(base, 2.0 * shape - 1.0));
  const double pi = 3.14159265358979323846;
  for (int32_t i = 0; i < 256; ++i) {
    const float x = static_cast<float>(pm::Pow(i / 256.0, d));
    const double y = weight * (pm::Sin(pi * x - pi / 2) + 1) / 2 + (1.0 - weight) * x;
    // No clamping: a weight above 1 can reach 256, which stores 0.
    table[i] = LowByte(Whole(256 * y));
  }
}

void BuildTwiceToneTable(float weight, float shape, float base, uint8_t table[256]) {
  uint8_t once[256];
  BuildToneCurve(weight, shape, base, once);
  for (int32_t i = 0; i < 256; ++i) table[i] = once[once[i]];
}

bool ApplyTable(const ImageBuffer* src, ImageBuffer* dst, const uint8_t table[256]) {
  if (!HasPixels(src) || !HasPixels(dst) || src->bytesPerPixel != dst->bytesPerPixel) return false;
  const int32_t bytes = src->bytesPerPixel;
  if (bytes != 1 && bytes != 4) return false;
  const prim::ImageSize size = CommonSize(*src, *dst);
  for (int32_t y = 0; y < size.height; ++y) {
    const uint8_t* s = RowOf(*src, y);
    uint8_t* d = RowOf(*dst, y);
    if (bytes == 1) {
      for (int32_t x = 0; x < size.width; ++x) d[x] = table[s[x]];
      continue;
    }
    for (int32_t x = 0; x < size.width; ++x, s += 4, d += 4) {
      d[0] = table[s[0]];
      d[1] = table[s[1]];
      d[2] = table[s[2]];
      d[3] = s[3];
    }
  }
  return true;
}

void BuildLevelTable(const int32_t histogram[256], int32_t table[256], float layers, float strength) {
  const int32_t n = std::clamp(Whole(static_cast<double>(layers) * 14 + 2), 1, 256);
  const int64_t e = Whole(static_cast<double>(strength) * 256);
  for (int32_t k = 0; k < n; ++k) {
    const int32_t lo = k * 256 / n, hi = (k + 1) * 256 / n;
    int64_t count = 0, sum = 0;
    for (int32_t j = lo; j < hi; ++j) {
      count += histogram[j];
      sum += static_cast<int64_t>(j) * histogram[j];
    }
    if (count <= 0) count = 1;
    const int64_t mean = sum / count;
    for (int32_t j = lo; j < hi; ++j) table[j] = LowByte((mean * e + (256 - e) * j) >> 8);
  }
}

void BuildSharpenKernel(float* kernel, float strength, int32_t n) {
  const int32_t c = n / 2;
  float sum = 0;
  for (int32_t row = 0; row < n; ++row)
    for (int32_t col = 0; col < n; ++col) {
      const int32_t d2 = (row - c) * (row - c) + (col - c) * (col - c);
      if (d2 == 0) continue;
      kernel[row * n + col] = -1.0f / static_cast<float>(d2);
      sum += 1.0f / static_cast<float>(d2);
    }
  for (int32_t i = 0; i < n * n; ++i)
    if (i != c * n + c && std::fabs(sum) > 0.000001f) kernel[i] = strength * kernel[i] / sum;
  kernel[c * n + c] = strength + 1;
}

bool SharpenFromPadded(const ImageBuffer* padded, ImageBuffer* dst, float strength) {
  float kernel[25];
  BuildSharpenKernel(kernel, strength, 5);
  // The result lands at dst's top-left whatever dst's size: a destination
  // larger than the picture keeps its place, and nothing is written past it.
  return Convolve(dst, padded, kernel, 5, true);
}

void BuildRadialKernel(float* kernel, int32_t n, double weight) {
  const int32_t half = n / 2;
  float sum = 0;
  for (int32_t dy = -half; dy < n - half; ++dy)
    for (int32_t dx = -half; dx < n - half; ++dx) {
      const float q = std::sqrt(std::sqrt(static_cast<float>(dx * dx + dy * dy)));
      const float cell = std::fabs(q) < 0.00001f ? 1.0f : static_cast<float>(weight / q);
      kernel[(dy + half) * n + dx + half] = cell;
      sum += cell;
    }
  if (std::fabs(sum) > 0.00001f)
    for (int32_t i = 0; i < n * n; ++i) kernel[i] /= sum;
}

bool RadialFilter(uint8_t r, const ImageBuffer* src, ImageBuffer* dst, double weight) {
  if (r == 0) return CopyImage(src, dst);
  const int32_t n = 2 * r + 1;
  KernelBlock kernel(n);
  if (!kernel.cells) return false;
  BuildRadialKernel(kernel.cells, n, weight);
  return Convolve(dst, src, kernel.cells, n, false);
}

// Bounded by the picture's larger side, which no slider value from -1 to 2
// reaches: a hostile value gets a window that can still be filtered.
int32_t PaintMedianRadius(int32_t height, float smooth, bool field, int32_t largerSide) {
  const int32_t f = field ? 1 : 0;
  return std::clamp(Whole(static_cast<double>(height) * smooth * 0.05 * (f + 1) + 1), 0, largerSide + 1);
}

// Bounded as the median's radius is: only hostile values reach the bounds.
int32_t LineBorder(int32_t height, float width, int32_t largerSide) {
  return std::clamp(Whole(static_cast<double>(height) * width * 0.02 + 2), 0, largerSide + 2);
}

bool InkPaintLayer(const ImageBuffer* src, ImageBuffer* dst, float levelStrength, float layers,
                   float smooth, float colorShift, float color, float sharpen, float contrast,
                   float brightness, bool field) {
  if (!HasPixelsOf(src, 4) || !HasPixelsOf(dst, 4)) return false;
  // Only these have an HSV form of four bytes: nothing is written for others.
  if (!IsQuad8(src->format) || !IsQuad8(dst->format)) return false;
  const prim::ImageSize size = CommonSize(*src, *dst);
  const bool wide = layers > 1.96f;

  uint8_t saturation[256];
  const float k = static_cast<float>(pm::Pow(2.0, 4.0 * color - 2.0));
  for (int32_t i = 0; i < 256; ++i) {
    const float v = static_cast<float>(i) * k;
    saturation[i] = v > 255.0f ? 255 : static_cast<uint8_t>(Whole(v));
  }
  // A signed offset, added modulo 256 so hues wrap around the circle.
  const uint8_t hueOffset = LowByte(Whole((static_cast<double>(colorShift) - 0.5) * 64));
  const float u = static_cast<float>(1.0 - brightness);
  uint8_t first[256], last[256];
  BuildTwiceToneTable(contrast, u, wide ? 3.0f : 2.0f, first);
  BuildTwiceToneTable(contrast, u, 1.5f, last);

  // The paint is made in dst's own colour channels (its alpha is kept) where
  // both are blue-first pictures apart, else in a picture of its own (where
  // the sharpen reads it padded, too). The steps after the median cannot
  // fail: dst is untouched unless the layer is made.
  const bool sharpened = sharpen > 0;
  ImageBuffer own, paint;
  if (sharpened || src->format != kFormatBgra8 || dst->format != kFormatBgra8 || ImagesOverlap(*src, *dst)) {
    if (!own.Allocate(size.width, size.height, src->bytesPerPixel, nullptr, src->format, false)) return false;
    paint.SubRect(own, 0, 0, size.width, size.height);
  } else {
    paint.SubRect(*dst, 0, 0, size.width, size.height);
  }
  // The HSV form follows the format of the picture the paint comes from.
  paint.format = src->format;
  const int32_t r = PaintMedianRadius(size.height, smooth, field, std::max(size.width, size.height));
  if (!MedianFilter(src, &paint, r, field ? r / 2 : r)) return false;

  // The per-pixel steps run a row at a time while it is in cache: tone curve
  // and HSV form (with the value histogram the levels need), then levels,
  // saturation and hue, RGB form and (unless the sharpen comes first) the
  // last tone curve. Bytes of an HSV pixel: hue, saturation, value, alpha.
  ImageBuffer line, out;
  const auto lineOf = [&](ImageBuffer& view, const ImageBuffer& image, int32_t y) {
    view.SubRect(image, 0, y, size.width, 1);
  };
  int32_t histogram[256] = {};
  const auto toHsv = [&](int32_t y) {
    lineOf(line, paint, y);
    ApplyTable(&line, &line, first);
    ConvertToHsv(&line, &line);
    if (!wide)
      for (int32_t x = 0; x < size.width; ++x) ++histogram[line.data[4 * x + 2]];
  };
  int32_t levels[256] = {};
  const auto fromHsv = [&](int32_t y) {
    lineOf(line, paint, y);
    uint8_t* p = line.data;
    for (int32_t x = 0; x < size.width; ++x, p += 4) {
      if (!wide) p[2] = LowByte(levels[p[2]]);
      p[1] = saturation[p[1]];
      p[0] = static_cast<uint8_t>(p[0] + hueOffset);
    }
    if (sharpened) {
      ConvertFromHsv(&line, &line);
    } else {
      lineOf(out, *dst, y);
      ConvertFromHsv(&line, &out);
      ApplyTable(&out, &out, last);
    }
  };
  if (wide) {
    for (int32_t y = 0; y < size.height; ++y) toHsv(y), fromHsv(y);
  } else {
    for (int32_t y = 0; y < size.height; ++y) toHsv(y);
    BuildLevelTable(histogram, levels, layers, levelStrength);
    for (int32_t y = 0; y < size.height; ++y) fromHsv(y);
  }

  if (sharpened) {
    ImageBuffer padded;
    MakePaddedCopy(&paint, &padded, 2, 2);
    if (!HasPixels(&padded) || !SharpenFromPadded(&padded, dst, 10 * sharpen)) return false;
    return ApplyTable(dst, dst, last);
  }
  // A dst larger than the picture takes the last tone curve outside it too.
  ImageBuffer right, below;
  if (dst->width > size.width) {
    right.SubRect(*dst, size.width, 0, dst->width - size.width, size.height);
    ApplyTable(&right, &right, last);
  }
  if (dst->height > size.height) {
    below.SubRect(*dst, 0, size.height, dst->width, dst->height - size.height);
    ApplyTable(&below, &below, last);
  }
  return true;
}

bool InkLineMask(const ImageBuffer* src, ImageBuffer* mask, float cleanUp, float density,
                 float width, bool field, MemoryAllocator* allocator) {
  if (!HasPixelsOf(src, 4) || !HasPixelsOf(mask, 1)) return false;
  const prim::ImageSize size = CommonSize(*src, *mask);
  const int32_t r = LineBorder(size.height, width, std::max(size.width, size.height));
  const float s = static_cast<float>(
      pm::Pow((0.3 * static_cast<double>(cleanUp) + 1) * static_cast<double>(density), 0.8));
  const float t = std::min(s, 1.04f);
  const float u = static_cast<float>(0.5 * t + 0.5);

  // A border that does not fit in 32 bits is a work image that cannot be had.
  const int64_t paddedWidth = size.width + 2 * static_cast<int64_t>(r);
  const int64_t paddedHeight = size.height + 2 * static_cast<int64_t>(r);
  if (paddedWidth > INT32_MAX || paddedHeight > INT32_MAX) return false;
  const int32_t pw = static_cast<int32_t>(paddedWidth), ph = static_cast<int32_t>(paddedHeight);
  ImageBuffer a, b, c;
  if (!a.Allocate(pw, ph, 1, allocator, kFormatGray8, false) ||
      !b.Allocate(pw, ph, 1, allocator, kFormatGray8, false) ||
      !c.Allocate(pw, ph, 1, allocator, kFormatGray8, false))
    return false;
  // Every byte of c is written below but for a picture under three pixels,
  // whose border cannot be rebuilt and stays black.
  const bool rebuilt = size.width >= 3 && size.height >= 3;
  if (!rebuilt) FillImage(&c, 0);

  // Blue, green and red weights.
  const float weights[3] = {0.114f, 0.587f, 0.299f};
  if (prim::ColorToGray_8u_AC4C1(src->data, src->rowBytes, PixelAddress(&c, r, r, 0), c.rowBytes,
                                 size, weights) != prim::StatusOk)
    return false;
  // Inset one more than the border, so the picture's outermost rows and
  // columns repeat their neighbours too.
  ReplicateBorder(&c, &c, r + 1, r + 1);

  // The smoothing fills a whole, the radial filter b's inner picture, which
  // is all the mask reads of it: the dodge and the two tone curves (one
  // table) run there alone.
  ImageBuffer innerA, innerB;
  innerA.SubRect(a, r, r, size.width, size.height);
  innerB.SubRect(b, r, r, size.width, size.height);
  uint8_t firstCurve[256], secondCurve[256], curves[256];
  BuildTwiceToneTable(0.99f, u, 5.0f, firstCurve);
  BuildTwiceToneTable(t, u, 5.0f, secondCurve);
  for (int32_t i = 0; i < 256; ++i) curves[i] = secondCurve[firstCurve[i]];
  SmoothingTables tables;
  return EdgePreservingSmooth(&tables, &c, &a, allocator, 1.0f, cleanUp * 0.5f, 0.11f, 0.0f, field ? 1 : 0) &&
         InvertImage(&a, &c) && RadialFilter(LowByte(r), &c, &b, 0.48) && ColorDodge(&innerA, &innerB, &innerB) &&
         ApplyTable(&innerB, mask, curves);
}

void InkDarkenByLines(ImageBuffer* image, const ImageBuffer* mask, float mix) {
  if (!HasPixelsOf(image, 4) || !HasPixelsOf(mask, 1)) return;
  const int32_t m = LowByte(Whole(std::min(255.0 * mix, 255.0)));
  const prim::ImageSize size = CommonSize(*image, *mask);
  // Four pixels at a time in 32-bit lanes: every product and sum stays
  // below 2^16, so 16-bit multiplies of the low halves are exact.
  const __m128i low = _mm_set1_epi32(0xFF), zero = _mm_setzero_si128();
  const __m128i keep = _mm_set1_epi32(m), rest = _mm_set1_epi32(255 - m);
  for (int32_t y = 0; y < size.height; ++y) {
    uint8_t* p = RowOf(*image, y);
    const uint8_t* line = RowOf(*mask, y);
    int32_t x = 0;
    for (; x + 4 <= size.width; x += 4, p += 16) {
      const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      int32_t four;
      std::memcpy(&four, line + x, 4);
      const __m128i l = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(four), zero), zero);
      __m128i channel[3];
      for (int k = 0; k < 3; ++k) channel[k] = _mm_and_si128(_mm_srli_epi32(pixels, 8 * k), low);
      const __m128i luma = _mm_srli_epi32(
          _mm_add_epi32(_mm_add_epi32(_mm_mullo_epi16(channel[2], _mm_set1_epi32(76)),
                                      _mm_mullo_epi16(channel[1], _mm_set1_epi32(149))),
                        _mm_mullo_epi16(channel[0], _mm_set1_epi32(30))),
          8);
      const __m128i darker = _mm_cmplt_epi32(l, luma);
      const __m128i lm = _mm_mullo_epi16(l, keep);
      __m128i out = _mm_andnot_si128(darker, pixels);
      __m128i mixed = _mm_and_si128(pixels, _mm_set1_epi32(static_cast<int32_t>(0xFF000000u)));
      for (int k = 0; k < 3; ++k) {
        const __m128i blend = _mm_srli_epi32(_mm_add_epi32(lm, _mm_mullo_epi16(channel[k], rest)), 8);
        mixed = _mm_or_si128(mixed, _mm_slli_epi32(blend, 8 * k));
      }
      out = _mm_or_si128(out, _mm_and_si128(darker, mixed));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p), out);
    }
    for (; x < size.width; ++x, p += 4) {
      const int32_t luma = (76 * p[2] + 149 * p[1] + 30 * p[0]) >> 8;
      const int32_t l = line[x];
      if (l >= luma) continue;
      for (int32_t k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>((l * m + p[k] * (255 - m)) >> 8);
    }
  }
}

ShadingBoost::ShadingBoost(int64_t q) {
  for (int64_t i = 0; i < 256; ++i) {
    low_[i] = static_cast<int32_t>(i * q / 10000);
    high_[i] = static_cast<int32_t>(i + low_[i]);
  }
  // floor(i q / 10000) = i Q + floor(i R / 10000) (q = 10000 Q + R), and
  // floor(i R / 10000) = (i M) >> 32 for every byte i with M = floor(R 2^32
  // / 10000) + 1: M exceeds R 2^32 / 10000 by at most 1, which lifts i R /
  // 10000 by less than 2^-24, while a fraction of it lies at least 10^-4
  // below the next whole number. Q up to 100 keeps every sum in 16 bits.
  const int64_t whole = q / 10000, rest = q % 10000;
  if (q < 0 || whole > 100) return;
  const uint64_t m = (static_cast<uint64_t>(rest) << 32) / 10000 + 1;
  lanes_ = true;
  whole_ = static_cast<uint16_t>(whole);
  reciprocalHigh_ = static_cast<uint16_t>(m >> 16);
  reciprocalLow_ = static_cast<uint16_t>(m & 0xFFFF);
}

void ShadingBoost::Row(const uint8_t* blurred, const uint8_t* source, uint8_t* out, int32_t width) const {
  int32_t x = 0;
  if (lanes_) {
    const __m128i zero = _mm_setzero_si128(), sign = _mm_set1_epi16(static_cast<int16_t>(0x8000));
    const __m128i whole = _mm_set1_epi16(static_cast<int16_t>(whole_));
    const __m128i high = _mm_set1_epi16(static_cast<int16_t>(reciprocalHigh_));
    const __m128i low = _mm_set1_epi16(static_cast<int16_t>(reciprocalLow_));
    const __m128i alpha = _mm_set1_epi32(static_cast<int32_t>(0xFF000000u));
    // floor(i q / 10000) of eight bytes in 16-bit lanes: (i M) >> 32 from
    // the 16-bit halves of M, the carry of i Ml >> 16 into i Mh found by an
    // unsigned comparison.
    const auto floors = [&](__m128i i) {
      const __m128i product = _mm_mullo_epi16(i, high);
      const __m128i sum = _mm_add_epi16(product, _mm_mulhi_epu16(i, low));
      const __m128i carry = _mm_cmplt_epi16(_mm_xor_si128(sum, sign), _mm_xor_si128(product, sign));
      return _mm_add_epi16(_mm_mullo_epi16(i, whole), _mm_sub_epi16(_mm_mulhi_epu16(i, high), carry));
    };
    for (; x + 4 <= width; x += 4) {
      const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 4 * x));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(blurred + 4 * x));
      const __m128i kept = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(out + 4 * x)), alpha);
      __m128i boosted[2];
      for (int k = 0; k < 2; ++k) {
        const __m128i si = k ? _mm_unpackhi_epi8(s, zero) : _mm_unpacklo_epi8(s, zero);
        const __m128i bi = k ? _mm_unpackhi_epi8(b, zero) : _mm_unpacklo_epi8(b, zero);
        boosted[k] = _mm_sub_epi16(_mm_add_epi16(si, floors(si)), floors(bi));
      }
      const __m128i bytes = _mm_packus_epi16(boosted[0], boosted[1]);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x), _mm_or_si128(_mm_andnot_si128(alpha, bytes), kept));
    }
  }
  const uint8_t* b = blurred + 4 * x;
  const uint8_t* s = source + 4 * x;
  uint8_t* o = out + 4 * x;
  for (; x < width; ++x, b += 4, s += 4, o += 4)
    for (int k = 0; k < 3; ++k) o[k] = static_cast<uint8_t>(std::clamp(high_[s[k]] - low_[b[k]], 0, 255));
}

bool InkShading(const ImageBuffer* src, ImageBuffer* dst, float amount, float size,
                MemoryAllocator* allocator) {
  if (!HasPixelsOf(src, 4) || !HasPixelsOf(dst, 4)) return false;
  const prim::ImageSize area = CommonSize(*src, *dst);
  int64_t g = Whole((0.5 * size + 0.1) * area.height * 0.3);
  g += g & 1;
  const int64_t window = std::max<int64_t>(g, 2);
  if (!(size > 0) || !(amount > 0)) return CopyImage(src, dst);

  // amount is positive, and q at most 2^31: every entry and difference fits.
  const ShadingBoost boost(Whole(static_cast<double>(amount) * 10000));
  const auto shade = [](const uint8_t* blurred, const uint8_t* source, uint8_t* out, int32_t width,
                        const void* context) {
    static_cast<const ShadingBoost*>(context)->Row(blurred, source, out, width);
  };
  // The blurred rows go straight into the boost, so no blurred picture is kept.
  if (TentBlurMixed(src, dst, static_cast<float>(window), static_cast<float>(window), allocator,
                    TentRowMix{shade, &boost}))
    return true;
  CopyImage(src, dst);
  return false;
}

}  // namespace inkbright

class CCartoonPro final : public TableEffect<CCartoonPro, kTables> {
 public:
  bool Render(IVideoHost* host, const FrameDescriptor* from, const FrameDescriptor* to,
              FrameDescriptor* out, const TimeRecord* time) override;
};

bool CCartoonPro::Render(IVideoHost* host, const FrameDescriptor* from, const FrameDescriptor* to,
                         FrameDescriptor* out, const TimeRecord* time) {
  RenderFrame frame(host, from, to, out, time);
  if (!frame.Accepted()) return false;
  float value[kParamCount] = {};
  for (int32_t i = 0; i < kParamCount; ++i)
    if (kParams[i].kind == kParamSlider) value[i] = frame.Slider(i, Default(i));
  if (!frame.CrossFade(value[kCrossFade], value[kTempo], WorkFormat::Bytes)) return false;

  const double amount = frame.Amount();
  const double shading = value[kShading];
  const float mix = static_cast<float>(amount * value[kMix]);
  const float shadingSize = static_cast<float>(amount * shading + 0.01);
  const float shadingAmount = static_cast<float>(2 * amount * shading);
  const float colorShift = FadeTowardMiddle(value[kColorShift], frame.Amount());
  const float color = FadeTowardMiddle(value[kColor], frame.Amount());
  const float contrast = FadeTowardMiddle(value[kContrast], frame.Amount());
  float brightness = FadeTowardMiddle(value[kBrightness], frame.Amount());
  if (brightness < 0.5f) brightness = static_cast<float>(0.5 - 0.3 * (0.5 - brightness));
  const float layers = static_cast<float>(3.0 * value[kLayers] * value[kLayers]);
  const float cleanUp = static_cast<float>(0.85 * value[kCleanUp]);
  const bool field = frame.FieldFlag() != 0;

  const ImageBuffer& plain = frame.WorkPlain();
  ImageBuffer& work = frame.WorkOut();
  // A step that cannot be done ends the render, which leaves the plain
  // cross-fade.
  if (!inkbright::InkPaintLayer(&plain, &work, 1.0f, layers, value[kSmooth], colorShift, color, value[kSharpen],
                                contrast, brightness, field))
    return false;
  // The mask covers the work picture whole.
  ImageBuffer lines;
  if (!lines.Allocate(work.width, work.height, 1, frame.Allocator(), kFormatGray8, false) ||
      !inkbright::InkLineMask(&plain, &lines, cleanUp, value[kDensity], value[kWidth], field, frame.Allocator()))
    return false;
  inkbright::InkDarkenByLines(&work, &lines, mix);
  lines.Release();
  if (!inkbright::InkShading(&work, &work, shadingAmount, shadingSize, frame.Allocator())) return false;

  const float plainShare = frame.Amount() < 0.5f ? static_cast<float>(1.0 - 2.0 * amount) : 0.0f;
  return frame.Deliver(plainShare);
}

IVideoEffect* NewCartoonPro() { return new (std::nothrow) CCartoonPro(); }

}  // namespace tw
