// Folders whose reading fails on a small FUSE file system of the test's own, listed by
// ledgerly-list: what was read before the error stays in the listing, and each such folder is
// told once with the system's reason.
#define FUSE_USE_VERSION 31
#include <fcntl.h>
#include <fuse.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/fuse/mounted_fs.h"
#include "tests/robust/robust_support.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_tree.h"

namespace ledgerly {
namespace {

using testing::TempTree;

// The file system's tree: every folder with its entries, and after how many entries reading it
// fails with EIO (0: at the first read; none: never).
struct Folder {
  std::vector<std::string> entries;
  int failAfter = -1;
};

const std::map<std::string, Folder>& Tree() {
  static const std::map<std::string, Folder> tree = {
      {"/", {{"broken", "fine", "partial"}}},
      {"/fine", {{"g.txt"}}},
      {"/broken", {{"never.txt"}, 0}},
      {"/partial", {{"f0", "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9"}, 3}},
  };
  return tree;
}

int GetAttr(const char* path, struct stat* st, fuse_file_info*) {
  std::memset(st, 0, sizeof *st);
  if (Tree().contains(path)) return testing::FolderAttributes(st);
  const std::string name(path);
  const std::size_t slash = name.rfind('/');
  const auto parent = Tree().find(slash == 0 ? "/" : name.substr(0, slash));
  if (parent == Tree().end()) return -ENOENT;
  for (const std::string& entry : parent->second.entries) {
    if (entry == name.substr(slash + 1)) return testing::FileAttributes(st);
  }
  return -ENOENT;
}

// Each entry's offset is its number plus one, so that the kernel asks again from where the
// previous read ended; the read that reaches the failing entry fails.
int ReadDir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t offset, fuse_file_info*,
            fuse_readdir_flags) {
  const auto found = Tree().find(path);
  if (found == Tree().end()) return -ENOENT;
  const Folder& folder = found->second;
  for (std::size_t i = static_cast<std::size_t>(offset); i < folder.entries.size(); ++i) {
    if (static_cast<int>(i) == folder.failAfter)
      return i == static_cast<std::size_t>(offset) ? -EIO : 0;
    const std::string child = (found->first == "/" ? "" : found->first) + "/" + folder.entries[i];
    struct stat st {};
    GetAttr(child.c_str(), &st, nullptr);
    if (fill(buffer, folder.entries[i].c_str(), &st, static_cast<off_t>(i + 1),
             static_cast<fuse_fill_dir_flags>(0)) != 0) {
      break;
    }
  }
  return 0;
}

TEST(ReadErrors, WhatWasReadIsListedAndEachFailedFolderIsToldOnce) {
  TempTree tree;
  const std::string mounted = tree.Path("fs").string();
  fuse_operations operations{};
  operations.getattr = GetAttr;
  operations.readdir = ReadDir;
  std::optional<testing::MountedFs> fs;
  if (const std::string why = testing::MountForTest(fs, mounted, operations); !why.empty())
    GTEST_SKIP() << why;

  struct Case {
    const char* start;  // below the mount
    std::vector<std::string> lines;
    std::vector<std::string> unread;  // below the mount, sorted
  };
  const Case cases[] = {
      {"", {"fine/g.txt", "partial/f0", "partial/f1", "partial/f2"}, {"broken/", "partial/"}},
      {"broken", {}, {"broken/"}},
      {"partial", {"f0", "f1", "f2"}, {"partial/"}},
      {"fine", {"g.txt"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    const std::string start = mounted + "/" + c.start;
    const testing::CommandResult run = testing::RunCommand(
        {LEDGERLY_LIST_BIN, "--no-path", "--no-date", "--no-size", "--no-free", start});
    EXPECT_EQ(run.status, c.unread.empty() ? 0 : 1) << run.err;
    std::vector<std::string> expectedWarnings;
    for (const std::string& folder : c.unread)
      expectedWarnings.push_back(
          testing::UnreadWarning(mounted + "/" + folder, "Input/output error"));
    EXPECT_EQ(testing::UnreadWarnings(run.err), expectedWarnings) << run.err;
    const std::vector<testing::Block> blocks = testing::ParseBlocks(run.out);
    ASSERT_EQ(blocks.size(), 1u) << run.out;
    EXPECT_EQ(blocks[0].files, c.lines);
    EXPECT_TRUE(run.out.ends_with("\r\n")) << run.out;
  }
}

}  // namespace
}  // namespace ledgerly
