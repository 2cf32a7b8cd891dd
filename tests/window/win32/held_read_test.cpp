// The Win32 window while a folder's reading is held by the platform until the test lets it go:
// the run's thread waits for the reader, and every one of its waits takes in messages; STOP and
// the close box end the run without waiting for the reading.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/platform/win32/win32_tree.h"
#include "tests/window/shared/held_read.h"
#include "tests/window/win32/clipboard_text.h"
#include "tests/window/win32/window_support.h"

namespace ledgerly {
namespace {

using testing::HoldWatch;
using testing::ReadGate;

// The real platform, whose reading of a folder named "held" waits at the gate first.
class HeldPlatform : public Win32Platform {
 public:
  explicit HeldPlatform(ReadGate& gate) : gate_(gate) {}
  ~HeldPlatform() override { WaitUntilUnused(); }
  using Win32Platform::ReadFolder;
  FolderReading ReadFolder(std::string_view folder, bool lookUpFiles,
                           const std::atomic<bool>& stop) override {
    if (folder.ends_with("\\held\\")) gate_.Pass();
    return Win32Platform::ReadFolder(folder, lookUpFiles, stop);
  }

 private:
  ReadGate& gate_;
};

// A thread timer's messages come only when the window takes in messages: each one looks.
std::function<void()> look;
void CALLBACK Look(HWND, UINT, UINT_PTR, DWORD) {
  if (look) look();
}

// Looks, by a thread timer, for as long as it lives.
class Looking {
 public:
  explicit Looking(std::function<void()> act) {
    look = std::move(act);
    timer_ = SetTimer(nullptr, 0, USER_TIMER_MINIMUM, Look);
  }
  ~Looking() {
    if (timer_ != 0) KillTimer(nullptr, timer_);
    look = nullptr;
  }
  Looking(const Looking&) = delete;
  Looking& operator=(const Looking&) = delete;
  bool Started() const { return timer_ != 0; }

 private:
  UINT_PTR timer_ = 0;
};

void Click(const win32::Form1& form, const char* name) {
  const HWND button = form.Control(name);
  SendMessageW(GetParent(button), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
               reinterpret_cast<LPARAM>(button));
}

// The pumps the watch waits for while the reading is held. Before the mend this window took
// in messages on one wait in 64: this many pumps took it seconds, all but a few of the waits
// between them without a pump.
constexpr long kPumpsWhileHeld = 8;

// The window over the tree below, with "top" in its list: "top" holds a.txt and the folder
// "held", whose reading waits at the gate; "plain" holds c.txt.
class HeldRead : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.File("top\\a.txt", "a");
    tree.File("top\\held\\b.txt", "b");
    tree.File("plain\\c.txt", "c");
    ASSERT_NE(form.Handle(), nullptr);
    browser.answers.push_back(win32::Wide(tree.Path("top")));
    Click(form, "Command4");
    ASSERT_EQ(form.Entries(), std::vector<std::string>{tree.Path("top") + "\\"});
  }

  testing::Win32Tree tree;
  ReadGate gate;
  HeldPlatform platform{gate};
  // The gate opens before the platform waits for the readings it holds.
  const testing::ReleaseAtEnd release{gate};
  Win32Clipboard clipboard;
  testing::QueuedBrowser browser;
  testing::RecordedMessages messages;
  win32::Form1 form{{platform, clipboard, browser, messages, false}};
};

TEST_F(HeldRead, EveryWaitOfTheRunForTheHeldReadingTakesInMessages) {
  HoldWatch watch(gate, form, kPumpsWhileHeld);
  {
    const Looking looking([&] { watch.Look(); });
    ASSERT_TRUE(looking.Started());
    Click(form, "Command1");
  }

  std::printf("%s\n", watch.Summary().c_str());
  ::testing::Test::RecordProperty("waits_while_held", static_cast<int>(watch.Waits()));
  ::testing::Test::RecordProperty("longest_gap_between_looks_ms",
                                  static_cast<int>(watch.LongestLookGapMs()));
  ::testing::Test::RecordProperty("longest_gap_between_pumps_ms",
                                  static_cast<int>(watch.LongestPumpGapMs()));
  ASSERT_TRUE(watch.Held()) << "the window never took in messages while the reading was held";
  ASSERT_TRUE(watch.Released()) << "the window took in messages fewer than " << kPumpsWhileHeld
                                << " times while the reading was held for "
                                << ReadGate::kDeadline.count() << " minutes";
  EXPECT_FALSE(gate.Expired());
  EXPECT_GT(watch.Waits(), 0);
  EXPECT_EQ(watch.WaitsWithoutPump(), 0)
      << "of " << watch.Waits() << " waits for the held reading, " << watch.WaitsWithoutPump()
      << " took in no messages";
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{testing::kDone});
  EXPECT_NE(testing::ReadClipboardText().find("b.txt"), std::string::npos);
}

bool Shown(const win32::Form1& form, const char* name) {
  return (GetWindowLongPtrW(form.Control(name), GWL_STYLE) & WS_VISIBLE) != 0;
}

TEST_F(HeldRead, StopGivesBothMessagesAndTheOptionsBackAndStartListsAgainWhileHeld) {
  bool stopped = false;
  {
    const Looking looking([&] {
      if (stopped || gate.Waiting() == 0) return;
      stopped = true;
      Click(form, "Command2");
    });
    ASSERT_TRUE(looking.Started());
    Click(form, "Command1");
  }
  ASSERT_TRUE(stopped) << "the reading was never held";
  EXPECT_EQ(gate.Waiting(), 1) << "the options came back only once the reading returned";
  EXPECT_EQ(messages.Texts(), (std::vector<std::string>{testing::kInterrupted, testing::kDone}));
  EXPECT_TRUE(Shown(form, "Frame3"));
  EXPECT_FALSE(Shown(form, "Frame2"));

  // Start lists again, another folder, the reading still held.
  ListView_SetCheckState(form.Control("List1"), 0, TRUE);
  Click(form, "Command5");
  browser.answers.push_back(win32::Wide(tree.Path("plain")));
  Click(form, "Command4");
  ASSERT_EQ(form.Entries(), std::vector<std::string>{tree.Path("plain") + "\\"});
  Click(form, "Command1");
  ASSERT_EQ(messages.Texts().size(), 3u);
  EXPECT_EQ(messages.Texts().back(), testing::kDone);
  EXPECT_NE(testing::ReadClipboardText().find("c.txt"), std::string::npos);
  EXPECT_TRUE(Shown(form, "Frame3"));
  EXPECT_EQ(gate.Waiting(), 1);
  EXPECT_FALSE(gate.Expired());
}

TEST_F(HeldRead, ACloseEndsTheRunAndTheWindowWhileHeld) {
  bool closed = false;
  {
    const Looking looking([&] {
      if (closed || gate.Waiting() == 0) return;
      closed = true;
      PostMessageW(form.Handle(), WM_CLOSE, 0, 0);
    });
    ASSERT_TRUE(looking.Started());
    Click(form, "Command1");
  }
  ASSERT_TRUE(closed) << "the reading was never held";
  EXPECT_EQ(gate.Waiting(), 1) << "the run ended only once the reading returned";
  EXPECT_EQ(form.Handle(), nullptr);
  EXPECT_TRUE(messages.seen.empty());
  EXPECT_EQ(testing::ReadClipboardText().find("Volume Name"), std::string::npos);
}

}  // namespace
}  // namespace ledgerly
