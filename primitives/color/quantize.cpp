// Generic builds of level quantisation: nearest level, three error-diffusion
// kernels and ordered dithering, with optional threshold noise.
#include "primitives/color/quantize.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "primitives/color/color_rows.h"
#include "primitives/color/noise.h"
#include "primitives/core/memory.h"

namespace prim {

namespace {

// Added before truncating a level number or a 16-bit level value, so values a
// float rounding step below an integer still reach it.
constexpr double kLevelBias = 0.000009;

// 4x4 Bayer matrix scaled by 1/15, so the thresholds run from 0 to 1 inclusive.
constexpr float kBayer[4][4] = {
    {0 / 15.0f, 8 / 15.0f, 2 / 15.0f, 10 / 15.0f},
    {12 / 15.0f, 4 / 15.0f, 14 / 15.0f, 6 / 15.0f},
    {3 / 15.0f, 11 / 15.0f, 1 / 15.0f, 9 / 15.0f},
    {15 / 15.0f, 7 / 15.0f, 13 / 15.0f, 5 / 15.0f},
};

// Pixels are reached through byte pointers: the 16-bit nearest-level form
// moves rows by byte steps, which may leave elements unaligned.
template <class T>
int32_t LoadElement(const uint8_t* pixel, int channel) {
  T value;
  std::memcpy(&value, pixel + channel * sizeof(T), sizeof(T));
  return value;
}

template <class T>
void StoreElement(uint8_t* pixel, int channel, int32_t value) {
  const T element = static_cast<T>(value);
  std::memcpy(pixel + channel * sizeof(T), &element, sizeof(T));
}

struct Level {
  int32_t k;  // level number
  double p;   // level value
  double e;   // remainder d - p
};

// Per-call constants of one element type and level count.
template <class T>
struct Quantizer {
  static constexpr int32_t kTop = sizeof(T) == 1 ? 255 : 65535;
  static constexpr int32_t kMaxLevels = kTop + 1;

  explicit Quantizer(int32_t levels) : n(levels - 1) {
    if (sizeof(T) == 1) {
      q = static_cast<float>((65280.0 / n) / 256.0);
      r = static_cast<float>(n / 255.0);
      b = TruncToInt(65280.0 / n + kLevelBias);
    } else {
      q = static_cast<float>(65535.0 / n);
      r = static_cast<float>(n / 65535.0);
    }
  }

  // Nearest level; the 8-bit form rounds an exact half up, the 16-bit form down.
  int32_t Nearest(int32_t v) const {
    const double x = static_cast<double>(v) / kTop;
    const int32_t k = Trunc(sizeof(T) == 1 ? n * x + 0.5 : n * x);
    const double below = k * g;
    // Chosen without a branch: which way a value goes is a coin toss.
    const double u = below + (x - below > g / 2 ? g : 0.0);
    return std::min(Trunc(u * kTop + 0.5), kTop);
  }

  // The level just below d (0 <= d <= kTop), or the next one when the
  // remainder exceeds t.
  Level Pick(double d, double t) const {
    Level level;
    level.k = Trunc(r * d + kLevelBias);
    level.p = q * level.k;
    level.e = d - level.p;
    if (level.e > t) {
      level.p = q + q * level.k;
      ++level.k;
      level.e = d - level.p;
    }
    return level;
  }

  // A level above the top (possible when noise pushes a threshold below 0 or
  // float rounding puts the top level a hair below the top value) stores the
  // top value.
  int32_t Output(const Level& level) const {
    if (sizeof(T) == 1) return std::min((b * level.k) >> 8, kTop);
    return std::clamp(Trunc(level.p + kLevelBias), 0, kTop);
  }

  // Truncation of the values above, which all lie within 0..2 kTop + 1: the
  // processor's conversion, with no range test to pay for.
  static int32_t Trunc(double x) { return static_cast<int32_t>(x); }

  int32_t n;  // index of the top level
  double g = 1.0 / n;  // level spacing on 0..1
  double q;   // level spacing, single precision
  double r;   // its inverse, single precision
  int32_t b = 0;  // 8-bit spacing in units of 1/256
};

// The noise that perturbs the thresholds: 1024 thresholds between two bounds
// and 1024 column offsets into them, both drawn from generators seeded with 0.
class ThresholdNoise {
 public:
  ~ThresholdNoise() {
    AlignedFree(index_);
    AlignedFree(threshold_);
  }

  Status Build(double low, double high) {
    index_ = AlignedMallocWords(kCount);
    threshold_ = AlignedMallocFloats(kCount);
    if (!index_ || !threshold_) return StatusNoMemory;
    NoiseState* indexGenerator = nullptr;
    NoiseState* thresholdGenerator = nullptr;
    Status status = NoiseStateCreate_16s(&indexGenerator, 0, kCount, 0);
    if (status == StatusOk) {
      status = NoiseStateCreate_32f(&thresholdGenerator, static_cast<float>(low),
                                    static_cast<float>(high), 0);
      if (status == StatusOk) {
        NoiseFill_16s(reinterpret_cast<int16_t*>(index_), kCount, indexGenerator);
        NoiseFill_32f(threshold_, kCount, thresholdGenerator);
        NoiseStateFree_32f(thresholdGenerator);
      }
      NoiseStateFree_16s(indexGenerator);
    }
    return status;
  }

  // Threshold of pixel column x in row y; sums wrap modulo 2^32, a multiple of
  // the table size.
  double At(int32_t x, int32_t y) const {
    const uint32_t ux = static_cast<uint32_t>(x);
    return threshold_[(2u * static_cast<uint32_t>(y) + ux + index_[ux % kCount]) % kCount];
  }

 private:
  static constexpr int16_t kCount = 1024;
  uint16_t* index_ = nullptr;
  float* threshold_ = nullptr;
};

// Rows of a four-channel image of T reached by byte steps.
struct Rows {
  const uint8_t* src;
  int32_t srcStep;
  uint8_t* dst;
  int32_t dstStep;
};

// Every element of channels 0..2 through level(value, x, y).
template <class T, class Level>
void EachElement(Rows rows, ImageSize size, Level level) {
  int32_t y = 0;
  color_detail::ForEachRow(rows.src, rows.srcStep, rows.dst, rows.dstStep, size.height,
                           [&](const uint8_t* s, uint8_t* d) {
                             for (int32_t x = 0; x < size.width; ++x) {
                               const ptrdiff_t at = static_cast<ptrdiff_t>(x) * 4 * sizeof(T);
                               for (int c = 0; c < 3; ++c)
                                 StoreElement<T>(d + at, c, level(LoadElement<T>(s + at, c), x, y));
                             }
                             ++y;
                           });
}

// 8-bit levels depend on the value alone (nearest level) or on the value and
// the pixel's cell of the Bayer matrix (ordered dither without noise): tables
// of them, made once per call, serve every pixel.
void NearestLevels(const Quantizer<uint8_t>& qz, Rows rows, ImageSize size) {
  uint8_t table[256];
  for (int32_t v = 0; v < 256; ++v) table[v] = static_cast<uint8_t>(qz.Nearest(v));
  EachElement<uint8_t>(rows, size, [&](int32_t v, int32_t, int32_t) { return table[v]; });
}

void NearestLevels(const Quantizer<uint16_t>& qz, Rows rows, ImageSize size) {
  EachElement<uint16_t>(rows, size, [&](int32_t v, int32_t, int32_t) { return qz.Nearest(v); });
}

// The dither threshold of a pixel without noise.
template <class T>
double BayerThreshold(const Quantizer<T>& qz, int32_t x, int32_t y) {
  return static_cast<float>(qz.q * kBayer[y & 3][x & 3]);
}

template <class T>
void OrderedDither(const Quantizer<T>& qz, Rows rows, ImageSize size,
                   const ThresholdNoise* noise) {
  if (sizeof(T) == 1 && !noise) {
    uint8_t table[16][256];
    for (int32_t cell = 0; cell < 16; ++cell) {
      const double t = BayerThreshold(qz, cell & 3, cell >> 2);
      for (int32_t v = 0; v < 256; ++v) table[cell][v] = static_cast<uint8_t>(qz.Output(qz.Pick(v, t)));
    }
    EachElement<T>(rows, size, [&](int32_t v, int32_t x, int32_t y) { return table[(y & 3) * 4 + (x & 3)][v]; });
    return;
  }
  EachElement<T>(rows, size, [&](int32_t v, int32_t x, int32_t y) {
    const double t = noise ? qz.q * (kBayer[y & 3][x & 3] + noise->At(x, y)) : BayerThreshold(qz, x, y);
    return qz.Output(qz.Pick(v, t));
  });
}

// Error-diffusion kernels: the errors of the pixels already done, weighted, in
// the grouping of additions that fixes the result bits. a is the error row
// above, b two rows up, c the current row, each indexed from the pixel's column.
struct FloydSteinberg {
  static constexpr int kRows = 2;
  static constexpr int kGuard = 1;
  static double Spread(const float* b, const float* a, const float* c) {
    const double am = a[-1], a0 = a[0], ap = a[1], cm = c[-1];
    return ((am + (5.0 * a0 + 3.0 * ap)) + 7.0 * cm) * 0.0625;
  }
};

template <int A, int B, int C, int Divisor>
struct WideKernel {
  static constexpr int kRows = 3;
  static constexpr int kGuard = 2;
  static double Spread(const float* b, const float* a, const float* c) {
    const double k = static_cast<float>(1.0 / Divisor);
    const double bm2 = b[-2], bm1 = b[-1], b0 = b[0], bp1 = b[1], bp2 = b[2];
    const double am2 = a[-2], am1 = a[-1], a0 = a[0], ap1 = a[1], ap2 = a[2];
    const double cm2 = c[-2], cm1 = c[-1];
    return k * (A * (((bm1 + bp1) + am2) + ap2) +
                (B * (((b0 + am1) + ap1) + cm2) + ((bm2 + bp2) + (a0 + cm1) * C)));
  }
};

using JarvisJudiceNinke = WideKernel<3, 5, 7, 48>;
using Stucki = WideKernel<2, 4, 8, 42>;

// Channels are diffused one after another as planes, rows top to bottom,
// pixels left to right. The error rows are cleared once per call, so each
// channel's first row takes over the errors of the channel before.
template <class Kernel, class T>
Status Diffuse(const Quantizer<T>& qz, Rows rows, ImageSize size, const ThresholdNoise* noise) {
  const int64_t stride = static_cast<int64_t>(size.width) + 2 * Kernel::kGuard;
  const int64_t count = stride * Kernel::kRows;
  float* block = count <= INT32_MAX ? AlignedMallocFloats(static_cast<int32_t>(count)) : nullptr;
  if (!block) return StatusNoMemory;
  ZeroBytes(block, static_cast<int32_t>(count * sizeof(float)));
  // errorRows[0] is the current row, [1] the row above, [2] two rows up.
  float* errorRows[3] = {};
  for (int i = 0; i < Kernel::kRows; ++i) errorRows[i] = block + i * stride + Kernel::kGuard;
  if (Kernel::kRows == 2) errorRows[2] = errorRows[1];  // unused by the kernel

  const double top = Quantizer<T>::kTop;
  const double halfSpacing = static_cast<float>(qz.q * 0.5);
  for (int channel = 0; channel < 3; ++channel) {
    const uint8_t* s = rows.src;
    uint8_t* d = rows.dst;
    for (int32_t y = 0; y < size.height; ++y) {
      float* current = errorRows[0];
      for (int32_t x = 0; x < size.width; ++x) {
        const ptrdiff_t at = static_cast<ptrdiff_t>(x) * 4 * sizeof(T);
        const double value =
            LoadElement<T>(s + at, channel) + Kernel::Spread(errorRows[2] + x, errorRows[1] + x,
                                                              current + x);
        int32_t out;
        float error = 0.0f;
        if (value >= top) {
          out = Quantizer<T>::kTop;
        } else if (value < 0.0) {
          out = 0;
        } else {
          const Level level = qz.Pick(value, noise ? noise->At(x, y) : halfSpacing);
          out = qz.Output(level);
          // A level above the top stores the top value and passes on the error
          // actually made.
          error = static_cast<float>(level.k > qz.n ? value - top : level.e);
        }
        current[x] = error;
        StoreElement<T>(d + at, channel, out);
      }
      if (Kernel::kRows == 2) {
        std::swap(errorRows[0], errorRows[1]);
        errorRows[2] = errorRows[1];
      } else {
        float* oldest = errorRows[2];
        errorRows[2] = errorRows[1];
        errorRows[1] = errorRows[0];
        errorRows[0] = oldest;
      }
      s = AdvanceRows(s, rows.srcStep);
      d = AdvanceRows(d, rows.dstStep);
    }
  }
  AlignedFree(block);
  return StatusOk;
}

template <class T>
Status Quantize(const T* src, int32_t srcStep, T* dst, int32_t dstStep, ImageSize size,
                int32_t noise, uint32_t ditherType, int32_t levels) {
  if (!src || !dst) return StatusNullPointer;
  if (size.width <= 0 || size.height <= 0) return StatusSizeError;
  if (noise < 0 || noise > 100) return StatusNoiseRange;
  if (levels < 2 || levels > Quantizer<T>::kMaxLevels) return StatusDitherLevels;
  if (ditherType > DitherOrdered) return StatusOk;

  const Quantizer<T> qz(levels);
  Rows rows{reinterpret_cast<const uint8_t*>(src), srcStep, reinterpret_cast<uint8_t*>(dst),
            dstStep};
  if (ditherType == DitherNone) {
    NearestLevels(qz, rows, size);
    return StatusOk;
  }
  // The dithering forms of 16-bit images move rows by whole elements.
  if (sizeof(T) == 2) {
    rows.srcStep = color_detail::WholeElementStep16(srcStep);
    rows.dstStep = color_detail::WholeElementStep16(dstStep);
  }

  ThresholdNoise thresholds;
  const ThresholdNoise* withNoise = nullptr;
  if (noise > 0) {
    const Status status =
        ditherType == DitherOrdered
            ? thresholds.Build(-noise / 100.0, noise / 100.0)
            : thresholds.Build(qz.q * (50 - noise) / 100.0, qz.q * (50 + noise) / 100.0);
    if (status != StatusOk) return status;
    withNoise = &thresholds;
  }
  switch (ditherType) {
    case DitherFloydSteinberg:
      return Diffuse<FloydSteinberg>(qz, rows, size, withNoise);
    case DitherJarvisJudiceNinke:
      return Diffuse<JarvisJudiceNinke>(qz, rows, size, withNoise);
    case DitherStucki:
      return Diffuse<Stucki>(qz, rows, size, withNoise);
    default:
      OrderedDither(qz, rows, size, withNoise);
      return StatusOk;
  }
}

}  // namespace

namespace generic {

Status QuantizeLevels_8u_AC4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                             ImageSize size, int32_t noise, uint32_t ditherType, int32_t levels) {
  return Quantize(src, srcStep, dst, dstStep, size, noise, ditherType, levels);
}

Status QuantizeLevels_16u_AC4(const uint16_t* src, int32_t srcStep, uint16_t* dst,
                              int32_t dstStep, ImageSize size, int32_t noise, uint32_t ditherType,
                              int32_t levels) {
  return Quantize(src, srcStep, dst, dstStep, size, noise, ditherType, levels);
}

}  // namespace generic
}  // namespace prim
