// The arithmetic of the Premiere plug-in's times and sizes: the render's time
// record from the effect record, the dialog's timing, and where and how big
// the dialog's source frames are fetched.
#pragma once
#include <cstdint>

#include "adapters/premiere/premiere_api.h"
#include "effects/engine/contracts.h"

namespace tw::premiere {

// The render's time record: progress part / total, position and duration in
// seconds of the record's time base (else progress and 1), rate scale /
// sampleSize (else 30); the field the record names (first 1, second 2,
// else a whole frame 3), always with kTimeMayBeField.
TimeRecord RenderTimeRecord(const EffectRecord& record);

// The dialog's timing: progress and frame number 0, position and duration
// from the record's time base where it has one, else 0 and 1 s at 30 frames
// per second.
TimeRecord DialogTimeRecord(const EffectRecord& record);

struct FrameSize {
  int32_t width;
  int32_t height;
};

// The wanted size fitted into the project's frame with its aspect kept; the
// wanted size itself without a usable project size.
FrameSize FitToProject(int32_t wantedWidth, int32_t wantedHeight, const ProjectFrame* project);

// The clip frame at `time` (0..1) of a transition `total` frames long;
// field-rendered projects count in frames of two fields and step back half a
// field step onto a whole step.
int32_t SourceFrameIndex(int32_t total, double time, int16_t fieldFlags, int32_t fieldStep);

}  // namespace tw::premiere
