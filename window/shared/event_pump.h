// Decides when a pump request from the run should really process events. The run asks once
// per directory entry and once per shifted slot while ordering, far more often than the
// screen can change, so most requests return after a counter step; only every stride-th one
// looks at the clock, and events are processed once the interval has passed.
#pragma once

#include <chrono>

namespace ledgerly {

class EventPump {
 public:
  using Clock = std::chrono::steady_clock;

  EventPump(int stride, Clock::duration interval) : stride_(stride), interval_(interval) {}

  bool Due() {
    if (++calls_ < stride_) return false;
    calls_ = 0;
    return Clock::now() - last_ >= interval_;
  }
  // The next request looks at the clock: the work between requests is about to grow (a new
  // folder begins), so waiting for the stride could hold events back too long.
  void CheckSoon() { calls_ = stride_; }
  // Events were just processed.
  void Done() { last_ = Clock::now(); }
  Clock::duration Interval() const { return interval_; }

 private:
  int stride_;
  Clock::duration interval_;
  int calls_ = 0;
  Clock::time_point last_ = Clock::now();
};

}  // namespace ledgerly
