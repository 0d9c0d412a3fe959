#include "effects/engine/transition_curve.h"

#include <algorithm>
#include <cmath>

#include "effects/engine/routines/blends.h"
#include "primitives/core/portable_math.h"

namespace tw {

TransitionCurveValues TransitionCurve(float progress, float crossFade, float tempo) {
  // Every intermediate is a float: b, 2q, 1 - A0, the exponent and the power.
  const float q = progress;
  const float a = crossFade;
  const float b = static_cast<float>(0.5 - static_cast<double>(a) * 0.5);

  float weight;
  if (q < b) {
    weight = 0.0f;
  } else if (q > a + b) {
    weight = 1.0f;
  } else {
    // A window of width 0 switches clips just after the middle frame.
    const float width = a == 0.0f ? 0.000001f : a;
    weight = (q - b) / width;
  }

  float triangle = 2.0f * q;
  if (triangle > 1.0f) triangle = 2.0f - triangle;
  const float rest = 1.0f - triangle;
  const float exponent = static_cast<float>(1.0 + 3.0 * static_cast<double>(tempo));
  const float power = static_cast<float>(pm::Pow(static_cast<double>(rest), exponent));
  float amount = 1.0f - power;
  // In range for every Tempo from -1/3 up; a stored value below that would
  // give a negative or infinite strength, which no effect can use.
  if (!(amount >= 0.0f)) amount = 0.0f;
  if (amount > 1.0f) amount = 1.0f;
  return {amount, weight};
}

float FrameProgress(const TimeRecord& time) {
  // Past the end is the end, whatever the distance; NaN says nothing and
  // counts as the start.
  if (std::isnan(time.progress)) return 0.0f;
  return static_cast<float>(std::clamp(time.progress, 0.0, 1.0));
}

void TransitionResult::Clear() {
  picture.Clear();
  amount = 0;
  weight = 0;
}

void TransitionBlend(const TimeRecord* time, MemoryAllocator* allocator, TransitionResult* out,
                     const ImageBuffer* from, const ImageBuffer* to, float crossFade,
                     float tempo) {
  if (!out || !time || !allocator || !from || !from->data || !to || !to->data) return;
  const float progress = FrameProgress(*time);
  const TransitionCurveValues curve = TransitionCurve(progress, crossFade, tempo);
  out->amount = curve.amount;
  out->weight = curve.weight;
  if (!out->picture.Allocate(std::min(from->width, to->width), std::min(from->height, to->height),
                             from->bytesPerPixel, allocator, from->format, from->bottomUp)) {
    return;
  }
  WeightedBlend(from, to, &out->picture, 1.0f - curve.weight, curve.weight);
}

}  // namespace tw
