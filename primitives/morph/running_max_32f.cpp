// The float running-maximum kernels, column drivers and row-runs combiner.
// Every fixed kernel is only chosen for its own length.
#include "primitives/morph/running_max_impl.h"

namespace prim {

using morph::RunMaxRowFixed;

// Any length and anchor: the blocks cover min(length, 63) pixels with the anchor capped at 62,
// then widening rounds restore the rest. For example, length 100 with anchor 80 gives 63-pixel
// windows with anchor 62, then a left round of 18 (81 pixels, anchor 80), then a right round of 19
// (100 pixels).
void RunMaxRow_32f_C4(const float* src, float* dst, int32_t width, int32_t length, int32_t anchor) {
  morph::RunMaxRowGeneral(src, dst, width, length, anchor);
}
// A one-pixel window is the pixel itself, so length and anchor go unused.
void RunMaxRow1_32f_C4(const float* src, float* dst, int32_t width, int32_t, int32_t) {
  // Copied as 32-bit words, so NaN payloads and -0 survive.
  CopyDwords(reinterpret_cast<const int32_t*>(src), reinterpret_cast<int32_t*>(dst), 4 * width);
}
// One output per group: the maximum of columns p and p + 1.
void RunMaxRow2_32f_C4(const float* src, float* dst, int32_t width, int32_t, int32_t anchor) {
  RunMaxRowFixed<float, 2>(src, dst, width, anchor);
}
void RunMaxRow3_32f_C4(const float* src, float* dst, int32_t width, int32_t, int32_t anchor) {
  RunMaxRowFixed<float, 3>(src, dst, width, anchor);
}
void RunMaxRow4_32f_C4(const float* src, float* dst, int32_t width, int32_t, int32_t anchor) {
  RunMaxRowFixed<float, 4>(src, dst, width, anchor);
}
// Two outputs per group. Outputs p and p + 1 share columns p + 1 .. p + 4, and the first adds
// column p while the second adds column p + 5.
void RunMaxRow5_32f_C4(const float* src, float* dst, int32_t width, int32_t, int32_t anchor) {
  RunMaxRowFixed<float, 5>(src, dst, width, anchor);
}
void RunMaxRow6_32f_C4(const float* src, float* dst, int32_t width, int32_t, int32_t anchor) {
  RunMaxRowFixed<float, 6>(src, dst, width, anchor);
}
// Four outputs per group, all covering columns p + 3 .. p + 6.
void RunMaxRow7_32f_C4(const float* src, float* dst, int32_t width, int32_t, int32_t anchor) {
  RunMaxRowFixed<float, 7>(src, dst, width, anchor);
}
void RunMaxRow9_32f_C4(const float* src, float* dst, int32_t width, int32_t, int32_t anchor) {
  RunMaxRowFixed<float, 9>(src, dst, width, anchor);
}
void RunMaxRow11_32f_C4(const float* src, float* dst, int32_t width, int32_t, int32_t anchor) {
  RunMaxRowFixed<float, 11>(src, dst, width, anchor);
}
void RunMaxRow13_32f_C4(const float* src, float* dst, int32_t width, int32_t, int32_t anchor) {
  RunMaxRowFixed<float, 13>(src, dst, width, anchor);
}
// Eight outputs per group, all covering columns p + 7 .. p + 14.
void RunMaxRow15_32f_C4(const float* src, float* dst, int32_t width, int32_t, int32_t anchor) {
  RunMaxRowFixed<float, 15>(src, dst, width, anchor);
}

// Uses a ring of 2 * rectHeight rows, and each source row goes through the row kernel once. A
// one-row rectangle falls back to the per-row path.
void RunMaxColumns_32f_C4(const float* src, int32_t srcStep, float* dst, int32_t dstStep,
                          int32_t width, int32_t height, int32_t channels, int32_t rectWidth,
                          int32_t rectHeight, int32_t anchorX, int32_t anchorY,
                          RowKernel<float> kernel, float** ring) {
  morph::RunMaxColumnsGeneral(src, srcStep, dst, dstStep, width, height, channels, rectWidth,
                              rectHeight, anchorX, anchorY, kernel, ring);
}
// A one-row rectangle: each row goes through the kernel straight into dst, so channels, anchorY
// and the ring go unused.
void RunMaxColumns1_32f_C4(const float* src, int32_t srcStep, float* dst, int32_t dstStep,
                           int32_t width, int32_t height, int32_t, int32_t rectWidth, int32_t,
                           int32_t anchorX, int32_t, RowKernel<float> kernel, float**) {
  morph::RunMaxColumnsOne(src, srcStep, dst, dstStep, width, height, rectWidth, anchorX, kernel);
}
// Ring of 4. Outputs y and y + 1 share rows p + 1 and p + 2, and add row p and row p + 3
// respectively.
void RunMaxColumns3_32f_C4(const float* src, int32_t srcStep, float* dst, int32_t dstStep,
                           int32_t width, int32_t height, int32_t channels, int32_t rectWidth, int32_t,
                           int32_t anchorX, int32_t anchorY, RowKernel<float> kernel, float** ring) {
  morph::RunMaxColumnsPairs<float, 3>(src, srcStep, dst, dstStep, width, height, channels,
                                      rectWidth, anchorX, anchorY, kernel, ring);
}
// Ring of 6 plus the scratch row ring[12]. The maximum of rows p + 3 and p + 4 waits there to be
// the older pair of the next step.
void RunMaxColumns5_32f_C4(const float* src, int32_t srcStep, float* dst, int32_t dstStep,
                           int32_t width, int32_t height, int32_t channels, int32_t rectWidth, int32_t,
                           int32_t anchorX, int32_t anchorY, RowKernel<float> kernel, float** ring) {
  morph::RunMaxColumnsPairs<float, 5>(src, srcStep, dst, dstStep, width, height, channels,
                                      rectWidth, anchorX, anchorY, kernel, ring);
}

// Float runs are built from shorter runs only when a scan of the whole region finds no NaN and no
// -0.
void MorphRowRunsCombine_32f_C4(const float* src, int32_t srcStep, float* dst, int32_t dstStep,
                                int32_t width, int32_t height, int32_t channels,
                                const MorphDecomposition* runs, const RowKernel<float>* kernels,
                                float** ring, int32_t stride) {
  morph::RowRunsCombine(src, srcStep, dst, dstStep, width, height, channels, runs, kernels, ring, stride);
}

// A null pointer gives StatusNullPointer, and a count below 1 gives StatusSizeError.
Status MaxEveryInPlace_32f(const float* src, float* srcDst, int32_t count) {
  if (!src || !srcDst) return StatusNullPointer;
  if (count < 1) return StatusSizeError;
  // srcDst[i] changes only when src[i] compares greater. So -0 held against +0 stays -0, and NaN
  // on either side leaves srcDst[i] unchanged.
  for (int32_t i = 0; i < count; ++i) srcDst[i] = morph::KeepMax(srcDst[i], src[i]);
  return StatusOk;
}

}  // namespace prim
