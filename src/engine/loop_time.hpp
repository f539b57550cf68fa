// The run loop's time: the steady clock, or a time a test moves itself so
// that it knows how many ticks each frame follows. Engine only.
#pragma once

#include <chrono>
#include <functional>

namespace engine::detail {

using LoopClock = std::chrono::steady_clock;

struct LoopTime {
  std::function<LoopClock::time_point()> now;
  // Returns once the time has reached until.
  std::function<void(LoopClock::time_point until)> sleep_until;
};

// The time of the runs from now on; with a function missing, the clock's.
void SetLoopTime(LoopTime time);

}  // namespace engine::detail
