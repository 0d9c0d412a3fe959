// Area-averaging reduction: every destination pixel is the mean of the source
// area its footprint of 1/xFactor x 1/yFactor pixels covers, pixels cut by the
// footprint's border counted with the covered share.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <type_traits>

#include "primitives/core/memory.h"
#include "resample/resize_extent.h"
#include "resample/resize_general.h"
#include "resample/work_blocks.h"

namespace prim {

namespace {

using resample_detail::WorkBlocks;

// Shares of at most this much of a source pixel are dropped.
constexpr double kDroppedShare = 1e-7;

// Everything fixed for one call.
struct Footprint {
  int32_t gathered;   // D: source columns gathered from each row
  int32_t width, height;  // destination size written
  int32_t regionHeight;
  double sx, sy;      // footprint in source columns and rows
  int32_t kx, ky;     // its whole columns and rows
  double fx, fy;      // and their fractional rest
  double scale;       // turns a footprint's sum into its mean
  bool columnsWhole, rowsWhole;
};

// Adds one source row's gathered columns into the accumulator: 8-bit whole
// footprints in 32-bit integers (unsigned, so a sum past 2^31 is still read
// right), everything else as float(accumulator + element * weight) formed in
// double.
template <class T, class A>
void AddRow(const T* row, int32_t elements, A* accumulator, double weight) {
  if constexpr (std::is_same_v<A, uint32_t>) {
    for (int32_t e = 0; e < elements; ++e) accumulator[e] += row[e];
  } else {
    for (int32_t e = 0; e < elements; ++e)
      accumulator[e] = static_cast<float>(accumulator[e] + row[e] * weight);
  }
}

// The walk over one direction's source units (columns of a row or rows of the
// image) for footprints of s = k + fraction units: calls take(unit, weight)
// for the units of each footprint in turn, the first footprint starting at
// unit 0 and each later one where the previous stopped, the unit cut by a
// border shared between the two.
class FractionalWalk {
 public:
  FractionalWalk(double s, int32_t k, double fraction) : s_(s), k_(k), fraction_(fraction) {}

  template <class Take>
  void Next(Take take) {
    if (first_) {
      first_ = false;
      for (int32_t u = 0; u < k_; ++u) take(u, 1.0);
      take(k_, fraction_);
      boundary_ = k_;
      share_ = fraction_;
      return;
    }
    const double w = 1 - share_;
    const int32_t n = static_cast<int32_t>(std::floor(s_ - w + kDroppedShare));
    const double rest = s_ - w - n;
    int32_t next;
    if (w > kDroppedShare) {
      take(boundary_, w);
      for (int32_t u = 1; u <= n; ++u) take(boundary_ + u, 1.0);
      next = boundary_ + n + 1;
    } else {
      for (int32_t u = 0; u < n; ++u) take(boundary_ + u, 1.0);
      next = boundary_ + n;
    }
    if (rest > kDroppedShare) take(next, rest);
    boundary_ = next;
    share_ = rest;
  }

 private:
  double s_;
  int32_t k_;
  double fraction_;
  bool first_ = true;
  int32_t boundary_ = 0;
  double share_ = 0;
};

// 8-bit: the mean rounded half up (the weights sum to 1 / scale, so it never
// passes 255); float: the mean rounded to float.
template <class T>
T StoreMean(double sum, double scale) {
  const double v = sum * scale;
  if constexpr (std::is_same_v<T, uint8_t>) {
    return static_cast<uint8_t>(TruncToInt(v + 0.5));
  } else {
    return static_cast<float>(v);
  }
}

// One worker per pixel format and accumulator type. Source rows are consumed
// from the region's first downward; a footprint reaching beyond the region's
// last row or the gathered columns (a size raised to one pixel from half a
// pixel, or positions adding up to just past the far edge) reads that last row
// or column again, never beyond it.
template <class T, class A>
Status Supersample(const uint8_t* origin, uint8_t* destination, int32_t sourceStep,
                   int32_t destinationStep, const Footprint& f) {
  WorkBlocks blocks;
  A* accumulator = blocks.Allocate<A>(4 * int64_t{f.gathered});
  if (blocks.failed()) return StatusNoMemory;
  const int32_t elements = 4 * f.gathered;
  const auto addRow = [&](int32_t r, double weight) {
    const uint8_t* row = origin + static_cast<ptrdiff_t>(std::min(r, f.regionHeight - 1)) * sourceStep;
    AddRow(reinterpret_cast<const T*>(row), elements, accumulator, weight);
  };
  const auto column = [&](int32_t c) { return accumulator + 4 * std::min(c, f.gathered - 1); };

  int32_t sourceRow = 0;  // the next row to gather
  FractionalWalk rowWalk(f.sy, f.ky, f.fy);
  for (int32_t i = 0; i < f.height; ++i, destination += destinationStep) {
    std::fill(accumulator, accumulator + elements, A{0});
    if (f.rowsWhole) {
      for (int32_t r = 0; r < f.ky; ++r) addRow(sourceRow++, 1.0);
    } else {
      // A row cut by the footprint's lower border is left for the next
      // destination row too; the walk numbers rows from the first.
      rowWalk.Next([&](int32_t r, double weight) { addRow(r, weight); });
    }

    T* out = reinterpret_cast<T*>(destination);
    if (f.columnsWhole) {
      for (int32_t p = 0; p < f.width; ++p) {
        for (int k = 0; k < 4; ++k) {
          if constexpr (std::is_same_v<A, uint32_t>) {
            uint32_t sum = 0;
            for (int32_t c = p * f.kx; c < (p + 1) * f.kx; ++c) sum += column(c)[k];
            out[4 * p + k] = StoreMean<T>(sum, f.scale);
          } else {
            double sum = 0;
            for (int32_t c = p * f.kx; c < (p + 1) * f.kx; ++c) sum += column(c)[k];
            out[4 * p + k] = StoreMean<T>(static_cast<float>(sum), f.scale);
          }
        }
      }
    } else {
      FractionalWalk columnWalk(f.sx, f.kx, f.fx);
      for (int32_t p = 0; p < f.width; ++p) {
        double sum[4] = {0, 0, 0, 0};
        columnWalk.Next([&](int32_t c, double weight) {
          const A* pixel = column(c);
          for (int k = 0; k < 4; ++k) sum[k] += pixel[k] * weight;
        });
        for (int k = 0; k < 4; ++k) out[4 * p + k] = StoreMean<T>(static_cast<float>(sum[k]), f.scale);
      }
    }
  }
  return StatusOk;
}

}  // namespace

template <class T>
Status ResizeSupersample(const T* source, ImageSize sourceSize, int32_t sourceStep,
                         ImageRect sourceRegion, T* destination, int32_t destinationStep,
                         ImageSize destinationSize, double xFactor, double yFactor) {
  Status status = CheckResizeArguments(source, sourceSize, sourceRegion, destination,
                                       destinationSize, xFactor, yFactor);
  if (status != StatusOk) return status;
  ResizeExtent extent;
  status = SettleResizeExtent(sourceSize, sourceRegion, destinationSize, xFactor, yFactor, &extent);
  if (status != StatusOk) return status;

  Footprint f;
  f.width = extent.width;
  f.height = extent.height;
  f.regionHeight = extent.regionHeight;
  f.sx = 1 / xFactor;
  f.sy = 1 / yFactor;
  f.kx = static_cast<int32_t>(std::floor(f.sx));
  f.ky = static_cast<int32_t>(std::floor(f.sy));
  f.fx = f.sx - f.kx;
  f.fy = f.sy - f.ky;
  f.scale = xFactor * yFactor;
  f.gathered = std::min(TruncToInt((f.width + 1) * f.sx) + 1, extent.regionWidth);
  f.columnsWhole = f.sx - TruncToInt(f.sx) == 0;
  f.rowsWhole = f.sy - TruncToInt(f.sy) == 0;

  const uint8_t* origin = reinterpret_cast<const uint8_t*>(source) +
                          static_cast<ptrdiff_t>(sourceRegion.y) * sourceStep +
                          static_cast<ptrdiff_t>(sourceRegion.x) * 4 * static_cast<ptrdiff_t>(sizeof(T));
  uint8_t* out = reinterpret_cast<uint8_t*>(destination);
  // Whole footprints in both directions let 8-bit images add in integers.
  if constexpr (std::is_same_v<T, uint8_t>) {
    if (f.columnsWhole && f.rowsWhole)
      return Supersample<T, uint32_t>(origin, out, sourceStep, destinationStep, f);
  }
  return Supersample<T, float>(origin, out, sourceStep, destinationStep, f);
}

template Status ResizeSupersample<uint8_t>(const uint8_t*, ImageSize, int32_t, ImageRect, uint8_t*,
                                           int32_t, ImageSize, double, double);
template Status ResizeSupersample<float>(const float*, ImageSize, int32_t, ImageRect, float*, int32_t,
                                         ImageSize, double, double);

}  // namespace prim
