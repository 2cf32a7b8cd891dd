// Folders whose reading a FUSE file system of the test's own holds until the test lets it go:
// the run never waits for such a reading. A stop is told while every reader is held, the next
// entry and the next run read at once with threads of their own, and a close ends the run with
// the readings still held.
#define FUSE_USE_VERSION 31
#include <fuse.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "engine/listing.h"
#include "platform/posix/platform.h"
#include "tests/fuse/mounted_fs.h"
#include "tests/support/fake_host.h"
#include "tests/support/read_gate.h"
#include "tests/support/temp_tree.h"

namespace ledgerly {
namespace {

testing::ReadGate* gate = nullptr;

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
  if (IsSlowFolder(name)) {
    if (const int held = testing::HoldAt(*gate); held != 0) return held;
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

// A host that notes, at each message, how many readings were held then.
class HeldHost : public testing::FakeHost {
 public:
  std::vector<int> heldAtMessage;
  void MessageDisp(std::string_view text) override {
    heldAtMessage.push_back(gate->Waiting());
    FakeHost::MessageDisp(text);
  }
};

class SlowReads : public ::testing::Test {
 protected:
  void SetUp() override {
    gate = &gate_;
    tree_.File("plain/c.txt", "c");
    fuse_operations operations{};
    operations.getattr = GetAttr;
    operations.readdir = ReadDir;
    // Threaded: the space and the lookups are answered while the slow folders' readings are
    // held, and so is the kernel's interrupt of a held reading.
    if (const std::string why = testing::MountForTest(fs_, tree_.Path("fs"), operations, true);
        !why.empty())
      GTEST_SKIP() << why;
  }
  void TearDown() override {
    // The serving threads must leave the held readings before the file system can go; the
    // readers the runs left behind then end, and the platform after them.
    gate_.Release();
    fs_.reset();
    gate = nullptr;
  }
  std::string Slow() const { return tree_.Path("fs").string() + "/"; }
  std::string Plain() const { return tree_.Path("plain").string() + "/"; }

  testing::TempTree tree_;
  testing::ReadGate gate_;
  std::optional<testing::MountedFs> fs_;
  PosixPlatform platform_;
};

// Waits of the run's thread (each some milliseconds) after which a test gives up on it.
constexpr long kWaitsGivenUp = 3000;

TEST_F(SlowReads, AStopLeavesTheHeldReadersBehindAndWhatComesNextReadsAtOnce) {
  testing::FakeClipboard clipboard;
  HeldHost host;
  Listing listing(platform_, clipboard, host, ListingOptions{}, 2);
  long waitsAfterStop = 0;
  host.onWait = [&](long) {
    if (gate_.Waiting() == 2) listing.RequestStop();
    // A run that waits for the held readings would wait for ever: after a good while they are
    // let go, and the checks below fail.
    if (host.messages.size() < 2 && gate_.Waiting() > 0 && ++waitsAfterStop == kWaitsGivenUp)
      gate_.Release();
  };
  EXPECT_TRUE(listing.RunListing({Slow(), Plain()}));
  ASSERT_EQ(host.messages.size(), 2u);
  EXPECT_EQ(host.messages[0], kMsgInterrupted);
  // Both readers were still held when the stop was told, and when the next entry, read by
  // threads of its own, was done.
  EXPECT_EQ(host.heldAtMessage, (std::vector<int>{2, 2}));
  // The stopped entry still has its header, space included; the next entry is whole.
  EXPECT_NE(clipboard.text.find("Free Disk Space : "), std::string::npos) << clipboard.text;
  EXPECT_NE(clipboard.text.find("c.txt"), std::string::npos) << clipboard.text;

  // The next run reads at once too, the readers of the first still held.
  testing::FakeClipboard again;
  HeldHost nextHost;
  Listing next(platform_, again, nextHost, ListingOptions{}, 2);
  EXPECT_TRUE(next.RunListing({Plain()}));
  EXPECT_EQ(nextHost.heldAtMessage, std::vector<int>{2});
  EXPECT_NE(again.text.find("c.txt"), std::string::npos) << again.text;
  EXPECT_FALSE(gate_.Expired());
}

TEST_F(SlowReads, ACloseEndsTheRunWhileTheReadingsAreHeld) {
  testing::FakeClipboard clipboard;
  testing::FakeHost host;
  Listing listing(platform_, clipboard, host, ListingOptions{}, 2);
  long waitsAfterClose = 0;
  host.onWait = [&](long) {
    if (!listing.Abandoned()) {
      if (gate_.Waiting() == 2) listing.Abandon();
    } else if (++waitsAfterClose == kWaitsGivenUp) {
      // Still waiting long after the close: let the readings go, and the check below fails.
      gate_.Release();
    }
  };
  EXPECT_FALSE(listing.RunListing({Slow(), Plain()}));
  EXPECT_EQ(gate_.Waiting(), 2) << "the run ended only once the readings returned";
  EXPECT_EQ(clipboard.puts, 0);
  EXPECT_TRUE(host.messages.empty());
}

}  // namespace
}  // namespace ledgerly
