// Span flood fill with an explicit stack in the caller's buffer.
//
// A span is a run of pixels of the seed's colour on one row; it is filled as it
// is found, so a pixel is never found twice and the new value stops every later
// scan. Each stacked span remembers the span on the neighbouring row it was
// found from (its parent): the row ahead, away from the parent, is scanned under
// the whole span, and the parent's row behind only where the span reaches past
// the parent. Every run of the seed's colour becomes exactly one span, and a row
// holds at most (width + 1) / 2 runs, which bounds the stack.
#include "primitives/fill/flood_fill.h"

#include <cstring>

#include "primitives/core/memory.h"

namespace prim {
namespace {

struct FillSpanEntry {
  int32_t y;
  int32_t left, right;               // the span, already filled
  int32_t parentLeft, parentRight;   // the span it was found from
  int32_t direction;                 // row y - direction lies ahead, y + direction behind
};
static_assert(sizeof(FillSpanEntry) == 24, "stack entries are six 32-bit words");

constexpr int64_t kEntryBytes = sizeof(FillSpanEntry);
constexpr int64_t kAlignmentSlack = 32;  // aligning the stack to 8 bytes loses at most 7

// Most spans a region can hold at once: a run per two pixels of every row.
int64_t MaxSpans(ImageSize roi) { return (static_cast<int64_t>(roi.width) + 1) / 2 * roi.height; }

// Above kMaxAllocationBytes when the buffer could not be allocated.
int64_t BufferBytes(ImageSize roi) {
  const int64_t spans = MaxSpans(roi);  // below 2^62: no overflow
  if (spans > (kMaxAllocationBytes - kAlignmentSlack) / kEntryBytes) return kMaxAllocationBytes + 1;
  return spans * kEntryBytes + kAlignmentSlack;
}

class SpanFiller {
 public:
  SpanFiller(uint8_t* image, ptrdiff_t step, ImageSize roi, const uint8_t* oldColour, const uint8_t* newValue)
      : image_(image), step_(step), width_(roi.width) {
    std::memcpy(old_, oldColour, 3);
    std::memcpy(new_, newValue, 3);
  }

  // Fills the run of the old colour through (x, y) and returns its ends.
  void FillSpan(int32_t x, int32_t y, int32_t& left, int32_t& right) {
    Set(x, y);
    left = right = x;
    while (left > 0 && IsOld(left - 1, y)) Set(--left, y);
    while (right + 1 < width_ && IsOld(right + 1, y)) Set(++right, y);
  }

  // Runs the stack from the seed's span; false when the stack would overflow.
  bool Spread(FillSpanEntry* stack, int64_t capacity, FillSpanEntry seedSpan, int32_t height,
              double& area, ImageRect& bounds) {
    stack_ = stack;
    capacity_ = capacity;
    count_ = 0;
    area_ = &area;
    if (!Push(seedSpan)) return false;
    int32_t top = seedSpan.y, bottom = seedSpan.y, leftmost = seedSpan.left, rightmost = seedSpan.right;
    while (count_ > 0) {
      const FillSpanEntry e = stack_[--count_];
      if (e.y < top) top = e.y;
      if (e.y > bottom) bottom = e.y;
      if (e.left < leftmost) leftmost = e.left;
      if (e.right > rightmost) rightmost = e.right;
      const int32_t ahead = e.y - e.direction, behind = e.y + e.direction;
      if (ahead >= 0 && ahead < height && !Scan(ahead, e.left, e.right, e, e.direction)) return false;
      if (!Scan(behind, e.left, e.parentLeft - 1, e, -e.direction)) return false;
      if (!Scan(behind, e.parentRight + 1, e.right, e, -e.direction)) return false;
    }
    bounds = {leftmost, top, rightmost - leftmost + 1, bottom - top + 1};
    return true;
  }

 private:
  uint8_t* Pixel(int32_t x, int32_t y) { return image_ + y * step_ + static_cast<ptrdiff_t>(x) * 3; }
  bool IsOld(int32_t x, int32_t y) {
    const uint8_t* p = Pixel(x, y);
    return p[0] == old_[0] && p[1] == old_[1] && p[2] == old_[2];
  }
  void Set(int32_t x, int32_t y) { std::memcpy(Pixel(x, y), new_, 3); }

  bool Push(const FillSpanEntry& e) {
    if (count_ >= capacity_) return false;
    stack_[count_++] = e;
    return true;
  }

  // Scans row y over [from, to] left to right; each span found is filled and
  // pushed with `parent` as its parent, skipping the pixel after it.
  bool Scan(int32_t y, int32_t from, int32_t to, const FillSpanEntry& parent, int32_t direction) {
    for (int32_t x = from; x <= to; ++x) {
      if (!IsOld(x, y)) continue;
      int32_t a, b;
      FillSpan(x, y, a, b);
      *area_ += b - a + 1;
      if (!Push({y, a, b, parent.left, parent.right, direction})) return false;
      x = b + 1;
    }
    return true;
  }

  uint8_t* image_;
  ptrdiff_t step_;
  int32_t width_;
  uint8_t old_[3], new_[3];
  FillSpanEntry* stack_ = nullptr;
  int64_t capacity_ = 0, count_ = 0;
  double* area_ = nullptr;
};

}  // namespace

namespace generic {

Status FloodFillBufferSize(ImageSize roi, int32_t* size) {
  if (!size) return StatusNullPointer;
  if (roi.width < 1 || roi.height < 1) return StatusSizeError;
  const int64_t bytes = BufferBytes(roi);
  if (bytes > kMaxAllocationBytes) return StatusSizeError;
  *size = static_cast<int32_t>(bytes);
  return StatusOk;
}

Status FloodFill4Connected_8u_C3(uint8_t* image, int32_t step, ImageSize roi, ImagePoint seed,
                                 const uint8_t* newValue, FloodFillRegion* region, void* buffer) {
  if (!image || !region || !buffer || !newValue) return StatusNullPointer;
  if (roi.width < 1 || roi.height < 1 || BufferBytes(roi) > kMaxAllocationBytes) return StatusSizeError;
  if (step < static_cast<int64_t>(roi.width) * 3) return StatusStepError;
  if (seed.x < 0 || seed.x >= roi.width || seed.y < 0 || seed.y >= roi.height) return StatusOutOfRange;

  const uint8_t* seedPixel = image + static_cast<ptrdiff_t>(seed.y) * step + static_cast<ptrdiff_t>(seed.x) * 3;
  if (std::memcmp(seedPixel, newValue, 3) == 0) return StatusOk;
  uint8_t oldColour[3];
  std::memcpy(oldColour, seedPixel, 3);

  SpanFiller filler(image, step, roi, oldColour, newValue);
  int32_t left, right;
  filler.FillSpan(seed.x, seed.y, left, right);
  double area = right - left + 1;
  ImageRect bounds{left, seed.y, right - left + 1, 1};
  if (roi.height > 1) {
    // The stack starts at the buffer's first multiple of 8.
    const uintptr_t start = (reinterpret_cast<uintptr_t>(buffer) + 7) & ~uintptr_t{7};
    FillSpanEntry* stack = reinterpret_cast<FillSpanEntry*>(start);
    const int64_t capacity = (BufferBytes(roi) - static_cast<int64_t>(start - reinterpret_cast<uintptr_t>(buffer))) /
                             kEntryBytes;
    // An empty parent after the span: the row behind is scanned under all of it.
    const FillSpanEntry first{seed.y, left, right, right + 1, right, seed.y == roi.height - 1 ? -1 : 1};
    if (!filler.Spread(stack, capacity, first, roi.height, area, bounds)) return StatusNoMemory;
  }
  region->area = area;
  for (int c = 0; c < 3; ++c) region->value[c] = newValue[c];
  region->rect = bounds;
  return StatusOk;
}

}  // namespace generic
}  // namespace prim
