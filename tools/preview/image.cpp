/*
 * Resizes a picture by bilinear interpolation. Each output pixel centre is mapped back into the
 * source, and each channel is blended from the four nearest source pixels. Alpha is always written
 * as 255.
 */
#include "tools/preview/image.h"

#include <algorithm>

namespace preview {

Picture Scaled(const Picture& source, int width, int height) {
  Picture out(width, height);
  auto lerp = [](double a, double b, double t) { return a + (b - a) * t; };
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Centres are aligned: scaling 4 wide to 2 wide gives sx = 0.5*4/2 - 0.5 = 0.5 for x 0,
      // halfway between source pixels 0 and 1. The clamp keeps edge samples inside the source.
      const double sx = std::clamp((x + 0.5) * source.width / width - 0.5, 0.0, source.width - 1.0);
      const double sy = std::clamp((y + 0.5) * source.height / height - 0.5, 0.0, source.height - 1.0);
      const int x0 = static_cast<int>(sx), y0 = static_cast<int>(sy);
      // At the last row or column x1 or y1 repeats x0 or y0, so the blend never reads past the
      // edge.
      const int x1 = std::min(x0 + 1, source.width - 1), y1 = std::min(y0 + 1, source.height - 1);
      const double fx = sx - x0, fy = sy - y0;
      auto channel = [&](uint8_t Rgba::*c) {
        const double top = lerp(source.at(x0, y0).*c, source.at(x1, y0).*c, fx);
        const double bottom = lerp(source.at(x0, y1).*c, source.at(x1, y1).*c, fx);
        return static_cast<uint8_t>(lerp(top, bottom, fy) + 0.5);
      };
      out.at(x, y) = {channel(&Rgba::r), channel(&Rgba::g), channel(&Rgba::b), 255};
    }
  return out;
}

}  // namespace preview
