// How a window's Start, STOP and close box drive a run, the same in every window: the run lives
// on the stack of Start's handler, STOP asks it to end the entry in progress, and a close while
// it runs abandons it, the window closing once the run has returned.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/listing.h"
#include "platform/platform.h"
#include "window/shared/event_pump.h"

namespace ledgerly {

// The options Start takes from the controls; checked tells whether the check box or option
// button of that name in the layout table is checked.
ListingOptions OptionsFromControls(const std::function<bool(std::string_view name)>& checked);

// The folder the run shows, kept until the window next paints it: the run reports folders far
// more often than the screen can change, and fitting one into the label measures text.
class PendingFolder {
 public:
  // A new folder's work begins: the pump looks at the clock at its next request.
  void Report(std::string_view folder, EventPump& pump) {
    folder_.assign(folder);
    stale_ = true;
    pump.CheckSoon();
  }
  // The folder reported since the last call; null when none was.
  const std::string* Take() {
    if (!stale_) return nullptr;
    stale_ = false;
    shown_ = EventPump::Clock::now();
    return &folder_;
  }
  // The same while the run pumps events: at most once every few of the pump's intervals, since
  // the label is read by a person, and fitting it measures text.
  const std::string* TakeDue(const EventPump& pump) {
    if (!stale_ || (shown_ && EventPump::Clock::now() - *shown_ < kShownEvery * pump.Interval()))
      return nullptr;
    return Take();
  }

 private:
  static constexpr int kShownEvery = 6;
  std::string folder_;
  bool stale_ = false;
  std::optional<EventPump::Clock::time_point> shown_;  // none before the first
};

// The phase before the put: the run may have taken no events for long (the last folder's
// files), so a close that came meanwhile is taken in first, and nothing is put.
inline bool TakesInEventsFirst(std::string_view phase) { return phase == kPhaseSend; }

class RunWiring {
 public:
  bool Running() const { return run_ != nullptr; }
  // The close box was used during a run: the window is to close once Run has returned, and no
  // message is shown meanwhile.
  bool CloseRequested() const { return closeRequested_; }

  // Lists the entries and returns when the run has ended. A failure that escapes the run (out
  // of memory on a huge tree) leaves nothing behind and is told through the host's message.
  // Does nothing while a run is in progress.
  void Run(Platform& platform, Clipboard& clipboard, RunHost& host, const ListingOptions& options,
           const std::vector<std::string>& entries);
  // STOP: ends the entry in progress.
  void Stop();
  // The close box: true when the window may close at once; during a run, false, and the run is
  // abandoned.
  bool Close();

 private:
  Listing* run_ = nullptr;
  bool closeRequested_ = false;
};

}  // namespace ledgerly
