// Weighted sums under a tent kernel 1, 2, .., m, .., 2, 1 of K taps
// (m = (K + 1) / 2: the peak stands once for odd K, twice for even K), kept
// running instead of formed tap by tap.
//
// Moving the window one sample on takes one off every weight left of the
// peak and adds one to every weight right of it:
//   T(i + 1) = T(i) - B(i) + B(i + lead),
// B(j) being the sum of the m samples from j, lead = m for odd K and m + 1
// for even K (the doubled peak keeps its weight). B itself runs the same
// way. Integer sums of bytes, so every order gives the same total as the
// tap-by-tap form; no sum exceeds 255 x 50 x 51.
#pragma once
#include <cstddef>
#include <cstdint>

namespace prim::filter_detail {

// True when kernel[0..K - 1] is that tent.
inline bool IsTent(const int32_t* kernel, int32_t K) {
  if (K < 1 || K > 100) return false;
  for (int32_t i = 0; i < K; ++i)
    if (kernel[i] != (i < K - 1 - i ? i : K - 1 - i) + 1) return false;
  return true;
}

// Lanes handled together: the running state of a chunk stays in L1.
constexpr int kTentChunk = 512;

struct TentShape {
  explicit TentShape(int32_t K) : K(K), m((K + 1) / 2), lead(K & 1 ? (K + 1) / 2 : (K + 1) / 2 + 1) {}
  int32_t Weight(int32_t t) const { return (t < K - 1 - t ? t : K - 1 - t) + 1; }
  int32_t K, m, lead;
};

// Calls emit(y, first, n, sums) for every output row y and chunk of lanes
// [first, first + n) of the lanes [0, lanes): sums[i] is the tent sum of lane
// first + i over source rows y .. y + K - 1, row 0 starting at top.
template <class Emit>
void TentColumnSums(const uint8_t* top, ptrdiff_t step, int64_t lanes, int32_t rows, int32_t K,
                    Emit emit) {
  const TentShape tent(K);
  int32_t sums[kTentChunk], trail[kTentChunk], lead[kTentChunk];
  for (int64_t first = 0; first < lanes; first += kTentChunk) {
    const int n = static_cast<int>(lanes - first < kTentChunk ? lanes - first : kTentChunk);
    const uint8_t* base = top + first;
    const auto row = [&](int64_t t) { return base + t * step; };
    for (int i = 0; i < n; ++i) sums[i] = trail[i] = lead[i] = 0;
    for (int32_t t = 0; t < K; ++t) {
      const uint8_t* s = row(t);
      const int32_t w = tent.Weight(t);
      for (int i = 0; i < n; ++i) sums[i] += w * s[i];
    }
    for (int32_t t = 0; t < tent.m; ++t) {
      const uint8_t* s = row(t);
      for (int i = 0; i < n; ++i) trail[i] += s[i];
    }
    // The leading box reaches one row past the first window: only there
    // when a second output row is.
    if (rows > 1)
      for (int32_t t = tent.lead; t < tent.lead + tent.m; ++t) {
        const uint8_t* s = row(t);
        for (int i = 0; i < n; ++i) lead[i] += s[i];
      }
    for (int32_t y = 0; y < rows; ++y) {
      emit(y, first, n, static_cast<const int32_t*>(sums));
      if (y + 1 == rows) break;
      if (y + 2 == rows) {
        for (int i = 0; i < n; ++i) sums[i] += lead[i] - trail[i];
        continue;
      }
      const uint8_t *a = row(y), *b = row(y + tent.m), *c = row(y + tent.lead), *d = row(y + tent.lead + tent.m);
      for (int i = 0; i < n; ++i) {
        sums[i] += lead[i] - trail[i];
        trail[i] += b[i] - a[i];
        lead[i] += d[i] - c[i];
      }
    }
  }
}

// The same along rows of P-byte pixels: emit(y, first, n, sums) with lanes
// counted in bytes over `width` output pixels; sums[i] is the tent sum of
// byte first + i over the pixels x .. x + K - 1 of source row y, pixel 0
// starting at left.
template <int P, class Emit>
void TentRowSums(const uint8_t* left, ptrdiff_t step, int32_t width, int32_t rows, int32_t K, Emit emit) {
  static_assert(kTentChunk % P == 0, "a chunk holds whole pixels");
  const TentShape tent(K);
  int32_t sums[kTentChunk];
  for (int32_t y = 0; y < rows; ++y) {
    const uint8_t* s = left + y * step;
    const auto at = [&](int64_t x, int c) { return static_cast<int32_t>(s[x * P + c]); };
    int32_t total[P] = {}, trail[P] = {}, lead[P] = {};
    for (int32_t t = 0; t < K; ++t)
      for (int c = 0; c < P; ++c) total[c] += tent.Weight(t) * at(t, c);
    for (int32_t t = 0; t < tent.m; ++t)
      for (int c = 0; c < P; ++c) trail[c] += at(t, c);
    if (width > 1)
      for (int32_t t = tent.lead; t < tent.lead + tent.m; ++t)
        for (int c = 0; c < P; ++c) lead[c] += at(t, c);
    int n = 0;
    int64_t first = 0;
    for (int32_t x = 0; x < width; ++x) {
      for (int c = 0; c < P; ++c) sums[n + c] = total[c];
      n += P;
      if (n == kTentChunk || x + 1 == width) {
        emit(y, first, n, static_cast<const int32_t*>(sums));
        first += n;
        n = 0;
      }
      if (x + 1 == width) break;
      for (int c = 0; c < P; ++c) total[c] += lead[c] - trail[c];
      if (x + 2 == width) continue;
      for (int c = 0; c < P; ++c) {
        trail[c] += at(x + tent.m, c) - at(x, c);
        lead[c] += at(x + tent.lead + tent.m, c) - at(x + tent.lead, c);
      }
    }
  }
}

}  // namespace prim::filter_detail
