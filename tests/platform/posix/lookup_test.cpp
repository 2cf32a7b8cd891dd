// The size and creation time that a folder's reading looks up for each file, on real trees.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <tuple>

#include "platform/posix/platform.h"
#include "tests/support/folder_entries.h"
#include "tests/support/temp_tree.h"

namespace ledgerly {
namespace {

using testing::EntryNamed;
using testing::TempTree;

void SetTimes(const std::filesystem::path& path, timespec access, timespec write) {
  const timespec times[2] = {access, write};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// The second the reading must give as the creation time of path, a link itself: its birth
// where the file system records one, else its last write.
std::int64_t CreationSecond(const std::filesystem::path& path) {
  struct statx stx;
  EXPECT_EQ(statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_MTIME, &stx), 0);
  return (stx.stx_mask & STATX_BTIME) ? stx.stx_btime.tv_sec : stx.stx_mtime.tv_sec;
}

// The entry named name in a reading of folder with its files looked up; nothing when it is not
// there.
std::optional<FolderEntry> ReadEntry(Platform& platform, const std::string& folder,
                                     std::string_view name) {
  return EntryNamed(platform.ReadFolder(folder, true), name);
}

TEST(PosixLookup, SparseFileBeyond32BitsHasItsExactSize) {
  TempTree tree;
  const auto path = tree.File("big.bin");
  ASSERT_EQ(truncate(path.c_str(), 5368709137), 0);
  PosixPlatform platform;
  const auto entry = ReadEntry(platform, tree.Entry(), "big.bin");
  ASSERT_TRUE(entry && entry->lookedUp);
  EXPECT_EQ(entry->size, 5368709137u);
  EXPECT_FALSE(entry->isFolder);
}

TEST(PosixLookup, LinkIsLookedUpItselfNeverItsTarget) {
  TempTree tree;
  tree.File("folder/target.bin", std::string(5000, 'x'));
  const auto toFile = tree.Link("to-file", "folder/target.bin");
  tree.Link("to-folder", "folder");
  SetTimes(toFile, {1111, 0}, {2222, 3});
  PosixPlatform platform;
  const auto file = ReadEntry(platform, tree.Entry(), "to-file");
  ASSERT_TRUE(file && file->lookedUp);
  EXPECT_EQ(file->size, std::string("folder/target.bin").size());
  EXPECT_FALSE(file->isFolder);
  EXPECT_EQ(file->creationSeconds, CreationSecond(toFile));
  const auto folder = ReadEntry(platform, tree.Entry(), "to-folder");
  ASSERT_TRUE(folder && folder->lookedUp);
  EXPECT_FALSE(folder->isFolder);
  EXPECT_EQ(folder->size, std::string("folder").size());
}

TEST(PosixLookup, NamesOnlyWhenFilesAreNotToBeLookedUp) {
  TempTree tree;
  tree.File("file.txt", "12345");
  PosixPlatform platform;
  const auto entry = EntryNamed(platform.ReadFolder(tree.Entry(), false), "file.txt");
  ASSERT_TRUE(entry);
  EXPECT_FALSE(entry->lookedUp);
  EXPECT_EQ(entry->size, 0u);
  EXPECT_EQ(entry->creationSeconds, 0);
}

TEST(PosixLookup, FolderIsAFolderAndIsNotLookedUp) {
  TempTree tree;
  tree.Dir("sub");
  PosixPlatform platform;
  const auto entry = ReadEntry(platform, tree.Entry(), "sub");
  ASSERT_TRUE(entry);
  EXPECT_TRUE(entry->isFolder);
  EXPECT_FALSE(entry->lookedUp);
}

// The reading keeps whole seconds of the creation time only: a write time set to its last
// nanosecond stays in its second where it stands for the creation time.
TEST(PosixLookup, CreationTimeIsTheBirthSecondElseTheWriteSecond) {
  TempTree tree;
  const auto path = tree.File("stamped.txt");
  SetTimes(path, {1234567890, 5}, {1000000000, 999999999});
  PosixPlatform platform;
  const auto entry = ReadEntry(platform, tree.Entry(), "stamped.txt");
  ASSERT_TRUE(entry && entry->lookedUp);
  struct statx stx;
  ASSERT_EQ(statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &stx), 0);
  EXPECT_EQ(entry->creationSeconds,
            (stx.stx_mask & STATX_BTIME) ? stx.stx_btime.tv_sec : std::int64_t{1000000000});
}

TEST(PosixLookup, FilesOfOneFolderAfterAnotherAreEachTheirOwn) {
  TempTree tree;
  tree.File("a/f", "1");
  tree.File("b/f", "22");
  tree.File("a/g", "333");
  PosixPlatform platform;
  for (const auto& [folder, name, size] :
       std::initializer_list<std::tuple<const char*, const char*, std::uint64_t>>{
           {"a/", "f", 1}, {"a/", "g", 3}, {"b/", "f", 2}, {"a/", "f", 1}, {"a/", "g", 3}}) {
    const auto entry = ReadEntry(platform, tree.Entry() + folder, name);
    ASSERT_TRUE(entry && entry->lookedUp) << folder << name;
    EXPECT_EQ(entry->size, size) << folder << name;
  }
}

TEST(PosixLookup, FolderMadeAgainUnderTheSameNameIsSeenAtItsNextReading) {
  TempTree tree;
  tree.File("a/f", "1");
  PosixPlatform platform;
  ASSERT_EQ(ReadEntry(platform, tree.Entry() + "a/", "f")->size, 1u);
  std::filesystem::rename(tree.Path("a"), tree.Path("old"));
  tree.File("a/f", "4444");
  tree.File("a/new");
  const FolderReading reading = platform.ReadFolder(tree.Entry() + "a/", true);
  const auto f = EntryNamed(reading, "f");
  ASSERT_TRUE(f && f->lookedUp);
  EXPECT_EQ(f->size, 4u);
  EXPECT_TRUE(EntryNamed(reading, "new"));
}

}  // namespace
}  // namespace ledgerly
