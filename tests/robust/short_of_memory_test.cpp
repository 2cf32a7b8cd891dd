// ledgerly-list with too little memory, or no threads to be had, in a child process under real
// resource limits: readers that cannot be made leave the run to the threads there are, down to
// the run's own, and the listing comes out whole.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/robust/robust_support.h"
#include "tests/support/temp_tree.h"

namespace ledgerly {
namespace {

using testing::LimitedRun;
using testing::TempTree;

constexpr int kLimitSeconds = 120;

TEST(ShortOfMemory, ReadersThatCannotBeMadeLeaveTheRunToTheThreadsThereAre) {
  if (testing::kUnderSanitizer) GTEST_SKIP() << "a sanitizer's shadow memory needs more room";
  struct Row {
    const char* name;
    const char* threads;
    std::vector<std::string> limits;
    bool unprivileged;  // a limit on processes binds only a user that is not root
  };
  const Row rows[] = {
      {"100 MB of address space, 8 readers", "8", {"--as=100000000"}, false},
      {"100 MB of address space, 64 readers", "64", {"--as=100000000"}, false},
      {"16 MB of address space: no room for a reader's stack", "8", {"--as=16000000"}, false},
      {"no thread at all", "8", {"--nproc=1"}, true},
  };
  TempTree tree;
  tree.File("tree/a.txt", "a");
  tree.File("tree/sub/b.txt", "bb");
  // The program and the tree must be reachable by the unprivileged user.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(tree.Root()))
    chmod(entry.path().c_str(), entry.is_directory() ? 0755 : 0644);
  ASSERT_EQ(chmod(tree.Root().c_str(), 0755), 0);
  std::filesystem::copy_file(LEDGERLY_LIST_BIN, tree.Path("ledgerly-list"));
  ASSERT_EQ(chmod(tree.Path("ledgerly-list").c_str(), 0755), 0);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> argv =
        testing::WithLimits(row.threads, row.limits,
                            {tree.Path("ledgerly-list").string(), "--no-path", "--no-free",
                             "--no-date", "--no-size", tree.Path("tree").string()});
    if (argv.empty()) GTEST_SKIP() << "prlimit is not installed";
    if (row.unprivileged) argv = testing::AsUnprivileged(argv);
    if (argv.empty()) GTEST_SKIP() << "setpriv is not installed";
    const LimitedRun run = testing::RunWithLimit(argv, kLimitSeconds);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::vector<testing::Block> blocks = testing::ParseBlocks(run.out);
    ASSERT_EQ(blocks.size(), 1u) << run.out;
    EXPECT_EQ(blocks[0].files, (std::vector<std::string>{"a.txt", "sub/b.txt"}));
  }
}

}  // namespace
}  // namespace ledgerly
