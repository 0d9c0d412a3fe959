// The dilation's drivers and helpers, one per mask class and element type.
// Dilate_* has checked every argument before it calls them.
#pragma once
#include <cstdint>

#include "primitives/core/types.h"
#include "primitives/morph/morph.h"

namespace prim {

// Rectangle path. The anchor is relative to the rectangle's top-left element;
// work is a state's work buffer sized for the rectangle path.
Status MorphRectDriver_8u_C4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                             int32_t width, int32_t height, int32_t rectWidth, int32_t rectHeight,
                             int32_t anchorX, int32_t anchorY, void* work);
Status MorphRectDriver_32f_C4(const float* src, int32_t srcStep, float* dst, int32_t dstStep,
                              int32_t width, int32_t height, int32_t rectWidth, int32_t rectHeight,
                              int32_t anchorX, int32_t anchorY, void* work);

// Row-runs path; checks nothing.
Status MorphRowRunsDriver_8u_C4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                                int32_t width, int32_t height, const MorphDecomposition* runs,
                                void* work);
Status MorphRowRunsDriver_32f_C4(const float* src, int32_t srcStep, float* dst, int32_t dstStep,
                                 int32_t width, int32_t height, const MorphDecomposition* runs,
                                 void* work);

// One output row of the element-by-element evaluation: count pixels, each the
// maximum of the pixels under the mask's elements, where mask element (0, 0)
// lies over src pixel i.
void MaskMaxRow_8u_C4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t count,
                      const uint8_t* mask, int32_t maskWidth, int32_t maskHeight);
void MaskMaxRow_32f_C4(const float* src, int32_t srcStep, float* dst, int32_t count,
                       const uint8_t* mask, int32_t maskWidth, int32_t maskHeight);

// Completes a roiWidth x roiHeight region around an already computed block
// (block is its first pixel, rowsAbove rows below and colsLeft pixels right of
// the region's top-left pixel) by replicating the block's edge pixels.
Status ReplicateBlockEdges_8u_C4(uint8_t* block, int32_t step, int32_t blockWidth,
                                 int32_t blockHeight, int32_t roiWidth, int32_t roiHeight,
                                 int32_t rowsAbove, int32_t colsLeft);
Status ReplicateBlockEdges_32f_C4(float* block, int32_t step, int32_t blockWidth,
                                  int32_t blockHeight, int32_t roiWidth, int32_t roiHeight,
                                  int32_t rowsAbove, int32_t colsLeft);

// Copies a width x height float block into dst with its top-left pixel at
// (colsLeft, rowsAbove) and fills the rest of the dstWidth x dstHeight image by
// replicating the block's edge pixels.
Status CopyWithEdgePadding_32f_C4(const float* src, int32_t srcStep, int32_t width, int32_t height,
                                  float* dst, int32_t dstStep, int32_t dstWidth, int32_t dstHeight,
                                  int32_t rowsAbove, int32_t colsLeft);

}  // namespace prim
