// Constant-time median filtering with column histograms (Perreault and Hebert).
//
// Every source column of the region's windows keeps a histogram of its
// mask-height values, moved down one row at a time by removing the value that
// leaves and adding the one that enters. The window's histogram is the sum of
// mask-width column histograms; moving right adds one column and subtracts
// another. Histograms have two levels: 16 coarse bins (the high nibble) kept
// current for every pixel, and 256 fine bins of which the window copy brings a
// block of 16 up to date only when the median falls into it. So the work per
// pixel does not grow with the mask.
#include "primitives/filter/median_histogram.h"

#include <cstring>

#include "primitives/core/memory.h"

namespace prim::filter_detail {
namespace {

constexpr int kCoarse = 16;
constexpr int kFine = 256;

// Count holds at most mask width x mask height: 16 bits where that fits.
template <class Count>
class ColumnMedian {
 public:
  ColumnMedian(Count* memory, int64_t columns, ImageSize mask)
      : fine_(memory),
        coarse_(memory + columns * kFine),
        columns_(columns),
        maskWidth_(mask.width),
        maskHeight_(mask.height),
        threshold_(static_cast<uint32_t>(static_cast<int64_t>(mask.width) * mask.height / 2 + 1)) {}

  // Filters one channel; `origin` and `dst` already point at that channel.
  void Run(const uint8_t* origin, ptrdiff_t srcStep, uint8_t* dst, ptrdiff_t dstStep,
           int32_t width, int32_t height) {
    std::memset(fine_, 0, static_cast<size_t>(columns_) * (kFine + kCoarse) * sizeof(Count));
    for (int32_t r = 0; r < maskHeight_; ++r) {
      const uint8_t* row = origin + r * srcStep;
      for (int64_t j = 0; j < columns_; ++j) Add(j, row[j * 4]);
    }
    for (int32_t y = 0; y < height; ++y) {
      if (y > 0) {
        const uint8_t* leaving = origin + (y - 1) * srcStep;
        const uint8_t* entering = origin + (y - 1 + static_cast<ptrdiff_t>(maskHeight_)) * srcStep;
        for (int64_t j = 0; j < columns_; ++j) {
          Remove(j, leaving[j * 4]);
          Add(j, entering[j * 4]);
        }
      }
      FilterRow(dst + y * dstStep, width);
    }
  }

 private:
  void Add(int64_t column, uint8_t v) {
    ++fine_[column * kFine + v];
    ++coarse_[column * kCoarse + (v >> 4)];
  }
  void Remove(int64_t column, uint8_t v) {
    --fine_[column * kFine + v];
    --coarse_[column * kCoarse + (v >> 4)];
  }

  void FilterRow(uint8_t* out, int32_t width) {
    Count coarse[kCoarse] = {};
    Count fine[kFine];
    // Window position at which each fine block was last brought up to date.
    int64_t current[kCoarse];
    for (int k = 0; k < kCoarse; ++k) current[k] = -static_cast<int64_t>(maskWidth_) - 1;
    for (int64_t j = 0; j < maskWidth_; ++j) AddBins(coarse, coarse_ + j * kCoarse, kCoarse);

    for (int64_t x = 0; x < width; ++x) {
      if (x > 0)
        MoveBins(coarse, coarse_ + (x - 1 + maskWidth_) * kCoarse, coarse_ + (x - 1) * kCoarse,
                 kCoarse);
      uint32_t below = 0;
      int k = 0;
      while (below + coarse[k] < threshold_) below += coarse[k++];

      Count* block = fine + k * kCoarse;
      if (x - current[k] >= maskWidth_) {
        std::memset(block, 0, kCoarse * sizeof(Count));
        for (int64_t j = x; j < x + maskWidth_; ++j) AddBins(block, fine_ + j * kFine + k * kCoarse, kCoarse);
      } else {
        for (int64_t p = current[k]; p < x; ++p)
          MoveBins(block, fine_ + (p + maskWidth_) * kFine + k * kCoarse, fine_ + p * kFine + k * kCoarse,
                   kCoarse);
      }
      current[k] = x;
      int b = 0;
      while (below + block[b] < threshold_) below += block[b++];
      out[x * 4] = static_cast<uint8_t>(k * kCoarse + b);
    }
  }

  static void AddBins(Count* to, const Count* from, int n) {
    for (int i = 0; i < n; ++i) to[i] = static_cast<Count>(to[i] + from[i]);
  }
  static void MoveBins(Count* to, const Count* entering, const Count* leaving, int n) {
    for (int i = 0; i < n; ++i) to[i] = static_cast<Count>(to[i] + entering[i] - leaving[i]);
  }

  Count* fine_;
  Count* coarse_;
  int64_t columns_;
  int32_t maskWidth_, maskHeight_;
  uint32_t threshold_;
};

template <class Count>
Status Filter(const uint8_t* origin, ptrdiff_t srcStep, uint8_t* dst, ptrdiff_t dstStep,
              ImageSize roi, ImageSize mask) {
  const int64_t columns = static_cast<int64_t>(roi.width) + mask.width - 1;
  const int64_t bytes = columns * (kFine + kCoarse) * static_cast<int64_t>(sizeof(Count));
  if (bytes > kMaxAllocationBytes) return StatusNoMemory;
  Count* memory = static_cast<Count*>(AlignedMalloc(static_cast<int32_t>(bytes)));
  if (!memory) return StatusNoMemory;
  ColumnMedian<Count> median(memory, columns, mask);
  for (int c = 0; c < 3; ++c) median.Run(origin + c, srcStep, dst + c, dstStep, roi.width, roi.height);
  AlignedFree(memory);
  return StatusOk;
}

}  // namespace

Status MedianByHistogram(const uint8_t* origin, ptrdiff_t srcStep, uint8_t* dst,
                         ptrdiff_t dstStep, ImageSize roi, ImageSize mask) {
  if (static_cast<int64_t>(mask.width) * mask.height <= 0xFFFF)
    return Filter<uint16_t>(origin, srcStep, dst, dstStep, roi, mask);
  return Filter<uint32_t>(origin, srcStep, dst, dstStep, roi, mask);
}

}  // namespace prim::filter_detail
