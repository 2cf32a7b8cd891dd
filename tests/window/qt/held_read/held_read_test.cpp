// The Qt window while a folder's reading is held, on a FUSE file system of the test's own:
// the run's thread waits for the reader, and every one of its waits takes in events.
#define FUSE_USE_VERSION 31
#include <fuse.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    gate->Pass();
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

// The run reads with two threads whatever the suite was started with: with one, the run's
// own thread would do the reading and block in it, and there would be no wait to watch.
class ReaderThreads {
 public:
  ReaderThreads() {
    if (const char* set = std::getenv("LEDGERLY_THREADS")) before_ = set;
    setenv("LEDGERLY_THREADS", "2", 1);
  }
  ~ReaderThreads() {
    if (before_)
      setenv("LEDGERLY_THREADS", before_->c_str(), 1);
    else
      unsetenv("LEDGERLY_THREADS");
  }
  ReaderThreads(const ReaderThreads&) = delete;
  ReaderThreads& operator=(const ReaderThreads&) = delete;

 private:
  std::optional<std::string> before_;
};

class HeldRead : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = testing::FuseUnavailable(); !why.empty()) GTEST_SKIP() << why;
    gate = &gate_;
    fuse_operations operations{};
    operations.getattr = GetAttr;
    operations.readdir = ReadDir;
    // Threaded: the lookups and the space are answered while the held reading waits.
    fs_.emplace(tree_.Path("fs"), operations, true);
    if (!fs_->Failure().empty())
      GTEST_SKIP() << "the test's file system cannot be mounted: " << fs_->Failure();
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
  const ReaderThreads threads;
  testing::Window window;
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

}  // namespace
}  // namespace ledgerly
