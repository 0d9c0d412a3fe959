// Keyframe interpolation of parameter values, parameter by parameter
// according to its kind.
#pragma once
#include <cstdint>

#include "adapters/vegas/transition/param_record.h"

namespace tw::vegas {

// Writes out's values 0 .. count - 1 from a and b at t by kinds[i]; nothing
// else of out. With u = t clamped to 0 .. 1 (NaN counting as 0):
// - point: both floats a + u * (b - a), computed in double, rounded once;
// - slider: the float likewise, second word 0;
// - colour 0x00BBGGRR: each colour byte a + u * (b - a) truncated toward zero,
//   computed in extended precision (the same bits in every build), top byte 0;
// - choice: a's index; check box: a's low byte; both with the rest 0;
// - any other kind: 0.
void InterpolateValues(ParamRecord& out, const ParamRecord& a, const ParamRecord& b, double t,
                       const int32_t* kinds, int32_t count);

}  // namespace tw::vegas
