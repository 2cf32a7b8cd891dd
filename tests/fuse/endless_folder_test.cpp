// ledgerly-list on a folder that never ends, served by a FUSE file system of the test's own, in
// a child process whose address space is limited: when memory runs out the run ends with one
// line that says so and status 1, never with an abort.
#define FUSE_USE_VERSION 31
#include <fuse.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "tests/fuse/mounted_fs.h"
#include "tests/robust/robust_support.h"
#include "tests/support/temp_tree.h"

namespace ledgerly {
namespace {

using testing::TempTree;

constexpr int kLimitSeconds = 300;

int GetAttr(const char* path, struct stat* st, fuse_file_info*) {
  std::memset(st, 0, sizeof *st);
  if (std::strcmp(path, "/") == 0) return testing::FolderAttributes(st);
  return testing::FileAttributes(st);
}

// Entry number n is a file with a long name of its own; each reading goes on from where the
// last one ended, and there is always one more.
int ReadDir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t offset, fuse_file_info*,
            fuse_readdir_flags) {
  if (std::strcmp(path, "/") != 0) return -ENOENT;
  const std::string padding(200, 'n');
  struct stat st {};
  st.st_mode = S_IFREG;
  for (off_t n = offset;; ++n) {
    char name[256];
    std::snprintf(name, sizeof name, "%s%012lld", padding.c_str(), static_cast<long long>(n));
    if (fill(buffer, name, &st, n + 1, static_cast<fuse_fill_dir_flags>(0)) != 0) return 0;
  }
}

TEST(EndlessFolder, MemoryRunningOutEndsTheRunWithOneLineThatSaysSo) {
  if (testing::kUnderSanitizer) GTEST_SKIP() << "a sanitizer's shadow memory needs more room";
  TempTree tree;
  const std::string mounted = tree.Path("fs").string();
  fuse_operations operations{};
  operations.getattr = GetAttr;
  operations.readdir = ReadDir;
  std::optional<testing::MountedFs> fs;
  if (const std::string why = testing::MountForTest(fs, mounted, operations); !why.empty())
    GTEST_SKIP() << why;
  for (const char* threads : {"1", "8"}) {
    SCOPED_TRACE(std::string("LEDGERLY_THREADS=") + threads);
    const std::vector<std::string> argv = testing::WithLimits(
        threads, {"--as=200000000"}, {LEDGERLY_LIST_BIN, "--no-date", "--no-size", mounted});
    if (argv.empty()) GTEST_SKIP() << "prlimit is not installed";
    const testing::LimitedRun run = testing::RunWithLimit(argv, kLimitSeconds);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err, "ledgerly-list: out of memory\n");
    EXPECT_EQ(run.out, "");
  }
}

}  // namespace
}  // namespace ledgerly
