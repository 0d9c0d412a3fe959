// Constant-time median filtering with column histograms (Perreault and Hebert).
//
// Every source column of the region's windows keeps a histogram of its
// mask-height values, moved down one row at a time by removing the value that
// leaves and adding the one that enters. The window's histogram is the sum of
// mask-width column histograms; moving right adds one column and subtracts
// another. Histograms have two levels: 16 coarse bins (the high nibble) kept
// current for every pixel, and 256 fine bins in blocks of 16, of which the
// window's copy brings a block up to date only when the median falls into it.
// So the work per pixel does not grow with the mask.
//
// Bins are kept as running totals (coarse bin i counts the values whose high
// nibble is at most i; fine bin i of a block those of the block whose low
// nibble is at most i): sums of histograms stay sums, and the bin that holds
// the median is the number of totals below its rank, found without a search.
// A block of 16 counts lives in one (8-bit counts, masks of at most 255
// values), two (16-bit) or four (32-bit) SSE2 registers; columns of at most
// 127 values keep theirs in bytes under 16-bit windows, which halves the work
// of moving them down. The three channels
// share one pass over the source, and the region is filtered in vertical
// strips so that the strip's column histograms stay in the second-level cache.
#include "primitives/filter/median_histogram.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "primitives/core/memory.h"
#include "primitives/filter/median_rows.h"

namespace prim::filter_detail {
namespace {

constexpr int kBins = 16;                     // coarse bins, and fine bins per block
constexpr int kColumnCounts = kBins + 256;    // one channel of one column: coarse bins, then fine
constexpr int32_t kStripWidth = 512;          // destination columns per strip
constexpr int32_t kFreshSumWidth = 16;        // windows this narrow sum a fine block afresh

// Sixteen counts in SSE2 registers.
template <class Count>
struct Bins16 {
  static constexpr int kLanes = 16 / sizeof(Count);  // counts per register
  static constexpr int kRegisters = kBins / kLanes;
  __m128i r[kRegisters];
};

template <class Count>
inline __m128i AddLanes(__m128i a, __m128i b) {
  if constexpr (sizeof(Count) == 1) return _mm_add_epi8(a, b);
  else if constexpr (sizeof(Count) == 2) return _mm_add_epi16(a, b);
  else return _mm_add_epi32(a, b);
}

template <class Count>
inline __m128i SubtractLanes(__m128i a, __m128i b) {
  if constexpr (sizeof(Count) == 1) return _mm_sub_epi8(a, b);
  else if constexpr (sizeof(Count) == 2) return _mm_sub_epi16(a, b);
  else return _mm_sub_epi32(a, b);
}

template <class Count>
inline __m128i Broadcast(uint32_t value) {
  if constexpr (sizeof(Count) == 1) return _mm_set1_epi8(static_cast<char>(value));
  else if constexpr (sizeof(Count) == 2) return _mm_set1_epi16(static_cast<int16_t>(value));
  else return _mm_set1_epi32(static_cast<int32_t>(value));
}

template <class Count>
inline Bins16<Count> Splat(Count value) {
  Bins16<Count> b;
  for (int i = 0; i < Bins16<Count>::kRegisters; ++i) b.r[i] = Broadcast<Count>(static_cast<uint32_t>(value));
  return b;
}

// Bins start on 16-byte boundaries: column histograms and window copies alike.
template <class Count>
inline Bins16<Count> Load(const Count* p) {
  Bins16<Count> b;
  for (int i = 0; i < Bins16<Count>::kRegisters; ++i)
    b.r[i] = _mm_load_si128(reinterpret_cast<const __m128i*>(p) + i);
  return b;
}

template <class Count>
inline void Store(Count* p, const Bins16<Count>& b) {
  for (int i = 0; i < Bins16<Count>::kRegisters; ++i)
    _mm_store_si128(reinterpret_cast<__m128i*>(p) + i, b.r[i]);
}

template <class Count>
inline void Add(Bins16<Count>& to, const Count* from) {
  for (int i = 0; i < Bins16<Count>::kRegisters; ++i)
    to.r[i] = AddLanes<Count>(to.r[i], _mm_load_si128(reinterpret_cast<const __m128i*>(from) + i));
}

template <class Count>
inline void Subtract(Bins16<Count>& from, const Count* bins) {
  for (int i = 0; i < Bins16<Count>::kRegisters; ++i)
    from.r[i] = SubtractLanes<Count>(from.r[i], _mm_load_si128(reinterpret_cast<const __m128i*>(bins) + i));
}

template <class Count>
inline void Move(Bins16<Count>& to, const Count* entering, const Count* leaving) {
  for (int i = 0; i < Bins16<Count>::kRegisters; ++i)
    to.r[i] = SubtractLanes<Count>(
        AddLanes<Count>(to.r[i], _mm_load_si128(reinterpret_cast<const __m128i*>(entering) + i)),
        _mm_load_si128(reinterpret_cast<const __m128i*>(leaving) + i));
}

// A column's totals (or the difference of two columns') added to a window's,
// the column's in counts of the window's width or in bytes (columns of at
// most 127 values: their differences fit a signed byte).
template <class Count, class Tally>
inline void AddColumn(Bins16<Count>& to, const Tally* from) {
  if constexpr (sizeof(Tally) == sizeof(Count)) {
    Add(to, from);
  } else {
    static_assert(sizeof(Tally) == 1 && sizeof(Count) == 2);
    const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(from)), zero = _mm_setzero_si128();
    to.r[0] = _mm_add_epi16(to.r[0], _mm_unpacklo_epi8(v, zero));
    to.r[1] = _mm_add_epi16(to.r[1], _mm_unpackhi_epi8(v, zero));
  }
}

template <class Count, class Tally>
inline void MoveColumns(Bins16<Count>& to, const Tally* entering, const Tally* leaving) {
  if constexpr (sizeof(Tally) == sizeof(Count)) {
    Move(to, entering, leaving);
  } else {
    static_assert(sizeof(Tally) == 1 && sizeof(Count) == 2);
    const __m128i d = _mm_sub_epi8(_mm_load_si128(reinterpret_cast<const __m128i*>(entering)),
                                   _mm_load_si128(reinterpret_cast<const __m128i*>(leaving)));
    to.r[0] = _mm_add_epi16(to.r[0], _mm_srai_epi16(_mm_unpacklo_epi8(d, d), 8));
    to.r[1] = _mm_add_epi16(to.r[1], _mm_srai_epi16(_mm_unpackhi_epi8(d, d), 8));
  }
}

// Row i counts 1 in bins i..15: the running totals of a single value i.
template <class Count>
struct UnitTotals {
  alignas(16) Count rows[kBins * kBins];
};

template <class Count>
constexpr UnitTotals<Count> MakeUnitTotals() {
  UnitTotals<Count> t{};
  for (int i = 0; i < kBins; ++i)
    for (int j = i; j < kBins; ++j) t.rows[i * kBins + j] = 1;
  return t;
}

template <class Count>
inline constexpr UnitTotals<Count> kUnitTotals = MakeUnitTotals<Count>();

// Where value v counts: the coarse totals of its high nibble, the fine ones of
// its low nibble, and the offset of its fine block in a column (all three
// v & 0xF0 or a multiple of the low nibble: no shifts of the value itself).
template <class Count>
inline const Count* CoarseUnit(uint8_t v) { return kUnitTotals<Count>.rows + (v & 0xF0); }
template <class Count>
inline const Count* FineUnit(uint8_t v) { return kUnitTotals<Count>.rows + (v & 15) * kBins; }
inline int FineBlock(uint8_t v) { return kBins + (v & 0xF0); }

// Top bit of a count. The window's totals are kept with it flipped (plus
// this, modulo the count's range), so that unsigned counts compare as signed
// numbers; signed ones (used while every total stays below the count's top
// bit) need no flip. Columns are only ever added and subtracted, and keep
// plain counts.
template <class Count>
constexpr uint32_t kFlip = std::is_signed_v<Count> ? 0u : 1u << (8 * sizeof(Count) - 1);

// rank - 1 - below in every lane, as FirstReaching compares it against totals
// that are `below` short of the window's (both flipped; the flips cancel).
template <class Count>
inline __m128i RankLanes(uint32_t rank, uint32_t below) {
  return Broadcast<Count>(rank - 1 - below);
}

// RankLanes of every byte count `below`: byte counts read theirs here rather
// than broadcasting it.
struct ByteRankLanes {
  explicit ByteRankLanes(uint32_t rank) {
    for (uint32_t b = 0; b < 256; ++b) std::memset(lanes[b], static_cast<int>((rank - 1 - b) & 0xFF), 16);
  }
  alignas(16) uint8_t lanes[256][16];
};

// The number of flipped running totals below the rank (1 <= rank <= the last
// total): the index of the bin holding the value of that rank.
template <class Count>
inline uint32_t FirstReaching(const Bins16<Count>& totals, __m128i rankLanes) {
  __m128i reached[Bins16<Count>::kRegisters];
  for (int i = 0; i < Bins16<Count>::kRegisters; ++i) {
    const __m128i v = totals.r[i];
    if constexpr (sizeof(Count) == 1) reached[i] = _mm_cmpgt_epi8(v, rankLanes);
    else if constexpr (sizeof(Count) == 2) reached[i] = _mm_cmpgt_epi16(v, rankLanes);
    else reached[i] = _mm_cmpgt_epi32(v, rankLanes);
  }
  // One byte per bin, all ones from the median's bin on.
  __m128i bytes;
  if constexpr (sizeof(Count) == 1) {
    bytes = reached[0];
  } else if constexpr (sizeof(Count) == 2) {
    bytes = _mm_packs_epi16(reached[0], reached[1]);
  } else {
    bytes = _mm_packs_epi16(_mm_packs_epi32(reached[0], reached[1]), _mm_packs_epi32(reached[2], reached[3]));
  }
  return static_cast<uint32_t>(__builtin_ctz(static_cast<uint32_t>(_mm_movemask_epi8(bytes))));
}

// Filters the channels of one strip. kChannels is 3 (channels 0..2 in one pass)
// or 1 (the caller passes each channel's first byte in turn). Windows count
// in Count, columns in Tally: the same, or bytes (see FilterWithColumnTallies).
template <class Count, class Tally, int kChannels>
class StripMedian {
 public:
  StripMedian(Tally* memory, ImageSize mask)
      : columns_(memory),
        maskWidth_(mask.width),
        maskHeight_(mask.height),
        rank_(static_cast<uint32_t>(static_cast<int64_t>(mask.width) * mask.height / 2 + 1)),
        coarseRank_(RankLanes<Count>(rank_, kFlip<Count>)),
        byteRanks_(rank_) {}

  // rows.Row(v) addresses the left end of the strip's window row v (row v
  // of the windows of destination row 0); `channel` is added to it. `width`
  // is at most the strip width the memory was sized for.
  template <class Rows>
  void Run(Rows& rows, int channel, uint8_t* dst, ptrdiff_t dstStep, int32_t width, int32_t height) {
    const int64_t columns = static_cast<int64_t>(width) + maskWidth_ - 1;
    std::memset(columns_, 0, static_cast<size_t>(columns) * kChannels * kColumnCounts * sizeof(Tally));
    for (int32_t r = 0; r < maskHeight_; ++r) {
      const uint8_t* row = rows.Row(r) + channel;
      for (int64_t j = 0; j < columns; ++j)
#pragma GCC unroll 3
        for (int c = 0; c < kChannels; ++c) Enter(Column(j, c), row[j * 4 + c]);
    }
    for (int32_t y = 0; y < height; ++y) {
      if (y > 0) {
        const uint8_t* leaving = rows.Row(y - 1) + channel;
        const uint8_t* entering = rows.Row(y - 1 + static_cast<int64_t>(maskHeight_)) + channel;
        Tally* column = columns_;
        for (int64_t j = 0; j < columns; ++j)
#pragma GCC unroll 3
          for (int c = 0; c < kChannels; ++c, column += kColumnCounts)
            Replace(column, leaving[j * 4 + c], entering[j * 4 + c]);
      }
      FilterRow(dst + y * dstStep, width);
    }
  }

 private:
  Tally* Column(int64_t j, int c) const { return columns_ + (j * kChannels + c) * kColumnCounts; }

  static void Enter(Tally* h, uint8_t v) {
    Bins16<Tally> coarse = Load(h), fine = Load(h + FineBlock(v));
    Add(coarse, CoarseUnit<Tally>(v));
    Add(fine, FineUnit<Tally>(v));
    Store(h, coarse);
    Store(h + FineBlock(v), fine);
  }

  static void Replace(Tally* h, uint8_t leaving, uint8_t entering) {
    Bins16<Tally> coarse = Load(h);
    Move(coarse, CoarseUnit<Tally>(entering), CoarseUnit<Tally>(leaving));
    Store(h, coarse);
    Tally* out = h + FineBlock(leaving);
    Bins16<Tally> fine = Load(out);
    Subtract(fine, FineUnit<Tally>(leaving));
    Store(out, fine);
    Tally* in = h + FineBlock(entering);
    fine = Load(in);
    Add(fine, FineUnit<Tally>(entering));
    Store(in, fine);
  }

  void FilterRow(uint8_t* out, int32_t width) {
    using Unsigned = std::make_unsigned_t<Count>;
    const int64_t maskWidth = maskWidth_;
    const int64_t stride = kChannels * kColumnCounts;  // from one column to the next
    const Count flipped = static_cast<Count>(kFlip<Count>);
    // The window's coarse totals after a zero (the total below bin 0), flipped.
    alignas(16) Count coarse[kChannels][2 * kBins];
    // The window's fine blocks and the position at which each was last brought
    // up to date (a whole mask width back: never). The block the median was in
    // at the previous position is held in registers instead (`held`).
    alignas(16) Count fine[kChannels][256];
    int64_t current[kChannels][kBins];
    Bins16<Count> block[kChannels] = {};
    uint32_t held[kChannels];
    for (int c = 0; c < kChannels; ++c) {
      coarse[c][kBins - 1] = flipped;
      for (int k = 0; k < kBins; ++k) current[c][k] = -maskWidth;
      held[c] = kBins;  // none
    }

    // Fine block k of the window at x, from its last state or, when that is
    // `stale` positions old, from the columns. Narrow windows always sum the
    // columns: hardly more work than catching up, and no loop whose length
    // follows the picture (the median of busy pictures changes block every
    // few pixels).
    const int64_t stale = maskWidth <= kFreshSumWidth ? 0 : maskWidth;
    auto bringUp = [&](int c, uint32_t k, int64_t x) {
      const Tally* column = Column(0, c) + kBins + k * kBins;
      const int64_t last = current[c][k];
      Bins16<Count> b;
      if (x - last >= stale) {
        b = Splat<Count>(flipped);
#pragma GCC unroll 4
        for (int64_t j = x; j < x + maskWidth; ++j) AddColumn(b, column + j * stride);
      } else {
        b = Load(fine[c] + k * kBins);
        for (int64_t p = last; p < x; ++p) MoveColumns(b, column + (p + maskWidth) * stride, column + p * stride);
      }
      return b;
    };

    for (int c = 0; c < kChannels; ++c) {
      Bins16<Count> sum = Splat<Count>(flipped);
      for (int64_t j = 0; j < maskWidth; ++j) AddColumn(sum, Column(j, c));
      Store(coarse[c] + kBins, sum);
    }
    // The window at x moves from x - 1 by the columns `entering` and `leaving`;
    // at x = 0 both are column 0, the coarse totals being whole already.
    const Tally* leaving = Column(0, 0);
    const Tally* entering = leaving;
    for (int64_t x = 0; x < width; ++x) {
#pragma GCC unroll 3
      for (int c = 0; c < kChannels; ++c) {
        const Tally* in = entering + c * kColumnCounts;
        const Tally* gone = leaving + c * kColumnCounts;
        Bins16<Count> totals = Load(coarse[c] + kBins);
        MoveColumns(totals, in, gone);
        Store(coarse[c] + kBins, totals);
        const uint32_t k = FirstReaching(totals, coarseRank_);
        const uint32_t before = static_cast<Unsigned>(coarse[c][kBins - 1 + k]);
        if (k == held[c]) {
          MoveColumns(block[c], in + kBins + k * kBins, gone + kBins + k * kBins);
        } else {
          if (held[c] != kBins) {
            Store(fine[c] + held[c] * kBins, block[c]);
            current[c][held[c]] = x - 1;
          }
          block[c] = bringUp(c, k, x);
          held[c] = k;
        }
        out[x * 4 + c] = static_cast<uint8_t>(k * kBins + FirstReaching(block[c], RankBelow(before)));
      }
      if (x == 0) {
        entering = Column(maskWidth, 0);  // column x - 1 + mask width from now on
      } else {
        entering += stride;
        leaving += stride;  // column x - 1
      }
    }
  }

  // What FirstReaching compares a fine block against, `below` (flipped) being
  // the window's total below it.
  __m128i RankBelow(uint32_t below) const {
    if constexpr (sizeof(Count) == 1)
      return _mm_load_si128(reinterpret_cast<const __m128i*>(byteRanks_.lanes[below]));
    else
      return RankLanes<Count>(rank_, below);
  }

  Tally* columns_;
  int32_t maskWidth_, maskHeight_;
  uint32_t rank_;
  __m128i coarseRank_;  // RankBelow the flipped zero below the first coarse bin
  struct None {
    explicit None(uint32_t) {}
  };
  std::conditional_t<sizeof(Count) == 1, ByteRankLanes, None> byteRanks_;
};

template <class Count, class Tally, int kChannels, class Rows>
Status FilterStrips(Rows& rows, uint8_t* dst, ptrdiff_t dstStep, ImageSize roi, ImageSize mask,
                    int64_t bytes) {
  Tally* memory = static_cast<Tally*>(TakeWorkMemory(bytes));
  if (!memory) return StatusNoMemory;
  StripMedian<Count, Tally, kChannels> median(memory, mask);
  for (int32_t x = 0; x < roi.width; x += kStripWidth) {
    const int32_t width = std::min(kStripWidth, roi.width - x);
    rows.StartStrip(x, width);
    for (int c = 0; c < 3; c += kChannels) {
      rows.Rewind();
      median.Run(rows, c, dst + x * 4 + c, dstStep, width, roi.height);
    }
  }
  GiveWorkMemory(memory);
  return StatusOk;
}

template <class Count, class Tally, class Rows>
Status Filter(Rows& rows, uint8_t* dst, ptrdiff_t dstStep, ImageSize roi, ImageSize mask) {
  const int64_t columns = static_cast<int64_t>(std::min(roi.width, kStripWidth)) + mask.width - 1;
  const int64_t bytes = columns * kColumnCounts * static_cast<int64_t>(sizeof(Tally));
  // Masks so wide that three channels' histograms cannot be held take one
  // channel at a time.
  if (3 * bytes <= kMaxAllocationBytes)
    return FilterStrips<Count, Tally, 3>(rows, dst, dstStep, roi, mask, 3 * bytes);
  if (bytes <= kMaxAllocationBytes) return FilterStrips<Count, Tally, 1>(rows, dst, dstStep, roi, mask, bytes);
  return StatusNoMemory;
}

// 16-bit windows whose columns hold at most 127 values keep those in bytes.
template <class Count, class Rows>
Status FilterWithColumnTallies(Rows& rows, uint8_t* dst, ptrdiff_t dstStep, ImageSize roi, ImageSize mask) {
  if (mask.height <= 0x7F) return Filter<Count, int8_t>(rows, dst, dstStep, roi, mask);
  return Filter<Count, Count>(rows, dst, dstStep, roi, mask);
}

// The narrowest count that holds the mask's area.
template <class Rows>
Status FilterWithCounts(Rows& rows, uint8_t* dst, ptrdiff_t dstStep, ImageSize roi, ImageSize mask) {
  const int64_t area = static_cast<int64_t>(mask.width) * mask.height;
  if (area <= 0x7F) return Filter<int8_t, int8_t>(rows, dst, dstStep, roi, mask);
  if (area <= 0xFF) return Filter<uint8_t, uint8_t>(rows, dst, dstStep, roi, mask);
  if (area <= 0x7FFF) return FilterWithColumnTallies<int16_t>(rows, dst, dstStep, roi, mask);
  if (area <= 0xFFFF) return FilterWithColumnTallies<uint16_t>(rows, dst, dstStep, roi, mask);
  return Filter<uint32_t, uint32_t>(rows, dst, dstStep, roi, mask);
}

// The windows' rows straight from a source whose border the caller provides.
class BorderedRows {
 public:
  BorderedRows(const uint8_t* origin, ptrdiff_t step) : origin_(origin), strip_(origin), step_(step) {}
  void StartStrip(int32_t x, int32_t) { strip_ = origin_ + static_cast<ptrdiff_t>(x) * 4; }
  void Rewind() {}
  const uint8_t* Row(int64_t v) const { return strip_ + v * step_; }

 private:
  const uint8_t* origin_;
  const uint8_t* strip_;
  ptrdiff_t step_;
};

}  // namespace

Status MedianByHistogram(const uint8_t* origin, ptrdiff_t srcStep, uint8_t* dst,
                         ptrdiff_t dstStep, ImageSize roi, ImageSize mask) {
  BorderedRows rows(origin, srcStep);
  return FilterWithCounts(rows, dst, dstStep, roi, mask);
}

Status MedianWithReplicatedEdges(const uint8_t* src, ptrdiff_t srcStep, ImageSize srcSize, uint8_t* dst,
                                 ptrdiff_t dstStep, ImageSize roi, int32_t radiusX, int32_t radiusY) {
  ReplicatedRows rows(src, srcStep, srcSize, src == dst, radiusX, radiusY, kStripWidth);
  if (!rows.Ready()) return StatusNoMemory;
  return FilterWithCounts(rows, dst, dstStep, roi, {2 * radiusX + 1, 2 * radiusY + 1});
}

}  // namespace prim::filter_detail
