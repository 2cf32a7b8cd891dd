// For the windows' held-read tests: a folder reading held until the test lets it go, and a
// watch that, from inside the window's own event processing, lets it go once the window has
// taken in events a given number of times, noting how the host pumped meanwhile.
#pragma once

#include <algorithm>
#include <chrono>
#include <string>

#include "tests/support/read_gate.h"
#include "window/shared/window_host.h"

namespace ledgerly::testing {

// Look() is called whenever the window takes in events (by a timer of its toolkit). From the
// first look that finds the reading held, it counts the host's pumps, and once there were
// `pumps` of them it releases the reading. The host's record between those two looks tells
// how it pumped while the reading was held.
class HoldWatch {
 public:
  using Clock = std::chrono::steady_clock;

  HoldWatch(ReadGate& gate, const WindowHost& host, long pumps)
      : gate_(gate), host_(host), pumps_(pumps) {}

  void Look() {
    if (released_) return;
    const Clock::time_point now = Clock::now();
    if (!held_) {
      if (gate_.Waiting() == 0) return;
      held_ = true;
      atHold_ = host_.Pumps();
      lastLook_ = now;
      return;
    }
    longestLookGap_ = std::max(longestLookGap_, now - lastLook_);
    lastLook_ = now;
    if (host_.Pumps().pumps - atHold_.pumps < pumps_) return;
    atRelease_ = host_.Pumps();
    released_ = true;
    gate_.Release();
  }

  bool Held() const { return held_; }
  bool Released() const { return released_; }
  // The host's waits between the look that found the reading held and the release.
  long Waits() const { return atRelease_.waits - atHold_.waits; }
  long WaitsWithoutPump() const { return atRelease_.waitsWithoutPump - atHold_.waitsWithoutPump; }
  long Pumps() const { return atRelease_.pumps - atHold_.pumps; }
  // The longest time between two looks while the reading was held: how long input waited.
  Clock::duration LongestLookGap() const { return longestLookGap_; }
  // The host's own longest gap between pumps, over the run up to the release.
  Clock::duration LongestPumpGap() const { return atRelease_.longestGap; }

  // One line for the test's output, and the values as test properties.
  std::string Summary() const {
    const auto ms = [](Clock::duration d) {
      return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
    };
    return "held read: " + std::to_string(Waits()) + " waits, " +
           std::to_string(WaitsWithoutPump()) + " without a pump, " + std::to_string(Pumps()) +
           " pumps; longest gap between looks " + ms(LongestLookGap()) +
           " ms, between the host's pumps " + ms(LongestPumpGap()) + " ms";
  }
  long LongestLookGapMs() const {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(LongestLookGap()).count());
  }
  long LongestPumpGapMs() const {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(LongestPumpGap()).count());
  }

 private:
  ReadGate& gate_;
  const WindowHost& host_;
  long pumps_;
  bool held_ = false;
  bool released_ = false;
  PumpRecord atHold_;
  PumpRecord atRelease_;
  Clock::time_point lastLook_;
  Clock::duration longestLookGap_{};
};

}  // namespace ledgerly::testing
