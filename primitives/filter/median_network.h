// Selection networks for the median of small odd masks (up to 25 values).
//
// The network is Batcher's odd-even merge sort for the next power of two, with
// every comparator that touches a wire beyond the last value dropped (those
// wires would hold +infinity and never move), then pruned backwards to the
// comparators that can reach the middle wire. Each kept comparator computes only
// the outputs that later comparators or the result use. Built at compile time,
// applied unrolled to bytes or to sixteen byte lanes at once.
#pragma once
#include <utility>

#include "primitives/filter/byte_lanes.h"

namespace prim::filter_detail {

struct Comparator {
  int low, high;        // wires; the minimum goes to `low`
  bool keepMin, keepMax;
};

template <int N>
struct MedianNetwork {
  static constexpr int kWires = [] {
    int p = 1;
    while (p < N) p *= 2;
    return p;
  }();
  static constexpr int kCapacity = kWires * 32;

  struct List {
    Comparator items[kCapacity];
    int count;
  };

  static constexpr List Build() {
    List sorting{};
    for (int p = 1; p < kWires; p += p)
      for (int k = p; k >= 1; k /= 2)
        for (int j = k % p; j + k < kWires; j += 2 * k)
          for (int i = 0; i < k; ++i)
            if ((i + j) / (2 * p) == (i + j + k) / (2 * p) && i + j + k < N)
              sorting.items[sorting.count++] = {i + j, i + j + k, false, false};

    bool needed[kWires] = {};
    needed[N / 2] = true;
    List reversed{};
    for (int t = sorting.count - 1; t >= 0; --t) {
      Comparator c = sorting.items[t];
      if (!needed[c.low] && !needed[c.high]) continue;
      c.keepMin = needed[c.low];
      c.keepMax = needed[c.high];
      needed[c.low] = needed[c.high] = true;
      reversed.items[reversed.count++] = c;
    }
    List kept{};
    for (int t = reversed.count - 1; t >= 0; --t) kept.items[kept.count++] = reversed.items[t];
    return kept;
  }

  static constexpr List kComparators = Build();
};

template <int N, class V, size_t... T>
inline void ApplyComparators(V* v, std::index_sequence<T...>) {
  (
      [&] {
        constexpr Comparator c = MedianNetwork<N>::kComparators.items[T];
        const V a = v[c.low], b = v[c.high];
        if constexpr (c.keepMin) v[c.low] = Min(a, b);
        if constexpr (c.keepMax) v[c.high] = Max(a, b);
      }(),
      ...);
}

// Leaves the median of v[0..N-1] (N odd) in v[N / 2]; other wires are scrambled.
template <int N, class V>
inline V SelectMedian(V* v) {
  static_assert(N % 2 == 1, "the median of an even count is not selected");
  ApplyComparators<N>(v, std::make_index_sequence<MedianNetwork<N>::kComparators.count>{});
  return v[N / 2];
}

}  // namespace prim::filter_detail
