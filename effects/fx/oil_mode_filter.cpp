// "Oil"'s mode filter: every pixel takes the colour of the most frequent
// brightness around it, which flattens the picture into dabs.
#include <emmintrin.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "effects/engine/routines/image_area.h"
#include "effects/fx/oil.h"
#include "primitives/core/memory.h"

namespace tw {

namespace {

inline int32_t Brightness(const uint8_t* pixel) {
  return (77 * pixel[2] + 150 * pixel[1] + 29 * pixel[0]) >> 8;
}

// A raw block of int32 entries from the render's allocator, given back on
// every path.
class IntBlock {
 public:
  IntBlock(MemoryAllocator* allocator, int64_t count) : allocator_(allocator) {
    if (count < 1 || count > prim::kMaxAllocationBytes / 4) return;
    void* block = nullptr;
    if (AllocRawBlock(allocator, &block, static_cast<uint32_t>(count * 4))) data_ = static_cast<int32_t*>(block);
  }
  ~IntBlock() {
    if (data_) FreeRawBlock(allocator_, data_);
  }
  IntBlock(const IntBlock&) = delete;
  IntBlock& operator=(const IntBlock&) = delete;
  int32_t* data() const { return data_; }

 private:
  MemoryAllocator* allocator_;
  int32_t* data_ = nullptr;
};

// The area both forms fill, or nothing when the images do not suit.
struct ModeArea {
  int32_t width = 0, height = 0;
  int64_t window = 0;  // pixels in one window
};

ModeArea AreaOf(const ImageBuffer* src, const ImageBuffer* dst, int32_t halfWidth, int32_t halfHeight) {
  ModeArea area;
  if (!HasPixelsOf(src, 4) || !HasPixelsOf(dst, 4) || halfWidth < 0 || halfHeight < 0) return area;
  area.width = std::min(dst->width, src->width);
  area.height = std::min(dst->height, src->height);
  area.window = (2 * int64_t{halfWidth} + 1) * (2 * int64_t{halfHeight} + 1);
  return area;
}

// Pixel (x, y) of src, its edges replicated beyond its borders.
const uint8_t* ReplicatedPixel(const ImageBuffer& src, int64_t x, int64_t y) {
  const int64_t column = std::clamp<int64_t>(x, 0, src.width - 1);
  return RowOf(src, static_cast<int32_t>(std::clamp<int64_t>(y, 0, src.height - 1))) + column * 4;
}

}  // namespace

bool OilModeFilterLiteral(const ImageBuffer* src, ImageBuffer* dst, int32_t halfWidth, int32_t halfHeight,
                          MemoryAllocator* allocator) {
  const ModeArea area = AreaOf(src, dst, halfWidth, halfHeight);
  if (area.window == 0) return false;
  // The distinct brightnesses of one window, their first colours and counts.
  IntBlock values(allocator, area.window), colours(allocator, area.window), counts(allocator, area.window);
  if (!values.data() || !colours.data() || !counts.data()) return false;
  for (int32_t y = 0; y < area.height; ++y) {
    uint8_t* out = RowOf(*dst, y);
    for (int32_t x = 0; x < area.width; ++x) {
      int32_t distinct = 0, best = 0, highest = 0;
      for (int64_t j = -int64_t{halfHeight}; j <= halfHeight; ++j) {
        for (int64_t i = -int64_t{halfWidth}; i <= halfWidth; ++i) {
          const uint8_t* p = ReplicatedPixel(*src, x + i, y + j);
          const int32_t b = Brightness(p);
          int32_t k = 0;
          while (k < distinct && values.data()[k] != b) ++k;
          if (k == distinct) {
            values.data()[k] = b;
            std::memcpy(&colours.data()[k], p, 4);
            counts.data()[k] = 0;
            ++distinct;
          }
          if (++counts.data()[k] > highest) {
            highest = counts.data()[k];
            best = k;
          }
        }
      }
      std::memcpy(out + static_cast<ptrdiff_t>(x) * 4, &colours.data()[best], 4);
    }
  }
  return true;
}

namespace {

// The bytes of 16 starting at p equal to b, as bits.
inline uint32_t Matches(const uint8_t* p, __m128i b) {
  return static_cast<uint32_t>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), b)));
}

inline int32_t LowestBit(uint32_t bits) { return __builtin_ctz(bits); }
inline int32_t HighestBit(uint32_t bits) { return 31 - __builtin_clz(bits); }

// The rows of one window in the brightness plane, read 16 bytes at a time
// (the plane carries 15 spare bytes after its last row).
struct WindowRows {
  int32_t width, height;
  ptrdiff_t stride;
  int32_t chunks;     // 16-byte pieces of a row
  uint32_t lastMask;  // the bits of the last piece inside the row

  uint32_t ChunkMask(int32_t k) const { return k + 1 < chunks ? 0xFFFFu : lastMask; }
};

// A set of brightnesses, as 16 pieces of 16.
struct BrightnessSet {
  uint16_t pieces[16];

  void Clear() {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pieces), _mm_setzero_si128());
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pieces + 8), _mm_setzero_si128());
  }
  bool Has(int32_t b) const { return (pieces[b >> 4] >> (b & 15)) & 1; }
  void Remove(int32_t b) { pieces[b >> 4] = static_cast<uint16_t>(pieces[b >> 4] & ~(1u << (b & 15))); }
  // The pieces that are not zero, as bits.
  uint32_t Held() const {
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pieces)), zero);
    const __m128i high = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pieces + 8)), zero);
    return ~static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(low, high))) & 0xFFFFu;
  }
  // The only member, or -1 when there are none or several: the one piece
  // held, if one, when it holds one bit.
  int32_t Single() const {
    const uint32_t held = Held();
    if (!held || (held & (held - 1))) return -1;
    const int32_t k = LowestBit(held);
    const uint32_t m = pieces[k];
    return m & (m - 1) ? -1 : k * 16 + LowestBit(m);
  }
  // The members in increasing order into out (room for 256); their number.
  int32_t List(int32_t* out) const {
    int32_t n = 0;
    for (uint32_t held = Held(); held; held &= held - 1) {
      const int32_t k = LowestBit(held);
      for (uint32_t m = pieces[k]; m; m &= m - 1) out[n++] = k * 16 + LowestBit(m);
    }
    return n;
  }
};

// The brightnesses a step of the window can meet, as pieces of 16 bins
// first..last. A bin outside them is empty in the column entering, the
// column leaving and the window, so its count stays as it was (zero) and
// cannot be the highest: the histogram moves, and its highest count and
// leaders are found, within the pieces alone.
struct BinRange {
  int32_t first, last;
};

BinRange RangeOf(int32_t lowest, int32_t highest) { return {lowest >> 4, highest >> 4}; }

// The highest of the 16-bit lanes of top, in every lane.
inline __m128i HighestOf16(__m128i top) {
  top = _mm_max_epi16(top, _mm_shuffle_epi32(top, _MM_SHUFFLE(1, 0, 3, 2)));
  top = _mm_max_epi16(top, _mm_shuffle_epi32(top, _MM_SHUFFLE(2, 3, 0, 1)));
  return _mm_max_epi16(top, _mm_shufflehi_epi16(_mm_shufflelo_epi16(top, _MM_SHUFFLE(2, 3, 0, 1)),
                                                _MM_SHUFFLE(2, 3, 0, 1)));
}

// The highest of the byte lanes of top, in every lane.
inline __m128i HighestOf8(__m128i top) {
  top = _mm_max_epu8(top, _mm_shuffle_epi32(top, _MM_SHUFFLE(1, 0, 3, 2)));
  top = _mm_max_epu8(top, _mm_shuffle_epi32(top, _MM_SHUFFLE(2, 3, 0, 1)));
  top = _mm_max_epu8(top, _mm_shufflehi_epi16(_mm_shufflelo_epi16(top, _MM_SHUFFLE(2, 3, 0, 1)),
                                              _MM_SHUFFLE(2, 3, 0, 1)));
  return _mm_max_epu8(top, _mm_or_si128(_mm_slli_epi16(top, 8), _mm_srli_epi16(top, 8)));
}

// The bins of 16 16-bit counts equal to h, as bits.
inline uint32_t Equal16(const __m128i* counts, __m128i h) {
  return static_cast<uint32_t>(_mm_movemask_epi8(
      _mm_packs_epi16(_mm_cmpeq_epi16(_mm_load_si128(counts), h), _mm_cmpeq_epi16(_mm_load_si128(counts + 1), h))));
}

// The end of a move of 16-bit counts: the highest count (of the lanes of
// top, gathered over the range) and, unless leaders is null, the bins that
// hold it.
inline int32_t Lead16(const int16_t* window, __m128i top, BinRange range, BrightnessSet* leaders) {
  const __m128i h = HighestOf16(top);
  if (leaders) {
    leaders->Clear();
    const __m128i* w = reinterpret_cast<const __m128i*>(window);
    for (int32_t k = range.first; k <= range.last; ++k)
      leaders->pieces[k] = static_cast<uint16_t>(Equal16(w + 2 * k, h));
  }
  return static_cast<int16_t>(_mm_cvtsi128_si32(h));
}

// Each MoveWindow below moves the window's histogram: window += in - out over
// the range; then finds the highest count and, unless leaders is null, the
// bins that hold it; it gives the highest count.
int32_t MoveWindow(int16_t* window, const int16_t* in, const int16_t* out, BinRange range, BrightnessSet* leaders) {
  __m128i* w = reinterpret_cast<__m128i*>(window);
  const __m128i* a = reinterpret_cast<const __m128i*>(in);
  const __m128i* s = reinterpret_cast<const __m128i*>(out);
  __m128i top = _mm_setzero_si128();
  for (int32_t k = 2 * range.first; k < 2 * range.last + 2; ++k) {
    const __m128i v = _mm_add_epi16(_mm_sub_epi16(_mm_load_si128(w + k), _mm_load_si128(s + k)), _mm_load_si128(a + k));
    _mm_store_si128(w + k, v);
    top = _mm_max_epi16(top, v);
  }
  return Lead16(window, top, range, leaders);
}

int32_t MoveWindow(int32_t* window, const int32_t* in, const int32_t* out, BinRange range, BrightnessSet* leaders) {
  int32_t highest = 0;
  for (int32_t b = 16 * range.first; b < 16 * range.last + 16; ++b)
    highest = std::max(highest, window[b] += in[b] - out[b]);
  if (leaders) {
    leaders->Clear();
    for (int32_t b = 16 * range.first; b < 16 * range.last + 16; ++b)
      if (window[b] == highest)
        leaders->pieces[b >> 4] = static_cast<uint16_t>(leaders->pieces[b >> 4] | 1u << (b & 15));
  }
  return highest;
}

// From byte columns of at most 127 pixels (their difference fits a signed
// byte) into 16-bit counts.
int32_t MoveWindow(int16_t* window, const uint8_t* in, const uint8_t* out, BinRange range, BrightnessSet* leaders) {
  __m128i* w = reinterpret_cast<__m128i*>(window);
  const __m128i* a = reinterpret_cast<const __m128i*>(in);
  const __m128i* s = reinterpret_cast<const __m128i*>(out);
  const __m128i zero = _mm_setzero_si128();
  __m128i top = zero;
  for (int32_t k = range.first; k <= range.last; ++k) {
    const __m128i d = _mm_sub_epi8(_mm_load_si128(a + k), _mm_load_si128(s + k));
    const __m128i sign = _mm_cmpgt_epi8(zero, d);
    const __m128i low = _mm_add_epi16(_mm_load_si128(w + 2 * k), _mm_unpacklo_epi8(d, sign));
    const __m128i high = _mm_add_epi16(_mm_load_si128(w + 2 * k + 1), _mm_unpackhi_epi8(d, sign));
    _mm_store_si128(w + 2 * k, low);
    _mm_store_si128(w + 2 * k + 1, high);
    top = _mm_max_epi16(top, _mm_max_epi16(low, high));
  }
  return Lead16(window, top, range, leaders);
}

// In byte counts, which wrap: the caller keeps every count below 256.
int32_t MoveWindow(uint8_t* window, const uint8_t* in, const uint8_t* out, BinRange range, BrightnessSet* leaders) {
  __m128i* w = reinterpret_cast<__m128i*>(window);
  const __m128i* a = reinterpret_cast<const __m128i*>(in);
  const __m128i* s = reinterpret_cast<const __m128i*>(out);
  __m128i top = _mm_setzero_si128();
  for (int32_t k = range.first; k <= range.last; ++k) {
    const __m128i v = _mm_add_epi8(_mm_load_si128(w + k), _mm_sub_epi8(_mm_load_si128(a + k), _mm_load_si128(s + k)));
    _mm_store_si128(w + k, v);
    top = _mm_max_epu8(top, v);
  }
  const __m128i h = HighestOf8(top);
  if (leaders) {
    leaders->Clear();
    for (int32_t k = range.first; k <= range.last; ++k)
      leaders->pieces[k] = static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_load_si128(w + k), h)));
  }
  return _mm_cvtsi128_si32(h) & 0xFF;
}

// The window's histogram over columns of `Count`: it moves one column right
// a step and gives the highest count and the brightnesses that hold it.
template <class Count>
class WindowCounts {
 public:
  // The window of columns 1..count (column 0 is the empty one).
  void Start(const Count* columns, int32_t count, BinRange range, int32_t /*height*/) {
    std::fill(counts_, counts_ + 256, Count{0});
    for (int32_t c = 1; c <= count; ++c) MoveWindow(counts_, columns + c * 256, columns, range, nullptr);
  }
  int32_t Step(const Count* in, const Count* out, BinRange range, BrightnessSet* leaders) {
    return MoveWindow(counts_, in, out, range, leaders);
  }

 private:
  alignas(16) Count counts_[256];
};

// Over byte columns (at most 127 rows) the window counts in bytes, twice as
// many bins a vector, while no count can pass 255: a step adds at most a
// column's rows to a bin, so below 256 - rows before the step is enough.
// Higher (large flat areas) it counts in 16 bits until its highest count
// falls well below that again.
template <>
class WindowCounts<uint8_t> {
 public:
  void Start(const uint8_t* columns, int32_t count, BinRange range, int32_t height) {
    height_ = height;
    std::fill(wide_, wide_ + 256, int16_t{0});
    highest_ = 0;
    for (int32_t c = 1; c <= count; ++c) highest_ = MoveWindow(wide_, columns + c * 256, columns, range, nullptr);
    narrow_ = false;
    if (highest_ + 2 * height_ <= 255) Narrow();
  }
  int32_t Step(const uint8_t* in, const uint8_t* out, BinRange range, BrightnessSet* leaders) {
    if (narrow_ ? highest_ + height_ > 255 : highest_ + 2 * height_ <= 255) narrow_ ? Widen() : Narrow();
    highest_ = narrow_ ? MoveWindow(bytes_, in, out, range, leaders) : MoveWindow(wide_, in, out, range, leaders);
    return highest_;
  }

 private:
  void Narrow() {
    for (int32_t k = 0; k < 16; ++k)
      _mm_store_si128(reinterpret_cast<__m128i*>(bytes_) + k,
                      _mm_packus_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(wide_) + 2 * k),
                                       _mm_load_si128(reinterpret_cast<const __m128i*>(wide_) + 2 * k + 1)));
    narrow_ = true;
  }
  void Widen() {
    for (int32_t k = 0; k < 16; ++k) {
      const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(bytes_) + k);
      _mm_store_si128(reinterpret_cast<__m128i*>(wide_) + 2 * k, _mm_unpacklo_epi8(v, _mm_setzero_si128()));
      _mm_store_si128(reinterpret_cast<__m128i*>(wide_) + 2 * k + 1, _mm_unpackhi_epi8(v, _mm_setzero_si128()));
    }
    narrow_ = false;
  }

  alignas(16) uint8_t bytes_[256];
  alignas(16) int16_t wide_[256];
  int32_t highest_ = 0, height_ = 0;
  bool narrow_ = false;
};

// Per column of a strip, the lowest and highest brightness in the window's
// rows, indexed as the histograms (index 0 stays neutral: histogram 0's
// empty column); then per output pixel x, the lowest and highest over the
// columns its step meets, the one leaving and the window's new ones
// (histograms x..x + rows.width), sixteen pixels at a time.
struct StripRanges {
  uint8_t *columnLow, *columnHigh, *stepLow, *stepHigh;

  void Columns(const uint8_t* top, const WindowRows& rows, int32_t planeColumns) {
    for (int32_t c = 0; c < planeColumns; c += 16) {
      __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + c)), high = low;
      for (int32_t j = 1; j < rows.height; ++j) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + j * rows.stride + c));
        low = _mm_min_epu8(low, v);
        high = _mm_max_epu8(high, v);
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(columnLow + 1 + c), low);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(columnHigh + 1 + c), high);
    }
  }

  void Steps(const WindowRows& rows, int32_t width) {
    for (int32_t x = 0; x < width; x += 16) {
      __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(columnLow + x));
      __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(columnHigh + x));
      for (int32_t i = 1; i <= rows.width; ++i) {
        low = _mm_min_epu8(low, _mm_loadu_si128(reinterpret_cast<const __m128i*>(columnLow + x + i)));
        high = _mm_max_epu8(high, _mm_loadu_si128(reinterpret_cast<const __m128i*>(columnHigh + x + i)));
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(stepLow + x), low);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(stepHigh + x), high);
    }
  }
};

struct WindowPixel {
  int32_t row, column;
};

// The columns of brightness `wanted` in one row of a window at most 32 wide,
// as bits.
inline uint32_t RowBits(const uint8_t* row, const WindowRows& rows, __m128i wanted) {
  const uint32_t low = Matches(row, wanted) & rows.ChunkMask(0);
  return rows.chunks == 1 ? low : low | (Matches(row + 16, wanted) & rows.lastMask) << 16;
}

// The first pixel of brightness b in the window; a row at most 32 wide is
// read whole, without a branch between its pieces.
WindowPixel FirstPixelOf(const uint8_t* window, const WindowRows& rows, int32_t b) {
  const __m128i wanted = _mm_set1_epi8(static_cast<char>(b));
  if (rows.chunks <= 2) {
    for (int32_t j = 0; j < rows.height; ++j) {
      const uint32_t found = RowBits(window + j * rows.stride, rows, wanted);
      if (found) return {j, LowestBit(found)};
    }
    return {0, 0};  // not reached: b lies in the window
  }
  for (int32_t j = 0; j < rows.height; ++j) {
    const uint8_t* row = window + j * rows.stride;
    for (int32_t k = 0; k < rows.chunks; ++k) {
      const uint32_t found = Matches(row + 16 * k, wanted) & rows.ChunkMask(k);
      if (found) return {j, 16 * k + LowestBit(found)};
    }
  }
  return {0, 0};  // not reached: b lies in the window
}

// The first pixel of brightness b in a window at most 32 wide, four rows a
// branch.
WindowPixel FirstPixelByFours(const uint8_t* window, const WindowRows& rows, int32_t b) {
  const __m128i wanted = _mm_set1_epi8(static_cast<char>(b));
  int32_t j = 0;
  for (; j + 4 <= rows.height; j += 4) {
    const uint8_t* row = window + j * rows.stride;
    const uint64_t upper = RowBits(row, rows, wanted) | uint64_t{RowBits(row + rows.stride, rows, wanted)} << 32;
    const uint64_t lower = RowBits(row + 2 * rows.stride, rows, wanted) |
                           uint64_t{RowBits(row + 3 * rows.stride, rows, wanted)} << 32;
    if (upper | lower) {
      const int32_t bit = upper ? __builtin_ctzll(upper) : 64 + __builtin_ctzll(lower);
      return {j + (bit >> 5), bit & 31};
    }
  }
  for (; j < rows.height; ++j) {
    const uint32_t found = RowBits(window + j * rows.stride, rows, wanted);
    if (found) return {j, LowestBit(found)};
  }
  return {0, 0};  // not reached: b lies in the window
}

// Whether one row of the window holds brightness `wanted` (nonzero).
inline uint32_t RowHolds(const uint8_t* row, const WindowRows& rows, __m128i wanted) {
  if (rows.chunks <= 2) return RowBits(row, rows, wanted);
  uint32_t found = 0;
  for (int32_t k = 0; k < rows.chunks; ++k) found |= Matches(row + 16 * k, wanted) & rows.ChunkMask(k);
  return found;
}

// The column of the last pixel of brightness `wanted` in one row of the
// window, -1 if none.
int32_t LastColumnOf(const uint8_t* row, const WindowRows& rows, __m128i wanted) {
  if (rows.chunks <= 2) {
    const uint32_t found = RowBits(row, rows, wanted);
    return found ? HighestBit(found) : -1;
  }
  int32_t last = -1;
  for (int32_t k = 0; k < rows.chunks; ++k) {
    const uint32_t found = Matches(row + 16 * k, wanted) & rows.ChunkMask(k);
    if (found) last = 16 * k + HighestBit(found);
  }
  return last;
}

// Of several leaders, the one that reached the highest count first: the one
// whose last pixel in the window comes first. The window's rows are read
// backward; a few leaders are looked for in a whole row at once (one
// unforeseeable branch a row): the leader still unmet when all others have
// been is the one, and of leaders last met in the same row, the one whose
// last pixel there comes first. Many leaders are looked for byte by byte.
int32_t FirstToReach(const uint8_t* window, const WindowRows& rows, const BrightnessSet& leaders) {
  constexpr int32_t kFewLeaders = 8;
  int32_t pending[256];
  int32_t n = leaders.List(pending);
  if (n <= kFewLeaders) {
    __m128i wanted[kFewLeaders];
    for (int32_t t = 0; t < n; ++t) wanted[t] = _mm_set1_epi8(static_cast<char>(pending[t]));
    uint32_t unmet = (1u << n) - 1;
    for (int32_t j = rows.height - 1; j >= 0; --j) {
      const uint8_t* row = window + j * rows.stride;
      uint32_t met = 0;
      for (int32_t t = 0; t < n; ++t) met |= static_cast<uint32_t>(RowHolds(row, rows, wanted[t]) != 0) << t;
      const uint32_t left = unmet & ~met;
      if (left & (left - 1)) {
        unmet = left;
        continue;
      }
      if (left) return pending[LowestBit(left)];
      int32_t best = 0, bestColumn = INT32_MAX;
      for (uint32_t m = unmet; m; m &= m - 1) {
        const int32_t t = LowestBit(m), column = LastColumnOf(row, rows, wanted[t]);
        if (column < bestColumn) best = t, bestColumn = column;
      }
      return pending[best];
    }
    return pending[0];  // not reached: every leader lies in the window
  }
  BrightnessSet unmet = leaders;
  for (int32_t j = rows.height - 1; j >= 0; --j) {
    const uint8_t* row = window + j * rows.stride;
    for (int32_t i = rows.width - 1; i >= 0; --i) {
      const int32_t b = row[i];
      if (!unmet.Has(b)) continue;
      unmet.Remove(b);
      if (--n == 0) return b;
    }
  }
  return pending[0];  // not reached: every leader lies in the window
}

// The leaders of each of a strip row's `width` pixels, the window moving
// right from its start; the sum of their highest counts.
template <class Count>
int64_t GatherLeaders(WindowCounts<Count>* window, const Count* columns, const StripRanges& ranges, int32_t width,
                      int32_t windowWidth, BrightnessSet* leaders) {
  int64_t highestSum = 0;
  for (int32_t x = 0; x < width; ++x) {
    const BinRange range = RangeOf(ranges.stepLow[x], ranges.stepHigh[x]);
    highestSum += window->Step(columns + (x + windowWidth) * 256, columns + x * 256, range, &leaders[x]);
  }
  return highestSum;
}

// The `width` pixels of a strip's row from their windows' leaders: the
// mode, and the colour of its first pixel (`top` the window of the first,
// whose middle is source pixel (x0, y)).
void PaintRow(const ImageBuffer& src, const uint8_t* top, const WindowRows& rows, const BrightnessSet* leaders,
              bool scattered, int32_t x0, int32_t y, int32_t width, uint8_t* out) {
  // Local copies: the byte stores below could alias the originals, which the
  // compiler would otherwise read again for every pixel.
  const WindowRows window = rows;
  const uint8_t* pixels = src.data;
  const ptrdiff_t rowBytes = src.rowBytes;
  const int32_t lastColumn = src.width - 1, lastRow = src.height - 1;
  const int32_t left = x0 - window.width / 2, up = y - window.height / 2;
  for (int32_t x = 0; x < width; ++x) {
    const uint8_t* at = top + x;
    const int32_t alone = leaders[x].Single();
    const int32_t mode = alone >= 0 ? alone : FirstToReach(at, window, leaders[x]);
    const WindowPixel first = scattered ? FirstPixelByFours(at, window, mode) : FirstPixelOf(at, window, mode);
    const int32_t column = std::clamp(left + x + first.column, 0, lastColumn);
    const int32_t row = std::clamp(up + first.row, 0, lastRow);
    std::memcpy(out + static_cast<ptrdiff_t>(x) * 4, pixels + row * rowBytes + static_cast<ptrdiff_t>(column) * 4, 4);
  }
}

// Output columns per strip: the strip's column histograms stay in the cache.
constexpr int32_t kStripColumns = 512;

// Every pixel of the area from the brightness plane's windows, a strip of
// columns at a time. Each plane column keeps the histogram of the window
// rows in it, moved down a row by one pixel out and one in; the window's
// histogram moves right by adding the column entering and taking away the
// one leaving. Histogram 0 stays empty: it leaves as each row starts. Each
// step only visits the bins between the lowest and highest brightness of the
// columns it meets: few on natural pictures.
template <class Count>
bool FilterRows(const ImageBuffer& src, const uint8_t* plane, const WindowRows& rows, const ModeArea& area,
                MemoryAllocator* allocator, ImageBuffer* dst) {
  const int32_t stripColumns = std::min(area.width, kStripColumns);
  const int64_t histograms = int64_t{stripColumns} + rows.width;
  IntBlock block(allocator, (histograms * 256 * static_cast<int64_t>(sizeof(Count)) + 15) / 4);
  // Four byte arrays, with room for their unaligned reads and writes past
  // the strip's columns.
  const int64_t rangeLength = histograms + 32;
  IntBlock rangeBlock(allocator, rangeLength);
  if (!block.data() || !rangeBlock.data()) return false;
  Count* columns = reinterpret_cast<Count*>((reinterpret_cast<uintptr_t>(block.data()) + 15) & ~uintptr_t{15});
  uint8_t* rangeBytes = reinterpret_cast<uint8_t*>(rangeBlock.data());
  std::fill(rangeBytes, rangeBytes + 4 * rangeLength, 0);
  StripRanges ranges = {rangeBytes, rangeBytes + rangeLength, rangeBytes + 2 * rangeLength,
                        rangeBytes + 3 * rangeLength};
  ranges.columnLow[0] = 255;
  WindowCounts<Count> window;
  // The leaders of every pixel of a strip's row. The row's steps move the
  // histogram and gather them first; then a second pass settles ties and
  // finds first pixels. Those searches end at unforeseeable places; kept
  // apart, they no longer hold up the histogram's steps (on noise above all).
  IntBlock leaderBlock(allocator, int64_t{stripColumns} * 8);
  if (!leaderBlock.data()) return false;
  BrightnessSet* leaders = reinterpret_cast<BrightnessSet*>(leaderBlock.data());
  for (int32_t x0 = 0; x0 < area.width; x0 += stripColumns) {
    const int32_t width = std::min(stripColumns, area.width - x0);
    const int32_t planeColumns = width + rows.width - 1;
    std::fill(columns, columns + (int64_t{planeColumns} + 1) * 256, Count{0});
    for (int32_t j = 0; j < rows.height; ++j) {
      const uint8_t* row = plane + j * rows.stride + x0;
      for (int32_t c = 0; c < planeColumns; ++c) ++columns[(c + 1) * 256 + row[c]];
    }
    for (int32_t y = 0; y < area.height; ++y) {
      const uint8_t* top = plane + static_cast<ptrdiff_t>(y) * rows.stride + x0;
      if (y > 0) {
        const uint8_t* leaving = top - rows.stride;
        const uint8_t* entering = leaving + rows.height * rows.stride;
        for (int32_t c = 0; c < planeColumns; ++c) {
          Count* column = columns + (c + 1) * 256;
          --column[leaving[c]];
          ++column[entering[c]];
        }
      }
      ranges.Columns(top, rows, planeColumns);
      ranges.Steps(rows, width);
      uint8_t low = 255, high = 0;
      for (int32_t c = 1; c < rows.width; ++c) {
        low = std::min(low, ranges.columnLow[c]);
        high = std::max(high, ranges.columnHigh[c]);
      }
      window.Start(columns, rows.width - 1, RangeOf(low, high), rows.height);
      // The source row entering the windows of the next row, asked of the
      // cache now: the colour reads land anywhere in the window, and the
      // source rows, read long before for the plane, have left the cache
      // since.
      if (const int64_t next = int64_t{y} + rows.height / 2 + 1; next < src.height) {
        const uint8_t* row = RowOf(src, static_cast<int32_t>(next));
        const int64_t first = std::max<int64_t>(int64_t{x0} - rows.width / 2, 0);
        const int64_t end = std::min<int64_t>(int64_t{x0} + width + rows.width / 2, src.width);
        for (int64_t x = first; x < end + 15; x += 16)
          _mm_prefetch(reinterpret_cast<const char*>(row + std::min(x, end - 1) * 4), _MM_HINT_T0);
      }
      uint8_t* out = RowOf(*dst, y) + static_cast<ptrdiff_t>(x0) * 4;
      const int64_t highestSum = GatherLeaders(&window, columns, ranges, width, rows.width, leaders);
      // Where the winners' counts are low (noise) their first rows are
      // anywhere, and four rows a branch finds them sooner; elsewhere the
      // first row mostly holds them.
      const bool scattered = rows.width <= 32 && highestSum * 16 < area.window * width;
      PaintRow(src, top, rows, leaders, scattered, x0, y, width, out);
    }
  }
  return true;
}

}  // namespace

// The same result from a brightness plane and a histogram that moves along
// each row. Of the brightnesses with the highest count, the one that reached
// it first is the one whose last pixel in the window comes first in row
// order; short scans of the window's brightness bytes find it and its first
// pixel.
bool OilModeFilter(const ImageBuffer* src, ImageBuffer* dst, int32_t halfWidth, int32_t halfHeight,
                   MemoryAllocator* allocator) {
  const ModeArea area = AreaOf(src, dst, halfWidth, halfHeight);
  if (area.window == 0) return false;
  const int64_t wide = area.width + 2 * int64_t{halfWidth}, high = area.height + 2 * int64_t{halfHeight};
  if (wide > INT32_MAX || high > INT32_MAX) return false;
  const int32_t planeW = static_cast<int32_t>(wide), planeH = static_cast<int32_t>(high);
  IntBlock planeBlock(allocator, (wide * high + 15 + 3) / 4);
  if (!planeBlock.data()) return false;
  // The brightness of every pixel the windows reach, edges replicated; the
  // rows beyond the top and bottom repeat the edge rows.
  uint8_t* plane = reinterpret_cast<uint8_t*>(planeBlock.data());
  for (int32_t y = 0; y < planeH; ++y) {
    uint8_t* to = plane + static_cast<ptrdiff_t>(y) * planeW;
    if (y > 0 && (y <= halfHeight || y - halfHeight >= src->height)) {
      std::memcpy(to, to - planeW, static_cast<size_t>(planeW));
      continue;
    }
    // The source row's own pixels, then its edge pixels repeated to each side.
    const uint8_t* from = ReplicatedPixel(*src, 0, int64_t{y} - halfHeight);
    const int32_t end = static_cast<int32_t>(std::min<int64_t>(planeW, int64_t{halfWidth} + src->width));
    for (int32_t x = halfWidth; x < end; ++x)
      to[x] = static_cast<uint8_t>(Brightness(from + static_cast<ptrdiff_t>(x - halfWidth) * 4));
    std::fill(to, to + halfWidth, to[halfWidth]);
    std::fill(to + end, to + planeW, to[end - 1]);
  }
  std::fill(plane + wide * high, plane + wide * high + 15, 0);

  WindowRows rows;
  rows.width = 2 * halfWidth + 1;
  rows.height = 2 * halfHeight + 1;
  rows.stride = planeW;
  rows.chunks = (rows.width + 15) / 16;
  rows.lastMask = 0xFFFFu >> (16 * rows.chunks - rows.width);

  // Byte columns and 16-bit counts where the window allows.
  if (area.window > INT16_MAX) return FilterRows<int32_t>(*src, plane, rows, area, allocator, dst);
  return rows.height <= INT8_MAX ? FilterRows<uint8_t>(*src, plane, rows, area, allocator, dst)
                                 : FilterRows<int16_t>(*src, plane, rows, area, allocator, dst);
}

}  // namespace tw
