/*
 * Builds edge-replicated copies of source rows for each vertical strip of the median's
 * destination, in a ring of 2 radiusY + 2 slots (fewer on short images) that Row fills top to
 * bottom on demand. When filtering in place over several strips, StartStrip must run before each
 * strip is written. It swaps in the saved band for this strip and saves the one the next strip
 * needs, so Original reads columns left of the strip from that band.
 */
#include "primitives/filter/median_rows.h"

#include <cstring>
#include <utility>

#include "primitives/core/memory.h"

namespace prim::filter_detail {
namespace {

uint8_t* Allocate(int64_t bytes) { return static_cast<uint8_t*>(TakeWorkMemory(bytes)); }

}  // namespace

ReplicatedRows::ReplicatedRows(const uint8_t* src, ptrdiff_t srcStep, ImageSize srcSize, bool inPlace,
                               int32_t radiusX, int32_t radiusY, int32_t stripWidth)
    : src_(src), srcStep_(srcStep), size_(srcSize), inPlace_(inPlace), radiusX_(radiusX), radiusY_(radiusY) {
  // Rows a window column spans, and the row that just left it.
  slots_ = std::min<int64_t>(2 * static_cast<int64_t>(radiusY) + 2, srcSize.height);
  // A slot holds the strip plus radiusX pixels each side, four bytes a pixel, rounded up to 16: a
  // 64-wide strip with radiusX 3 needs 280, so 288 bytes.
  slotBytes_ = ((std::min(stripWidth, srcSize.width) + 2 * static_cast<int64_t>(radiusX)) * 4 + 15) / 16 * 16;
  // Leaves ring_ null, so Ready reports failure.
  if (slotBytes_ > kMaxAllocationBytes) return;
  ring_ = Allocate(slots_ * slotBytes_);
  if (inPlace && srcSize.width > stripWidth && radiusX > 0) {
    // Only the radiusX columns left of a strip are reached by its windows after earlier strips
    // wrote them.
    bandStep_ = static_cast<ptrdiff_t>(std::min(radiusX, srcSize.width)) * 4;
    band_ = Allocate(static_cast<int64_t>(bandStep_) * srcSize.height);
    pending_ = Allocate(static_cast<int64_t>(bandStep_) * srcSize.height);
  } else {
    inPlace_ = false;  // no strip reads what another has written
  }
}

ReplicatedRows::~ReplicatedRows() {
  GiveWorkMemory(ring_);
  GiveWorkMemory(band_);
  GiveWorkMemory(pending_);
}

void ReplicatedRows::StartStrip(int32_t x, int32_t width) {
  x_ = x;
  width_ = width;
  next_ = 0;
  if (!inPlace_) return;
  std::swap(band_, pending_);
  bandX_ = pendingX_;
  // Set before saving the pending band, so that copy still reads originals where a strip is
  // narrower than radiusX.
  bandEnd_ = x;
  const int32_t end = x + width;
  if (end < size_.width) {
    pendingX_ = std::max(0, end - radiusX_);
    for (int32_t a = 0; a < size_.height; ++a)
      CopyOriginal(a, pendingX_, end, pending_ + static_cast<ptrdiff_t>(a) * bandStep_);
  }
}

void ReplicatedRows::CopyOriginal(int32_t a, int32_t from, int32_t to, uint8_t* out) const {
  const int32_t middle = std::clamp(bandEnd_, from, to);
  if (middle > from) std::memcpy(out, Original(a, from), static_cast<size_t>(middle - from) * 4);
  if (to > middle) std::memcpy(out + static_cast<ptrdiff_t>(middle - from) * 4, Original(a, middle),
                               static_cast<size_t>(to - middle) * 4);
}

void ReplicatedRows::CopyRow(int32_t a) {
  uint8_t* out = ring_ + (a % slots_) * slotBytes_;
  // Source columns first - radiusX .. last + radiusX, clamped to the picture.
  const int64_t first = static_cast<int64_t>(x_) - radiusX_;
  const int64_t end = static_cast<int64_t>(x_) + width_ + radiusX_;
  const int32_t from = static_cast<int32_t>(std::max<int64_t>(first, 0));
  const int32_t to = static_cast<int32_t>(std::min<int64_t>(end, size_.width));
  const auto replicate = [&](int32_t x, int64_t count) {
    if (count <= 0) return;
    const uint8_t* pixel = Original(a, x);
    for (int64_t i = 0; i < count; ++i, out += 4) std::memcpy(out, pixel, 4);
  };
  // With x_ 0 and radiusX 2, first is -2, so pixel 0 is copied twice.
  replicate(0, from - first);
  CopyOriginal(a, from, to, out);
  out += static_cast<ptrdiff_t>(to - from) * 4;
  replicate(size_.width - 1, end - to);
}

}  // namespace prim::filter_detail
