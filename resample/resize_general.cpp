// The general resize driver: checks, size settlement, the index, weight,
// fraction and coefficient tables, and one kernel call for the whole region.
#include "resample/resize_general.h"

#include <algorithm>
#include <cstddef>

#include "primitives/core/memory.h"
#include "resample/lanczos.h"
#include "resample/resize.h"
#include "resample/resize_extent.h"
#include "resample/resize_kernels.h"
#include "resample/work_blocks.h"

namespace prim {

namespace {

using resample_detail::WorkBlocks;

// The simpler method that a small source image (its whole size, not the
// region's) can carry: six-tap needs 8 x 8, cubic 4 x 4, linear 2 x 2.
int32_t Downgrade(int32_t interpolation, ImageSize sourceSize) {
  const int32_t smaller = std::min(sourceSize.width, sourceSize.height);
  if (smaller < 8 && interpolation == InterpolationLanczos) interpolation = InterpolationCubic;
  if (smaller < 4 && interpolation == InterpolationCubic) interpolation = InterpolationLinear;
  if (smaller < 2) interpolation = InterpolationNearest;
  return interpolation;
}

// Visits the sample positions of one direction, in source pixels from the
// region's first: `count` positions formed by adding the step to the start one
// at a time, with the integer part of each (up to 1e-7 short of a whole number
// counts as that number).
template <class Visit>
void ForEachPosition(int32_t interpolation, int32_t regionLength, double factor, int32_t count,
                     Visit visit) {
  double step, x;
  if (interpolation == InterpolationNearest) {
    step = 1.0 / factor;
    x = 0.5 * step;  // pixel centres
  } else {
    // The first and last samples fall on the region's first and last pixels
    // when the scaled length is a whole number.
    const double scaled = regionLength * factor;
    step = scaled > 1 ? (regionLength - 1) / (scaled - 1) : 0.0;
    x = 0;
  }
  for (int32_t j = 0; j < count; ++j, x += step) visit(j, x, TruncToInt(x + 1e-7));
}

// One direction's geometry.
struct Axis {
  int32_t count;         // samples written
  int32_t regionLength;  // the region as clipped to the source image
  int32_t regionStart;   // the region's first pixel in the source image
  int32_t sourceLength;
  int32_t pixelOffset;   // elements from one pixel to the next: 4 for columns,
                         // the source step for rows
  double factor;

  // Source pixels from the region's first to the image's last, inclusive.
  int32_t ToEdge() const { return sourceLength - regionStart; }
};

int32_t Offset(const Axis& axis, int32_t index) {
  return static_cast<int32_t>(static_cast<int64_t>(index) * axis.pixelOffset);
}

void NearestTable(const Axis& axis, int32_t* index) {
  ForEachPosition(InterpolationNearest, axis.regionLength, axis.factor, axis.count,
                  [&](int32_t j, double, int32_t i) {
                    // A factor in the millions puts the last centre within 1e-7
                    // of the region's end; it still takes the last pixel.
                    index[j] = Offset(axis, std::min(i, axis.regionLength - 1));
                  });
}

// Linear: the indexed pixel and the next one; at the source image's last pixel
// the pair moves back by one and the second takes the whole weight.
// `weight(j, w14, fraction)` stores the 8-bit weight in 1/16384 or the float one.
template <class StoreWeight>
void LinearTable(const Axis& axis, int32_t* index, StoreWeight weight) {
  ForEachPosition(InterpolationLinear, axis.regionLength, axis.factor, axis.count,
                  [&](int32_t j, double x, int32_t i) {
                    if (i == axis.ToEdge() - 1) {
                      index[j] = Offset(axis, i - 1);
                      weight(j, 16384, 1.0f);
                    } else {
                      index[j] = Offset(axis, i);
                      weight(j, TruncToInt((x - i) * 16384 + 1e-7), static_cast<float>(x - i));
                    }
                  });
}

// Cubic: the window index - 1 .. index + 2 is shifted to stay inside the source
// image, and the fraction measured from the shifted index.
void CubicTable(const Axis& axis, int32_t* index, float* fraction) {
  ForEachPosition(InterpolationCubic, axis.regionLength, axis.factor, axis.count,
                  [&](int32_t j, double x, int32_t i) {
                    const int32_t absolute = axis.regionStart + i;
                    int32_t shifted = i;
                    if (absolute == axis.sourceLength - 1) {
                      shifted = i - 2;
                    } else if (absolute == 0) {
                      shifted = i + 1;
                    } else if (absolute == axis.sourceLength - 2) {
                      shifted = i - 1;
                    }
                    index[j] = Offset(axis, shifted);
                    fraction[j] = absolute == axis.sourceLength - 1
                                      ? 2.0f
                                      : static_cast<float>(x - shifted);
                  });
}

// Six-tap: the kernel clamps to the source image itself.
void SixTapTable(const Axis& axis, int32_t* index, float* fraction) {
  ForEachPosition(InterpolationLanczos, axis.regionLength, axis.factor, axis.count,
                  [&](int32_t j, double x, int32_t i) {
                    index[j] = Offset(axis, i);
                    fraction[j] = static_cast<float>(x - i);
                  });
}

// Steps in elements: bytes for 8-bit images, floats (rounding toward minus
// infinity) for float images.
template <class T>
int32_t ElementStep(int32_t byteStep) {
  return sizeof(T) == 1 ? byteStep : byteStep >> 2;
}

// A filtered row of the kernels, with 16 elements to spare.
int64_t RowBufferLength(const Axis& columns) { return 4 * int64_t{columns.count} + 16; }

// The kernels of each pixel format.
template <class T>
struct Kernels;
template <>
struct Kernels<uint8_t> {
  static constexpr auto Nearest = &ResizeNearest_8u_C4;
  static constexpr auto Cubic = &ResizeCubic_8u_C4;
  static constexpr auto SixTap = &ResizeSixTap_8u_C4;
};
template <>
struct Kernels<float> {
  static constexpr auto Nearest = &ResizeNearest_32f_C4;
  static constexpr auto Cubic = &ResizeCubic_32f_C4;
  static constexpr auto SixTap = &ResizeSixTap_32f_C4;
};

// Linear tables, buffers and kernel: 8-bit images use 14-bit integer weights
// (a pair per column) and 16-bit row buffers, float images float weights.
Status Linear(const uint8_t* origin, uint8_t* destination, int32_t sourceStep,
              int32_t destinationStep, const Axis& columns, const Axis& rows, WorkBlocks& blocks,
              int32_t* rowIndex, int32_t* columnIndex) {
  uint16_t* rowWeights = blocks.Allocate<uint16_t>(rows.count);
  uint16_t* columnWeights = blocks.Allocate<uint16_t>(2 * int64_t{columns.count});
  uint16_t* buffer1 = blocks.Allocate<uint16_t>(RowBufferLength(columns));
  uint16_t* buffer2 = blocks.Allocate<uint16_t>(RowBufferLength(columns));
  if (blocks.failed()) return StatusNoMemory;
  LinearTable(rows, rowIndex, [&](int32_t j, int32_t w, float) { rowWeights[j] = static_cast<uint16_t>(w); });
  LinearTable(columns, columnIndex, [&](int32_t j, int32_t w, float) {
    columnWeights[2 * j] = static_cast<uint16_t>(16384 - w);
    columnWeights[2 * j + 1] = static_cast<uint16_t>(w);
  });
  ResizeLinear_8u_C4(origin, destination, sourceStep, destinationStep, columns.count, rows.count,
                     rowIndex, columnIndex, rowWeights, columnWeights, buffer1, buffer2);
  return StatusOk;
}

Status Linear(const float* origin, float* destination, int32_t sourceStep,
              int32_t destinationStep, const Axis& columns, const Axis& rows, WorkBlocks& blocks,
              int32_t* rowIndex, int32_t* columnIndex) {
  float* rowWeights = blocks.Allocate<float>(rows.count);
  float* columnWeights = blocks.Allocate<float>(columns.count);
  float* buffer1 = blocks.Allocate<float>(RowBufferLength(columns));
  float* buffer2 = blocks.Allocate<float>(RowBufferLength(columns));
  if (blocks.failed()) return StatusNoMemory;
  LinearTable(rows, rowIndex, [&](int32_t j, int32_t, float w) { rowWeights[j] = w; });
  LinearTable(columns, columnIndex, [&](int32_t j, int32_t, float w) { columnWeights[j] = w; });
  ResizeLinear_32f_C4(origin, destination, sourceStep, destinationStep, columns.count, rows.count,
                      rowIndex, columnIndex, rowWeights, columnWeights, buffer1, buffer2);
  return StatusOk;
}

}  // namespace

template <class T>
Status ResizeGeneral(const T* source, ImageSize sourceSize, int32_t sourceStep,
                     ImageRect sourceRegion, T* destination, int32_t destinationStep,
                     ImageSize destinationSize, double xFactor, double yFactor,
                     int32_t interpolation) {
  Status status = CheckResizeArguments(source, sourceSize, sourceRegion, destination,
                                       destinationSize, xFactor, yFactor);
  if (status != StatusOk) return status;
  if (interpolation != InterpolationNearest && interpolation != InterpolationLinear &&
      interpolation != InterpolationCubic && interpolation != InterpolationLanczos)
    return StatusBadInterpolation;
  interpolation = Downgrade(interpolation, sourceSize);

  ResizeExtent extent;
  status = SettleResizeExtent(sourceSize, sourceRegion, destinationSize, xFactor, yFactor, &extent);
  if (status != StatusOk) return status;

  const int32_t elementStep = ElementStep<T>(sourceStep);
  const int32_t elementDestinationStep = ElementStep<T>(destinationStep);
  const Axis columns = {extent.width, extent.regionWidth, sourceRegion.x, sourceSize.width, 4, xFactor};
  const Axis rows = {extent.height, extent.regionHeight, sourceRegion.y, sourceSize.height,
                     elementStep, yFactor};
  const T* origin = reinterpret_cast<const T*>(
      reinterpret_cast<const uint8_t*>(source) + static_cast<ptrdiff_t>(sourceRegion.y) * sourceStep +
      static_cast<ptrdiff_t>(sourceRegion.x) * 4 * static_cast<ptrdiff_t>(sizeof(T)));

  WorkBlocks blocks;
  int32_t* rowIndex = blocks.Allocate<int32_t>(rows.count);
  int32_t* columnIndex = blocks.Allocate<int32_t>(columns.count);
  if (blocks.failed()) return StatusNoMemory;

  switch (interpolation) {
    case InterpolationNearest:
      NearestTable(rows, rowIndex);
      NearestTable(columns, columnIndex);
      Kernels<T>::Nearest(origin, destination, elementDestinationStep, columns.count, rows.count,
                          rowIndex, columnIndex);
      return StatusOk;
    case InterpolationLinear:
      return Linear(origin, destination, elementStep, elementDestinationStep, columns, rows, blocks,
                    rowIndex, columnIndex);
    case InterpolationCubic: {
      float* rowFractions = blocks.Allocate<float>(rows.count);
      float* columnFractions = blocks.Allocate<float>(columns.count);
      float* buffers[4];
      for (float*& buffer : buffers) buffer = blocks.Allocate<float>(RowBufferLength(columns));
      if (blocks.failed()) return StatusNoMemory;
      CubicTable(rows, rowIndex, rowFractions);
      CubicTable(columns, columnIndex, columnFractions);
      Kernels<T>::Cubic(origin, destination, elementStep, elementDestinationStep, columns.count,
                        rows.count, rowIndex, columnIndex, rowFractions, columnFractions, buffers);
      return StatusOk;
    }
    default: {  // InterpolationLanczos
      float* rowFractions = blocks.Allocate<float>(rows.count);
      float* columnFractions = blocks.Allocate<float>(columns.count);
      float* columnCoefficients = blocks.Allocate<float>(6 * int64_t{columns.count});
      float* rowCoefficients = blocks.Allocate<float>(6 * int64_t{rows.count});
      float* buffers[6];
      for (float*& buffer : buffers) buffer = blocks.Allocate<float>(RowBufferLength(columns));
      if (blocks.failed()) return StatusNoMemory;
      SixTapTable(rows, rowIndex, rowFractions);
      SixTapTable(columns, columnIndex, columnFractions);
      LanczosCoefficients(columnFractions, columns.count, columnCoefficients);
      LanczosCoefficients(rowFractions, rows.count, rowCoefficients);
      Kernels<T>::SixTap(origin, destination, elementStep, elementDestinationStep, columns.count,
                         rows.count, rowIndex, columnIndex, rowCoefficients, columnCoefficients,
                         buffers, sourceRegion.x, sourceRegion.y, columns.ToEdge(), rows.ToEdge(),
                         yFactor >= 1 ? 1 : 0);
      return StatusOk;
    }
  }
}

template Status ResizeGeneral<uint8_t>(const uint8_t*, ImageSize, int32_t, ImageRect, uint8_t*,
                                       int32_t, ImageSize, double, double, int32_t);
template Status ResizeGeneral<float>(const float*, ImageSize, int32_t, ImageRect, float*, int32_t,
                                     ImageSize, double, double, int32_t);

}  // namespace prim
