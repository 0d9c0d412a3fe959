/*
 * Turns Premiere's effect record into the time records the effect sees and into the size and index
 * of the dialog's source frames. Progress is part over total, seconds come from the record's time
 * base when it has one, and the frame index is scaled within the transition, then adjusted for
 * fields.
 */
#include "adapters/premiere/frame_timing.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "effects/engine/bounded_trunc.h"

namespace tw::premiere {

namespace {

constexpr double kDefaultRate = 30.0;

}  // namespace

TimeRecord RenderTimeRecord(const EffectRecord& record) {
  // An empty transition has no progress to divide out.
  const double progress = record.total != 0 ? static_cast<double>(record.part) / record.total : 0.0;
  // Without a time base the position falls back to the progress and the duration to one unit.
  double position = progress, duration = 1.0, rate = kDefaultRate;
  if (const TimeInfo* info = record.timeInfo) {
    // Example: scale 30000 and sampleSize 1001 give about 29.97 frames per second.
    if (info->sampleSize != 0) rate = static_cast<double>(info->scale) / info->sampleSize;
    if (info->scale != 0) {
      position = static_cast<double>(record.part) / info->scale;
      duration = static_cast<double>(record.total) / info->scale;
    }
  }
  // The constructor derives the frame number from position times rate, rounded; position 2 s at 30
  // frames per second gives 60.
  TimeRecord time(position, progress, duration, rate);
  if (record.fieldFlags & kFieldFirst) {
    time.fieldCode = 1;
  } else if (record.fieldFlags & kFieldSecond) {
    time.fieldCode = 2;
  } else {
    time.fieldCode = 3;
  }
  // Added to every render record, whichever field was named.
  time.flags |= kTimeMayBeField;
  return time;
}

TimeRecord DialogTimeRecord(const EffectRecord& record) {
  // The fields are set after construction, so the frame number, computed from position 0, stays 0
  // whatever the time base says.
  TimeRecord time(0.0, 0.0, 1.0, kDefaultRate);
  if (const TimeInfo* info = record.timeInfo) {
    if (info->sampleSize != 0) time.frameRate = static_cast<double>(info->scale) / info->sampleSize;
    if (info->scale != 0) {
      time.position = static_cast<double>(record.part) / info->scale;
      time.duration = static_cast<double>(record.total) / info->scale;
    }
  }
  return time;
}

FrameSize FitToProject(int32_t wantedWidth, int32_t wantedHeight, const ProjectFrame* project) {
  if (project == nullptr || project->width <= 0 || project->height <= 0) return {wantedWidth, wantedHeight};
  // The smaller ratio keeps the aspect: wanted 320x240 into a 720x480 project gives scale 0.444,
  // so 320x213.
  const double scale = std::min(static_cast<double>(wantedWidth) / project->width,
                                static_cast<double>(wantedHeight) / project->height);
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  return {TruncWithin(project->width * scale + 0.5, 0, kMax),
          TruncWithin(project->height * scale + 0.5, 0, kMax)};
}

int32_t SourceFrameIndex(int32_t total, double time, int16_t fieldFlags, int32_t fieldStep) {
  // The dialog's time is a position within the transition; anything else is
  // held to its ends.
  const double within = std::isnan(time) ? 0.0 : std::clamp(time, 0.0, 1.0);
  // A negative total counts as 0; total 60 at time 0.5 gives index 30.
  int32_t index = TruncWithin(std::max(total, 0) * within, 0, std::numeric_limits<int32_t>::max());
  if (fieldFlags != 0) {
    // With fields, index 30 becomes 15.
    index /= 2;
    // With fieldStep 4, 15 % 4 is 3, so the index steps back 2 to 13.
    if (fieldStep > 0 && index % fieldStep != 0) index -= fieldStep / 2;
  }
  return index;
}

}  // namespace tw::premiere
