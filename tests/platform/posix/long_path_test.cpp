#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <map>
#include <string>
#include <vector>

#include "platform/posix/platform.h"
#include "tests/support/temp_tree.h"

namespace ledgerly {
namespace {

using testing::TempTree;

// A chain of folders below base whose deepest path is longer than the kernel takes in one
// call, made and removed through descriptors since whole paths cannot reach it.
class DeepChain {
 public:
  explicit DeepChain(const std::string& base) : deepest_(base) {
    folders_.push_back(open(base.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    while (deepest_.size() <= PATH_MAX + 200) {
      const std::string name = std::string(200, 'd') + std::to_string(names_.size());
      if (mkdirat(folders_.back(), name.c_str(), 0700) != 0) break;
      folders_.push_back(openat(folders_.back(), name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
      names_.push_back(name);
      deepest_ += '/' + name;
    }
  }
  ~DeepChain() {
    for (const char* leftover : {"leaf.txt", "end"}) {
      unlinkat(folders_.back(), leftover, 0);
      unlinkat(folders_.back(), leftover, AT_REMOVEDIR);
    }
    for (std::size_t i = names_.size(); i > 0; --i) {
      close(folders_[i]);
      unlinkat(folders_[i - 1], names_[i - 1].c_str(), AT_REMOVEDIR);
    }
    close(folders_[0]);
  }
  DeepChain(const DeepChain&) = delete;
  DeepChain& operator=(const DeepChain&) = delete;

  bool Complete() const { return deepest_.size() > PATH_MAX && folders_.back() >= 0; }
  int Deepest() const { return folders_.back(); }
  const std::string& DeepestPath() const { return deepest_; }
  const std::vector<std::string>& Names() const { return names_; }

 private:
  std::vector<int> folders_;
  std::vector<std::string> names_;
  std::string deepest_;
};

class LongPath : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(chain_.Complete());
    const int fd = openat(chain_.Deepest(), "leaf.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "12345", 5), 5);
    close(fd);
    ASSERT_EQ(mkdirat(chain_.Deepest(), "end", 0700), 0);
  }

  TempTree tree_;
  DeepChain chain_{tree_.Root().string()};
};

TEST_F(LongPath, DeepestFolderIsSearchedAndItsFileLookedUp) {
  PosixPlatform platform;
  const std::string deepest = chain_.DeepestPath();
  ASSERT_GT(deepest.size(), 4096u);
  std::map<std::string, bool> entries;
  for (SearchHandle search = platform.FindFirst(deepest + "/"); search;) {
    entries.emplace(search->Current().fileName, search->Current().isFolder);
    if (!search->Next()) break;
  }
  EXPECT_EQ(entries, (std::map<std::string, bool>{
                         {".", true}, {"..", true}, {"end", true}, {"leaf.txt", false}}));
  const auto leaf = platform.Lookup(deepest + "/leaf.txt");
  ASSERT_TRUE(leaf);
  EXPECT_EQ(leaf->size, 5u);
  EXPECT_TRUE(platform.Lookup(deepest + "/end")->isFolder);
  EXPECT_FALSE(platform.Lookup(deepest + "/missing"));
}

TEST_F(LongPath, DeepestFolderBelowTheStartFolderIsOpenedFromItEitherWay) {
  using BelowStart = PosixPlatform::BelowStart;
  for (const BelowStart way : {BelowStart::KernelWhereItCan, BelowStart::ComponentByComponent}) {
    SCOPED_TRACE(way == BelowStart::KernelWhereItCan ? "openat2" : "by components");
    PosixPlatform platform("/dev/disk/by-label", way);
    platform.BeginEntry(tree_.Entry());
    const std::string deepest = chain_.DeepestPath();
    const SearchHandle search = platform.FindFirst(deepest + "/");
    ASSERT_TRUE(search);
    const auto leaf = platform.Lookup(deepest + "/leaf.txt");
    ASSERT_TRUE(leaf);
    EXPECT_EQ(leaf->size, 5u);
    EXPECT_TRUE(platform.FindFirst(deepest + "/end/"));
    platform.EndEntry();
  }
}

TEST_F(LongPath, WalkFromTheTopReachesEveryLevel) {
  PosixPlatform platform;
  std::string folder = tree_.Entry();
  for (const std::string& name : chain_.Names()) {
    bool found = false;
    for (SearchHandle search = platform.FindFirst(folder); search && !found;) {
      found = search->Current().fileName == name && search->Current().isFolder;
      if (!search->Next()) break;
    }
    ASSERT_TRUE(found) << "below " << folder.size() << " bytes";
    folder += name + '/';
  }
  EXPECT_TRUE(platform.FindFirst(folder + "end/"));
}

TEST_F(LongPath, SpaceAndVolumeAreThoseOfTheTree) {
  PosixPlatform platform;
  const std::string deepest = chain_.DeepestPath();
  const auto space = platform.DriveSpace(deepest);
  const auto top = platform.DriveSpace(tree_.Root().string());
  ASSERT_TRUE(space);
  ASSERT_TRUE(top);
  EXPECT_EQ(space->total, top->total);
  ASSERT_TRUE(platform.DriveSpace(deepest + "/gone/further"));
  EXPECT_EQ(platform.DriveSpace(deepest + "/gone/further")->total, top->total);
  EXPECT_EQ(platform.VolumeRoot(deepest + "/leaf.txt"), platform.VolumeRoot(tree_.Entry()));
}

}  // namespace
}  // namespace ledgerly
