// Reading one folder with the Win32 backend on real folders: names, folders, each file's size
// and creation time from the search's own records, and the system's code when a folder cannot
// be read.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/platform.h"
#include "platform/win32/text.h"
#include "platform/win32/time.h"
#include "tests/platform/win32/win32_tree.h"
#include "tests/support/folder_entries.h"

namespace ledgerly {
namespace {

using testing::EntryNamed;
using testing::FolderFlags;
using testing::Win32Tree;

// 2005-07-27 16:04:48 UTC.
constexpr std::int64_t kJulyInstant = 1122480288;

// Reads folder with its files looked up, expecting it to be read whole.
FolderReading ReadWhole(Platform& platform, const std::string& folder) {
  FolderReading reading = platform.ReadFolder(folder, true);
  EXPECT_FALSE(reading.error) << folder << ": " << reading.error.message();
  return reading;
}

TEST(Win32Read, NamesInEveryScriptComeBackAsTheyAreWithTheirSizes) {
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
  std::map<std::string, bool> expected;
  for (const Case& c : cases) {
    if (c.folder) {
      tree.Dir(c.name);
    } else {
      tree.File(c.name, c.name);
    }
    expected.emplace(c.name, c.folder);
  }
  Win32Platform platform;
  const FolderReading reading = ReadWhole(platform, tree.Entry());
  EXPECT_EQ(FolderFlags(reading), expected);
  for (const Case& c : cases) {
    const auto entry = EntryNamed(reading, c.name);
    ASSERT_TRUE(entry) << c.name;
    // Folders are walked, never looked up.
    EXPECT_EQ(entry->lookedUp, !c.folder) << c.name;
    if (!c.folder) {
      EXPECT_EQ(entry->size, std::string(c.name).size()) << c.name;
    }
  }
}

TEST(Win32Read, FolderThatCannotBeReadGivesTheSystemsCodeInItsOwnWords) {
  Win32Tree tree;
  tree.File("plain.txt", "x");
  const struct {
    std::string folder;
    bool noFolder;
  } cases[] = {
      {tree.Path("missing\\"), false},   {tree.Path("missing\\deeper\\"), false},
      {tree.Path("plain.txt\\"), true},  {tree.Path("plain.txt\\below\\"), false},
      {tree.Path("plai?.txt\\"), false}, {tree.Path("*\\"), false},
      {"Q:\\no drive\\", false},
  };
  Win32Platform platform;
  for (const auto& c : cases) {
    for (const bool lookUpFiles : {false, true}) {
      SCOPED_TRACE(c.folder + (lookUpFiles ? ", files looked up" : ""));
      const FolderReading reading = platform.ReadFolder(c.folder, lookUpFiles);
      EXPECT_TRUE(reading.entries.empty());
      ASSERT_TRUE(reading.error);
      EXPECT_EQ(reading.error.category(), win32::SystemCategory());
      EXPECT_EQ(reading.noFolder, c.noFolder);
      const std::string words = reading.error.message();
      EXPECT_EQ(words, win32::SystemMessage(static_cast<DWORD>(reading.error.value())));
      EXPECT_FALSE(words.starts_with("error ")) << words;
      EXPECT_EQ(words.find('\n'), std::string::npos) << words;
    }
  }
  const FolderReading whole = platform.ReadFolder(tree.Entry(), false);
  EXPECT_FALSE(whole.error);
  EXPECT_FALSE(whole.noFolder);
}

TEST(Win32Read, GivesEachFilesSizeAndCreationSecond) {
  Win32Tree tree;
  tree.File("five.txt", "12345");
  tree.SetWriteTime("five.txt", kJulyInstant);
  tree.File("large.bin");
  tree.Dir("sub");
  Win32Platform platform;
  const FolderReading reading = ReadWhole(platform, tree.Entry());

  const auto five = EntryNamed(reading, "five.txt");
  ASSERT_TRUE(five && five->lookedUp);
  EXPECT_FALSE(five->isFolder);
  EXPECT_EQ(five->size, 5u);
  // Wine records no creation time of its own: it gives the modification time.
  EXPECT_EQ(five->creationSeconds, kJulyInstant);

  const auto sub = EntryNamed(reading, "sub");
  ASSERT_TRUE(sub);
  EXPECT_TRUE(sub->isFolder);
  EXPECT_FALSE(sub->lookedUp);

  // Only what the folder holds: names like a wildcard's matches never come back.
  EXPECT_EQ(FolderFlags(reading), (std::map<std::string, bool>{
                                      {"five.txt", false}, {"large.bin", false}, {"sub", true}}));
  const FolderReading names = platform.ReadFolder(tree.Entry(), false);
  ASSERT_TRUE(EntryNamed(names, "five.txt"));
  EXPECT_FALSE(EntryNamed(names, "five.txt")->lookedUp);
}

// The sizes and times come from the search's own records: they must agree with what the
// system says of each file when asked for it alone, and a reading on another thread, or one
// after the folder changed, sees the folder as it is then.
TEST(Win32Read, RecordsOfTheSearchAgreeWithTheSystem) {
  Win32Tree tree;
  tree.File("a.txt", "abc");
  tree.SetWriteTime("a.txt", kJulyInstant);
  tree.File("b.txt", std::string(70000, 'b'));
  tree.Dir("c");
  Win32Platform platform;
  const FolderReading reading = ReadWhole(platform, tree.Entry());
  FolderReading elsewhere;
  std::thread([&] { elsewhere = ReadWhole(platform, tree.Entry()); }).join();
  for (const char* name : {"a.txt", "b.txt", "c"}) {
    WIN32_FILE_ATTRIBUTE_DATA system{};
    ASSERT_TRUE(GetFileAttributesExW(win32::LongFormPath(tree.Path(name)).c_str(),
                                     GetFileExInfoStandard, &system))
        << name;
    const bool isFolder = (system.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    for (const FolderReading* read : std::array<const FolderReading*, 2>{&reading, &elsewhere}) {
      const auto entry = EntryNamed(*read, name);
      ASSERT_TRUE(entry) << name;
      EXPECT_EQ(entry->isFolder, isFolder) << name;
      if (isFolder) continue;
      EXPECT_EQ(entry->size, (std::uint64_t{system.nFileSizeHigh} << 32) | system.nFileSizeLow)
          << name;
      EXPECT_EQ(entry->creationSeconds, win32::FromFileTime(system.ftCreationTime).seconds) << name;
    }
  }
  tree.File("later.txt", "12");
  const auto later = EntryNamed(ReadWhole(platform, tree.Entry()), "later.txt");
  ASSERT_TRUE(later && later->lookedUp);
  EXPECT_EQ(later->size, 2u);
}

TEST(Win32Read, PathLongerThanTheClassicLimitIsReadWithItsSizes) {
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
  const FolderReading reading = ReadWhole(platform, deepest);
  EXPECT_EQ(FolderFlags(reading),
            (std::map<std::string, bool>{{"leaf.txt", false}, {"end", true}}));
  const auto leaf = EntryNamed(reading, "leaf.txt");
  ASSERT_TRUE(leaf && leaf->lookedUp);
  EXPECT_EQ(leaf->size, 5u);
  // A file named as a folder is told at that length too.
  EXPECT_TRUE(platform.ReadFolder(deepest + "leaf.txt\\", false).noFolder);
  EXPECT_EQ(platform.VolumeRoot(deepest), deepest.substr(0, 3));
  const auto space = platform.DriveSpace(deepest);
  ASSERT_TRUE(space);
  EXPECT_GT(space->total, 0u);
}

// Short paths are handed to the system in the long form too, where no dot or space is trimmed
// from a name.
TEST(Win32Read, FolderWhoseNameEndsInADotOrASpaceIsReadAsItIs) {
  Win32Tree tree;
  tree.File("dot.\\inside dot.txt", "1");
  tree.File("space \\inside space.txt", "22");
  tree.File("dot\\not this one.txt");
  Win32Platform platform;
  EXPECT_EQ(FolderFlags(ReadWhole(platform, tree.Entry())),
            (std::map<std::string, bool>{{"dot.", true}, {"space ", true}, {"dot", true}}));
  EXPECT_EQ(FolderFlags(ReadWhole(platform, tree.Path("dot.\\"))),
            (std::map<std::string, bool>{{"inside dot.txt", false}}));
  EXPECT_EQ(FolderFlags(ReadWhole(platform, tree.Path("space \\"))),
            (std::map<std::string, bool>{{"inside space.txt", false}}));
}

}  // namespace
}  // namespace ledgerly
