// The RunHost of both windows, written once: what the run shows, when the window takes in
// events while a run goes on, and what STOP and the close box do to it. Each window gives the
// host the few things only its toolkit can do, through WindowToolkit.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "engine/run_host.h"
#include "window/shared/event_pump.h"
#include "window/shared/run_wiring.h"

namespace ledgerly {

// What the host needs from a window's toolkit. Every call comes on the window's own thread.
class WindowToolkit {
 public:
  // Label2's caption := text, sized to it when the layout table says so, and drawn at once.
  virtual void SetPhaseCaption(std::string_view text) = 0;
  // Label1's caption := folder shortened to fit (DispListFile's steps), and drawn at once.
  virtual void DrawFolder(const std::string& folder) = 0;
  // Runs every event that is waiting and returns; false when one of them ended the program's
  // event loop (the system is shutting the program down).
  virtual bool RunPendingEvents() = 0;
  // The modal information box with the title "Ledgerly"; returns once it is dismissed.
  virtual void ShowMessage(std::string_view text) = 0;
  // Drops the user's input still queued for the window: it was meant for the progress panel.
  virtual void DiscardQueuedInput() = 0;
  // The window itself is gone (destroyed by the system): nothing can be drawn or owned by it.
  virtual bool WindowGone() const = 0;
  // The close box during a run: the window goes from the screen at once, though it closes
  // only once the run has returned.
  virtual void HideWindow() = 0;
  // The run that was closed has returned: the window closes, and the program ends with it.
  virtual void CloseWindow() = 0;

 protected:
  ~WindowToolkit() = default;
};

// How the host took in events during the last run (since its start), for the tests.
struct PumpRecord {
  long waits = 0;             // PumpWhileWaiting requests
  long waitsWithoutPump = 0;  // of them, those that ran no events
  long pumps = 0;             // times the toolkit ran pending events
  // The longest time between the starts of two of those, or from the run's start to the first.
  std::chrono::steady_clock::duration longestGap{};
};

class WindowHost : public RunHost {
 public:
  // The toolkit must outlive the host; it is not called before the first run.
  explicit WindowHost(WindowToolkit& toolkit);

  bool Running() const { return wiring_.Running(); }
  // How often a pump request really takes in events: every stride-th request at most, and
  // only once the interval has passed since the last time.
  void SetPumpPolicy(int stride, std::chrono::milliseconds interval);

  // Start, once the window shows its progress panel: runs the listing over the entries and
  // returns when it has ended. True when the window stays and shows its options again; false
  // when it was closed during the run (it is closing now) or a run was already in progress.
  bool StartRun(Platform& platform, Clipboard& clipboard, const ListingOptions& options,
                const std::vector<std::string>& entries);
  // STOP: ends the entry in progress.
  void StopRun() { wiring_.Stop(); }
  // The close box: true when the window may close at once. During a run, false: the run is
  // abandoned, and the window is hidden and closes once the run has returned.
  bool CloseBox();

  const PumpRecord& Pumps() const { return record_; }

  // RunHost
  void ShowPhase(std::string_view text) override;
  void DispListFile(std::string_view strTempText) override;
  void MessageDisp(std::string_view Msg) override;
  void PumpEvents() override;
  void PumpWhileWaiting() override;

 private:
  void PumpNow();
  // Shows the folder last reported; ShowListFile shows folder, when there is one.
  void FlushListFile();
  void ShowListFile(const std::string* folder);

  WindowToolkit& toolkit_;
  RunWiring wiring_;  // the run in progress lives on the stack of StartRun
  EventPump pump_;
  PendingFolder listFile_;
  PumpRecord record_;
  EventPump::Clock::time_point lastPump_;
};

}  // namespace ledgerly
