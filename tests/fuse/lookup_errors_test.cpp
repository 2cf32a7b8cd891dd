// Entries whose lookup fails on a small FUSE file system of the test's own, listed by
// ledgerly-list: a file whose size and time cannot be read, and an entry of unknown type whose
// type cannot be read, keep their lines with blank parts; each is told, and the run ends with
// status 1. A file that went away before its lookup is no failure.
#define FUSE_USE_VERSION 31
#include <fuse.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/fuse/mounted_fs.h"
#include "tests/robust/robust_support.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_tree.h"

namespace ledgerly {
namespace {

using testing::TempTree;

// What a lookup of each entry gives: a file, a folder or an error; and whether a reading of its
// folder names its type.
struct Entry {
  enum { File, Folder, Fails } kind;
  int error = 0;
  bool typed = true;
};

const std::map<std::string, Entry>& Entries() {
  static const std::map<std::string, Entry> entries = {
      {"/fine.txt", {Entry::File}},
      {"/failing.txt", {Entry::Fails, EIO}},
      {"/gone.txt", {Entry::Fails, ENOENT}},
      // How /proc says that the process a file was of has ended.
      {"/ended.txt", {Entry::Fails, ESRCH}},
      {"/mystery", {Entry::Fails, EIO, false}},
      {"/untyped.txt", {Entry::File, 0, false}},
      {"/untyped-folder", {Entry::Folder, 0, false}},
      {"/untyped-folder/inner.txt", {Entry::File}},
  };
  return entries;
}

int GetAttr(const char* path, struct stat* st, fuse_file_info*) {
  std::memset(st, 0, sizeof *st);
  if (std::strcmp(path, "/") == 0) return testing::FolderAttributes(st);
  const auto found = Entries().find(path);
  if (found == Entries().end()) return -ENOENT;
  switch (found->second.kind) {
    case Entry::File:
      return testing::FileAttributes(st);
    case Entry::Folder:
      return testing::FolderAttributes(st);
    case Entry::Fails:
      return -found->second.error;
  }
  return -ENOENT;
}

// Every entry directly in path, with its type where the reading names it.
int ReadDir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
            fuse_readdir_flags) {
  const std::string folder = std::strcmp(path, "/") == 0 ? "" : path;
  for (const auto& [entryPath, entry] : Entries()) {
    if (!entryPath.starts_with(folder + "/") ||
        entryPath.find('/', folder.size() + 1) != std::string::npos) {
      continue;
    }
    struct stat st {};
    if (entry.typed) st.st_mode = entry.kind == Entry::Folder ? S_IFDIR : S_IFREG;
    fill(buffer, entryPath.c_str() + folder.size() + 1, &st, 0,
         static_cast<fuse_fill_dir_flags>(0));
  }
  return 0;
}

TEST(LookupErrors, EntriesThatCannotBeLookedUpKeepTheirLinesAndAreTold) {
  TempTree tree;
  const std::string mounted = tree.Path("fs").string();
  fuse_operations operations{};
  operations.getattr = GetAttr;
  operations.readdir = ReadDir;
  std::optional<testing::MountedFs> fs;
  if (const std::string why = testing::MountForTest(fs, mounted, operations); !why.empty())
    GTEST_SKIP() << why;

  const std::string blank(19 + 12, ' ');
  struct Case {
    const char* name;
    std::vector<std::string> options;
    // Lines as "<size> : <path>" with dates and sizes, as paths without; "" as size is blank.
    std::vector<std::pair<std::string, std::string>> lines;
    std::vector<std::string> unread;  // below the mount, sorted
  };
  const Case cases[] = {
      {"sizes and dates",
       {},
       {{"", "ended.txt"},
        {"", "failing.txt"},
        {"1", "fine.txt"},
        {"", "gone.txt"},
        {"", "mystery"},
        {"1", "untyped.txt"},
        {"1", "untyped-folder/inner.txt"}},
       {"failing.txt", "mystery"}},
      {"names only",
       {"--no-date", "--no-size"},
       {{"", "ended.txt"},
        {"", "failing.txt"},
        {"", "fine.txt"},
        {"", "gone.txt"},
        {"", "mystery"},
        {"", "untyped.txt"},
        {"", "untyped-folder/inner.txt"}},
       {"mystery"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> argv = {LEDGERLY_LIST_BIN, "--no-path", "--no-free"};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    argv.push_back(mounted);
    const testing::CommandResult run = testing::RunCommand(argv);
    EXPECT_EQ(run.status, 1) << run.err;
    std::vector<std::string> expectedWarnings;
    for (const std::string& file : c.unread)
      expectedWarnings.push_back(
          testing::UnreadFileWarning(mounted + "/" + file, "Input/output error"));
    EXPECT_EQ(testing::UnreadWarnings(run.err), expectedWarnings) << run.err;
    const std::vector<testing::Block> blocks = testing::ParseBlocks(run.out);
    ASSERT_EQ(blocks.size(), 1u) << run.out;
    ASSERT_EQ(blocks[0].files.size(), c.lines.size()) << run.out;
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
      const auto& [size, path] = c.lines[i];
      const std::string& text = blocks[0].files[i];
      if (!c.options.empty()) {
        EXPECT_EQ(text, path);
        continue;
      }
      const testing::TxtLine line = testing::ParseTxtLine(text);
      EXPECT_TRUE(line.wellFormed) << text;
      EXPECT_EQ(line.path, path);
      if (size.empty()) {
        EXPECT_EQ(line.date + line.size, blank) << text;
      } else {
        EXPECT_EQ(line.size, std::string(11, ' ') + size) << text;
      }
    }
  }
}

}  // namespace
}  // namespace ledgerly
