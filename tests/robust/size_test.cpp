// Large trees: a folder of a million files and a tree of 200,000 folders are listed completely
// within the memory the listing needs, and STOP still answers during the walk of the big tree.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <deque>
#include <string>

#include "engine/listing.h"
#include "platform/posix/platform.h"
#include "tests/robust/robust_support.h"
#include "tests/support/fake_host.h"
#include "tests/support/temp_tree.h"

namespace ledgerly {
namespace {

using testing::Block;
using testing::FakeClipboard;
using testing::FakeHost;
using testing::FolderHandle;
using testing::LimitedRun;
using testing::NumberedName;
using testing::ParseBlocks;
using testing::RunWithLimit;
using testing::ScratchMount;
using testing::TempTree;

constexpr std::size_t kManyFiles = 1'000'000;
constexpr std::size_t kTopFolders = 400;
constexpr std::size_t kSubFoldersEach = 499;  // 400 + 400 * 499 = 200,000 folders
constexpr int kLimitSeconds = 600;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// What the benchmark allows ledgerly-list: twice the listing plus a fixed 32 MiB. The measured
// peak also covers this process's own peak at the spawn, so it can be checked against the bound
// only when this process was below the bound then.
void ExpectPeakWithinBound(const LimitedRun& run) {
  ::testing::Test::RecordProperty("peak_rss_kib", std::to_string(run.peakRssKiB));
  if (kSanitized) {
    GTEST_SKIP() << "peak memory is not measured under AddressSanitizer, whose shadow memory "
                    "and quarantine are no part of the program's own use";
  }
  const std::uint64_t bound = 2 * run.out.size() + (std::uint64_t{32} << 20);
  const auto spawnerPeak = static_cast<std::uint64_t>(run.spawnerPeakKiB) * 1024;
  if (spawnerPeak > bound) {
    GTEST_SKIP() << "the test process itself (" << spawnerPeak << " bytes) had outgrown the "
                 << "bound of " << bound << " bytes that the child's peak would be checked "
                 << "against: run this test on its own";
  }
  EXPECT_LE(static_cast<std::uint64_t>(run.peakRssKiB) * 1024, bound)
      << "peak " << run.peakRssKiB << " KiB for a listing of " << run.out.size() << " bytes";
}

// The million files, made in "many" (a tmpfs where one can be mounted), and removed by their
// known names when they are on the disk, faster than a walk.
class ManyFiles : public ::testing::Test {
 protected:
  void TearDown() override {
    const FolderHandle folder(tree_.Path("many"));
    if (!scratch_.Mounted() && folder.Valid()) testing::RemoveEmptyFiles(folder.Get(), kManyFiles);
  }
  TempTree tree_;
  ScratchMount scratch_{tree_.Path("many")};
};

TEST_F(ManyFiles, OneFolderOfAMillionFilesIsListedWholeWithinTheMemoryBound) {
  const FolderHandle folder(tree_.Path("many"));
  ASSERT_TRUE(folder.Valid());
  ASSERT_TRUE(testing::MakeEmptyFiles(folder.Get(), kManyFiles));

  const LimitedRun run = RunWithLimit({LEDGERLY_LIST_BIN, tree_.Entry() + "many"}, kLimitSeconds);
  ASSERT_FALSE(run.timedOut);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<Block> blocks = ParseBlocks(run.out);
  ASSERT_EQ(blocks.size(), 1u);
  ASSERT_EQ(blocks[0].files.size(), kManyFiles);
  // Sorted, so line i is the file numbered i, with its size of 0 bytes.
  for (std::size_t i = 0; i < kManyFiles; i += 9973) {
    const testing::TxtLine line = testing::ParseTxtLine(blocks[0].files[i]);
    ASSERT_TRUE(line.wellFormed) << blocks[0].files[i];
    EXPECT_EQ(line.path, NumberedName("f", i));
    EXPECT_EQ(line.size, "           0");
  }
  EXPECT_EQ(testing::ParseTxtLine(blocks[0].files.back()).path, NumberedName("f", kManyFiles - 1));
  ExpectPeakWithinBound(run);
}

// 400 folders "t000".."t399", each holding 499 folders "s000".."s498", each holding one file,
// made in "big" (a tmpfs where one can be mounted).
class ManyFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    const FolderHandle top(tree_.Path("big"));
    ASSERT_TRUE(top.Valid());
    for (std::size_t t = 0; t < kTopFolders; ++t) {
      const std::string name = NumberedName("t", t, 3);
      ASSERT_EQ(mkdirat(top.Get(), name.c_str(), 0755), 0);
      const FolderHandle folder(tree_.Path("big/" + name));
      for (std::size_t s = 0; s < kSubFoldersEach; ++s) {
        const std::string sub = NumberedName("s", s, 3);
        ASSERT_EQ(mkdirat(folder.Get(), sub.c_str(), 0755), 0);
        const int fd =
            openat(folder.Get(), (sub + "/x").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        close(fd);
      }
    }
  }
  void TearDown() override {
    if (scratch_.Mounted()) return;
    const FolderHandle top(tree_.Path("big"));
    for (std::size_t t = 0; t < kTopFolders && top.Valid(); ++t) {
      const std::string name = NumberedName("t", t, 3);
      const FolderHandle folder(tree_.Path("big/" + name));
      for (std::size_t s = 0; s < kSubFoldersEach && folder.Valid(); ++s) {
        const std::string sub = NumberedName("s", s, 3);
        unlinkat(folder.Get(), (sub + "/x").c_str(), 0);
        unlinkat(folder.Get(), sub.c_str(), AT_REMOVEDIR);
      }
      unlinkat(top.Get(), name.c_str(), AT_REMOVEDIR);
    }
  }
  TempTree tree_;
  ScratchMount scratch_{tree_.Path("big")};
};

TEST_F(ManyFolders, TreeOfTwoHundredThousandFoldersIsListedWholeWithinTheMemoryBound) {
  const LimitedRun run = RunWithLimit({LEDGERLY_LIST_BIN, tree_.Entry() + "big"}, kLimitSeconds);
  ASSERT_FALSE(run.timedOut);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<Block> blocks = ParseBlocks(run.out);
  ASSERT_EQ(blocks.size(), 1u);
  ASSERT_EQ(blocks[0].files.size(), kTopFolders * kSubFoldersEach);
  // Folders are listed in byte order, so the lines come in the order of their numbers.
  for (std::size_t i = 0; i < blocks[0].files.size(); i += 997) {
    const std::string expected = NumberedName("t", i / kSubFoldersEach, 3) + "/" +
                                 NumberedName("s", i % kSubFoldersEach, 3) + "/x";
    EXPECT_EQ(testing::ParseTxtLine(blocks[0].files[i]).path, expected);
  }
  ExpectPeakWithinBound(run);
}

TEST_F(ManyFolders, StopFromThePumpEndsTheWalkOfTheBigTreeAtOnce) {
  PosixPlatform platform;
  FakeClipboard clipboard;
  FakeHost host;
  Listing listing(platform, clipboard, host, ListingOptions{});
  // Well inside the walk: the 400 top folders are read by then, the second level is not.
  constexpr long kStopAt = 50'000;
  host.onPump = [&](long pump) {
    if (pump == kStopAt) listing.RequestStop();
  };
  const std::deque<WalkedFolder> found = listing.CollectFolders(tree_.Entry() + "big/").folders;
  EXPECT_LE(host.pumps - kStopAt, 1) << "pumps after the stop request";
  EXPECT_GT(found.size(), kTopFolders);
  EXPECT_LT(found.size(), kTopFolders * (kSubFoldersEach + 1) / 2);
}

}  // namespace
}  // namespace ledgerly
