#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/posix/platform.h"
#include "tests/support/temp_tree.h"

namespace ledgerly {
namespace {

using testing::TempTree;

void SetTimes(const std::filesystem::path& path, timespec access, timespec write) {
  const timespec times[2] = {access, write};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

void ExpectTime(const UtcTime& actual, std::int64_t seconds, std::uint32_t nanoseconds) {
  EXPECT_EQ(actual.seconds, seconds);
  EXPECT_EQ(actual.nanoseconds, nanoseconds);
}

TEST(PosixLookup, SparseFileBeyond32BitsHasItsExactSize) {
  TempTree tree;
  const auto path = tree.File("big.bin");
  ASSERT_EQ(truncate(path.c_str(), 5368709137), 0);
  PosixPlatform platform;
  const auto info = platform.Lookup(path.string());
  ASSERT_TRUE(info);
  EXPECT_EQ(info->size, 5368709137u);
  EXPECT_FALSE(info->isFolder);
}

TEST(PosixLookup, LinkIsLookedUpItselfNeverItsTarget) {
  TempTree tree;
  tree.File("folder/target.bin", std::string(5000, 'x'));
  const auto toFile = tree.Link("to-file", "folder/target.bin");
  const auto toFolder = tree.Link("to-folder", "folder");
  SetTimes(toFile, {1111, 0}, {2222, 3});
  PosixPlatform platform;
  const auto file = platform.Lookup(toFile.string());
  ASSERT_TRUE(file);
  EXPECT_EQ(file->size, std::string("folder/target.bin").size());
  EXPECT_FALSE(file->isFolder);
  ExpectTime(file->lastWriteTime, 2222, 3);
  ExpectTime(file->lastAccessTime, 1111, 0);
  const auto folder = platform.Lookup(toFolder.string());
  ASSERT_TRUE(folder);
  EXPECT_FALSE(folder->isFolder);
  EXPECT_EQ(folder->size, std::string("folder").size());
}

TEST(PosixLookup, MissingPathGivesNothing) {
  TempTree tree;
  tree.File("file.txt");
  PosixPlatform platform;
  for (const std::string& path : {tree.Entry() + "missing", tree.Entry() + "gone/missing",
                                  tree.Entry() + "file.txt/below", std::string()}) {
    EXPECT_FALSE(platform.Lookup(path)) << path;
  }
}

TEST(PosixLookup, FolderIsAFolder) {
  TempTree tree;
  tree.Dir("sub");
  PosixPlatform platform;
  const auto info = platform.Lookup(tree.Entry() + "sub");
  ASSERT_TRUE(info);
  EXPECT_TRUE(info->isFolder);
}

TEST(PosixLookup, TimesAreTheFilesOwnToTheNanosecond) {
  TempTree tree;
  const auto path = tree.File("stamped.txt");
  SetTimes(path, {1234567890, 5}, {1000000000, 999999999});
  PosixPlatform platform;
  const auto info = platform.Lookup(path.string());
  ASSERT_TRUE(info);
  ExpectTime(info->lastWriteTime, 1000000000, 999999999);
  ExpectTime(info->lastAccessTime, 1234567890, 5);
  // Creation is the birth time where the file system records one, else the write time.
  struct statx stx;
  ASSERT_EQ(statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &stx), 0);
  if (stx.stx_mask & STATX_BTIME) {
    ExpectTime(info->creationTime, stx.stx_btime.tv_sec, stx.stx_btime.tv_nsec);
  } else {
    ExpectTime(info->creationTime, 1000000000, 999999999);
  }
}

TEST(PosixLookup, FilesOfOneFolderAfterAnotherAreEachTheirOwn) {
  TempTree tree;
  tree.File("a/f", "1");
  tree.File("b/f", "22");
  tree.File("a/g", "333");
  PosixPlatform platform;
  for (const auto& [path, size] : std::initializer_list<std::pair<std::string, std::uint64_t>>{
           {"a/f", 1}, {"a/g", 3}, {"b/f", 2}, {"a/f", 1}, {"a", 0}, {"a/g", 3}}) {
    const auto info = platform.Lookup(tree.Entry() + path);
    ASSERT_TRUE(info) << path;
    if (!info->isFolder) {
      EXPECT_EQ(info->size, size) << path;
    }
  }
}

TEST(PosixLookup, FolderMadeAgainUnderTheSameNameIsSeenAfterItsSearch) {
  TempTree tree;
  tree.File("a/f", "1");
  PosixPlatform platform;
  ASSERT_EQ(platform.Lookup(tree.Entry() + "a/f")->size, 1u);
  std::filesystem::rename(tree.Path("a"), tree.Path("old"));
  tree.File("a/f", "4444");
  tree.File("a/new");
  ASSERT_TRUE(platform.FindFirst(tree.Entry() + "a/"));
  const auto info = platform.Lookup(tree.Entry() + "a/f");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->size, 4u);
  EXPECT_TRUE(platform.Lookup(tree.Entry() + "a/new"));
}

}  // namespace
}  // namespace ledgerly
