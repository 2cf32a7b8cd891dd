// The Qt window while a folder's reading is held, on a FUSE file system of the test's own:
// the run's thread waits for the reader, and every one of its waits takes in events; STOP and
// the close box end the run without waiting for the reading.
#define FUSE_USE_VERSION 31
#include <fuse.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/fuse/mounted_fs.h"
#include "tests/support/temp_tree.h"
#include "tests/window/qt/window_support.h"
#include "tests/window/shared/held_read.h"

namespace ledgerly {
namespace {

testing::ReadGate* gate = nullptr;

// The root holds a.txt and the folder "held", whose reading waits at the gate; it holds b.txt.
int GetAttr(const char* path, struct stat* st, fuse_file_info*) {
  std::memset(st, 0, sizeof *st);
  const std::string name(path);
  if (name == "/" || name == "/held") return testing::FolderAttributes(st);
  if (name == "/a.txt" || name == "/held/b.txt") return testing::FileAttributes(st);
  return -ENOENT;
}

int ReadDir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t offset, fuse_file_info*,
            fuse_readdir_flags) {
  const std::string name(path);
  if (offset > 0) return 0;
  std::vector<std::string> entries;
  if (name == "/") entries = {"held", "a.txt"};
  if (name == "/held") {
    if (const int held = testing::HoldAt(*gate); held != 0) return held;
    entries = {"b.txt"};
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    struct stat st {};
    GetAttr((name == "/" ? "/" : name + "/").append(entries[i]).c_str(), &st, nullptr);
    if (fill(buffer, entries[i].c_str(), &st, static_cast<off_t>(i + 1),
             static_cast<fuse_fill_dir_flags>(0)) != 0) {
      break;
    }
  }
  return 0;
}

class HeldRead : public ::testing::Test {
 protected:
  void SetUp() override {
    gate = &gate_;
    fuse_operations operations{};
    operations.getattr = GetAttr;
    operations.readdir = ReadDir;
    // Threaded: the lookups and the space are answered while the held reading waits.
    if (const std::string why = testing::MountForTest(fs_, tree_.Path("fs"), operations, true);
        !why.empty())
      GTEST_SKIP() << why;
  }
  void TearDown() override {
    // The serving thread must leave the held reading before the file system can go.
    gate_.Release();
    fs_.reset();
    gate = nullptr;
  }

  testing::TempTree tree_;
  testing::ReadGate gate_;
  std::optional<testing::MountedFs> fs_;
};

// The pumps the watch waits for while the reading is held. The run before the Win32 window's
// mend took in events on one wait in 64: this many pumps took it seconds, all but a few of
// the waits between them without a pump.
constexpr long kPumpsWhileHeld = 8;

TEST_F(HeldRead, EveryWaitOfTheRunForTheHeldReadingTakesInEvents) {
  testing::Window window;
  const testing::ReleaseAtEnd release(gate_);
  testing::MessageBoxes boxes(window.form);
  window.Add(tree_.Path("fs").string());
  testing::HoldWatch watch(gate_, window.form, kPumpsWhileHeld);
  // A zero timer fires only when the window takes in events.
  QTimer looks;
  QObject::connect(&looks, &QTimer::timeout, [&] { watch.Look(); });
  looks.start(0);
  window.form.Command1.click();
  looks.stop();

  std::printf("%s\n", watch.Summary().c_str());
  RecordProperty("waits_while_held", static_cast<int>(watch.Waits()));
  RecordProperty("longest_gap_between_looks_ms", static_cast<int>(watch.LongestLookGapMs()));
  RecordProperty("longest_gap_between_pumps_ms", static_cast<int>(watch.LongestPumpGapMs()));
  ASSERT_TRUE(watch.Held()) << "the window never took in events while the reading was held";
  ASSERT_TRUE(watch.Released()) << "the window took in events fewer than " << kPumpsWhileHeld
                                << " times while the reading was held for "
                                << testing::ReadGate::kDeadline.count() << " minutes";
  EXPECT_FALSE(gate_.Expired());
  EXPECT_GT(watch.Waits(), 0);
  EXPECT_EQ(watch.WaitsWithoutPump(), 0)
      << "of " << watch.Waits() << " waits for the held reading, " << watch.WaitsWithoutPump()
      << " took in no events";
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{testing::kDone});
  EXPECT_NE(testing::ClipboardText().find("b.txt"), std::string::npos);
  EXPECT_TRUE(window.form.Frame3.isVisible());
}

// Calls act once, from inside the window's event processing, as soon as the reading is held.
class OnceHeld {
 public:
  OnceHeld(testing::ReadGate& gate, std::function<void()> act) : gate_(gate), act_(std::move(act)) {
    QObject::connect(&looks_, &QTimer::timeout, [this] {
      if (acted_ || gate_.Waiting() == 0) return;
      acted_ = true;
      act_();
    });
    // A zero timer fires only when the window takes in events.
    looks_.start(0);
  }
  bool Acted() const { return acted_; }

 private:
  testing::ReadGate& gate_;
  std::function<void()> act_;
  QTimer looks_;
  bool acted_ = false;
};

TEST_F(HeldRead, StopGivesBothMessagesAndTheOptionsBackAndStartListsAgainWhileHeld) {
  tree_.File("plain/c.txt", "c");
  testing::Window window;
  const testing::ReleaseAtEnd release(gate_);
  testing::MessageBoxes boxes(window.form);
  std::chrono::steady_clock::time_point dismissed;
  boxes.before_dismiss = [&](const testing::SeenBox&) {
    dismissed = std::chrono::steady_clock::now();
  };
  window.Add(tree_.Path("fs").string());
  {
    const OnceHeld stop(gate_, [&] { window.form.Command2.click(); });
    window.form.Command1.click();
    ASSERT_TRUE(stop.Acted()) << "the reading was never held";
  }
  const auto back = std::chrono::steady_clock::now() - dismissed;
  std::printf(
      "closing message dismissed -> options shown: %lld ms, the reading held\n",
      static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(back).count()));
  EXPECT_EQ(gate_.Waiting(), 1) << "the options came back only once the reading returned";
  EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{testing::kInterrupted, testing::kDone}));
  EXPECT_TRUE(window.form.Frame3.isVisible());
  EXPECT_FALSE(window.form.Frame2.isVisible());

  // Start lists again, another folder, the reading still held.
  window.form.List1.item(0)->setCheckState(Qt::Checked);
  window.form.Command5.click();
  window.Add(tree_.Path("plain").string());
  window.form.Command1.click();
  EXPECT_EQ(boxes.Texts().size(), 3u);
  EXPECT_EQ(boxes.Texts().back(), testing::kDone);
  EXPECT_NE(testing::ClipboardText().find("c.txt"), std::string::npos);
  EXPECT_TRUE(window.form.Frame3.isVisible());
  EXPECT_EQ(gate_.Waiting(), 1);
  EXPECT_FALSE(gate_.Expired());
}

TEST_F(HeldRead, ACloseEndsTheRunAndTheProgramWhileHeld) {
  testing::Window window;
  const testing::ReleaseAtEnd release(gate_);
  testing::MessageBoxes boxes(window.form);
  window.Add(tree_.Path("fs").string());
  const OnceHeld close(gate_, [&] { window.form.close(); });
  int heldWhenTheRunEnded = -1;
  QTimer::singleShot(0, [&] {
    window.form.Command1.click();
    heldWhenTheRunEnded = gate_.Waiting();
  });
  EXPECT_EQ(testing::RunEventLoop(), 0);
  ASSERT_TRUE(close.Acted()) << "the reading was never held";
  EXPECT_EQ(heldWhenTheRunEnded, 1) << "the run ended only once the reading returned";
  EXPECT_EQ(gate_.Waiting(), 1);
  EXPECT_TRUE(boxes.seen.empty());
  EXPECT_FALSE(window.form.isVisible());
  EXPECT_EQ(testing::ClipboardText(), "");
}

}  // namespace
}  // namespace ledgerly
