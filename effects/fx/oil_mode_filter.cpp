// "Oil"'s mode filter: every pixel takes the colour of the most frequent
// brightness around it, which flattens the picture into dabs.
#include <algorithm>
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

// The area both forms fill, or nothing when the window does not fit.
struct ModeArea {
  int32_t width = 0, height = 0;
  int64_t window = 0;  // pixels in one window
};

ModeArea AreaOf(const ImageBuffer* padded, const ImageBuffer* dst, int32_t halfWidth, int32_t halfHeight) {
  ModeArea area;
  if (!HasPixelsOf(padded, 4) || !HasPixelsOf(dst, 4) || halfWidth < 0 || halfHeight < 0) return area;
  const int64_t w = std::min<int64_t>(dst->width, padded->width - 2 * int64_t{halfWidth});
  const int64_t h = std::min<int64_t>(dst->height, padded->height - 2 * int64_t{halfHeight});
  if (w < 1 || h < 1) return area;
  area.width = static_cast<int32_t>(w);
  area.height = static_cast<int32_t>(h);
  area.window = (2 * int64_t{halfWidth} + 1) * (2 * int64_t{halfHeight} + 1);
  return area;
}

}  // namespace

bool OilModeFilterLiteral(const ImageBuffer* padded, ImageBuffer* dst, int32_t halfWidth, int32_t halfHeight,
                          MemoryAllocator* allocator) {
  const ModeArea area = AreaOf(padded, dst, halfWidth, halfHeight);
  if (area.window == 0) return false;
  // The distinct brightnesses of one window, their first colours and counts.
  IntBlock values(allocator, area.window), colours(allocator, area.window), counts(allocator, area.window);
  if (!values.data() || !colours.data() || !counts.data()) return false;
  for (int32_t y = 0; y < area.height; ++y) {
    uint8_t* out = RowOf(*dst, y);
    for (int32_t x = 0; x < area.width; ++x) {
      int32_t distinct = 0, best = 0, highest = 0;
      for (int32_t j = 0; j <= 2 * halfHeight; ++j) {
        const uint8_t* row = RowOf(*padded, y + j);
        for (int32_t i = 0; i <= 2 * halfWidth; ++i) {
          const uint8_t* p = row + static_cast<ptrdiff_t>(x + i) * 4;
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

// The same result from a brightness plane and a histogram that slides along
// each row. Of the brightnesses with the highest count, the one that reached
// it first is the one whose last pixel in the window comes first in row
// order; short scans of the window's brightness bytes find it and its first
// pixel.
bool OilModeFilter(const ImageBuffer* padded, ImageBuffer* dst, int32_t halfWidth, int32_t halfHeight,
                   MemoryAllocator* allocator) {
  const ModeArea area = AreaOf(padded, dst, halfWidth, halfHeight);
  if (area.window == 0) return false;
  const int32_t winW = 2 * halfWidth + 1, winH = 2 * halfHeight + 1;
  const int32_t planeW = area.width + 2 * halfWidth, planeH = area.height + 2 * halfHeight;
  // count, seen and touched per brightness, then how many brightnesses hold
  // each count (0..window).
  IntBlock tables(allocator, 3 * 256 + area.window + 1);
  IntBlock planeBlock(allocator, (int64_t{planeW} * planeH + 3) / 4);
  if (!tables.data() || !planeBlock.data()) return false;
  int32_t* count = tables.data();
  int32_t* seen = count + 256;
  int32_t* touched = seen + 256;
  int32_t* holding = touched + 256;
  uint8_t* plane = reinterpret_cast<uint8_t*>(planeBlock.data());
  for (int32_t y = 0; y < planeH; ++y) {
    const uint8_t* row = RowOf(*padded, y);
    uint8_t* to = plane + static_cast<ptrdiff_t>(y) * planeW;
    for (int32_t x = 0; x < planeW; ++x) to[x] = static_cast<uint8_t>(Brightness(row + static_cast<ptrdiff_t>(x) * 4));
  }
  std::fill(seen, seen + 256, 0);

  for (int32_t y = 0; y < area.height; ++y) {
    const uint8_t* top = plane + static_cast<ptrdiff_t>(y) * planeW;
    std::fill(count, count + 256, 0);
    std::fill(holding, holding + area.window + 1, 0);
    int32_t highest = 0;
    auto add = [&](int32_t b) {
      const int32_t c = ++count[b];
      --holding[c - 1];
      ++holding[c];
      highest = std::max(highest, c);
    };
    auto remove = [&](int32_t b) {
      const int32_t c = count[b]--;
      --holding[c];
      ++holding[c - 1];
      if (c == highest && holding[c] == 0) --highest;
    };
    for (int32_t j = 0; j < winH; ++j)
      for (int32_t i = 0; i < winW; ++i) add(top[static_cast<ptrdiff_t>(j) * planeW + i]);

    uint8_t* out = RowOf(*dst, y);
    for (int32_t x = 0; x < area.width; ++x) {
      const uint8_t* window = top + x;
      // Among several brightnesses of the highest count, the winner is the
      // one met last when the window is read backwards.
      const bool alone = holding[highest] == 1;
      int32_t target = -1;
      if (!alone) {
        int32_t missing = holding[highest], touchedCount = 0;
        for (int32_t j = winH - 1; j >= 0 && target < 0; --j) {
          const uint8_t* row = window + static_cast<ptrdiff_t>(j) * planeW;
          for (int32_t i = winW - 1; i >= 0; --i) {
            const int32_t b = row[i];
            if (count[b] != highest || seen[b]) continue;
            seen[b] = 1;
            touched[touchedCount++] = b;
            if (--missing == 0) {
              target = b;
              break;
            }
          }
        }
        for (int32_t t = 0; t < touchedCount; ++t) seen[touched[t]] = 0;
      }
      // Its colour is that of its first pixel.
      int32_t winner = -1;
      for (int32_t j = 0; j < winH && winner < 0; ++j) {
        const uint8_t* row = window + static_cast<ptrdiff_t>(j) * planeW;
        for (int32_t i = 0; i < winW; ++i) {
          const int32_t b = row[i];
          if (alone ? count[b] == highest : b == target) {
            winner = j * winW + i;
            break;
          }
        }
      }
      const uint8_t* colour = RowOf(*padded, y + winner / winW) + static_cast<ptrdiff_t>(x + winner % winW) * 4;
      std::memcpy(out + static_cast<ptrdiff_t>(x) * 4, colour, 4);

      if (x + 1 < area.width) {
        for (int32_t j = 0; j < winH; ++j) {
          const uint8_t* row = top + static_cast<ptrdiff_t>(j) * planeW;
          remove(row[x]);
          add(row[x + winW]);
        }
      }
    }
  }
  return true;
}

}  // namespace tw
