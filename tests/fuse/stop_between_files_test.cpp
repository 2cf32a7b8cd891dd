// A reading stops between the files of its folder once it is asked to: a folder whose lookups a
// FUSE file system of the test's own answers slowly stops within one lookup, as operation
// canceled.
#define FUSE_USE_VERSION 31
#include <fuse.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include "platform/posix/platform.h"
#include "tests/fuse/mounted_fs.h"
#include "tests/support/read_gate.h"
#include "tests/support/temp_tree.h"

namespace ledgerly {
namespace {

// The root holds the folder "many" of kFiles files; every lookup of one of them waits at the
// gate and is counted.
constexpr int kFiles = 1000;
// Atomic: a test sets it while the serving threads run, and what orders the two lies in the
// kernel, where a race detector does not look.
std::atomic<testing::ReadGate*> gate = nullptr;
std::atomic<int> lookups = 0;

bool IsFileOfMany(const std::string& name) { return name.starts_with("/many/f"); }

int GetAttr(const char* path, struct stat* st, fuse_file_info*) {
  std::memset(st, 0, sizeof *st);
  const std::string name(path);
  if (name == "/" || name == "/many") return testing::FolderAttributes(st);
  if (!IsFileOfMany(name)) return -ENOENT;
  ++lookups;
  if (const int held = testing::HoldAt(*gate.load()); held != 0) return held;
  return testing::FileAttributes(st);
}

int ReadDir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t offset, fuse_file_info*,
            fuse_readdir_flags) {
  const std::string name(path);
  if (name != "/many") return 0;
  // Names only, without their types: every file is looked up, as on a file system that gives
  // no types, and as for every file when dates or sizes are asked for.
  for (off_t i = offset; i < kFiles; ++i) {
    if (fill(buffer, ("f" + std::to_string(i)).c_str(), nullptr, i + 1,
             static_cast<fuse_fill_dir_flags>(0)) != 0) {
      break;
    }
  }
  return 0;
}

class StopBetweenFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    gate = &gate_;
    lookups = 0;
    fuse_operations operations{};
    operations.getattr = GetAttr;
    operations.readdir = ReadDir;
    if (const std::string why = testing::MountForTest(fs_, tree_.Path("fs"), operations, true);
        !why.empty())
      GTEST_SKIP() << why;
  }
  void TearDown() override {
    gate_.Release();
    if (reader_.joinable()) reader_.join();
    fs_.reset();
    gate = nullptr;
  }

  // Reads the folder until its first lookup is held, stops it, lets the lookup go and checks
  // that no other was made.
  void ExpectStopWithinOneLookup(bool lookUpFiles) {
    reader_ = std::thread([this, lookUpFiles] {
      reading_ = platform_.ReadFolder(tree_.Path("fs/many").string() + "/", lookUpFiles, stop_);
    });
    ASSERT_TRUE(gate_.WaitUntilHeld(1)) << "no lookup was held";
    stop_ = true;
    gate_.Release();
    reader_.join();
    EXPECT_EQ(reading_.error, std::make_error_code(std::errc::operation_canceled));
    EXPECT_EQ(lookups.load(), 1) << "the reading went on after the stop";
    EXPECT_LE(reading_.entries.size(), 1u);
  }

  testing::TempTree tree_;
  testing::ReadGate gate_;
  std::optional<testing::MountedFs> fs_;
  PosixPlatform platform_;
  std::atomic<bool> stop_ = false;
  FolderReading reading_;
  std::thread reader_;
};

// Dates and sizes asked for: every file is looked up.
TEST_F(StopBetweenFiles, AReadingHeldInAFilesLookupStopsAfterItAsCanceled) {
  ExpectStopWithinOneLookup(true);
}

// Names only, from a file system that gives no types: every entry is looked up for its type.
TEST_F(StopBetweenFiles, AReadingHeldInATypesLookupStopsAfterItAsCanceled) {
  ExpectStopWithinOneLookup(false);
}

TEST_F(StopBetweenFiles, AReadingNotStoppedLooksUpEveryFile) {
  gate_.Release();
  const FolderReading reading = platform_.ReadFolder(tree_.Path("fs/many").string() + "/", true);
  EXPECT_FALSE(reading.error);
  EXPECT_EQ(reading.entries.size(), static_cast<std::size_t>(kFiles));
  EXPECT_EQ(lookups.load(), kFiles);
}

}  // namespace
}  // namespace ledgerly
