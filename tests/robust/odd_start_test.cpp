// Start folders out of the ordinary: the root (stopped), another file system, /proc and /sys,
// and paths that are no folder at all.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <string>

#include "engine/listing.h"
#include "platform/posix/platform.h"
#include "tests/robust/robust_support.h"
#include "tests/support/fake_host.h"
#include "tests/support/temp_tree.h"

namespace ledgerly {
namespace {

using testing::Block;
using testing::LimitedRun;
using testing::TempTree;

// Walking /proc or /sys takes seconds; a run still going after this long hangs.
constexpr int kLimitSeconds = 300;

// Every file line of every block has the TXT shape of the default options.
void ExpectWellFormedFileLines(const std::vector<Block>& blocks) {
  for (const Block& block : blocks) {
    for (const std::string& line : block.files) {
      ASSERT_TRUE(testing::ParseTxtLine(line).wellFormed) << line;
    }
  }
}

TEST(OddStart, RootStoppedByTheHostEndsTheRun) {
  PosixPlatform platform;
  testing::FakeClipboard clipboard;
  testing::FakeHost host;
  Listing listing(platform, clipboard, host, ListingOptions{});
  constexpr long kStopAt = 5000;
  host.onPump = [&](long pump) {
    if (pump == kStopAt) listing.RequestStop();
  };
  ASSERT_TRUE(listing.RunListing({"/"}));
  EXPECT_EQ(host.messages,
            (std::vector<std::string>{std::string(kMsgInterrupted), std::string(kMsgDone)}));
  const std::vector<Block> blocks = testing::ParseBlocks(clipboard.text);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].header.at(2), "Starting Path : /");
  // The stop came before the file phase, whose first check ends the entry.
  EXPECT_TRUE(blocks[0].files.empty());
}

TEST(OddStart, FolderOnAnotherFileSystemIsListedAsStartAndWhenWalkedInto) {
  TempTree tree;
  tree.File("before.txt", "1");
  const testing::ScratchMount scratch(tree.Path("mounted"));
  if (!scratch.Mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
  tree.File("mounted/inside/on-tmpfs.txt", "22");

  const LimitedRun start = testing::RunWithLimit(
      {LEDGERLY_LIST_BIN, "--no-date", tree.Entry() + "mounted"}, kLimitSeconds);
  ASSERT_FALSE(start.timedOut);
  ASSERT_EQ(start.status, 0) << start.err;
  const std::vector<Block> blocks = testing::ParseBlocks(start.out);
  ASSERT_EQ(blocks.size(), 1u);
  // A tmpfs has no label; its space is the 2 GiB it was mounted with.
  EXPECT_EQ(blocks[0].header.at(1), "Volume Name : ");
  EXPECT_EQ(blocks[0].header.at(4), "Disk Space : 2. GB");
  EXPECT_EQ(blocks[0].files, (std::vector<std::string>{"           2 : inside/on-tmpfs.txt"}));

  const LimitedRun above = testing::RunWithLimit(
      {LEDGERLY_LIST_BIN, "--no-date", "--no-size", tree.Entry()}, kLimitSeconds);
  ASSERT_EQ(above.status, 0) << above.err;
  ASSERT_EQ(testing::ParseBlocks(above.out).size(), 1u);
  EXPECT_EQ(testing::ParseBlocks(above.out)[0].files,
            (std::vector<std::string>{"before.txt", "mounted/inside/on-tmpfs.txt"}));
}

TEST(OddStart, KernelFileSystemsAreWalkedToTheEnd) {
  for (const char* folder : {"/proc", "/sys"}) {
    struct statfs fs {};
    if (statfs(folder, &fs) != 0) {
      ADD_FAILURE() << folder << " is not mounted here";
      continue;
    }
    const LimitedRun run = testing::RunWithLimit({LEDGERLY_LIST_BIN, folder}, kLimitSeconds);
    ASSERT_FALSE(run.timedOut) << folder << " did not end within " << kLimitSeconds << " s";
    // Some of their folders are closed even to root, and processes come and go: each such
    // folder is told, and only then is the status 1.
    const std::vector<std::string> warnings = testing::UnreadWarnings(run.err);
    EXPECT_EQ(run.status, warnings.empty() ? 0 : 1) << folder << ": " << run.err;
    for (const std::string& warning : warnings) {
      EXPECT_TRUE(warning.starts_with("ledgerly-list: cannot read folder '" + std::string(folder)))
          << warning;
    }
    const std::vector<Block> blocks = testing::ParseBlocks(run.out);
    ASSERT_EQ(blocks.size(), 1u) << folder;
    EXPECT_GT(blocks[0].files.size(), 100u) << folder;
    ExpectWellFormedFileLines(blocks);
    EXPECT_TRUE(run.out.ends_with("\r\n")) << folder;
  }
}

TEST(OddStart, PathsThatAreNoFolderGiveTheirHeaderAndAWarningThatSaysWhatIsWrong) {
  TempTree tree;
  tree.File("file.txt", "text");
  ASSERT_EQ(mkfifo(tree.Path("fifo").c_str(), 0600), 0);
  tree.Link("dangling", "nowhere");
  tree.Link("to-file", "file.txt");
  // A folder added to the list and removed before the run.
  tree.Dir("removed");
  std::filesystem::remove(tree.Path("removed"));

  struct Case {
    const char* name;
    const char* reason;
  };
  // Each is named in its warning as its header line shows it: with the separator the entry
  // added, also what is no folder at all.
  const Case cases[] = {
      {"file.txt", "Not a directory"},          {"fifo", "Not a directory"},
      {"to-file", "Not a directory"},           {"dangling", "No such file or directory"},
      {"removed", "No such file or directory"},
  };
  for (const Case& c : cases) {
    const std::string path = tree.Entry() + c.name;
    const LimitedRun run = testing::RunWithLimit({LEDGERLY_LIST_BIN, path}, kLimitSeconds);
    ASSERT_FALSE(run.timedOut) << c.name;
    EXPECT_EQ(run.status, 1) << c.name;
    EXPECT_EQ(testing::UnreadWarnings(run.err),
              std::vector<std::string>{testing::UnreadWarning(path + "/", c.reason)})
        << run.err;
    const std::vector<Block> blocks = testing::ParseBlocks(run.out);
    ASSERT_EQ(blocks.size(), 1u) << c.name;
    ASSERT_EQ(blocks[0].header.size(), 5u) << c.name;
    EXPECT_EQ(blocks[0].header[2], "Starting Path : " + path + "/");
    EXPECT_TRUE(blocks[0].files.empty()) << c.name;
  }
}

}  // namespace
}  // namespace ledgerly
