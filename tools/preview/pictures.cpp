#include "tools/preview/pictures.h"

#include <algorithm>
#include <cmath>

#include "tools/preview/glyphs.h"

namespace preview {

namespace {

constexpr double kPi = 3.14159265358979323846;

uint8_t Byte(double v) { return static_cast<uint8_t>(std::clamp(v, 0.0, 255.0) + 0.5); }

Rgba Mix(Rgba a, Rgba b, double t) {
  return {Byte(a.r + (b.r - a.r) * t), Byte(a.g + (b.g - a.g) * t), Byte(a.b + (b.b - a.b) * t), 255};
}

Rgba Hue(double h) {  // fully saturated colour of hue h in [0, 1)
  const double r = std::fabs(h * 6 - 3) - 1, g = 2 - std::fabs(h * 6 - 2), b = 2 - std::fabs(h * 6 - 4);
  return {Byte(255 * std::clamp(r, 0.0, 1.0)), Byte(255 * std::clamp(g, 0.0, 1.0)),
          Byte(255 * std::clamp(b, 0.0, 1.0)), 255};
}

// Fills the pixels whose centre (in picture units, 0..1 across the width and the
// height) satisfies `inside`.
template <class Inside>
void Fill(Picture* p, Rgba colour, Inside inside) {
  for (int y = 0; y < p->height; ++y)
    for (int x = 0; x < p->width; ++x)
      if (inside((x + 0.5) / p->width, (y + 0.5) / p->height)) p->at(x, y) = colour;
}

void FillRect(Picture* p, double x0, double y0, double x1, double y1, Rgba colour) {
  Fill(p, colour, [&](double u, double v) { return u >= x0 && u < x1 && v >= y0 && v < y1; });
}

// An ellipse given by centre and radii in picture units.
void FillEllipse(Picture* p, double cx, double cy, double rx, double ry, Rgba colour) {
  Fill(p, colour, [&](double u, double v) {
    const double dx = (u - cx) / rx, dy = (v - cy) / ry;
    return dx * dx + dy * dy <= 1;
  });
}

// Lettering scaled to the picture: one font pixel per 1/200 of the height, at least 1.
void Lettering(Picture* p, double u, double v, const std::string& text, Rgba colour) {
  const int scale = std::max(1, p->height / 200);
  DrawText(p, static_cast<int>(u * p->width), static_cast<int>(v * p->height), text, colour, scale);
}

}  // namespace

Picture HarbourPicture(int width, int height) {
  Picture p(width, height);
  const Rgba skyTop{40, 40, 110, 255}, skyLow{250, 150, 90, 255};
  const Rgba seaTop{30, 90, 130, 255}, seaLow{10, 30, 60, 255};
  for (int y = 0; y < height; ++y) {
    const double v = (y + 0.5) / height;
    const Rgba c = v < 0.6 ? Mix(skyTop, skyLow, v / 0.6) : Mix(seaTop, seaLow, (v - 0.6) / 0.4);
    for (int x = 0; x < width; ++x) p.at(x, y) = c;
  }
  FillEllipse(&p, 0.72, 0.5, 0.07, 0.07 * width / height, {255, 220, 120, 255});
  // Hills in front of the sun, down to the waterline.
  Fill(&p, {60, 90, 60, 255}, [](double u, double v) {
    return v < 0.6 && v > 0.5 - 0.08 * std::sin(u * 2 * kPi * 1.5) - 0.04 * std::sin(u * 17);
  });
  // Reflection stripes on the sea.
  Fill(&p, {230, 160, 100, 255}, [](double u, double v) {
    return v > 0.62 && std::fabs(u - 0.72) < 0.06 * (1 - (v - 0.6) / 0.4) &&
           static_cast<int>(v * 90) % 3 == 0;
  });
  // A house with a lit window grid.
  FillRect(&p, 0.08, 0.38, 0.3, 0.6, {200, 190, 170, 255});
  Fill(&p, {150, 40, 30, 255}, [](double u, double v) {
    return v >= 0.26 && v < 0.38 && std::fabs(u - 0.19) < 0.13 * (v - 0.26) / 0.12;
  });
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c)
      FillRect(&p, 0.1 + c * 0.05, 0.41 + r * 0.06, 0.135 + c * 0.05, 0.45 + r * 0.06,
               (r + c) % 2 ? Rgba{255, 230, 120, 255} : Rgba{70, 80, 110, 255});
  // Boats: red and white hulls with triangular sails.
  const double boats[][2] = {{0.42, 0.72}, {0.58, 0.82}, {0.86, 0.75}};
  for (const auto& b : boats) {
    FillRect(&p, b[0] - 0.05, b[1], b[0] + 0.05, b[1] + 0.03, {200, 30, 40, 255});
    Fill(&p, {245, 245, 240, 255}, [&](double u, double v) {
      return v < b[1] && v > b[1] - 0.15 && u > b[0] && u < b[0] + 0.06 * (v - (b[1] - 0.15)) / 0.15;
    });
  }
  // A sign with lettering.
  FillRect(&p, 0.05, 0.86, 0.4, 0.97, {240, 235, 220, 255});
  Lettering(&p, 0.07, 0.88, "TINTWELL HARBOUR", {20, 20, 30, 255});
  Lettering(&p, 0.07, 0.925, "FERRY 10:45", {160, 20, 20, 255});
  return p;
}

Picture StudioPicture(int width, int height) {
  Picture p(width, height, {225, 220, 210, 255});
  // Colour bars along the top.
  for (int i = 0; i < 8; ++i)
    FillRect(&p, i / 8.0, 0, (i + 1) / 8.0, 0.12, i == 7 ? Rgba{20, 20, 20, 255} : Hue(i / 7.0));
  // A grey ramp under them.
  for (int y = static_cast<int>(0.12 * height); y < static_cast<int>(0.17 * height); ++y)
    for (int x = 0; x < width; ++x) {
      const uint8_t g = Byte(255.0 * x / std::max(1, width - 1));
      p.at(x, y) = {g, g, g, 255};
    }
  // A colour wheel: hue around, saturation outward.
  const double aspect = static_cast<double>(width) / height;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double dx = ((x + 0.5) / width - 0.22) * aspect, dy = (y + 0.5) / height - 0.55;
      const double r = std::sqrt(dx * dx + dy * dy) / 0.3;
      if (r > 1) continue;
      const double h = (std::atan2(dy, dx) + kPi) / (2 * kPi);
      p.at(x, y) = Mix({255, 255, 255, 255}, Hue(h), r);
    }
  // A face: skin, eyes, mouth.
  FillEllipse(&p, 0.62, 0.55, 0.12, 0.3, {235, 185, 150, 255});
  FillEllipse(&p, 0.58, 0.47, 0.02, 0.03, {40, 60, 120, 255});
  FillEllipse(&p, 0.66, 0.47, 0.02, 0.03, {40, 60, 120, 255});
  Fill(&p, {170, 40, 60, 255}, [](double u, double v) {
    const double dx = (u - 0.62) / 0.06, dy = (v - 0.62) / 0.05;
    return dx * dx + dy * dy <= 1 && v > 0.64;
  });
  // A checkerboard and concentric rings on the right.
  Fill(&p, {30, 30, 30, 255}, [](double u, double v) {
    return u > 0.8 && v > 0.2 && v < 0.5 && (static_cast<int>(u * 60) + static_cast<int>(v * 34)) % 2;
  });
  Fill(&p, {20, 110, 60, 255}, [aspect](double u, double v) {
    const double dx = (u - 0.9) * aspect, dy = v - 0.75, r = std::sqrt(dx * dx + dy * dy);
    return r < 0.2 && static_cast<int>(r * 60) % 2 == 0;
  });
  // Notes pinned to the wall.
  FillRect(&p, 0.36, 0.86, 0.78, 0.98, {250, 240, 150, 255});
  Lettering(&p, 0.38, 0.88, "SCENE 12  TAKE 3", {30, 30, 120, 255});
  Lettering(&p, 0.38, 0.925, "ROLL 0457 - 24 FPS", {30, 30, 30, 255});
  return p;
}

}  // namespace preview
