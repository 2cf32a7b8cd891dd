#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "platform/posix/platform.h"
#include "tests/support/temp_tree.h"

namespace ledgerly {
namespace {

using testing::TempTree;

// Every entry a search of folder gives, with whether it counts as a folder.
std::map<std::string, bool> SearchAll(Platform& platform, const std::string& folder) {
  std::map<std::string, bool> entries;
  for (SearchHandle search = platform.FindFirst(folder); search;) {
    const FindData& entry = search->Current();
    EXPECT_TRUE(entries.emplace(entry.fileName, entry.isFolder).second) << entry.fileName;
    if (!search->Next()) break;
  }
  return entries;
}

int OpenDescriptors() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

TEST(PosixSearch, ReportsEveryEntryAndOnlyRealFoldersAsFolders) {
  TempTree tree;
  tree.File(".hidden");
  tree.Dir(".hidden-folder");
  tree.Dir("a.b");
  tree.File("plain.txt", "text");
  tree.Link("loop", ".");  // a link to the folder that holds it
  tree.Link("self", "self");
  tree.Link("dangling", "nowhere");
  tree.Link("to-folder", "a.b");
  ASSERT_EQ(mkfifo(tree.Path("fifo").c_str(), 0600), 0);
  tree.Socket("socket");
  tree.File("line\nbreak");
  tree.File("bad\xff\xfe-utf8");
  tree.Dir("folder\nwith break");

  PosixPlatform platform;
  const std::map<std::string, bool> expected = {
      {".", true},
      {"..", true},
      {".hidden", false},
      {".hidden-folder", true},
      {"a.b", true},
      {"plain.txt", false},
      {"loop", false},
      {"self", false},
      {"dangling", false},
      {"to-folder", false},
      {"fifo", false},
      {"socket", false},
      {"line\nbreak", false},
      {"bad\xff\xfe-utf8", false},
      {"folder\nwith break", true},
  };
  EXPECT_EQ(SearchAll(platform, tree.Entry()), expected);
}

TEST(PosixSearch, FolderThatCannotBeSearchedGivesTheInvalidHandle) {
  TempTree tree;
  tree.File("file.txt");
  ASSERT_EQ(mkfifo(tree.Path("fifo").c_str(), 0600), 0);
  tree.Dir("empty");
  PosixPlatform platform;
  for (const std::string& folder : {tree.Entry() + "missing/", tree.Entry() + "file.txt/",
                                    tree.Entry() + "fifo/", std::string()}) {
    EXPECT_FALSE(platform.FindFirst(folder)) << folder;
  }
  EXPECT_EQ(SearchAll(platform, tree.Entry() + "empty/"),
            (std::map<std::string, bool>{{".", true}, {"..", true}}));
}

TEST(PosixSearch, EverySearchClosesItsDescriptor) {
  TempTree tree;
  for (const char* name : {"a", "b", "c"}) tree.File(std::string("sub/") + name);
  const int before = OpenDescriptors();
  {
    PosixPlatform platform;
    for (int round = 0; round < 50; ++round) {
      SearchAll(platform, tree.Entry());
      SearchAll(platform, tree.Entry() + "sub/");
      EXPECT_TRUE(platform.FindFirst(tree.Entry() + "sub/"));  // left on its first entry
      EXPECT_FALSE(platform.FindFirst(tree.Entry() + "missing/"));
    }
    EXPECT_EQ(OpenDescriptors(), before);
    ASSERT_TRUE(platform.Lookup(tree.Entry() + "sub/a"));
  }
  EXPECT_EQ(OpenDescriptors(), before);
}

TEST(PosixSearch, StartFolderThatIsALinkToAFolderIsSearched) {
  TempTree tree;
  tree.File("real/inside.txt");
  tree.Link("start", "real");
  PosixPlatform platform;
  EXPECT_EQ(SearchAll(platform, tree.Entry() + "start/"),
            (std::map<std::string, bool>{{".", true}, {"..", true}, {"inside.txt", false}}));
}

TEST(PosixSearch, FolderReplacedByALinkAfterTheWalkReadItIsNotEntered) {
  TempTree tree;
  tree.File("start/sub/mine.txt");
  tree.File("elsewhere/secret.txt");
  PosixPlatform platform;
  platform.BeginEntry(tree.Entry() + "start/");
  ASSERT_TRUE(SearchAll(platform, tree.Entry() + "start/").at("sub"));

  std::filesystem::rename(tree.Path("start/sub"), tree.Path("start/old"));
  tree.Link("start/sub", "../elsewhere");
  EXPECT_FALSE(platform.FindFirst(tree.Entry() + "start/sub/"));
  EXPECT_TRUE(platform.FindFirst(tree.Entry() + "start/old/"));
  platform.EndEntry();
  // An entry that starts at the link follows it.
  platform.BeginEntry(tree.Entry() + "start/sub/");
  EXPECT_TRUE(SearchAll(platform, tree.Entry() + "start/sub/").contains("secret.txt"));
}

}  // namespace
}  // namespace ledgerly
