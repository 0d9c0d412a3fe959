// The benchmarks' natural picture, shared by the warm renders and the
// renders a host makes.
#pragma once
#include <algorithm>
#include <cstdint>

#include "tests/effects/support/test_frames.h"

namespace tw::bench {

// A frame like a video still: a graded background, a few flat shapes with
// hard edges and a little grain. Filters that follow their neighbourhoods'
// values (medians, the mode filter) run at their usual speed on it, where
// the noise frame is their worst case.
inline void FillNatural(tw::testing::TestFrame& frame, uint32_t seed) {
  struct Disc {
    int32_t x, y, r;
    uint8_t colour[3];
  };
  const Disc discs[] = {{480, 300, 220, {30, 90, 200}}, {1300, 640, 300, {200, 160, 40}},
                        {900, 200, 120, {60, 180, 70}}, {1650, 250, 160, {220, 60, 90}},
                        {300, 850, 180, {120, 120, 130}}};
  uint32_t state = seed;
  const int32_t width = frame.descriptor.width, height = frame.descriptor.height;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      int32_t base[3] = {40 + y * 150 / height, 60 + x * 100 / width, 180 - y * 120 / height};
      for (const Disc& d : discs) {
        const int32_t dx = (x - d.x) * static_cast<int32_t>(1 + seed), dy = y - d.y;
        if (dx * dx + dy * dy < d.r * d.r)
          for (int c = 0; c < 3; ++c) base[c] = d.colour[c] + (x + y) % 40 / 4;
      }
      uint8_t v[4] = {0, 0, 0, 255};
      for (int c = 0; c < 3; ++c) {
        state = state * 1664525u + 1013904223u;
        v[c] = static_cast<uint8_t>(std::clamp(base[c] + static_cast<int32_t>(state >> 28) - 8, 0, 255));
      }
      frame.SetPixel(x, y, v);
    }
}

}  // namespace tw::bench
