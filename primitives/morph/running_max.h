// Running-maximum kernels behind the rectangle and row-runs paths of the
// dilation: row kernels, column drivers and the row-runs combiner, for 8-bit
// and float four-channel pixels. They check nothing; the drivers have checked
// every argument and size every buffer.
//
// A row kernel (src, dst, width, length, anchor), 1 <= length and
// 0 <= anchor < length, writes for every x of the row
//   dst[x] = max over c in [x - anchor, x - anchor + length - 1] of src[clamp(c, 0, width - 1)],
// per channel; source and destination are different rows.
//
// A column driver writes the dilation of a region by a rectWidth x rectHeight
// rectangle with the given anchor, clamped at all four edges: it runs the row
// kernel once per source row into the ring of row buffers that
// MorphRectDriver_* laid out and combines those rows down the columns.
#pragma once
#include <cstdint>

#include "primitives/core/types.h"
#include "primitives/morph/morph.h"

namespace prim {

template <class T>
using RowKernel = void (*)(const T* src, T* dst, int32_t width, int32_t length, int32_t anchor);

template <class T>
using ColumnDriver = void (*)(const T* src, int32_t srcStep, T* dst, int32_t dstStep, int32_t width,
                              int32_t height, int32_t channels, int32_t rectWidth,
                              int32_t rectHeight, int32_t anchorX, int32_t anchorY,
                              RowKernel<T> kernel, T** ring);

// Row kernels. The general kernel takes any length; the fixed ones their own
// length, and the 8-bit kernels of 7, 9, 11 and 13 also one more, the 8-bit
// kernel of 15 any length above 15 (they widen their own result).
#define PRIM_MORPH_ROW_KERNELS(T, suffix)                                     \
  void RunMaxRow_##suffix(const T*, T*, int32_t, int32_t, int32_t);           \
  void RunMaxRow1_##suffix(const T*, T*, int32_t, int32_t, int32_t);          \
  void RunMaxRow2_##suffix(const T*, T*, int32_t, int32_t, int32_t);          \
  void RunMaxRow3_##suffix(const T*, T*, int32_t, int32_t, int32_t);          \
  void RunMaxRow4_##suffix(const T*, T*, int32_t, int32_t, int32_t);          \
  void RunMaxRow5_##suffix(const T*, T*, int32_t, int32_t, int32_t);          \
  void RunMaxRow6_##suffix(const T*, T*, int32_t, int32_t, int32_t);          \
  void RunMaxRow7_##suffix(const T*, T*, int32_t, int32_t, int32_t);          \
  void RunMaxRow9_##suffix(const T*, T*, int32_t, int32_t, int32_t);          \
  void RunMaxRow11_##suffix(const T*, T*, int32_t, int32_t, int32_t);         \
  void RunMaxRow13_##suffix(const T*, T*, int32_t, int32_t, int32_t);         \
  void RunMaxRow15_##suffix(const T*, T*, int32_t, int32_t, int32_t);

#define PRIM_MORPH_COLUMN_DRIVERS(T, suffix)                                                    \
  void RunMaxColumns_##suffix(const T*, int32_t, T*, int32_t, int32_t, int32_t, int32_t, int32_t, \
                              int32_t, int32_t, int32_t, RowKernel<T>, T**);                      \
  void RunMaxColumns1_##suffix(const T*, int32_t, T*, int32_t, int32_t, int32_t, int32_t,        \
                               int32_t, int32_t, int32_t, int32_t, RowKernel<T>, T**);            \
  void RunMaxColumns3_##suffix(const T*, int32_t, T*, int32_t, int32_t, int32_t, int32_t,        \
                               int32_t, int32_t, int32_t, int32_t, RowKernel<T>, T**);            \
  void RunMaxColumns5_##suffix(const T*, int32_t, T*, int32_t, int32_t, int32_t, int32_t,        \
                               int32_t, int32_t, int32_t, int32_t, RowKernel<T>, T**);

PRIM_MORPH_ROW_KERNELS(uint8_t, 8u_C4)
PRIM_MORPH_ROW_KERNELS(float, 32f_C4)
PRIM_MORPH_COLUMN_DRIVERS(uint8_t, 8u_C4)
PRIM_MORPH_COLUMN_DRIVERS(float, 32f_C4)
#undef PRIM_MORPH_ROW_KERNELS
#undef PRIM_MORPH_COLUMN_DRIVERS

// The row-runs path after its driver chose one row kernel per distinct run
// length and laid out the ring: every output row is the maximum of the row
// results that the mask's rows select. stride is the byte length of one row
// buffer of a slot.
void MorphRowRunsCombine_8u_C4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                               int32_t width, int32_t height, int32_t channels,
                               const MorphDecomposition* runs, const RowKernel<uint8_t>* kernels,
                               uint8_t** ring, int32_t stride);
void MorphRowRunsCombine_32f_C4(const float* src, int32_t srcStep, float* dst, int32_t dstStep,
                                int32_t width, int32_t height, int32_t channels,
                                const MorphDecomposition* runs, const RowKernel<float>* kernels,
                                float** ring, int32_t stride);

// srcDst[i] = max(src[i], srcDst[i]) for i below length (count); srcDst keeps
// its value unless src compares greater.
Status MaxEveryInPlace_8u(const uint8_t* src, uint8_t* srcDst, int32_t length);
Status MaxEveryInPlace_32f(const float* src, float* srcDst, int32_t count);

// The process-wide choice of kernels and column drivers, indexed as the
// drivers describe. The float drivers share one row-kernel sub-table.
struct MorphKernelTables {
  RowKernel<uint8_t> rowRuns8u[16];
  RowKernel<uint8_t> rectSmall8u[16];  // regions of at most 16384 bytes of pixels
  RowKernel<uint8_t> rectLarge8u[16];
  ColumnDriver<uint8_t> columns8u[8];
  RowKernel<float> rows32f[16];
  ColumnDriver<float> columns32f[8];
};
extern const MorphKernelTables MorphKernelTable;

}  // namespace prim
