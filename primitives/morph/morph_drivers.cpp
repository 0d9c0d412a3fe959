// The rectangle and row-runs drivers: kernel choice and work-buffer layout.
#include "primitives/morph/morph_drivers.h"

#include "primitives/morph/running_max_impl.h"
#include "primitives/morph/work_layout.h"

namespace prim {
namespace {

using morph::AlignUp;
using morph::kPointerBytes;
using morph::RowBufferBytes;

// Picks the 8-bit row kernel for a rectangle's row pass. Index 0 is the general kernel, and a
// fixed kernel is taken only when the row is at least twice the rectangle's width.
RowKernel<uint8_t> RectRowKernel(const uint8_t*, int32_t width, int32_t height, int32_t rectWidth) {
  // Fixed kernels widen themselves on small regions only.
  const bool wideEnough = width >= 2 * rectWidth;
  // Pixels are four bytes, so this tests the region's byte count. For example, 100 x 50 pixels
  // give 20000 > 16384 and use the large table, where widths above 15 fall back to index 0; the
  // small table sends them to index 15 instead.
  if (4 * static_cast<int64_t>(width) * height > 16384)
    return MorphKernelTable.rectLarge8u[wideEnough && rectWidth <= 15 ? rectWidth : 0];
  return MorphKernelTable.rectSmall8u[wideEnough ? std::min(rectWidth, 15) : 0];
}
// One float table serves both paths. A width of 16 or more, or a row narrower than twice the
// width, takes the general kernel at index 0.
RowKernel<float> RectRowKernel(const float*, int32_t width, int32_t, int32_t rectWidth) {
  return MorphKernelTable.rows32f[rectWidth < 16 && width >= 2 * rectWidth ? rectWidth : 0];
}
RowKernel<uint8_t> RunsRowKernel(const uint8_t*, int32_t index) { return MorphKernelTable.rowRuns8u[index]; }
RowKernel<float> RunsRowKernel(const float*, int32_t index) { return MorphKernelTable.rows32f[index]; }
ColumnDriver<uint8_t> RectColumnDriver(const uint8_t*, int32_t index) { return MorphKernelTable.columns8u[index]; }
ColumnDriver<float> RectColumnDriver(const float*, int32_t index) { return MorphKernelTable.columns32f[index]; }

// Shrinks a rectangle to what a region of `size` pixels along one axis can
// show: elements cut away would only repeat border pixels.
void ClipToRegion(int32_t size, int32_t& length, int32_t& anchor) {
  // If the anchor lies beyond the last pixel, the leftmost elements are dropped so the anchor
  // lands on size - 1. Size 4, length 10 and anchor 6 become length 7 and anchor 3; the dropped
  // columns x - 6 .. x - 4 all clamp to column 0, which x - 3 already reaches.
  if (anchor > size - 1) {
    length += size - anchor - 1;
    anchor = size - 1;
  }
  // This then limits the elements right of the anchor to size - 1. For example, size 4, length 10
  // and anchor 2 leave length 6.
  if (length - anchor - 1 > size - 1) length = size + anchor;
}

template <class T>
Status RectDriver(const T* src, int32_t srcStep, T* dst, int32_t dstStep, int32_t width, int32_t height,
                  int32_t rectWidth, int32_t rectHeight, int32_t anchorX, int32_t anchorY, void* work) {
  if (!src || !dst || !work) return StatusNullPointer;
  if (height < 1 || width < 1) return StatusSizeError;
  if (rectHeight < 1 || rectWidth < 1) return StatusMaskSizeError;
  if (anchorX < 0 || anchorX >= rectWidth || anchorY < 0 || anchorY >= rectHeight) return StatusAnchorError;
  const int64_t rowBytes = 4 * static_cast<int64_t>(sizeof(T)) * width;
  for (const int32_t step : {srcStep, dstStep}) {
    if (step < rowBytes) return StatusStepError;
    if (sizeof(T) == 4 && step % 4) return StatusStepNotMultipleOf4;
  }

  // Clipping may lower rectHeight below this value, but the ring and spare buffers below are laid
  // out for the unclipped height.
  const int32_t ringHeight = rectHeight;  // the work buffer was sized for it
  ClipToRegion(width, rectWidth, anchorX);
  ClipToRegion(height, rectHeight, anchorY);

  const RowKernel<T> kernel = RectRowKernel(src, width, height, rectWidth);
  // The paired column drivers need at least twice the rectangle's height in rows. They use
  // rectHeight + 1 row buffers, while the general driver uses 2 * ringHeight.
  const bool pairs = height >= 2 * rectHeight && (rectHeight == 1 || rectHeight == 3 || rectHeight == 5);
  const ColumnDriver<T> driver = RectColumnDriver(src, pairs ? rectHeight : 0);
  const int32_t n = pairs ? rectHeight + 1 : 2 * ringHeight;

  // Ring of 4 * ringHeight entries, then the row buffers from a multiple of 32.
  // Entries i and n + i name buffer i; further entries name spare buffers (the
  // 5-row driver's scratch row is entry 2 * 5 + 2).
  T** ring = AlignUp<T*>(work, alignof(T*));
  uint8_t* buffers = AlignUp<uint8_t>(reinterpret_cast<uint8_t*>(ring) + 4 * kPointerBytes * ringHeight, 32);
  const int64_t stride = RowBufferBytes(width, sizeof(T));
  // Because the list is doubled, ring[i + k] with i and k below n names buffer (i + k) mod n
  // without a wrap test.
  for (int32_t i = 0; i < n; ++i)
    ring[i] = ring[n + i] = reinterpret_cast<T*>(buffers + i * stride);
  // Only the paired drivers reach this loop. With rectHeight 3 (n = 4, ringHeight 3), entries 8
  // and 9 get spare buffers 4 and 5; for the general driver, 2n already equals 4 * ringHeight.
  for (int32_t e = 2 * n, b = n; e < 4 * ringHeight && b < 2 * ringHeight; ++e, ++b)
    ring[e] = reinterpret_cast<T*>(buffers + b * stride);

  driver(src, srcStep, dst, dstStep, width, height, 4, rectWidth, rectHeight, anchorX, anchorY, kernel, ring);
  return StatusOk;
}

template <class T>
Status RowRunsDriver(const T* src, int32_t srcStep, T* dst, int32_t dstStep, int32_t width, int32_t height,
                     const MorphDecomposition* runs, void* work,
                     void (*combine)(const T*, int32_t, T*, int32_t, int32_t, int32_t, int32_t,
                                     const MorphDecomposition*, const RowKernel<T>*, T**, int32_t)) {
  // n counts distinct run lengths and never exceeds the box height B, so the B-entry kernel list
  // has room for them.
  const int32_t B = runs->boxHeight, n = runs->lengthCount;
  const int32_t* lengths = runs->Lengths();

  // Kernel list (room for B entries), ring of 4B entries, then B slots of one
  // row buffer per distinct length, from a multiple of 32.
  auto* kernels = AlignUp<RowKernel<T>>(work, alignof(RowKernel<T>));
  for (int32_t k = 0; k < n; ++k) {
    const int32_t L = lengths[k];
    // There is one kernel per distinct length, in longest-first order. The fixed kernel of length
    // L is used when L < 16 and the row holds at least 2L pixels; otherwise the general kernel at
    // index 0 is used.
    kernels[k] = RunsRowKernel(src, width < 2 * L || L >= 16 ? 0 : L);
  }
  T** ring = AlignUp<T*>(reinterpret_cast<uint8_t*>(kernels) + kPointerBytes * B, alignof(T*));
  uint8_t* slots = AlignUp<uint8_t>(reinterpret_cast<uint8_t*>(ring) + 4 * kPointerBytes * B, 32);
  const int64_t stride = RowBufferBytes(width, sizeof(T));
  // Slot i holds n row buffers spaced stride bytes apart. The combiner receives stride so it can
  // reach the buffer for each length within a slot.
  auto slot = [&](int32_t i) { return reinterpret_cast<T*>(slots + i * n * stride); };
  // Entries 0 .. B - 2 name slot 0, and entries B - 1 + i and 2B - 1 + i name slot i. With B = 3,
  // slot 0 sits at entries 0-2 and 5, slot 1 at 3 and 6, and slot 2 at 4 and 7.
  for (int32_t e = 0; e < B - 1; ++e) ring[e] = slot(0);
  for (int32_t i = 0; i < B; ++i) ring[B - 1 + i] = ring[2 * B - 1 + i] = slot(i);

  combine(src, srcStep, dst, dstStep, width, height, 4, runs, kernels, ring, static_cast<int32_t>(stride));
  return StatusOk;
}

}  // namespace

Status MorphRectDriver_8u_C4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                             int32_t width, int32_t height, int32_t rectWidth, int32_t rectHeight,
                             int32_t anchorX, int32_t anchorY, void* work) {
  return RectDriver(src, srcStep, dst, dstStep, width, height, rectWidth, rectHeight, anchorX, anchorY, work);
}
Status MorphRectDriver_32f_C4(const float* src, int32_t srcStep, float* dst, int32_t dstStep,
                              int32_t width, int32_t height, int32_t rectWidth, int32_t rectHeight,
                              int32_t anchorX, int32_t anchorY, void* work) {
  return RectDriver(src, srcStep, dst, dstStep, width, height, rectWidth, rectHeight, anchorX, anchorY, work);
}

Status MorphRowRunsDriver_8u_C4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                                int32_t width, int32_t height, const MorphDecomposition* runs,
                                void* work) {
  return RowRunsDriver(src, srcStep, dst, dstStep, width, height, runs, work, MorphRowRunsCombine_8u_C4);
}
Status MorphRowRunsDriver_32f_C4(const float* src, int32_t srcStep, float* dst, int32_t dstStep,
                                 int32_t width, int32_t height, const MorphDecomposition* runs,
                                 void* work) {
  return RowRunsDriver(src, srcStep, dst, dstStep, width, height, runs, work, MorphRowRunsCombine_32f_C4);
}

}  // namespace prim
