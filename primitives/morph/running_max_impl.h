// The running-maximum schemes, written once for 8-bit and float pixels; the
// named kernels of running_max_8u.cpp and running_max_32f.cpp instantiate them.
//
// Float maxima use ordered comparisons, so which operand survives matters for
// +0 against -0 and for NaN: KeepMax keeps the value held unless the new one
// compares greater (running maxima, folds into a row, the general kernel's
// suffix meeting its prefix); TakeMax takes the candidate unless the current
// value compares greater (the widening rounds).
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "primitives/core/memory.h"
#include "primitives/morph/running_max.h"

namespace prim::morph {

constexpr int kPixel = 4;  // elements per pixel

// Elements or whole pixel vectors (the comparison then works per element).
template <class V>
inline V KeepMax(V held, V next) {
  return next > held ? next : held;
}
template <class V>
inline V TakeMax(V current, V candidate) {
  return current > candidate ? current : candidate;
}

// A pixel's four elements as one vector, so that a pixel maximum is one
// instruction where the processor has one.
template <class T>
struct PixelVector;
template <>
struct PixelVector<uint8_t> {
  typedef uint8_t Type __attribute__((vector_size(4)));
};
template <>
struct PixelVector<float> {
  typedef float Type __attribute__((vector_size(16)));
};
template <class T>
using Pixel = typename PixelVector<T>::Type;

template <class T>
inline Pixel<T> Load(const T* p) {
  Pixel<T> v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <class T>
inline void Store(T* p, Pixel<T> v) {
  std::memcpy(p, &v, sizeof v);
}

template <class T>
inline void CopyPixel(const T* from, T* to) {
  Store(to, Load(from));
}
template <class T>
inline void KeepMaxPixelOf(const T* held, const T* next, T* out) {
  Store(out, KeepMax(Load(held), Load(next)));
}
template <class T>
inline void KeepMaxPixel(T* held, const T* next) {
  KeepMaxPixelOf(held, next, held);
}
template <class T>
inline void TakeMaxPixel(T* current, const T* candidate) {
  Store(current, TakeMax(Load(current), Load(candidate)));
}

// Whole rows of elements.
template <class T>
inline void KeepMaxRowOf(const T* held, const T* next, T* out, int32_t count) {
  for (int32_t i = 0; i < count; ++i) out[i] = KeepMax(held[i], next[i]);
}
inline void FoldRow(const uint8_t* src, uint8_t* srcDst, int32_t count) {
  MaxEveryInPlace_8u(src, srcDst, count);
}
inline void FoldRow(const float* src, float* srcDst, int32_t count) {
  MaxEveryInPlace_32f(src, srcDst, count);
}
inline void CopyRow(const uint8_t* from, uint8_t* to, int32_t count) {
  CopyVectorChecked(from, to, count);
}
inline void CopyRow(const float* from, float* to, int32_t count) {
  CopyDwords(reinterpret_cast<const int32_t*>(from), reinterpret_cast<int32_t*>(to), count);
}

template <class T>
inline T* RowAt(T* base, int32_t step, int64_t row) {
  using Byte = std::conditional_t<std::is_const_v<T>, const uint8_t, uint8_t>;
  return reinterpret_cast<T*>(reinterpret_cast<Byte*>(base) + step * row);
}

// ---------------------------------------------------------------------------
// Row kernels: three phases along the row.

// Outputs whose window starts at or before column 0 (x = 0 .. anchor); returns
// the first output not written.
template <class T>
int32_t RunMaxLeftEdge(const T* src, T* dst, int32_t width, int32_t length, int32_t anchor) {
  Pixel<T> acc = Load(src);
  const int32_t end = std::min(length - anchor, width);
  for (int32_t c = 1; c < end; ++c) acc = KeepMax(acc, Load(src + kPixel * c));
  Store(dst, acc);
  int32_t x = 1;
  for (; x <= anchor && x < width; ++x) {
    const int32_t column = x - anchor + length - 1;
    if (column < width) acc = KeepMax(acc, Load(src + kPixel * column));
    Store(dst + kPixel * x, acc);
  }
  return x;
}

// Outputs from `first` on, whose windows all reach past the last column.
template <class T>
void RunMaxRightEdge(const T* src, T* dst, int32_t width, int32_t anchor, int32_t first) {
  if (first >= width) return;
  Pixel<T> acc = Load(src + kPixel * (width - 1));
  for (int32_t c = width - 2; c >= width - 1 - anchor; --c) acc = KeepMax(acc, Load(src + kPixel * c));
  Store(dst + kPixel * (width - 1), acc);
  for (int32_t x = width - 2; x >= first; --x) {
    acc = KeepMax(acc, Load(src + kPixel * (x - anchor)));
    Store(dst + kPixel * x, acc);
  }
}

// A run length with the number of outputs computed together; fixed kernels
// know both at compile time, the general kernel at run time.
template <int N, int K>
struct FixedRun {
  static constexpr int32_t length = N, group = K, maxGroup = K;
};
struct BlockRun {
  int32_t length, group;
  static constexpr int32_t maxGroup = 64;
};

// Middle phase, outputs whose window lies inside the row, in groups of K
// consecutive outputs with windows starting at p .. p + K - 1. They all cover
// the common columns p + K - 1 .. p + L - 1 (none when K = L + 1); output i adds
// the suffix maximum of the left columns p + i .. p + K - 2 and the prefix
// maximum of the right columns p + L .. p + L + i - 1. The last group may be
// cut short by the row's end. Returns the first output not written.
template <class T, class Run>
int32_t RunMaxMiddle(const T* src, T* dst, int32_t width, int32_t anchor, int32_t x, Run run) {
  const int32_t L = run.length, K = run.group;
  const bool hasCommon = K <= L;
  alignas(32) T part[kPixel * Run::maxGroup];  // part[i]: left suffix from p + i, with the common part
  int32_t p = x - anchor;
  while (p + L <= width) {
    const T* s = src + kPixel * p;
    Pixel<T> common{};
    if (hasCommon) {
      common = Load(s + kPixel * (K - 1));
      for (int32_t c = K; c < L; ++c) common = KeepMax(common, Load(s + kPixel * c));
    }
    if (K >= 2) {
      Pixel<T> suffix = Load(s + kPixel * (K - 2));
      if (hasCommon) suffix = KeepMax(common, suffix);
      Store(part + kPixel * (K - 2), suffix);
      for (int32_t i = K - 3; i >= 0; --i) {
        suffix = KeepMax(suffix, Load(s + kPixel * i));
        Store(part + kPixel * i, suffix);
      }
      Store(dst + kPixel * x, suffix);
    } else {
      Store(dst + kPixel * x, common);
    }
    const int32_t count = std::min(K, width - L - p + 1);
    Pixel<T> prefix{};
    for (int32_t i = 1; i < count; ++i) {
      const Pixel<T> next = Load(s + kPixel * (L + i - 1));
      prefix = i == 1 ? next : KeepMax(prefix, next);
      Pixel<T> out;
      if (i <= K - 2)
        out = KeepMax(Load(part + kPixel * i), prefix);
      else if (hasCommon)
        out = KeepMax(common, prefix);
      else
        out = prefix;
      Store(dst + kPixel * (x + i), out);
    }
    x += count;
    p += count;
  }
  return x;
}

template <class T, class Run>
void RunMaxBlocks(const T* src, T* dst, int32_t width, int32_t anchor, Run run) {
  int32_t x = RunMaxLeftEdge(src, dst, width, run.length, anchor);
  x = RunMaxMiddle(src, dst, width, anchor, x, run);
  RunMaxRightEdge(src, dst, width, anchor, x);
}

// Widens an n-pixel result whose anchor is min(anchor, n - 1) to `length`
// pixels with `anchor`. Each round adds k pixels on one side of every window
// from a copy of the result shifted by k; at the row's ends the first or last
// output stands in for the missing shifted one (their clamped windows cover
// the same pixels). Right rounds never index before the row, also when k
// exceeds the row's width.
template <class T>
void WidenRuns(T* dst, int32_t width, int32_t n, int32_t anchor, int32_t length) {
  while (n - 1 < anchor) {
    const int32_t k = std::min(anchor - n + 1, n);
    for (int32_t x = width - 1; x >= k; --x) TakeMaxPixel(dst + kPixel * x, dst + kPixel * (x - k));
    for (int32_t x = std::min(k, width) - 1; x >= 1; --x) TakeMaxPixel(dst + kPixel * x, dst);
    n += k;
  }
  while (n < length) {
    const int32_t k = std::min(length - n, n);
    for (int32_t x = 0; x <= width - 1 - k; ++x) TakeMaxPixel(dst + kPixel * x, dst + kPixel * (x + k));
    const T* last = dst + kPixel * (width - 1);
    for (int32_t x = std::max(0, width - k); x <= width - 2; ++x) TakeMaxPixel(dst + kPixel * x, last);
    n += k;
  }
}

// The general kernel: groups of min(length, 63) + 1 outputs over two
// neighbouring blocks, then widening rounds for longer runs.
template <class T>
void RunMaxRowGeneral(const T* src, T* dst, int32_t width, int32_t length, int32_t anchor) {
  constexpr int32_t kBlock = 63;
  const int32_t w = std::min(length, kBlock);
  RunMaxBlocks(src, dst, width, std::min(anchor, kBlock - 1), BlockRun{w, w + 1});
  if (length > kBlock) WidenRuns(dst, width, kBlock, anchor, length);
}

// Outputs computed together by the fixed kernel of each length.
constexpr int FixedGroup(int length) { return length == 2 ? 1 : length <= 6 ? 2 : length <= 13 ? 4 : 8; }

template <class T, int N>
void RunMaxRowFixed(const T* src, T* dst, int32_t width, int32_t anchor) {
  RunMaxBlocks(src, dst, width, anchor, FixedRun<N, FixedGroup(N)>{});
}

// The fixed kernel of N called with N + 1: its own result widened by one.
template <class T, int N>
void RunMaxRowWidenedByOne(const T* src, T* dst, int32_t width, int32_t anchor) {
  if (anchor <= N - 1) {
    RunMaxRowFixed<T, N>(src, dst, width, anchor);
  } else {
    // The N-pixel result ending at each column, for columns 0 .. width - 2,
    // one place to the right; output 0 sees column 0 alone.
    RunMaxRowFixed<T, N>(src, dst + kPixel, width - 1, N - 1);
    CopyPixel(src, dst);
  }
  const int32_t from = anchor <= N - 1 ? 0 : 1;
  for (int32_t x = from; x <= width - 2; ++x) KeepMaxPixel(dst + kPixel * x, dst + kPixel * (x + 1));
  if (anchor > N - 1) KeepMaxPixel(dst + kPixel * (width - 1), src + kPixel * (width - 1));
}

// ---------------------------------------------------------------------------
// Column drivers.

// Shared state of one column pass. Source row i >= 1 goes through the row
// kernel once, into ring entry (i - 1) mod n; the ring names each buffer twice
// (entries e and e + n), so n consecutive entries from any start below n are
// addressed without wrapping.
template <class T>
struct ColumnPass {
  const T* src;
  int32_t srcStep;
  T* dst;
  int32_t dstStep;
  int32_t width, height, elements, rectWidth, anchorX;
  RowKernel<T> kernel;
  T** ring;
  int32_t n;
  int32_t computed = 0;  // last source row run through the kernel

  const T* Src(int32_t r) const { return RowAt(src, srcStep, r); }
  T* Dst(int32_t r) const { return RowAt(dst, dstStep, r); }
  T* const* From(int32_t row) const { return ring + (row - 1) % n; }
  T* Row(int32_t row) const { return *From(row); }
  void ComputeThrough(int32_t last) {
    for (int32_t i = computed + 1; i <= last; ++i) kernel(Src(i), Row(i), width, rectWidth, anchorX);
    computed = std::max(computed, last);
  }

  // Outputs 0 .. anchorY, whose windows start at or above row 0, each the one
  // above extended by one row. Returns the first output not written.
  int32_t Top(int32_t anchorY, int32_t below) {
    kernel(Src(0), Dst(0), width, rectWidth, anchorX);
    for (int32_t i = 1; i <= below; ++i) {
      ComputeThrough(i);
      FoldRow(Row(i), Dst(0), elements);
    }
    int32_t y = 1;
    for (; y <= anchorY && y < height; ++y) {
      if (y + below <= height - 1) {
        ComputeThrough(y + below);
        KeepMaxRowOf(Dst(y - 1), Row(y + below), Dst(y), elements);
      } else {
        CopyRow(Dst(y - 1), Dst(y), elements);  // the window covers the whole region
      }
    }
    return y;
  }

  // Outputs from y on, whose windows reach the last row: the last one from its
  // rows, each one above it adding one row. Ring rows that an earlier pass
  // turned into maxima over themselves and rows further down stand in for the
  // raw rows here, because every window from them reaches the last row.
  void Bottom(int32_t y, int32_t anchorY) {
    ComputeThrough(height - 1);
    if (y >= height) return;
    T* last = Dst(height - 1);
    CopyRow(Row(height - 1), last, elements);
    for (int32_t i = height - 2; i >= height - 1 - anchorY; --i) FoldRow(Row(i), last, elements);
    for (int32_t out = height - 2; out >= y; --out)
      KeepMaxRowOf(Dst(out + 1), Row(out - anchorY), Dst(out), elements);
  }
};

template <class T>
ColumnPass<T> MakeColumnPass(const T* src, int32_t srcStep, T* dst, int32_t dstStep, int32_t width,
                             int32_t height, int32_t channels, int32_t rectWidth, int32_t anchorX,
                             RowKernel<T> kernel, T** ring, int32_t n) {
  return ColumnPass<T>{src, srcStep, dst, dstStep, width, height, channels * width, rectWidth,
                       anchorX, kernel, ring, n};
}

template <class T>
void RunMaxColumnsOne(const T* src, int32_t srcStep, T* dst, int32_t dstStep, int32_t width,
                      int32_t height, int32_t rectWidth, int32_t anchorX, RowKernel<T> kernel) {
  for (int32_t r = 0; r < height; ++r)
    kernel(RowAt(src, srcStep, r), RowAt(dst, dstStep, r), width, rectWidth, anchorX);
}

// Any height: a ring of 2H rows and rounds of H + 1 outputs. A round over rows
// p .. p + 2H - 1 turns rows p + 1 .. p + H - 1 into suffix maxima in place and
// accumulates a prefix maximum of rows p + H .. in the buffer of row p + H;
// output i of the round is suffix(p + i) combined with prefix(p + H + i - 1).
template <class T>
void RunMaxColumnsGeneral(const T* src, int32_t srcStep, T* dst, int32_t dstStep, int32_t width,
                          int32_t height, int32_t channels, int32_t rectWidth, int32_t rectHeight,
                          int32_t anchorX, int32_t anchorY, RowKernel<T> kernel, T** ring) {
  if (rectHeight == 1) {
    RunMaxColumnsOne(src, srcStep, dst, dstStep, width, height, rectWidth, anchorX, kernel);
    return;
  }
  // The windows of a region lower than the rectangle all touch its top or its
  // bottom row, so no round runs and the ring never wraps.
  const int32_t H = rectHeight;
  const int32_t ay = std::min(anchorY, height - 1);
  const int32_t below = std::min(H - anchorY - 1, height - 1);
  ColumnPass<T> pass =
      MakeColumnPass(src, srcStep, dst, dstStep, width, height, channels, rectWidth, anchorX, kernel, ring, 2 * H);
  const int32_t e = pass.elements;
  int32_t y = pass.Top(ay, below);
  for (;;) {
    const int32_t p = y - ay;  // first row of the window of output y
    if (p + H - 1 > height - 1) break;
    pass.ComputeThrough(std::min(p + 2 * H - 1, height - 1));
    T* const* r = pass.From(p);  // r[k] holds row p + k
    for (int32_t k = H - 2; k >= 1; --k) FoldRow(r[k + 1], r[k], e);
    KeepMaxRowOf(r[0], r[1], pass.Dst(y), e);
    int32_t written = 1;
    for (int32_t k = 1; k <= H && p + k + H - 1 <= height - 1; ++k) {
      if (k > 1) FoldRow(r[H + k - 1], r[H], e);
      if (k < H)
        KeepMaxRowOf(r[k], r[H], pass.Dst(y + k), e);
      else
        CopyRow(r[H], pass.Dst(y + k), e);
      written = k + 1;
    }
    y += written;
    if (written < H + 1) break;
  }
  pass.Bottom(y, ay);
}

// Heights 3 and 5: a ring of H + 1 rows and two outputs per step. Outputs y and
// y + 1 share rows p + 1 .. p + H - 1; for 5 rows that is two pairs, and the
// newer pair of one step is the older pair of the next, kept in the scratch
// row (ring entry 2H + 2).
template <class T, int H>
void RunMaxColumnsPairs(const T* src, int32_t srcStep, T* dst, int32_t dstStep, int32_t width,
                        int32_t height, int32_t channels, int32_t rectWidth, int32_t anchorX,
                        int32_t anchorY, RowKernel<T> kernel, T** ring) {
  static_assert(H == 3 || H == 5, "pair drivers serve 3 and 5 rows");
  ColumnPass<T> pass =
      MakeColumnPass(src, srcStep, dst, dstStep, width, height, channels, rectWidth, anchorX, kernel, ring, H + 1);
  const int32_t e = pass.elements;
  int32_t y = pass.Top(anchorY, H - anchorY - 1);
  T* scratch = H == 5 ? ring[2 * H + 2] : nullptr;
  bool olderPair = false;
  for (; y - anchorY + H <= height - 1; y += 2) {
    const int32_t p = y - anchorY;
    pass.ComputeThrough(p + H);
    T* const* r = pass.From(p);
    T* out0 = pass.Dst(y);
    T* out1 = pass.Dst(y + 1);
    if (H == 3) {
      for (int32_t i = 0; i < e; ++i) {
        const T shared = KeepMax(r[1][i], r[2][i]);
        out0[i] = KeepMax(shared, r[0][i]);
        out1[i] = KeepMax(shared, r[3][i]);
      }
    } else {
      if (!olderPair) KeepMaxRowOf(r[1], r[2], scratch, e);
      olderPair = true;
      for (int32_t i = 0; i < e; ++i) {
        const T newer = KeepMax(r[3][i], r[4][i]);
        const T shared = KeepMax(scratch[i], newer);
        scratch[i] = newer;
        out0[i] = KeepMax(shared, r[0][i]);
        out1[i] = KeepMax(shared, r[5][i]);
      }
    }
  }
  pass.Bottom(y, anchorY);
}

// ---------------------------------------------------------------------------
// The row of a run from the row of a shorter run it contains, at least half as
// long: dst[x] = max(shorter[x + s1], shorter[x + s2]) with s1 = shorter
// anchor - anchor <= 0 and s2 = s1 + length - shorter length >= 0, the two
// windows overlapping or touching. An index beyond the row is clamped: the
// window it stands for then holds more pixels, all of them inside the longer
// window, and the two still cover it. The maxima are taken in another order
// than a kernel takes them, so only for values whose maximum does not depend
// on it (see OrderFree).
inline bool NestsWithin(int32_t length, int32_t anchor, int32_t shorter, int32_t shorterAnchor) {
  return anchor >= shorterAnchor && length - anchor >= shorter - shorterAnchor && 2 * shorter >= length;
}

template <class T>
void RunMaxRowFromShorter(const T* shorter, T* dst, int32_t width, int32_t s1, int32_t s2) {
  auto edge = [&](int32_t x) {
    const int32_t a = std::max(x + s1, 0), b = std::min(x + s2, width - 1);
    KeepMaxPixelOf(shorter + kPixel * a, shorter + kPixel * b, dst + kPixel * x);
  };
  const int32_t lo = std::min(-s1, width), hi = std::max(lo, width - s2);
  for (int32_t x = 0; x < lo; ++x) edge(x);
  const T* left = shorter + kPixel * s1;
  const T* right = shorter + kPixel * s2;
  for (int32_t i = kPixel * lo; i < kPixel * hi; ++i) dst[i] = KeepMax(left[i], right[i]);
  for (int32_t x = hi; x < width; ++x) edge(x);
}

// Whether the maximum of any values of the region is one value whatever order
// it is taken in: always for bytes; for floats when the region holds neither
// NaN (unordered) nor -0 (equal to +0 with other bits).
inline bool OrderFree(const uint8_t*, int32_t, int32_t, int32_t) { return true; }
inline bool OrderFree(const float* src, int32_t srcStep, int32_t width, int32_t height) {
  const int64_t count = int64_t{kPixel} * width;
  for (int32_t y = 0; y < height; ++y) {
    const float* row = RowAt(src, srcStep, y);
    uint32_t odd = 0;
    for (int64_t i = 0; i < count; ++i) {
      uint32_t bits;
      std::memcpy(&bits, row + i, sizeof bits);
      odd |= static_cast<uint32_t>(bits == 0x80000000u) | static_cast<uint32_t>((bits & 0x7FFFFFFFu) > 0x7F800000u);
    }
    if (odd) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Row-runs combiner. The ring has 3B - 1 entries: 0 .. B - 2 name slot 0 (rows
// above the region read the region's top row), B - 1 + i and 2B - 1 + i name
// slot i. Position q starts at B - 1, takes the next row's results and moves
// back B entries when it reaches 3B - 1; the window of an output row is the B
// entries before q.
template <class T>
void RowRunsCombine(const T* src, int32_t srcStep, T* dst, int32_t dstStep, int32_t width,
                    int32_t height, int32_t channels, const MorphDecomposition* runs,
                    const RowKernel<T>* kernels, T** ring, int32_t stride) {
  const int32_t B = runs->boxHeight, n = runs->lengthCount, rowCount = runs->rowCount;
  const int32_t* rows = runs->Rows();
  const int32_t* lengthIndex = runs->LengthIndexes();
  const int32_t* lengths = runs->Lengths();
  const int32_t* offsets = runs->AnchorOffsets();
  const int32_t elements = channels * width;
  const int32_t ringEnd = 3 * B - 1;

  auto buffer = [&](int32_t entry, int32_t k) {
    return reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(ring[entry]) + static_cast<ptrdiff_t>(k) * stride);
  };
  int32_t q = B - 1;
  auto advance = [&] {
    if (++q == ringEnd) q -= B;
  };
  // Shortest run first: a run built from the next shorter one where that one
  // nests in it (an ellipse's rows), every other through its kernel.
  const bool fromShorter = OrderFree(src, srcStep, width, height);
  auto computeRow = [&](int32_t row) {
    const T* s = RowAt(src, srcStep, row);
    for (int32_t k = n - 1; k >= 0; --k) {
      const int32_t j = k + 1;
      if (fromShorter && j < n && NestsWithin(lengths[k], offsets[k], lengths[j], offsets[j])) {
        const int32_t s1 = offsets[j] - offsets[k];
        RunMaxRowFromShorter(buffer(q, j), buffer(q, k), width, s1, s1 + lengths[k] - lengths[j]);
      } else {
        kernels[k](s, buffer(q, k), width, lengths[k], offsets[k]);
      }
    }
    advance();
  };
  auto combine = [&](int32_t j) {
    T* out = RowAt(dst, dstStep, j);
    KeepMaxRowOf(buffer(q + rows[0] - B, lengthIndex[0]), buffer(q + rows[1] - B, lengthIndex[1]), out,
                 elements);
    for (int32_t m = 2; m < rowCount; ++m) FoldRow(buffer(q + rows[m] - B, lengthIndex[m]), out, elements);
  };

  // Rows below the anchor first; a region lower than the mask repeats its last row.
  const int32_t belowAnchor = B - runs->anchorY - 1;
  for (int32_t i = 0; i < belowAnchor; ++i) computeRow(std::min(i, height - 1));
  int32_t next = std::min(belowAnchor, height);
  int32_t j = 0;
  for (; next < height; ++next, ++j) {
    computeRow(next);
    combine(j);
  }
  // Past the last source row, the newest entry repeats it. Both entries that
  // name the position change together, so that reads through either agree.
  for (; j < height; ++j) {
    const int32_t twin = q >= 2 * B - 1 ? q - B : q + B;
    ring[q] = ring[q - 1];
    ring[twin] = ring[q - 1];
    advance();
    combine(j);
  }
}

}  // namespace prim::morph
