/*
 * Implements RtfxTime arithmetic. Seconds and Frames return 0 when their rate is 0, and addition
 * and subtraction rebase the second operand into the first's time base when the rates differ.
 */
#include "adapters/rtfx/rtfx_time.h"

namespace tw::rtfx {

double RtfxTime::Seconds() const {
  return ticksPerSecond == 0 ? 0.0 : static_cast<double>(ticks) / static_cast<double>(ticksPerSecond);
}

bool RtfxTime::SharesBaseWith(const RtfxTime& other) const {
  return ticksPerSecond == other.ticksPerSecond && ticksPerFrame == other.ticksPerFrame;
}

RtfxTime RtfxTime::RebasedTo(const RtfxTime& base) const {
  RtfxTime result = base;
  // Integer rebasing truncates: 15 ticks at 30 per second become 15 * 1000 / 30 = 500 ticks at
  // 1000 per second. The rate and frame length are taken from `base`.
  result.ticks = ticksPerSecond == 0 ? ticks : ticks * base.ticksPerSecond / ticksPerSecond;
  return result;
}

// Integer division truncates toward zero, so partial frames are dropped.
int64_t RtfxTime::Frames() const { return ticksPerFrame == 0 ? 0 : ticks / ticksPerFrame; }

RtfxTime RtfxTime::operator+(const RtfxTime& other) const {
  RtfxTime result = *this;
  result.ticks += SharesBaseWith(other) ? other.ticks : other.RebasedTo(*this).ticks;
  return result;
}

RtfxTime RtfxTime::operator-(const RtfxTime& other) const {
  RtfxTime result = *this;
  result.ticks -= SharesBaseWith(other) ? other.ticks : other.RebasedTo(*this).ticks;
  return result;
}

}  // namespace tw::rtfx
