// Rows of the median's windows with the source's edges replicated, for the
// column histograms that run down vertical strips of the destination.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "primitives/core/types.h"

namespace prim::filter_detail {

// Each source row is copied, with its replicated edges, into a ring of rows
// the first time a window reaches it. So the destination may be the source
// itself: a row is copied before the filter writes it, and the columns left
// of the strip, which the strips before it have written, come from a band of
// their original pixels saved before those strips ran.
class ReplicatedRows {
 public:
  // `inPlace`: the destination is the source, with the same step.
  ReplicatedRows(const uint8_t* src, ptrdiff_t srcStep, ImageSize srcSize, bool inPlace, int32_t radiusX,
                 int32_t radiusY, int32_t stripWidth);
  ~ReplicatedRows();
  ReplicatedRows(const ReplicatedRows&) = delete;
  ReplicatedRows& operator=(const ReplicatedRows&) = delete;

  // False when the working memory could not be had.
  bool Ready() const { return ring_ && (!inPlace_ || (band_ && pending_)); }

  // Destination columns x .. x + width - 1 come next (strips left to right);
  // before the filter writes them, the band the next strip needs is saved.
  void StartStrip(int32_t x, int32_t width);
  // The strip's rows from the top again.
  void Rewind() { next_ = 0; }

  // Window row v of the strip (source row v - radiusY, clamped), from its
  // first window's left end.
  const uint8_t* Row(int64_t v) {
    const int64_t a = std::clamp<int64_t>(v - radiusY_, 0, size_.height - 1);
    while (next_ <= a) CopyRow(next_++);
    return ring_ + (a % slots_) * slotBytes_;
  }

 private:
  void CopyRow(int32_t a);
  // Copies pixels from .. to - 1 of source row a as they were before filtering.
  void CopyOriginal(int32_t a, int32_t from, int32_t to, uint8_t* out) const;
  const uint8_t* Original(int32_t a, int32_t x) const {
    return x < bandEnd_ ? band_ + static_cast<ptrdiff_t>(a) * bandStep_ + static_cast<ptrdiff_t>(x - bandX_) * 4
                        : src_ + a * srcStep_ + static_cast<ptrdiff_t>(x) * 4;
  }

  const uint8_t* src_;
  ptrdiff_t srcStep_;
  ImageSize size_;
  bool inPlace_;
  int32_t radiusX_, radiusY_;
  int64_t slots_ = 0, slotBytes_ = 0;
  uint8_t* ring_ = nullptr;
  int32_t next_ = 0;                  // the first source row not yet in the ring
  int32_t x_ = 0, width_ = 0;         // the strip
  // In place: the original pixels of columns bandX_ .. bandEnd_ - 1 (those
  // left of the strip that its windows reach), and those the next strip needs.
  uint8_t* band_ = nullptr;
  uint8_t* pending_ = nullptr;
  ptrdiff_t bandStep_ = 0;
  int32_t bandX_ = 0, bandEnd_ = 0, pendingX_ = 0;
};

}  // namespace prim::filter_detail
