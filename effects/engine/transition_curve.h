// The two controls of every transition, computed from its progress, "Tempo"
// and "Cross Fade": the strength of the look (0 at both ends, 1 in the
// middle) and the incoming clip's share of the cross-fade; and the plain
// cross-fade picture each effect works on.
#pragma once

#include "effects/engine/contracts.h"
#include "effects/engine/image_buffer.h"

namespace tw {

class MemoryAllocator;

struct TransitionCurveValues {
  float amount;  // strength of the look, 0..1
  float weight;  // share of the incoming clip, 0..1
};

// The look's amount = 1 - (1 - triangle(progress))^(1 + 3 Tempo) and the
// cross-fade weight, which ramps from 0 to 1 across the window of width
// "Cross Fade" centred on the middle of the transition.
TransitionCurveValues TransitionCurve(float progress, float crossFade, float tempo);

// The time record's progress as a float, clamped to 0..1 (+infinity counts
// as 1, NaN as 0).
float FrameProgress(const TimeRecord& time);

struct TransitionResult {
  ImageBuffer picture;  // the plain cross-fade (owning)
  float amount = 0;
  float weight = 0;

  // Empty picture without freeing, amount and weight 0.
  void Clear();
};

// Fills `out`: amount and weight from the time record's progress (clamped to
// 0..1) and the two values, and `picture` = from * (1 - weight) + to *
// weight, allocated through `allocator` with the smaller width and height of
// the clips and from's pixel size, format and bottom-up flag. Missing inputs
// leave `out` untouched; a failed allocation leaves `picture` empty.
void TransitionBlend(const TimeRecord* time, MemoryAllocator* allocator, TransitionResult* out,
                     const ImageBuffer* from, const ImageBuffer* to, float crossFade,
                     float tempo);

}  // namespace tw
