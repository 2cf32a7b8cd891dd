// The host both windows share, over a toolkit of the test's own that writes down what it was
// asked to do: the policy of when events are taken in, what a close or STOP does to a run,
// and what is shown when.
#include "window/shared/window_host.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

#include "engine/listing.h"
#include "platform/fake/platform.h"

namespace ledgerly {
namespace {

using std::chrono::hours;
using std::chrono::milliseconds;

// What the host asked of the toolkit, and what the run put on the clipboard, in one log.
class FakeToolkit : public WindowToolkit {
 public:
  std::vector<std::string> log;
  // What the events waiting at a pump do, with the pump's number (1 for the first).
  std::function<void(int)> events;
  int pumps = 0;
  // The pump at which the program is told to end; 0: never.
  int endingAt = 0;
  bool gone = false;

  void SetPhaseCaption(std::string_view text) override { Write("phase", text); }
  void DrawFolder(const std::string& folder) override { Write("folder", folder); }
  bool RunPendingEvents() override {
    ++pumps;
    log.emplace_back("events");
    if (events) events(pumps);
    return pumps != endingAt;
  }
  void ShowMessage(std::string_view text) override { Write("message", text); }
  void DiscardQueuedInput() override { log.emplace_back("discard"); }
  bool WindowGone() const override { return gone; }
  void HideWindow() override { log.emplace_back("hide"); }
  void CloseWindow() override { log.emplace_back("close"); }

  void Write(std::string_view what, std::string_view text) {
    log.push_back(std::string(what) + ": " + std::string(text));
  }
  // The entries of the log that start with what, in order.
  std::vector<std::string> Only(std::string_view what) const {
    std::vector<std::string> found;
    for (const std::string& entry : log)
      if (entry.starts_with(what)) found.push_back(entry);
    return found;
  }
  // Where the first entry equal to text lies in the log; the log's size when none is.
  std::size_t Find(std::string_view text) const {
    std::size_t at = 0;
    while (at < log.size() && log[at] != text) ++at;
    return at;
  }
};

class LoggedClipboard : public Clipboard {
 public:
  explicit LoggedClipboard(FakeToolkit& toolkit) : toolkit_(toolkit) {}
  void Clear() override { toolkit_.log.emplace_back("clear"); }
  bool PutText(std::string) override {
    toolkit_.log.emplace_back("put");
    return true;
  }

 private:
  FakeToolkit& toolkit_;
};

// A clipboard whose preparing of the text never ends of itself: it waits until it is told to
// stop, as a conversion of a huge listing would still be going when the window is closed.
class EndlessPreparing : public LoggedClipboard {
 public:
  using LoggedClipboard::LoggedClipboard;
  std::unique_ptr<Prepared> Prepare(std::string, std::stop_token stop) const override {
    std::mutex mutex;
    std::condition_variable_any never;
    std::unique_lock lock(mutex);
    started = true;
    never.wait(lock, stop, [] { return false; });
    stopped = true;
    return nullptr;
  }
  mutable std::atomic<bool> started = false;
  mutable std::atomic<bool> stopped = false;
};

std::string Phase(std::string_view text) { return "phase: " + std::string(text); }
std::string Message(std::string_view text) { return "message: " + std::string(text); }

class WindowHostTest : public ::testing::Test {
 protected:
  WindowHostTest() {
    platform.SetVolumeLabel("C:\\", "DATA");
    for (int i = 0; i < 5; ++i) platform.AddFile("C:\\a\\sub" + std::to_string(i) + "\\f.txt");
    platform.AddFile("C:\\b\\g.txt");
  }
  // Start over the two entries, as the window's handler calls it.
  bool Start() {
    return host.StartRun(platform, clipboard, ListingOptions{}, {"C:\\a\\", "C:\\b\\"});
  }
  // The phase last shown before the pump now in progress.
  std::string LastPhase() const {
    const std::vector<std::string> phases = toolkit.Only("phase");
    return phases.empty() ? "" : phases.back();
  }

  FakePlatform platform;
  FakeToolkit toolkit;
  LoggedClipboard clipboard{toolkit};
  WindowHost host{toolkit};
};

TEST_F(WindowHostTest, EveryWaitTakesInEventsWhateverThePolicySays) {
  // A stride and an interval that a wait never reaches.
  host.SetPumpPolicy(1000, std::chrono::duration_cast<milliseconds>(hours(1)));
  for (int i = 0; i < 10; ++i) host.PumpWhileWaiting();
  EXPECT_EQ(toolkit.pumps, 10);
  EXPECT_EQ(host.Pumps().waits, 10);
  EXPECT_EQ(host.Pumps().waitsWithoutPump, 0);
  EXPECT_EQ(host.Pumps().pumps, 10);
}

TEST_F(WindowHostTest, ThePumpRequestsOfTheRunsOwnWorkFollowTheStride) {
  host.SetPumpPolicy(4, milliseconds(0));
  for (int i = 0; i < 12; ++i) host.PumpEvents();
  EXPECT_EQ(toolkit.pumps, 3);
  host.SetPumpPolicy(1, std::chrono::duration_cast<milliseconds>(hours(1)));
  for (int i = 0; i < 12; ++i) host.PumpEvents();
  EXPECT_EQ(toolkit.pumps, 3) << "the interval has not passed";
}

TEST_F(WindowHostTest, AMessageShowsTheLastFolderFirstAndTakesInEventsBeforeTheBox) {
  host.SetPumpPolicy(1, std::chrono::duration_cast<milliseconds>(hours(1)));
  host.DispListFile("C:\\a\\");
  host.DispListFile("C:\\a\\sub\\");
  host.MessageDisp("done");
  EXPECT_EQ(toolkit.log,
            (std::vector<std::string>{"folder: C:\\a\\sub\\", "events", Message("done")}));
}

TEST_F(WindowHostTest, APhaseIsShownAtOnceWithTheFolderLastReported) {
  host.DispListFile("C:\\a\\");
  host.ShowPhase(kPhaseFiles);
  EXPECT_EQ(toolkit.log, (std::vector<std::string>{Phase(kPhaseFiles), "folder: C:\\a\\"}));
}

TEST_F(WindowHostTest, ARunEndsWithItsMessagesThenTheQueuedInputIsDropped) {
  EXPECT_TRUE(Start());
  EXPECT_FALSE(host.Running());
  const std::vector<std::string>& log = toolkit.log;
  ASSERT_GE(log.size(), 2u);
  EXPECT_LT(toolkit.Find("put"), toolkit.Find(Message(kMsgDone)));
  EXPECT_EQ(log[log.size() - 2], Message(kMsgDone));
  EXPECT_EQ(log.back(), "discard");
  EXPECT_EQ(toolkit.Only("hide"), std::vector<std::string>{});
  EXPECT_EQ(toolkit.Only("close"), std::vector<std::string>{});
}

TEST_F(WindowHostTest, TheClosePendingBeforeThePutIsTakenInAndNothingIsPut) {
  // Asked for while the run took no events (its last files): the pump that the phase before
  // the put makes at once takes it in.
  toolkit.events = [&](int) {
    if (LastPhase() == Phase(kPhaseSend)) {
      EXPECT_FALSE(host.CloseBox());
    }
  };
  EXPECT_FALSE(Start());
  const std::size_t send = toolkit.Find(Phase(kPhaseSend));
  ASSERT_LT(send, toolkit.log.size());
  // What came after the phase, the label's drawing aside.
  std::vector<std::string> after;
  for (std::size_t at = send + 1; at < toolkit.log.size(); ++at)
    if (!toolkit.log[at].starts_with("folder")) after.push_back(toolkit.log[at]);
  EXPECT_EQ(after, (std::vector<std::string>{"events", "hide", "close"}));
  EXPECT_EQ(toolkit.Only("put"), std::vector<std::string>{});
  EXPECT_EQ(toolkit.Only("message"), std::vector<std::string>{});
}

TEST_F(WindowHostTest, NoMessageIsShownOnceTheWindowWasClosedDuringARun) {
  host.SetPumpPolicy(1, milliseconds(0));
  toolkit.events = [&](int pump) {
    if (pump == 1) {
      EXPECT_TRUE(host.Running());
      EXPECT_FALSE(host.CloseBox());
    }
  };
  EXPECT_FALSE(Start());
  EXPECT_FALSE(host.Running());
  EXPECT_EQ(toolkit.Only("message"), std::vector<std::string>{});
  EXPECT_EQ(toolkit.Only("put"), std::vector<std::string>{});
  EXPECT_EQ(toolkit.Only("hide"), std::vector<std::string>{"hide"});
  EXPECT_EQ(toolkit.Only("discard"), std::vector<std::string>{});
  EXPECT_EQ(toolkit.log.back(), "close");
}

TEST_F(WindowHostTest, ACloseThatCameDuringThePutIsTakenInBeforeTheMessage) {
  bool closed = false;
  toolkit.events = [&](int) {
    if (!closed && toolkit.Find("put") < toolkit.log.size()) {
      closed = true;
      EXPECT_FALSE(host.CloseBox());
    }
  };
  EXPECT_FALSE(Start());
  EXPECT_TRUE(closed);
  EXPECT_EQ(toolkit.Only("put"), std::vector<std::string>{"put"});
  EXPECT_EQ(toolkit.Only("message"), std::vector<std::string>{});
  EXPECT_EQ(toolkit.log.back(), "close");
}

TEST_F(WindowHostTest, ACloseWhileTheTextIsPreparedEndsTheRunAndPutsNothing) {
  EndlessPreparing preparing(toolkit);
  bool closed = false;
  toolkit.events = [&](int) {
    if (!closed && preparing.started) {
      closed = true;
      EXPECT_FALSE(host.CloseBox());
    }
  };
  EXPECT_FALSE(host.StartRun(platform, preparing, ListingOptions{}, {"C:\\a\\"}));
  EXPECT_TRUE(closed);
  EXPECT_TRUE(preparing.stopped);
  EXPECT_EQ(toolkit.Only("put"), std::vector<std::string>{});
  EXPECT_EQ(toolkit.Only("message"), std::vector<std::string>{});
  EXPECT_EQ(toolkit.log.back(), "close");
}

TEST_F(WindowHostTest, StopEndsTheEntryInProgressAndTheNextIsListed) {
  host.SetPumpPolicy(1, milliseconds(0));
  toolkit.events = [&](int pump) {
    if (pump == 1) host.StopRun();
  };
  EXPECT_TRUE(Start());
  EXPECT_EQ(toolkit.Only("message"),
            (std::vector<std::string>{Message(kMsgInterrupted), Message(kMsgDone)}));
}

TEST_F(WindowHostTest, TheProgramEndingInAPumpAbandonsTheRunAndClosesTheWindow) {
  host.SetPumpPolicy(1, milliseconds(0));
  toolkit.endingAt = 1;
  EXPECT_FALSE(Start());
  EXPECT_EQ(toolkit.Only("message"), std::vector<std::string>{});
  EXPECT_EQ(toolkit.Only("put"), std::vector<std::string>{});
  // Not hidden first: the system takes the whole program down.
  EXPECT_EQ(toolkit.Only("hide"), std::vector<std::string>{});
  EXPECT_EQ(toolkit.log.back(), "close");
}

TEST_F(WindowHostTest, AWindowThatIsGoneIsNotDrawnOnNorOwnsAMessage) {
  toolkit.gone = true;
  host.DispListFile("C:\\a\\");
  host.ShowPhase(kPhaseFiles);
  host.MessageDisp("done");
  EXPECT_EQ(toolkit.log, (std::vector<std::string>{Phase(kPhaseFiles), "events"}));
}

TEST_F(WindowHostTest, WhileIdleTheCloseBoxClosesAtOnceAndStopDoesNothing) {
  host.StopRun();
  EXPECT_TRUE(host.CloseBox());
  EXPECT_EQ(toolkit.log, std::vector<std::string>{});
  EXPECT_TRUE(Start());
  EXPECT_EQ(toolkit.Only("message"), std::vector<std::string>{Message(kMsgDone)});
}

TEST_F(WindowHostTest, EachRunRecordsItsOwnPumping) {
  for (int i = 0; i < 3; ++i) host.PumpWhileWaiting();
  EXPECT_TRUE(Start());
  EXPECT_EQ(host.Pumps().waitsWithoutPump, 0);
  EXPECT_EQ(host.Pumps().pumps, toolkit.pumps - 3);
  EXPECT_GE(host.Pumps().longestGap.count(), 0);
}

}  // namespace
}  // namespace ledgerly
