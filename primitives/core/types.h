// Shared vocabulary of the image primitives: status codes and argument records.
#pragma once
#include <cstdint>

namespace prim {

// Every primitive returns a status: 0 success, negative errors, positive warnings.
using Status = int32_t;

enum : Status {
  StatusOk = 0,
  StatusBadArgument = -5,
  StatusSizeError = -6,
  StatusNullPointer = -8,
  StatusNoMemory = -9,
  StatusOutOfRange = -11,
  StatusStepError = -14,
  StatusContextMismatch = -17,
  StatusBadInterpolation = -22,
  StatusBadResizeFactor = -23,
  StatusMaskSizeError = -33,
  StatusAnchorError = -34,
  StatusBadAlphaOp = -50,
  StatusDivisorZero = -51,
  StatusDitherLevels = -54,
  StatusNoiseRange = -55,
  StatusChannelOrder = -60,
  StatusStepNotMultipleOf4 = -108,
  StatusResizeTooSmall = -201,
  StatusNotGenuineIntelCpu = 20,
  StatusRoiOutsideSource = 29,
};

struct ImageSize {
  int32_t width;
  int32_t height;
};

struct ImagePoint {
  int32_t x;
  int32_t y;
};

struct ImageRect {
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
};

static_assert(sizeof(ImageSize) == 8 && sizeof(ImagePoint) == 8 && sizeof(ImageRect) == 16,
              "argument records are passed by value with a fixed layout");

}  // namespace prim
