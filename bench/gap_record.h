// The stretches in which a window's thread processed no events during a run, per phase, for
// window_run --gaps and win32_gaps. A tick comes whenever the thread processes events (a 1 ms
// timer, or a message posted 1 ms after the last was handled), so the time between two ticks
// is such a stretch, give or take the millisecond. A stretch belongs to the phase shown when it
// began.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace ledgerly::bench {

class GapRecord {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::duration kLimit = std::chrono::milliseconds(50);

  // The run begins; until it shows a phase, the phase is "Start".
  void Start() {
    phases_.clear();
    last_ = Clock::now();
    Show("Start");
    began_ = 0;
  }
  // The phase the window shows from now on.
  void Show(std::string_view phase) {
    const Clock::time_point now = Clock::now();
    if (!phases_.empty()) phases_.back().time = now - phases_.back().entered;
    phases_.push_back({std::string(phase), now});
  }
  // The thread processes events.
  void Tick() {
    if (phases_.empty()) return;
    const Clock::time_point now = Clock::now();
    const Clock::duration stretch = now - last_;
    last_ = now;
    Phase& began = phases_[began_];
    began.longest = std::max(began.longest, stretch);
    if (stretch > kLimit) ++began.overLimit;
    began_ = phases_.size() - 1;
  }
  // The run has returned: the stretch up to now is the last.
  void Stop() {
    Tick();
    phases_.back().time = Clock::now() - phases_.back().entered;
  }
  // One line per phase, in the order shown: "phase: time_ms longest_ms over_50ms".
  void Print() const {
    for (const Phase& phase : phases_) {
      std::printf("%s: %.1f %.1f %d\n", phase.name.c_str(), Milliseconds(phase.time),
                  Milliseconds(phase.longest), phase.overLimit);
    }
    std::fflush(stdout);
  }

 private:
  struct Phase {
    std::string name;
    Clock::time_point entered;
    Clock::duration time{};
    Clock::duration longest{};
    int overLimit = 0;
  };

  static double Milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
  }

  std::vector<Phase> phases_;
  std::size_t began_ = 0;  // the phase shown at the last tick
  Clock::time_point last_;
};

}  // namespace ledgerly::bench
