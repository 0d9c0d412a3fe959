// The 8-bit running-maximum kernels, column drivers and row-runs combiner.
#include "primitives/morph/running_max_impl.h"

namespace prim {

using morph::RunMaxRowFixed;
using morph::RunMaxRowWidenedByOne;

// Same scheme as the float general kernel. For example, length 70 with anchor 10 gives 63-pixel
// windows with anchor 10, then a single right round of 7.
void RunMaxRow_8u_C4(const uint8_t* src, uint8_t* dst, int32_t width, int32_t length, int32_t anchor) {
  morph::RunMaxRowGeneral(src, dst, width, length, anchor);
}
// A one-pixel window: a plain copy of 4 * width bytes.
void RunMaxRow1_8u_C4(const uint8_t* src, uint8_t* dst, int32_t width, int32_t, int32_t) {
  CopyVectorChecked(src, dst, 4 * width);
}
// One output per group: the maximum of columns p and p + 1.
void RunMaxRow2_8u_C4(const uint8_t* src, uint8_t* dst, int32_t width, int32_t, int32_t anchor) {
  RunMaxRowFixed<uint8_t, 2>(src, dst, width, anchor);
}
void RunMaxRow3_8u_C4(const uint8_t* src, uint8_t* dst, int32_t width, int32_t, int32_t anchor) {
  RunMaxRowFixed<uint8_t, 3>(src, dst, width, anchor);
}
void RunMaxRow4_8u_C4(const uint8_t* src, uint8_t* dst, int32_t width, int32_t, int32_t anchor) {
  RunMaxRowFixed<uint8_t, 4>(src, dst, width, anchor);
}
// Two outputs per group, sharing columns p + 1 .. p + 4 and adding column p or column p + 5.
void RunMaxRow5_8u_C4(const uint8_t* src, uint8_t* dst, int32_t width, int32_t, int32_t anchor) {
  RunMaxRowFixed<uint8_t, 5>(src, dst, width, anchor);
}
void RunMaxRow6_8u_C4(const uint8_t* src, uint8_t* dst, int32_t width, int32_t, int32_t anchor) {
  RunMaxRowFixed<uint8_t, 6>(src, dst, width, anchor);
}

// The kernels of 7 to 13 also serve the even length above their own.
template <int N>
void RunMaxRowOddOrNext(const uint8_t* src, uint8_t* dst, int32_t width, int32_t length, int32_t anchor) {
  // Any length other than N is handled as N + 1. For example, with N = 7, length 8 and anchor 3,
  // the 7-pixel result covers x - 3 .. x + 3, and taking the maximum with the next output reaches
  // x + 4. An anchor of 7 instead shifts the windows ending at each column one place right.
  if (length == N)
    RunMaxRowFixed<uint8_t, N>(src, dst, width, anchor);
  else
    RunMaxRowWidenedByOne<uint8_t, N>(src, dst, width, anchor);
}
void RunMaxRow7_8u_C4(const uint8_t* src, uint8_t* dst, int32_t width, int32_t length, int32_t anchor) {
  RunMaxRowOddOrNext<7>(src, dst, width, length, anchor);
}
void RunMaxRow9_8u_C4(const uint8_t* src, uint8_t* dst, int32_t width, int32_t length, int32_t anchor) {
  RunMaxRowOddOrNext<9>(src, dst, width, length, anchor);
}
void RunMaxRow11_8u_C4(const uint8_t* src, uint8_t* dst, int32_t width, int32_t length, int32_t anchor) {
  RunMaxRowOddOrNext<11>(src, dst, width, length, anchor);
}
void RunMaxRow13_8u_C4(const uint8_t* src, uint8_t* dst, int32_t width, int32_t length, int32_t anchor) {
  RunMaxRowOddOrNext<13>(src, dst, width, length, anchor);
}

// Also every length above 15: the 15-pixel result widened.
void RunMaxRow15_8u_C4(const uint8_t* src, uint8_t* dst, int32_t width, int32_t length, int32_t anchor) {
  // A 15-pixel window allows anchors 0 .. 14 only, so a larger anchor is capped here and restored
  // by widening.
  RunMaxRowFixed<uint8_t, 15>(src, dst, width, std::min(anchor, 14));
  // For example, length 20 with anchor 17: a left round of 3 gives 18 pixels with anchor 17, then
  // a right round of 2 gives 20.
  if (length > 15) morph::WidenRuns(dst, width, 15, anchor, length);
}

// Any rectangle height, with a ring of 2 * rectHeight rows; a height of 1 goes row by row.
void RunMaxColumns_8u_C4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                         int32_t width, int32_t height, int32_t channels, int32_t rectWidth,
                         int32_t rectHeight, int32_t anchorX, int32_t anchorY,
                         RowKernel<uint8_t> kernel, uint8_t** ring) {
  morph::RunMaxColumnsGeneral(src, srcStep, dst, dstStep, width, height, channels, rectWidth,
                              rectHeight, anchorX, anchorY, kernel, ring);
}
// Rows go through the kernel straight into dst, with no ring.
void RunMaxColumns1_8u_C4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                          int32_t width, int32_t height, int32_t, int32_t rectWidth, int32_t,
                          int32_t anchorX, int32_t, RowKernel<uint8_t> kernel, uint8_t**) {
  morph::RunMaxColumnsOne(src, srcStep, dst, dstStep, width, height, rectWidth, anchorX, kernel);
}
// Three rows: a ring of 4 and two outputs per step, sharing rows p + 1 and p + 2.
void RunMaxColumns3_8u_C4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                          int32_t width, int32_t height, int32_t channels, int32_t rectWidth, int32_t,
                          int32_t anchorX, int32_t anchorY, RowKernel<uint8_t> kernel, uint8_t** ring) {
  morph::RunMaxColumnsPairs<uint8_t, 3>(src, srcStep, dst, dstStep, width, height, channels,
                                        rectWidth, anchorX, anchorY, kernel, ring);
}
// Five rows: a ring of 6 plus scratch ring[12], which carries the newer pair into the next step.
void RunMaxColumns5_8u_C4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                          int32_t width, int32_t height, int32_t channels, int32_t rectWidth, int32_t,
                          int32_t anchorX, int32_t anchorY, RowKernel<uint8_t> kernel, uint8_t** ring) {
  morph::RunMaxColumnsPairs<uint8_t, 5>(src, srcStep, dst, dstStep, width, height, channels,
                                        rectWidth, anchorX, anchorY, kernel, ring);
}

// Bytes are always order-free, so a run is built from the next shorter one wherever it nests. For
// example, length 7 with anchor 3 comes from length 5 with anchor 2: s1 = -1 and s2 = 1, so dst[x]
// = max(shorter[x - 1], shorter[x + 1]), which covers x - 3 .. x + 3.
void MorphRowRunsCombine_8u_C4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                               int32_t width, int32_t height, int32_t channels,
                               const MorphDecomposition* runs, const RowKernel<uint8_t>* kernels,
                               uint8_t** ring, int32_t stride) {
  morph::RowRunsCombine(src, srcStep, dst, dstStep, width, height, channels, runs, kernels, ring, stride);
}

// A null pointer gives StatusNullPointer, and a length below 1 gives StatusSizeError. Otherwise
// each srcDst byte becomes the larger of the pair.
Status MaxEveryInPlace_8u(const uint8_t* src, uint8_t* srcDst, int32_t length) {
  if (!src || !srcDst) return StatusNullPointer;
  if (length < 1) return StatusSizeError;
  for (int32_t i = 0; i < length; ++i) srcDst[i] = morph::KeepMax(srcDst[i], src[i]);
  return StatusOk;
}

}  // namespace prim
