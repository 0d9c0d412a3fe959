// A plain RGBA picture in memory: the preview tool's currency between PNG
// files, the built-in pictures, the effect's frames and the contact sheet.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace preview {

struct Rgba {
  uint8_t r, g, b, a;
};

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<Rgba> pixels;  // row by row, top row first

  Picture() = default;
  Picture(int w, int h, Rgba fill = {0, 0, 0, 255})
      : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill) {}
  Rgba& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
  const Rgba& at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Bilinear scaling to another size (for input pictures of another size than the frame).
Picture Scaled(const Picture& source, int width, int height);

}  // namespace preview
