#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/platform.h"
#include "tests/platform/win32/win32_tree.h"

namespace ledgerly {
namespace {

using testing::Win32Tree;

// 2005-07-27 16:04:48 UTC.
constexpr std::int64_t kJulyInstant = 1122480288;

// Every entry a search of folder gives, with whether it counts as a folder.
std::map<std::string, bool> SearchAll(Platform& platform, const std::string& folder) {
  std::map<std::string, bool> entries;
  for (SearchHandle search = platform.FindFirst(folder); search;) {
    const FindData& entry = search->Current();
    EXPECT_TRUE(entries.emplace(entry.fileName, entry.isFolder).second) << entry.fileName;
    if (!search->Next()) {
      EXPECT_EQ(search->Failure(), "");
      break;
    }
  }
  return entries;
}

TEST(Win32Search, NamesInEveryScriptComeBackAsTheyAreAndAreLookedUp) {
  struct Case {
    const char* name;
    bool folder;
  };
  const Case cases[] = {
      {"日本語のファイル名.txt", false},
      {"Ελληνικά.txt", false},
      {"Русский текст", false},
      {"עברית.csv", false},
      {"中文 空格.doc", false},
      {"emoji 😀 outside the BMP.txt", false},
      {"Ärger ß é.txt", false},
      {"データ フォルダ", true},
      {"a.b", true},
  };
  Win32Tree tree;
  std::map<std::string, bool> expected{{".", true}, {"..", true}};
  for (const Case& c : cases) {
    if (c.folder) {
      tree.Dir(c.name);
    } else {
      tree.File(c.name, c.name);
    }
    expected.emplace(c.name, c.folder);
  }
  Win32Platform platform;
  EXPECT_EQ(SearchAll(platform, tree.Entry()), expected);
  for (const Case& c : cases) {
    const auto info = platform.Lookup(tree.Path(c.name));
    ASSERT_TRUE(info) << c.name;
    EXPECT_EQ(info->isFolder, c.folder) << c.name;
    if (!c.folder) {
      EXPECT_EQ(info->size, std::string(c.name).size()) << c.name;
    }
  }
}

TEST(Win32Search, FolderThatCannotBeSearchedGivesTheSystemsReason) {
  Win32Tree tree;
  tree.File("plain.txt", "x");
  const std::string cases[] = {tree.Path("missing\\"), tree.Path("missing\\deeper\\"),
                               tree.Path("plain.txt\\"), "Q:\\no drive\\"};
  Win32Platform platform;
  for (const std::string& folder : cases) {
    std::string failure = "stale";
    EXPECT_FALSE(platform.FindFirst(folder, failure)) << folder;
    EXPECT_NE(failure, "") << folder;
    EXPECT_NE(failure, "stale") << folder;
    EXPECT_EQ(failure.find('\n'), std::string::npos) << failure;
  }
  std::string failure = "stale";
  EXPECT_TRUE(platform.FindFirst(tree.Entry(), failure));
  EXPECT_EQ(failure, "");
}

TEST(Win32Lookup, GivesSizeAndTimesOrNothing) {
  Win32Tree tree;
  tree.File("five.txt", "12345");
  tree.SetWriteTime("five.txt", kJulyInstant);
  tree.File("large.bin");
  tree.Dir("sub");
  Win32Platform platform;

  const auto five = platform.Lookup(tree.Path("five.txt"));
  ASSERT_TRUE(five);
  EXPECT_FALSE(five->isFolder);
  EXPECT_EQ(five->size, 5u);
  EXPECT_EQ(five->lastWriteTime.seconds, kJulyInstant);
  // Wine records no creation time of its own: it gives the modification time.
  EXPECT_EQ(five->creationTime.seconds, kJulyInstant);

  const auto sub = platform.Lookup(tree.Path("sub"));
  ASSERT_TRUE(sub);
  EXPECT_TRUE(sub->isFolder);

  for (const std::string& gone :
       {tree.Path("missing.txt"), tree.Path("missing\\x.txt"), tree.Path("five.txt\\x"),
        tree.Path("*.txt"), tree.Path("fiv?.txt"), tree.Entry().substr(0, 3),
        tree.Entry().substr(0, 2)}) {
    EXPECT_FALSE(platform.Lookup(gone)) << gone;
  }
}

// The lookups that follow a search are answered from its records: they must agree with a
// lookup of the system on a thread that has searched nothing.
TEST(Win32Lookup, RecordsOfTheSearchAgreeWithTheSystem) {
  Win32Tree tree;
  tree.File("a.txt", "abc");
  tree.SetWriteTime("a.txt", kJulyInstant);
  tree.File("b.txt", std::string(70000, 'b'));
  tree.Dir("c");
  Win32Platform platform;
  SearchAll(platform, tree.Entry());
  for (const char* name : {"a.txt", "b.txt", "c"}) {
    const auto recorded = platform.Lookup(tree.Path(name));
    std::optional<FileInfo> fresh;
    std::thread([&] { fresh = platform.Lookup(tree.Path(name)); }).join();
    ASSERT_TRUE(recorded && fresh) << name;
    EXPECT_EQ(recorded->isFolder, fresh->isFolder) << name;
    EXPECT_EQ(recorded->size, fresh->size) << name;
    EXPECT_EQ(recorded->creationTime.seconds, fresh->creationTime.seconds) << name;
    EXPECT_EQ(recorded->creationTime.nanoseconds, fresh->creationTime.nanoseconds) << name;
    EXPECT_EQ(recorded->lastWriteTime.seconds, fresh->lastWriteTime.seconds) << name;
  }
  // A file made after the search is not in its records: the system is asked.
  tree.File("later.txt", "12");
  const auto later = platform.Lookup(tree.Path("later.txt"));
  ASSERT_TRUE(later);
  EXPECT_EQ(later->size, 2u);
}

TEST(Win32Search, PathLongerThanTheClassicLimitIsSearchedAndLookedUp) {
  Win32Tree tree;
  std::string relative;
  while (tree.Path(relative).size() <= 2 * MAX_PATH) {
    relative +=
        (relative.empty() ? "" : "\\") + std::string(60, 'd') + std::to_string(relative.size());
  }
  tree.File(relative + "\\leaf.txt", "12345");
  tree.Dir(relative + "\\end");
  const std::string deepest = tree.Path(relative) + '\\';
  ASSERT_GT(deepest.size(), 2u * MAX_PATH);
  Win32Platform platform;
  EXPECT_EQ(
      SearchAll(platform, deepest),
      (std::map<std::string, bool>{{".", true}, {"..", true}, {"leaf.txt", false}, {"end", true}}));
  const auto leaf = platform.Lookup(deepest + "leaf.txt");
  ASSERT_TRUE(leaf);
  EXPECT_EQ(leaf->size, 5u);
  // On a thread that has not searched the folder, the system is asked for the long path.
  std::optional<FileInfo> fresh;
  std::thread([&] { fresh = platform.Lookup(deepest + "leaf.txt"); }).join();
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->size, 5u);
  EXPECT_EQ(platform.VolumeRoot(deepest), deepest.substr(0, 3));
  const auto space = platform.DriveSpace(deepest);
  ASSERT_TRUE(space);
  EXPECT_GT(space->total, 0u);
}

}  // namespace
}  // namespace ledgerly
