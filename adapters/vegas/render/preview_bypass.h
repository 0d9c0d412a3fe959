// The process-wide preview bypass: while a property page lets the user pick
// a colour from the screen it sets this byte, and every work call of every
// transition object renders a hard cut between its inputs instead of the
// effect. One byte, written and read without a lock.
#pragma once
#include <atomic>
#include <cstdint>

namespace tw::vegas {

inline std::atomic<uint8_t> TransitionPreviewBypass{0};

}  // namespace tw::vegas
