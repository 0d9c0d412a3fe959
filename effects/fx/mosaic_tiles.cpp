#include "effects/fx/mosaic_tiles.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "effects/engine/block_cache.h"
#include "effects/engine/crt_random.h"
#include "effects/engine/routines/image_area.h"
#include "primitives/copy/copy.h"
#include "primitives/core/memory.h"
#include "primitives/fill/flood_fill.h"

namespace tw {

namespace {

constexpr uint32_t kSeed = 10;
// Out-of-range Shape values can make a jitter divisor's quotient enormous;
// this bound keeps the jitter in int32 and is far above any picture's size.
constexpr double kMaxJitter = 1 << 20;

struct Point {
  int32_t x, y;
};

// A float from a double that may lie beyond the float range.
float Narrow(double value) { return static_cast<float>(std::clamp(value, -double{FLT_MAX}, double{FLT_MAX})); }

int32_t Clamp(int32_t v, int32_t size) { return std::clamp(v, 0, size - 1); }

// A block of the render's allocator, given back when it goes out of scope.
class RawBlock {
 public:
  RawBlock(MemoryAllocator* allocator, int64_t bytes) : allocator_(allocator) {
    if (bytes < 1 || bytes > prim::kMaxAllocationBytes) return;
    void* block = nullptr;
    if (!AllocRawBlock(allocator, &block, static_cast<uint32_t>(bytes)) || !block) return;
    // Words are only ever read where they are aligned.
    if (reinterpret_cast<uintptr_t>(block) % alignof(int32_t) != 0) {
      FreeRawBlock(allocator, block);
      return;
    }
    block_ = block;
  }
  ~RawBlock() { FreeRawBlock(allocator_, block_); }
  RawBlock(const RawBlock&) = delete;
  RawBlock& operator=(const RawBlock&) = delete;

  template <class T>
  T* As() const { return static_cast<T*>(block_); }

 private:
  MemoryAllocator* allocator_;
  void* block_ = nullptr;
};

uint32_t PixelWord(const ImageBuffer& image, int32_t x, int32_t y) {
  uint32_t word;
  std::memcpy(&word, RowOf(image, y) + static_cast<ptrdiff_t>(x) * 4, 4);
  return word;
}

bool IsCut(const ImageBuffer& image, int32_t x, int32_t y) { return PixelWord(image, x, y) == 0; }

// Calls visit(x, y) for every point of the line from (x0, y0) to (x1, y1),
// clamped into a width x height area; returns the number of points. The minor
// coordinate steps by the truncated share of the major one.
template <class Visit>
int64_t WalkLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width, int32_t height, Visit visit) {
  const int64_t dx = std::abs(static_cast<int64_t>(x1) - x0), dy = std::abs(static_cast<int64_t>(y1) - y0);
  const int64_t sx = x1 >= x0 ? 1 : -1, sy = y1 >= y0 ? 1 : -1;
  const int64_t steps = std::max(dx, dy);
  for (int64_t i = 0; i <= steps; ++i) {
    int64_t x, y;
    if (dx < dy) {
      y = y0 + i * sy;
      x = x0 + sx * (i * dx / dy);
    } else {
      x = x0 + i * sx;
      y = y0 + sy * (dx == 0 ? 0 : i * dy / dx);
    }
    visit(static_cast<int32_t>(std::clamp<int64_t>(x, 0, width - 1)),
          static_cast<int32_t>(std::clamp<int64_t>(y, 0, height - 1)));
  }
  return steps + 1;
}

uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return r << 16 | g << 8 | b; }

// (a + b) >> 1 in each channel.
uint32_t MeanColour(uint32_t a, uint32_t b) {
  uint32_t mean = 0;
  for (int shift = 0; shift <= 16; shift += 8)
    mean |= ((((a >> shift) & 0xFF) + ((b >> shift) & 0xFF)) >> 1) << shift;
  return mean;
}

// A colour that no seed has and that is not an unflooded brick's white; 0
// when there is none.
uint32_t UnusedColour(const MosaicSeed* seeds, int32_t count) {
  for (uint32_t base = 1; base + 64 < 0xFFFFFFu; base += 64) {
    uint64_t used = 0;
    for (int32_t i = 0; i < count; ++i) {
      const uint32_t c = seeds[i].colour & 0xFFFFFFu;
      if (c >= base && c - base < 64) used |= uint64_t{1} << (c - base);
    }
    for (uint32_t bit = 0; bit < 64; ++bit)
      if (!(used >> bit & 1)) return base + bit;
  }
  return 0;
}

// Gives the seams of `canvas` the colour `rgb` in its three-channel copy.
void ColourSeams(const ImageBuffer& canvas, uint8_t* tiles, int32_t step, uint32_t rgb) {
  for (int32_t y = 0; y < canvas.height; ++y)
    for (int32_t x = 0; x < canvas.width; ++x)
      if (IsCut(canvas, x, y)) {
        uint8_t* p = tiles + static_cast<ptrdiff_t>(y) * step + static_cast<ptrdiff_t>(x) * 3;
        p[0] = static_cast<uint8_t>(rgb);
        p[1] = static_cast<uint8_t>(rgb >> 8);
        p[2] = static_cast<uint8_t>(rgb >> 16);
      }
}

// Runs `line(a, b)` over the brick outlines in cutting order: the row lines
// between the top and bottom edges, and the joints, which alternate between
// odd and even columns from one brick row to the next.
template <class Line>
void ForEachOutline(const Point* points, int32_t nx, int32_t ny, Line line) {
  const int32_t across = nx + 1;
  for (int32_t j = 0; j <= ny + 1; ++j)
    for (int32_t k = 0; k < nx; ++k) {
      const Point& p = points[j * across + k];
      if (j >= 1 && j <= ny) line(p, points[j * across + k + 1]);
      if (j <= ny && k >= 1 && k % 2 != j % 2) line(p, points[(j + 1) * across + k]);
    }
}

}  // namespace

MosaicGrid MosaicGridFor(bool field, int32_t width, int32_t height, float tileScale, float jitterFactorX,
                         float jitterFactorY) {
  const double t = tileScale > 0.02f ? tileScale : 0.02f;  // NaN too
  const int32_t fz = field ? 2 : 1;
  const float c = std::max(Narrow(static_cast<double>(0.3f) * fz * height * t), 2.0f);
  MosaicGrid grid;
  // At least one brick and one row: pictures narrower than a cell or lower
  // than a row still get tiled.
  grid.nx = std::max(static_cast<int32_t>(width / static_cast<double>(c)), 1);
  grid.cellWidth = std::max(static_cast<float>(static_cast<double>(width) / grid.nx), 2.0f);
  float r0 = static_cast<float>(static_cast<double>(1.7f) * grid.cellWidth);
  if (field) r0 /= 2;
  grid.ny = std::max(static_cast<int32_t>(height / static_cast<double>(r0)), 1);
  grid.rowHeight = std::max(static_cast<float>(static_cast<double>(height) / grid.ny), 3.0f);
  // A divisor of at least 1 for any factor, negative and huge ones included.
  auto divisor = [](float span, float factor) {
    const double a = 6.0 * factor + 1;
    if (!(a <= span)) return 1;
    const double q = span / a;
    return q >= 1 ? static_cast<int32_t>(std::min(q, kMaxJitter)) : 1;
  };
  grid.jitterX = divisor(grid.cellWidth, jitterFactorX);
  grid.jitterY = divisor(grid.rowHeight, jitterFactorY);
  return grid;
}

TileFloodWork::TileFloodWork(const ImageBuffer& canvas) : width_(canvas.width), height_(canvas.height) {
  if (!HasPixelsOf(&canvas, 4)) return;
  // Through the library's cache of earlier renders' blocks (an aligned block
  // is an image of one row).
  tilesStep_ = static_cast<int32_t>(prim::ImageRowStep(width_, 3));
  tiles_ = CachedOrNewImage(tilesStep_, height_, [&] { return prim::ImageMalloc_8u_C3(width_, height_, &tilesStep_); });
  if (prim::FloodFillBufferSize(WholeSize(canvas), &bufferBytes_) == prim::StatusOk)
    buffer_ = CachedOrNewImage(bufferBytes_, 1, [&] { return prim::AlignedMalloc(bufferBytes_); });
}

TileFloodWork::~TileFloodWork() {
  CacheOrFreeImage(tiles_);
  CacheOrFreeImage(buffer_);
}

bool FloodFillTiles(ImageBuffer* canvas, const MosaicSeed* seeds, int32_t count, TileFloodWork* work) {
  if (!HasPixelsOf(canvas, 4) || !work || !work->Ready() || canvas->width != work->width_ ||
      canvas->height != work->height_ || (count > 0 && !seeds))
    return false;
  const prim::ImageSize size = WholeSize(*canvas);
  uint8_t* tiles = work->tiles_;
  const int32_t step = work->tilesStep_;
  // The copy's seams are black, which stops every fill of a brick's white.
  // A brick flooded black would join them, and a later seed in it would run
  // along every seam into every other black brick: while black bricks are
  // flooded, the seams wear a colour that no seed has.
  if (prim::Copy_8u_AC4C3(canvas->data, canvas->rowBytes, tiles, step, size) != prim::StatusOk) return false;
  const bool blackBrick =
      std::any_of(seeds, seeds + count, [](const MosaicSeed& seed) { return (seed.colour & 0xFFFFFFu) == 0; });
  const uint32_t seamMark = blackBrick ? UnusedColour(seeds, count) : 0;
  if (seamMark) ColourSeams(*canvas, tiles, step, seamMark);
  for (int32_t i = 0; i < count; ++i) {
    int32_t x = Clamp(seeds[i].x, size.width), y = Clamp(seeds[i].y, size.height);
    if (IsCut(*canvas, x, y)) {
      const Point around[] = {{Clamp(x - 1, size.width), y}, {Clamp(x + 1, size.width), y},
                              {x, Clamp(y - 1, size.height)}, {x, Clamp(y + 1, size.height)}};
      const Point* next = std::find_if(std::begin(around), std::end(around),
                                       [&](const Point& p) { return !IsCut(*canvas, p.x, p.y); });
      if (next == std::end(around)) continue;
      x = next->x;
      y = next->y;
    }
    const uint32_t c = seeds[i].colour;
    const uint8_t value[3] = {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c >> 16)};
    prim::FloodFillRegion region;
    if (prim::FloodFill4Connected_8u_C3(tiles, step, size, {x, y}, value, &region, work->buffer_) != prim::StatusOk)
      return false;
  }
  if (seamMark) ColourSeams(*canvas, tiles, step, 0);
  return prim::Copy_8u_C3AC4(tiles, step, canvas->data, canvas->rowBytes, size) == prim::StatusOk;
}

void DrawCutLine(ImageBuffer* canvas, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  if (!HasPixelsOf(canvas, 4)) return;
  WalkLine(x0, y0, x1, y1, canvas->width, canvas->height,
           [canvas](int32_t x, int32_t y) { std::memset(RowOf(*canvas, y) + static_cast<ptrdiff_t>(x) * 4, 0, 4); });
}

uint32_t AverageLineColor(const ImageBuffer& picture, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  if (!HasPixelsOf(&picture, 4)) return 0;
  const auto inside = [&](int32_t x, int32_t y) { return x >= 0 && x < picture.width && y >= 0 && y < picture.height; };
  if (!inside(x0, y0) || !inside(x1, y1)) return 0;
  int64_t sum[3] = {};
  const int64_t count = WalkLine(x0, y0, x1, y1, picture.width, picture.height, [&](int32_t x, int32_t y) {
    const uint8_t* p = RowOf(picture, y) + static_cast<ptrdiff_t>(x) * 4;
    for (int c = 0; c < 3; ++c) sum[c] += p[c];
  });
  uint32_t mean[3];
  for (int c = 0; c < 3; ++c)
    mean[c] = static_cast<uint32_t>(static_cast<float>(static_cast<double>(sum[c]) / static_cast<double>(count)));
  return Rgb(mean[2], mean[1], mean[0]);
}

bool FillCutPixels(ImageBuffer* canvas) {
  if (!HasPixelsOf(canvas, 4)) return false;
  const int32_t w = canvas->width, h = canvas->height;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      if (!IsCut(*canvas, x, y)) continue;
      const Point around[] = {{x, Clamp(y + 1, h)}, {x, Clamp(y - 1, h)}, {Clamp(x + 1, w), y}, {Clamp(x - 1, w), y}};
      int32_t sum[3] = {}, count = 0;
      for (const Point& p : around) {
        if (IsCut(*canvas, p.x, p.y)) continue;
        const uint8_t* n = RowOf(*canvas, p.y) + static_cast<ptrdiff_t>(p.x) * 4;
        for (int c = 0; c < 3; ++c) sum[c] += n[c];
        ++count;
      }
      if (count == 0) continue;
      uint8_t* pixel = RowOf(*canvas, y) + static_cast<ptrdiff_t>(x) * 4;
      for (int c = 0; c < 3; ++c) pixel[c] = static_cast<uint8_t>(std::min(sum[c] / count, 255));
    }
  return true;
}

bool DarkenPixel(ImageBuffer* canvas, int32_t x, int32_t y, float f) {
  if (!HasPixelsOf(canvas, 4) || x < 0 || x >= canvas->width || y < 0 || y >= canvas->height) return false;
  const uint32_t d = static_cast<uint8_t>(static_cast<int32_t>(static_cast<double>(f) * 255));
  uint8_t* pixel = RowOf(*canvas, y) + static_cast<ptrdiff_t>(x) * 4;
  for (int c = 0; c < 3; ++c) pixel[c] = static_cast<uint8_t>((pixel[c] * d) >> 8);
  return true;
}

void DrawSoftLine(ImageBuffer* canvas, double x0, double y0, double x1, double y1) {
  const double dx = x1 - x0, dy = y1 - y0;
  if (dx == 0 && dy == 0) return;
  const bool xMajor = std::fabs(dy) < std::fabs(dx);
  double p0 = xMajor ? x0 : y0, q0 = xMajor ? y0 : x0, p1 = xMajor ? x1 : y1, q1 = xMajor ? y1 : x1;
  if (p1 < p0) {
    std::swap(p0, p1);
    std::swap(q0, q1);
  }
  const double g = (q1 - q0) / (p1 - p0);
  const auto darken = [&](double p, double q, double f) {
    const int32_t pi = static_cast<int32_t>(p), qi = static_cast<int32_t>(q);
    DarkenPixel(canvas, xMajor ? pi : qi, xMajor ? qi : pi, static_cast<float>(f));
  };
  const auto frac = [](double v) { return v - std::floor(v); };

  const double pe = std::floor(p0 + 0.5), qe = q0 + g * (pe - p0), gap = 1 - frac(p0 + 0.5);
  const double qi = std::floor(qe), f = qe - qi;
  darken(pe, qi, f * gap);
  if (!xMajor) darken(pe, qi + 1, gap * (1 - f));

  const double pe2 = std::floor(p1 + 0.5), qe2 = q1 + g * (pe2 - p1), gap2 = 1 - frac(p1 - 0.5);
  const double qi2 = std::floor(qe2), f2 = qe2 - qi2;
  darken(pe2, qi2, f2 * gap2);
  if (!xMajor) darken(pe2, qi2 + 1, gap2 * (1 - f2));

  double q = qe + g;
  for (double p = pe + 1; p < pe2; ++p, q += g) {
    const double qf = std::floor(q);
    darken(p, qf, q - qf);
    darken(p, qf + 1, 1 - (q - qf));
  }
}

bool BuildMosaicTiles(bool field, const ImageBuffer* picture, ImageBuffer* canvas, float tileScale,
                      float jitterFactorX, float jitterFactorY, bool borders, MemoryAllocator* allocator) {
  if (!HasPixelsOf(picture, 4) || !HasPixelsOf(canvas, 4)) return false;
  CrtRandom random(kSeed);
  const int32_t w = std::min(picture->width, canvas->width), h = std::min(picture->height, canvas->height);
  const MosaicGrid grid = MosaicGridFor(field, w, h, tileScale, jitterFactorX, jitterFactorY);
  const int32_t nx = grid.nx, ny = grid.ny, across = nx + 1;
  const double cw = grid.cellWidth, rh = grid.rowHeight;

  // Everything the tiling needs is had before the canvas is touched, so that
  // a refusal leaves it white rather than half cut.
  RawBlock pointBlock(allocator, 8 * static_cast<int64_t>(across) * (ny + 2));
  RawBlock seedBlock(allocator, 12 * ((static_cast<int64_t>(ny) + 3) * (nx + 3) / 2));
  TileFloodWork flood(*canvas);
  Point* points = pointBlock.As<Point>();
  MosaicSeed* seeds = seedBlock.As<MosaicSeed>();
  if (!points || !seeds || !flood.Ready()) return false;
  const auto at = [points, across](int32_t j, int32_t k) -> Point& { return points[j * across + k]; };

  // Jittered points; the outer ones sit on the picture's edges.
  for (int32_t j = 0; j <= ny + 1; ++j)
    for (int32_t k = 0; k <= nx; ++k) {
      int32_t mx = static_cast<int32_t>(0.85f * static_cast<double>(grid.jitterX - random.Rand() % grid.jitterX));
      const int32_t my = random.Rand() % grid.jitterY;
      const int32_t sign = k % 2 != j % 2 ? 1 : -1;
      const int32_t dy = static_cast<int32_t>(static_cast<double>(my * sign) * 0.73f);
      if (k == 0 || k == nx || j == 0 || j == ny + 1) mx = 0;
      int32_t x = static_cast<int32_t>(k * cw + mx);
      int32_t y = static_cast<int32_t>(dy + j * rh - rh / 2);
      if (y < 0 || j == 0) y = 0;
      if (y >= h || j == ny + 1) y = h - 1;
      if (x < 0 || k == 0) x = 0;
      if (x >= w || k == nx) x = w - 1;
      at(j, k) = {x, y};
    }

  // Untangle points that jitter pushed past their neighbours.
  for (int32_t j = 0; j <= ny + 1; ++j)
    for (int32_t k = 0; k < nx; ++k) {
      Point& p = at(j, k);
      if (j > 0) {
        Point& right = at(j, k + 1);
        if (p.x > right.x) {
          const int32_t m = (p.x + right.x) >> 1;
          p.x = m - 1;
          right.x = m + 1;
        }
      }
      if (j <= ny) {
        Point& below = at(j + 1, k);
        if (p.y > below.y || p.y == below.y - 1) {
          const int32_t m = (p.y + below.y) >> 1, mx = (p.x + below.x) >> 1;
          p.y = m - 1;
          below.y = m + 1;
          p.x = below.x = mx;
        }
      }
    }

  ForEachOutline(points, nx, ny, [canvas](const Point& a, const Point& b) { DrawCutLine(canvas, a.x, a.y, b.x, b.y); });

  // One seed in the middle of every brick, coloured from its centre line;
  // the half bricks at the sides average two lines from the picture's edge.
  int32_t seedCount = 0;
  for (int32_t j = 0; j <= ny; ++j)
    for (int32_t k = j % 2; k <= nx; k += 2) {
      const Point& top = at(j, k);
      const Point& bottom = at(j + 1, k);
      MosaicSeed& seed = seeds[seedCount++];
      seed.x = k == 0 ? 0 : k == nx ? w - 1 : (top.x + bottom.x) / 2;
      seed.y = j == 0 ? 0 : j == ny ? h - 1 : (top.y + bottom.y) / 2;
      if (k > 0 && k < nx) {
        seed.colour = AverageLineColor(*picture, top.x, top.y, bottom.x, bottom.y);
      } else {
        const int32_t edge = k == 0 ? 0 : w - 1, inner = k == 0 ? 1 : nx - 1;
        const int32_t yy = (top.y + bottom.y) / 2;
        const Point& a = at(j, inner);
        const Point& b = at(j + 1, inner);
        seed.colour = MeanColour(AverageLineColor(*picture, edge, yy, a.x, a.y),
                                 AverageLineColor(*picture, edge, yy, b.x, b.y));
      }
    }

  if (!FloodFillTiles(canvas, seeds, seedCount, &flood)) return false;
  FillCutPixels(canvas);
  if (borders) {
    ForEachOutline(points, nx, ny, [canvas](const Point& a, const Point& b) { DrawSoftLine(canvas, a.x, a.y, b.x, b.y); });
  }
  return true;
}

}  // namespace tw
