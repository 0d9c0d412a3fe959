// The dilation entries: argument checks, placement of a rectangle that lies on
// one side of its anchor, evaluation by mask class, and the element-by-element
// evaluation of general masks.
#include "primitives/copy/copy.h"
#include "primitives/core/memory.h"
#include "primitives/morph/morph.h"
#include "primitives/morph/morph_drivers.h"
#include "primitives/morph/running_max_impl.h"

namespace prim {
namespace {

using morph::kPixel;
using morph::RowAt;

// What differs between the 8-bit and the float path.
template <class T>
struct Element;

template <>
struct Element<uint8_t> {
  static constexpr int32_t kTypeCode = kMorphType8u;
  static constexpr uint8_t kStart = 0;  // start of the direct border columns
  static Status PadCopy(const uint8_t* src, int32_t srcStep, int32_t width, int32_t height, uint8_t* dst,
                        int32_t dstStep, int32_t dstWidth, int32_t dstHeight, int32_t top, int32_t left) {
    return CopyWithEdgePadding_8u_C4(src, srcStep, {width, height}, dst, dstStep, {dstWidth, dstHeight}, top, left);
  }
  static void CopyBlock(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, ImageSize size) {
    for (int32_t r = 0; r < size.height; ++r)
      CopyBytes(RowAt(src, srcStep, r), RowAt(dst, dstStep, r), kPixel * size.width);
  }
  static constexpr auto MaskMaxRow = MaskMaxRow_8u_C4;
  static constexpr auto RectDriver = MorphRectDriver_8u_C4;
  static constexpr auto RowRunsDriver = MorphRowRunsDriver_8u_C4;
  static constexpr auto ReplicateBlockEdges = ReplicateBlockEdges_8u_C4;
};

template <>
struct Element<float> {
  static constexpr int32_t kTypeCode = kMorphType32f;
  static constexpr float kStart = -3.4028234663852886e+38f;  // the lowest finite float
  static constexpr auto PadCopy = CopyWithEdgePadding_32f_C4;
  static void CopyBlock(const float* src, int32_t srcStep, float* dst, int32_t dstStep, ImageSize size) {
    Copy_32s_C4(reinterpret_cast<const int32_t*>(src), srcStep, reinterpret_cast<int32_t*>(dst), dstStep, size);
  }
  static constexpr auto MaskMaxRow = MaskMaxRow_32f_C4;
  static constexpr auto RectDriver = MorphRectDriver_32f_C4;
  static constexpr auto RowRunsDriver = MorphRowRunsDriver_32f_C4;
  static constexpr auto ReplicateBlockEdges = ReplicateBlockEdges_32f_C4;
};

// Element-by-element evaluation of a general mask on a w x h region. Output
// rows whose window leaves the region at the top or bottom (or every row, for a
// region narrower or lower than the mask) come from padded copies of the
// source in the work buffer; the other rows read the source directly, their
// border columns computed with clamped columns.
template <class T>
void DilateByElements(const T* src, int32_t srcStep, T* dst, int32_t dstStep, int32_t w, int32_t h,
                      MorphState* state) {
  using E = Element<T>;
  const uint8_t* mask = state->Mask();
  const int32_t W = state->width, H = state->height, ax = state->anchorX, ay = state->anchorY;
  const int32_t R = state->right, D = state->bottom, P = state->paddedRowLength;
  T* pad = static_cast<T*>(state->Work());
  const int32_t padWidth = w + W - 1;
  auto padded = [&](int32_t r) { return RowAt(pad, P, r); };
  auto out = [&](int32_t r) { return RowAt(dst, dstStep, r); };

  if (h < H) {
    E::PadCopy(src, srcStep, w, h, pad, P, padWidth, h + H - 1, ay, ax);
    for (int32_t r = 0; r < h; ++r) E::MaskMaxRow(padded(r), P, out(r), w, mask, W, H);
    return;
  }
  if (w < W) {
    // Bands of up to H rows; rows that would lie below the region are replicated.
    for (int32_t y0 = 0; y0 < h; y0 += H) {
      const int32_t m = std::min(H, h - y0);
      const bool first = y0 == 0;
      int32_t rows = first ? H + D : H + m - 1;
      rows -= std::max(0, y0 + m - (h - D));
      E::PadCopy(RowAt(src, srcStep, first ? 0 : y0 - ay), srcStep, w, rows, pad, P, padWidth,
                 H + m - 1, first ? ay : 0, ax);
      for (int32_t i = 0; i < m; ++i) E::MaskMaxRow(padded(i), P, out(y0 + i), w, mask, W, H);
    }
    return;
  }
  if (ay > 0) {  // top rows from the first H - 1 source rows
    E::PadCopy(src, srcStep, w, H - 1, pad, P, padWidth, ay + H - 1, ay, ax);
    for (int32_t r = 0; r < ay; ++r) E::MaskMaxRow(padded(r), P, out(r), w, mask, W, H);
  }
  if (D > 0) {  // bottom rows from the last H - 1 source rows
    E::PadCopy(RowAt(src, srcStep, h - H + 1), srcStep, w, H - 1, pad, P, padWidth, H - 1 + D, 0, ax);
    for (int32_t r = h - D; r < h; ++r) E::MaskMaxRow(padded(r - (h - D)), P, out(r), w, mask, W, H);
  }
  for (int32_t y = ay; y < h - D; ++y) {
    const T* top = RowAt(src, srcStep, y - ay);  // source row under mask row 0
    T* o = out(y);
    // Left columns: mask columns left of the region read column 0.
    for (int32_t x = 0; x < ax; ++x) {
      T acc[kPixel] = {E::kStart, E::kStart, E::kStart, E::kStart};
      for (int32_t j = 0; j < H; ++j) {
        const T* s = RowAt(top, srcStep, j);
        const uint8_t* m = mask + static_cast<int64_t>(j) * W;
        for (int32_t k = 0; k < W; ++k)
          if (m[k]) morph::TakeMaxPixel(acc, s + kPixel * std::max(0, x + k - ax));
      }
      morph::CopyPixel(acc, o + kPixel * x);
    }
    // Right columns: the mirror image, the clamped column first.
    for (int32_t l = 0; l < R; ++l) {
      const int32_t x = w - 1 - l;
      T acc[kPixel] = {E::kStart, E::kStart, E::kStart, E::kStart};
      for (int32_t j = 0; j < H; ++j) {
        const T* s = RowAt(top, srcStep, j);
        const uint8_t* m = mask + static_cast<int64_t>(j) * W;
        for (int32_t k = ax + l + 1; k < W; ++k)
          if (m[k]) {
            morph::TakeMaxPixel(acc, s + kPixel * (w - 1));
            break;
          }
        for (int32_t k = ax + l; k >= 0; --k)
          if (m[k]) morph::TakeMaxPixel(acc, s + kPixel * (x + k - ax));
      }
      morph::CopyPixel(acc, o + kPixel * x);
    }
    E::MaskMaxRow(top, srcStep, o + kPixel * ax, w - W + 1, mask, W, H);
  }
}

// Where a rectangle lies wholly on one side of its anchor along an axis, the
// outputs beyond the evaluated block only see the region's border and equal the
// block's nearest edge pixel: the block is evaluated with the anchor on the
// rectangle's edge and the rest filled by replication.
struct Placement {
  int32_t sourceShift = 0;  // the source start moves this far along the axis
  int32_t before = 0;       // the destination start moves this far (rows or columns to fill before)
  int32_t size;             // evaluated size
  int32_t anchor;           // kernel anchor
  bool fill = false;
};

Placement Place(int32_t regionSize, int32_t boxSize, int32_t anchor) {
  Placement p;
  p.size = regionSize;
  p.anchor = anchor;
  if (anchor < 0) {
    const int32_t s = std::max(anchor, 1 - regionSize);
    p.sourceShift = -s;
    p.size = regionSize + s;
    p.anchor = 0;
    p.fill = true;
  } else if (anchor > boxSize - 1) {
    p.before = std::min(regionSize - 1, anchor - boxSize + 1);
    p.size = regionSize - p.before;
    p.anchor = boxSize - 1;
    p.fill = true;
  }
  return p;
}

template <class T>
Status Dilate(const T* src, int32_t srcStep, T* dst, int32_t dstStep, ImageSize roiSize,
              int32_t borderType, MorphState* state) {
  using E = Element<T>;
  if (!src || !dst || !state) return StatusNullPointer;
  const int32_t w = roiSize.width, h = roiSize.height;
  if (w < 1 || h < 1) return StatusSizeError;
  const int64_t rowBytes = kPixel * static_cast<int64_t>(sizeof(T)) * w;
  if (srcStep < rowBytes || dstStep < rowBytes) return StatusStepError;
  if (sizeof(T) == 4 && (srcStep % 4 || dstStep % 4)) return StatusStepNotMultipleOf4;
  if (borderType != 1) return StatusBadArgument;
  if (state->elementType != E::kTypeCode) return StatusContextMismatch;
  if (w > state->roiWidth) return StatusSizeError;

  switch (state->maskClass) {
    case MorphClassRowRuns:
      return E::RowRunsDriver(src, srcStep, dst, dstStep, w, h, state->Decomposition(), state->Work());
    case MorphClassGeneral:
      DilateByElements(src, srcStep, dst, dstStep, w, h, state);
      return StatusOk;
    default:
      break;
  }
  // Rectangle or empty mask: evaluate a block, then fill around it if needed.
  const Placement across = Place(w, state->width, state->anchorX);
  const Placement down = Place(h, state->height, state->anchorY);
  const T* from = RowAt(src, srcStep, down.sourceShift) + kPixel * across.sourceShift;
  T* to = RowAt(dst, dstStep, down.before) + kPixel * across.before;
  Status status = StatusOk;
  if (state->maskClass == MorphClassRectangle)
    status = E::RectDriver(from, srcStep, to, dstStep, across.size, down.size, state->width,
                           state->height, across.anchor, down.anchor, state->Work());
  else
    E::CopyBlock(from, srcStep, to, dstStep, {across.size, down.size});
  if (status == StatusOk && (across.fill || down.fill))
    status = E::ReplicateBlockEdges(to, dstStep, across.size, down.size, w, h, down.before, across.before);
  return status;
}

}  // namespace

namespace generic {

Status Dilate_8u_C4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                    ImageSize roiSize, int32_t borderType, MorphState* state) {
  return Dilate(src, srcStep, dst, dstStep, roiSize, borderType, state);
}

Status Dilate_32f_C4(const float* src, int32_t srcStep, float* dst, int32_t dstStep,
                     ImageSize roiSize, int32_t borderType, MorphState* state) {
  return Dilate(src, srcStep, dst, dstStep, roiSize, borderType, state);
}

}  // namespace generic
}  // namespace prim
