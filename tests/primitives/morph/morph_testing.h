// Masks and brute-force references shared by the morphology tests.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "primitives/core/types.h"

namespace prim::testing {

// A mask written as rows of '0'/'1' separated by '/', such as "010/111/010".
struct Mask {
  int width = 0, height = 0;
  std::vector<uint8_t> bytes;

  static Mask Parse(const std::string& text) {
    Mask m;
    size_t start = 0;
    for (;;) {
      const size_t end = text.find('/', start);
      const std::string row = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
      m.width = static_cast<int>(row.size());
      for (char c : row) m.bytes.push_back(c == '1' ? 1 : 0);
      ++m.height;
      if (end == std::string::npos) break;
      start = end + 1;
    }
    return m;
  }

  // The glow's elliptic mask: element (j, i) is set when
  // (j - rx)^2 / rx^2 + (i - ry)^2 / ry^2 <= 1 with rx = width / 2 and
  // ry = height / 2; its anchor is (rx, ry).
  static Mask Ellipse(int width, int height) {
    Mask m;
    m.width = width;
    m.height = height;
    const int rx = width / 2, ry = height / 2;
    for (int i = 0; i < height; ++i)
      for (int j = 0; j < width; ++j) {
        const double dx = j - rx, dy = i - ry;
        m.bytes.push_back(rx && ry && dx * dx / (rx * rx) + dy * dy / (ry * ry) <= 1.0 ? 1 : 0);
      }
    return m;
  }

  bool At(int x, int y) const { return bytes[static_cast<size_t>(y) * width + x] != 0; }
  ImageSize size() const { return {width, height}; }
};

// The dilation by definition: per channel, the maximum over the mask's
// elements of the source pixel under it, clamped to the region. An empty mask
// copies. `src(x, y, c)` reads the region.
template <class T, class Source>
std::vector<T> ReferenceDilation(Source src, int w, int h, const Mask& mask, int ax, int ay) {
  std::vector<T> out(static_cast<size_t>(w) * h * 4);
  bool any = false;
  for (uint8_t b : mask.bytes) any = any || b;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 4; ++c) {
        T best = src(x, y, c);
        bool first = true;
        for (int j = 0; j < mask.height && any; ++j)
          for (int i = 0; i < mask.width; ++i) {
            if (!mask.At(i, j)) continue;
            const int sx = std::clamp(x + i - ax, 0, w - 1), sy = std::clamp(y + j - ay, 0, h - 1);
            const T v = src(sx, sy, c);
            if (first || v > best) best = v;
            first = false;
          }
        out[(static_cast<size_t>(y) * w + x) * 4 + c] = best;
      }
  return out;
}

// A row kernel by definition: each output the maximum over its clamped window.
template <class T>
std::vector<T> ReferenceRunMax(const std::vector<T>& row, int width, int length, int anchor) {
  std::vector<T> out(static_cast<size_t>(width) * 4);
  for (int x = 0; x < width; ++x)
    for (int c = 0; c < 4; ++c) {
      T best = row[static_cast<size_t>(std::clamp(x - anchor, 0, width - 1)) * 4 + c];
      for (int i = x - anchor; i < x - anchor + length; ++i) {
        const T v = row[static_cast<size_t>(std::clamp(i, 0, width - 1)) * 4 + c];
        if (v > best) best = v;
      }
      out[static_cast<size_t>(x) * 4 + c] = best;
    }
  return out;
}

// Bit-exact comparison of float or byte values (so -0 differs from +0).
template <class T>
bool SameBits(T a, T b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

}  // namespace prim::testing
