// A time on an RTFx host's timeline: ticks in a time base of its own.
#pragma once
#include <cstdint>

namespace tw::rtfx {

struct RtfxTime {
  int64_t ticks;
  int64_t ticksPerSecond;
  int64_t ticksPerFrame;

  // ticks / ticksPerSecond; 0 in a time base without ticks per second.
  double Seconds() const;
  bool SharesBaseWith(const RtfxTime& other) const;
  // This time in `base`'s time base (and rates). A time base without ticks
  // per second keeps its ticks.
  RtfxTime RebasedTo(const RtfxTime& base) const;
  // Whole frames in ticks; 0 in a time base without ticks per frame.
  int64_t Frames() const;

  // The second operand is taken into the first's time base.
  RtfxTime operator+(const RtfxTime& other) const;
  RtfxTime operator-(const RtfxTime& other) const;
};

static_assert(sizeof(RtfxTime) == 24);

}  // namespace tw::rtfx
