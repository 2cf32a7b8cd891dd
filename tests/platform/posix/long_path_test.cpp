/*
 * Checks that PosixPlatform reads folders, looks up files and finds drive space at paths longer
 * than PATH_MAX. A helper builds a chain of long-named folders one level at a time through
 * descriptors, and the fixture puts a five-byte file and an empty folder at its end. The tests
 * then hand the platform the whole path, directly, from a start folder or level by level. The
 * chain lies inside a temporary tree and must be taken down before that tree goes.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "platform/posix/platform.h"
#include "tests/support/folder_entries.h"
#include "tests/support/temp_tree.h"

namespace ledgerly {
namespace {

using testing::EntryNamed;
using testing::FolderFlags;
using testing::TempTree;

// A chain of folders below base whose deepest path is longer than the kernel takes in one
// call, made and removed through descriptors since whole paths cannot reach it.
class DeepChain {
 public:
  explicit DeepChain(const std::string& base) : deepest_(base) {
    folders_.push_back(open(base.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    // Each level adds a name of 201 or 202 bytes and a slash, which stays within the usual
    // 255-byte limit for one name while the whole path grows past PATH_MAX.
    while (deepest_.size() <= PATH_MAX + 200) {
      const std::string name = std::string(200, 'd') + std::to_string(names_.size());
      // A constructor cannot return a failure, so the loop just stops and Complete tells that the
      // chain is too short.
      if (mkdirat(folders_.back(), name.c_str(), 0700) != 0) break;
      folders_.push_back(openat(folders_.back(), name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
      names_.push_back(name);
      deepest_ += '/' + name;
    }
  }
  ~DeepChain() {
    // Each leftover is tried as a file and as a folder; the attempt of the wrong kind fails and is
    // ignored.
    for (const char* leftover : {"leaf.txt", "end"}) {
      unlinkat(folders_.back(), leftover, 0);
      unlinkat(folders_.back(), leftover, AT_REMOVEDIR);
    }
    // Removal runs from the deepest level up, since only an empty folder can be removed.
    // folders_[i] is the folder called names_[i - 1], and folders_[i - 1] is its parent.
    for (std::size_t i = names_.size(); i > 0; --i) {
      close(folders_[i]);
      unlinkat(folders_[i - 1], names_[i - 1].c_str(), AT_REMOVEDIR);
    }
    close(folders_[0]);
  }
  // A copy would close the same descriptors a second time.
  DeepChain(const DeepChain&) = delete;
  DeepChain& operator=(const DeepChain&) = delete;

  bool Complete() const { return deepest_.size() > PATH_MAX && folders_.back() >= 0; }
  int Deepest() const { return folders_.back(); }
  const std::string& DeepestPath() const { return deepest_; }
  const std::vector<std::string>& Names() const { return names_; }

 private:
  // Holds one entry more than names_, the first being the base folder.
  std::vector<int> folders_;
  std::vector<std::string> names_;
  std::string deepest_;
};

class LongPath : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed assertion in SetUp keeps the test's body from running on a half-built chain.
    ASSERT_TRUE(chain_.Complete());
    const int fd = openat(chain_.Deepest(), "leaf.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "12345", 5), 5);
    close(fd);
    ASSERT_EQ(mkdirat(chain_.Deepest(), "end", 0700), 0);
  }

  TempTree tree_;
  // Declared after tree_, so it is built after the tree and destroyed before it.
  DeepChain chain_{tree_.Root().string()};
};

TEST_F(LongPath, DeepestFolderIsReadAndItsFileLookedUp) {
  PosixPlatform platform;
  const std::string deepest = chain_.DeepestPath();
  ASSERT_GT(deepest.size(), 4096u);
  const FolderReading reading = platform.ReadFolder(deepest + "/", true);
  EXPECT_FALSE(reading.error) << reading.error.message();
  // The whole map is compared, so an entry for "." or ".." would fail the test.
  EXPECT_EQ(FolderFlags(reading),
            (std::map<std::string, bool>{{"end", true}, {"leaf.txt", false}}));
  const auto leaf = EntryNamed(reading, "leaf.txt");
  ASSERT_TRUE(leaf && leaf->lookedUp);
  EXPECT_EQ(leaf->size, 5u);
  // A file named as a folder is told from a missing one at that depth too.
  const FolderReading file = platform.ReadFolder(deepest + "/leaf.txt/", false);
  EXPECT_EQ(file.error, std::errc::not_a_directory);
  // noFolder is what sets a path that exists as a file apart from one that is missing.
  EXPECT_TRUE(file.noFolder);
  const FolderReading missing = platform.ReadFolder(deepest + "/missing/", false);
  EXPECT_EQ(missing.error, std::errc::no_such_file_or_directory);
  EXPECT_FALSE(missing.noFolder);
}

TEST_F(LongPath, DeepestFolderBelowTheStartFolderIsOpenedFromItEitherWay) {
  using BelowStart = PosixPlatform::BelowStart;
  // Both ways of opening below the start folder must give the same reading.
  for (const BelowStart way : {BelowStart::KernelWhereItCan, BelowStart::ComponentByComponent}) {
    SCOPED_TRACE(way == BelowStart::KernelWhereItCan ? "openat2" : "by components");
    PosixPlatform platform("/dev/disk/by-label", way);
    // The start folder is announced before the readings below it and given up again by EndEntry.
    platform.BeginEntry(tree_.Entry());
    const std::string deepest = chain_.DeepestPath();
    const FolderReading reading = platform.ReadFolder(deepest + "/", true);
    ASSERT_FALSE(reading.error) << reading.error.message();
    const auto leaf = EntryNamed(reading, "leaf.txt");
    ASSERT_TRUE(leaf && leaf->lookedUp);
    EXPECT_EQ(leaf->size, 5u);
    EXPECT_FALSE(platform.ReadFolder(deepest + "/end/", true).error);
    platform.EndEntry();
  }
}

TEST_F(LongPath, WalkFromTheTopReachesEveryLevel) {
  PosixPlatform platform;
  // The path grows by one name a step, so the readings pass from ordinary lengths across the
  // kernel's limit.
  std::string folder = tree_.Entry();
  for (const std::string& name : chain_.Names()) {
    const auto found = EntryNamed(platform.ReadFolder(folder, false), name);
    ASSERT_TRUE(found && found->isFolder) << "below " << folder.size() << " bytes";
    folder += name + '/';
  }
  const FolderReading end = platform.ReadFolder(folder + "end/", false);
  EXPECT_FALSE(end.error) << end.error.message();
}

TEST_F(LongPath, SpaceAndVolumeAreThoseOfTheTree) {
  PosixPlatform platform;
  const std::string deepest = chain_.DeepestPath();
  const auto space = platform.DriveSpace(deepest);
  const auto top = platform.DriveSpace(tree_.Root().string());
  ASSERT_TRUE(space);
  ASSERT_TRUE(top);
  // Only the totals are compared, as free space may change between the two calls.
  EXPECT_EQ(space->total, top->total);
  // Two missing levels below the deepest folder, the answer is still that of the tree's file
  // system.
  ASSERT_TRUE(platform.DriveSpace(deepest + "/gone/further"));
  EXPECT_EQ(platform.DriveSpace(deepest + "/gone/further")->total, top->total);
  EXPECT_EQ(platform.VolumeRoot(deepest + "/leaf.txt"), platform.VolumeRoot(tree_.Entry()));
}

}  // namespace
}  // namespace ledgerly
