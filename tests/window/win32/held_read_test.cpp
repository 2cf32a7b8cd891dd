// The Win32 window while a folder's reading is held by the platform until the test lets it go:
// the run's thread waits for the reader, and every one of its waits takes in messages.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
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

// The run reads with two threads whatever the suite was started with: with one, the run's
// own thread would do the reading and block in it, and there would be no wait to watch.
class ReaderThreads {
 public:
  ReaderThreads() {
    if (const char* set = std::getenv("LEDGERLY_THREADS")) before_ = set;
    _putenv_s("LEDGERLY_THREADS", "2");
  }
  ~ReaderThreads() { _putenv_s("LEDGERLY_THREADS", before_ ? before_->c_str() : ""); }
  ReaderThreads(const ReaderThreads&) = delete;
  ReaderThreads& operator=(const ReaderThreads&) = delete;

 private:
  std::optional<std::string> before_;
};

// A thread timer's messages come only when the window takes in messages: each one looks.
HoldWatch* watching = nullptr;
void CALLBACK Look(HWND, UINT, UINT_PTR, DWORD) {
  if (watching != nullptr) watching->Look();
}

void Click(const win32::Form1& form, const char* name) {
  const HWND button = form.Control(name);
  SendMessageW(GetParent(button), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
               reinterpret_cast<LPARAM>(button));
}

// The pumps the watch waits for while the reading is held. Before the mend this window took
// in messages on one wait in 64: this many pumps took it seconds, all but a few of the waits
// between them without a pump.
constexpr long kPumpsWhileHeld = 8;

TEST(HeldRead, EveryWaitOfTheRunForTheHeldReadingTakesInMessages) {
  testing::Win32Tree tree;
  tree.File("top\\a.txt", "a");
  tree.File("top\\held\\b.txt", "b");
  const ReaderThreads threads;
  ReadGate gate;
  HeldPlatform platform(gate);
  Win32Clipboard clipboard;
  testing::QueuedBrowser browser;
  testing::RecordedMessages messages;
  win32::Form1 form({platform, clipboard, browser, messages, false});
  ASSERT_NE(form.Handle(), nullptr);
  browser.answers.push_back(win32::Wide(tree.Path("top")));
  Click(form, "Command4");
  ASSERT_EQ(form.Entries(), std::vector<std::string>{tree.Path("top") + "\\"});

  HoldWatch watch(gate, form, kPumpsWhileHeld);
  watching = &watch;
  const UINT_PTR timer = SetTimer(nullptr, 0, USER_TIMER_MINIMUM, Look);
  ASSERT_NE(timer, 0u);
  Click(form, "Command1");
  KillTimer(nullptr, timer);
  watching = nullptr;
  // Whatever happened, no reading stays held once the test is over.
  gate.Release();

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

}  // namespace
}  // namespace ledgerly
