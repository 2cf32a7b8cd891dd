#include "window/shared/window_host.h"

#include <algorithm>

namespace ledgerly {

namespace {

// Taking in events costs far more than a pump request; 15 ms keeps the window as lively as the
// screen while the run spends its time on the files.
constexpr int kPumpStride = 64;
constexpr std::chrono::milliseconds kPumpInterval(15);

}  // namespace

WindowHost::WindowHost(WindowToolkit& toolkit)
    : toolkit_(toolkit), pump_(kPumpStride, kPumpInterval) {}

void WindowHost::SetPumpPolicy(int stride, std::chrono::milliseconds interval) {
  pump_ = EventPump(stride, interval);
}

bool WindowHost::StartRun(Platform& platform, Clipboard& clipboard, const ListingOptions& options,
                          const std::vector<std::string>& entries) {
  if (Running()) return false;
  record_ = PumpRecord{};
  lastPump_ = EventPump::Clock::now();
  wiring_.Run(platform, clipboard, *this, options, entries);
  FlushListFile();
  if (wiring_.CloseRequested()) {
    toolkit_.CloseWindow();
    return false;
  }
  // Clicks queued on STOP while the run ended would land on the options panel's buttons
  // beneath it (Quit among them) once the panels change.
  toolkit_.DiscardQueuedInput();
  return true;
}

bool WindowHost::CloseBox() {
  if (wiring_.Close()) return true;
  // The run ends at its next check, without waiting for readings a slow disk holds, and the
  // window with it; the user sees it go at once.
  toolkit_.HideWindow();
  return false;
}

void WindowHost::ShowPhase(std::string_view text) {
  toolkit_.SetPhaseCaption(text);
  if (TakesInEventsFirst(text))
    PumpNow();
  else
    FlushListFile();
}

void WindowHost::DispListFile(std::string_view strTempText) {
  listFile_.Report(strTempText, pump_);
}

void WindowHost::FlushListFile() { ShowListFile(listFile_.Take()); }

void WindowHost::ShowListFile(const std::string* folder) {
  if (folder == nullptr || toolkit_.WindowGone()) return;
  toolkit_.DrawFolder(*folder);
}

void WindowHost::MessageDisp(std::string_view Msg) {
  // The message is about the folder last reported: it is shown, however recently the label was.
  FlushListFile();
  // A close that came during the put (which takes in no user input) or while the run took no
  // events is taken in now: behind a modal box it would be refused. Once the window is closing
  // nobody waits for a message.
  PumpNow();
  if (wiring_.CloseRequested() || toolkit_.WindowGone()) return;
  toolkit_.ShowMessage(Msg);
}

void WindowHost::PumpEvents() {
  if (pump_.Due()) PumpNow();
}

// The run has waited a slice of time on the disk with nothing else to do, so the stride's
// count says nothing about how long events have waited: they are taken in on every wait.
void WindowHost::PumpWhileWaiting() {
  ++record_.waits;
  const long before = record_.pumps;
  PumpNow();
  if (record_.pumps == before) ++record_.waitsWithoutPump;
}

void WindowHost::PumpNow() {
  const EventPump::Clock::time_point now = EventPump::Clock::now();
  record_.longestGap = std::max(record_.longestGap, now - lastPump_);
  lastPump_ = now;
  ++record_.pumps;
  ShowListFile(listFile_.TakeDue(pump_));
  // The program is ending: the run ends with it.
  if (!toolkit_.RunPendingEvents()) wiring_.Close();
  pump_.Done();
}

}  // namespace ledgerly
