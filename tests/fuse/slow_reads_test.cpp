// Folders whose reading blocks until the test lets it go, on a FUSE file system of the test's
// own: while readers wait on them, the run's thread still answers, so a stop is told and a close
// ends the run before the readings return.
#define FUSE_USE_VERSION 31
#include <fuse.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/listing.h"
#include "platform/posix/platform.h"
#include "tests/fuse/mounted_fs.h"
#include "tests/support/fake_host.h"
#include "tests/support/temp_tree.h"

namespace ledgerly {
namespace {

// Holds the readings of the slow folders until released; a released gate stays open.
class Gate {
 public:
  void Pass() {
    std::unique_lock lock(mutex_);
    ++waiting_;
    changed_.wait(lock, [&] { return released_; });
    --waiting_;
  }
  // How many readings are held now.
  int Waiting() {
    const std::lock_guard lock(mutex_);
    return waiting_;
  }
  void Release() {
    {
      const std::lock_guard lock(mutex_);
      released_ = true;
    }
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int waiting_ = 0;
  bool released_ = false;
};

Gate* gate = nullptr;

// The root holds a.txt and two slow folders, each holding b.txt.
bool IsSlowFolder(const std::string& name) { return name == "/slow1" || name == "/slow2"; }

int GetAttr(const char* path, struct stat* st, fuse_file_info*) {
  std::memset(st, 0, sizeof *st);
  const std::string name(path);
  if (name == "/" || IsSlowFolder(name)) return testing::FolderAttributes(st);
  if (name == "/a.txt" || name == "/slow1/b.txt" || name == "/slow2/b.txt")
    return testing::FileAttributes(st);
  return -ENOENT;
}

int ReadDir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t offset, fuse_file_info*,
            fuse_readdir_flags) {
  const std::string name(path);
  if (offset > 0) return 0;
  std::vector<std::string> entries = {"b.txt"};
  if (name == "/") entries = {"slow1", "slow2", "a.txt"};
  if (IsSlowFolder(name)) gate->Pass();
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

// A host that acts while the slow reading is held, and tells whether it still was when the run
// showed a message.
class HeldHost : public testing::FakeHost {
 public:
  std::vector<bool> heldAtMessage;
  void MessageDisp(std::string_view text) override {
    heldAtMessage.push_back(gate->Waiting() > 0);
    FakeHost::MessageDisp(text);
    // Dismissed: the reading may go on, so that the run can end.
    gate->Release();
  }
};

class SlowReads : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = testing::FuseUnavailable(); !why.empty()) GTEST_SKIP() << why;
    gate = &gate_;
    fuse_operations operations{};
    operations.getattr = GetAttr;
    operations.readdir = ReadDir;
    // Threaded: the space and the lookups are answered while the slow folder's reading is held.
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
  std::string Start() const { return tree_.Path("fs").string() + "/"; }

  testing::TempTree tree_;
  Gate gate_;
  std::optional<testing::MountedFs> fs_;
};

// Waits of the run's thread (each some milliseconds) after which a test gives up on it.
constexpr long kWaitsGivenUp = 3000;

// Every reader is held, and what the entry still needs after the stop (its header's volume and
// space) is asked for all the same.
TEST_F(SlowReads, StopIsToldWhileEveryReaderIsHeld) {
  PosixPlatform platform;
  testing::FakeClipboard clipboard;
  HeldHost host;
  Listing listing(platform, clipboard, host, ListingOptions{}, 2);
  long waitsAfterStop = 0;
  host.onWait = [&](long) {
    if (gate_.Waiting() == 2) listing.RequestStop();
    // A run that waits for the readings before it tells the stop would wait for ever: after
    // a good while they are let go, and the check below fails.
    if (host.messages.empty() && gate_.Waiting() > 0 && ++waitsAfterStop == kWaitsGivenUp)
      gate_.Release();
  };
  EXPECT_TRUE(listing.RunListing({Start()}));
  ASSERT_EQ(host.messages.size(), 2u);
  EXPECT_EQ(host.messages[0], kMsgInterrupted);
  EXPECT_TRUE(host.heldAtMessage[0]) << "the stop was told only once the readings returned";
  EXPECT_NE(clipboard.text.find("Free Disk Space : "), std::string::npos) << clipboard.text;
}

TEST_F(SlowReads, CloseEndsTheRunWhileAReadingIsHeld) {
  PosixPlatform platform;
  testing::FakeClipboard clipboard;
  testing::FakeHost host;
  Listing listing(platform, clipboard, host, ListingOptions{}, 2);
  long waitsAfterClose = 0;
  host.onWait = [&](long) {
    if (listing.Abandoned()) {
      // Still answering after the close, with the reading held: let it go now.
      if (++waitsAfterClose == 3) gate_.Release();
    } else if (gate_.Waiting() == 2) {
      listing.Abandon();
    }
  };
  EXPECT_FALSE(listing.RunListing({Start()}));
  EXPECT_GE(waitsAfterClose, 3);
  EXPECT_EQ(clipboard.puts, 0);
  EXPECT_TRUE(host.messages.empty());
}

}  // namespace
}  // namespace ledgerly
