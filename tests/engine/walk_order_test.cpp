#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/shell_sort.h"
#include "engine/walk.h"
#include "tests/support/fake_host.h"

namespace ledgerly {
namespace {

using testing::FakeHost;

TEST(ShellSortNames, OrdersByCharacterCodeWithSlotZeroIncluded) {
  FakeHost host;
  // Codes decide, not letters or path depth: 'B' (66) comes before 'a' (97), and "a2" before "a\b"
  // because '2' is 50 and '\' is 92.
  const std::vector<std::pair<NameList, NameList>> cases = {
      {{"b", "A", "a", ""}, {"", "A", "a", "b"}},
      {{"x"}, {"x"}},
      {{"b", "a"}, {"a", "b"}},
      {{"C:\\x\\", "C:\\x\\a", "C:\\x\\a2", "C:\\x\\a\\b", "C:\\x\\B"},
       {"C:\\x\\", "C:\\x\\B", "C:\\x\\a", "C:\\x\\a2", "C:\\x\\a\\b"}},
      {{"ab", "a", "abc", "a"}, {"a", "a", "ab", "abc"}},
  };
  for (auto [list, expected] : cases) {
    ShellSortNames(list, host);
    EXPECT_EQ(list, expected);
  }
}

TEST(ShellSortNames, AgreesWithStdSortOnRandomLists) {
  FakeHost host;
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    NameList list(random() % 300);
    for (std::string& name : list) {
      // Names of 0 to 5 bytes make empty and duplicate names common; index 11 picks the literal's
      // closing NUL, so names may hold that too.
      name.resize(random() % 6);
      // Bytes above 127 too: the order is by unsigned byte value.
      for (char& c : name) c = static_cast<char>("aAbB\\/0\xe3\x81\x82."[random() % 12]);
    }
    NameList expected = list;
    std::sort(expected.begin(), expected.end());
    ShellSortNames(list, host);
    ASSERT_EQ(list, expected);
  }
}

TEST(ShellSortNames, YieldsOncePerSlotLookedAtShiftedOrLeftInPlace) {
  struct Case {
    NameList list;  // four names: gap 1 only
    long yields;
  };
  const Case cases[] = {
      {{"d", "c", "b", "a"}, 1 + 6},  // the first look finds disorder; 1 + 2 + 3 shifts
      {{"a", "b", "c", "d"}, 3},      // in order already: three looks, no pass
      {{"b", "a", "c", "d"}, 1 + 3},  // one look; one shift, two left in place
      {{"a", "b", "d", "c"}, 3 + 3},  // three looks; two left in place, one shift
  };
  for (const Case& c : cases) {
    FakeHost host;
    NameList list = c.list;
    ShellSortNames(list, host);
    EXPECT_EQ(host.pumps, c.yields) << ::testing::PrintToString(c.list);
  }
}

TEST(ShellSortNames, OrdersAnyItemByTheNameItGivesAndKeepsTheRestWithIt) {
  struct Item {
    std::string name;
    int payload;
  };
  FakeHost host;
  std::vector<Item> items = {{"b", 1}, {"A", 2}, {"a", 3}, {"", 4}};
  ShellSortNames(items, host, [](const Item& item) { return std::string_view(item.name); });
  std::vector<std::pair<std::string, int>> sorted;
  for (const Item& item : items) sorted.emplace_back(item.name, item.payload);
  EXPECT_EQ(sorted,
            (std::vector<std::pair<std::string, int>>{{"", 4}, {"A", 2}, {"a", 3}, {"b", 1}}));
}

// A reading of the entries named, a trailing '\' marking a folder; each file is looked up,
// its size its place in the reading.
FolderReading Reading(std::initializer_list<std::string_view> names) {
  FolderReading reading;
  std::uint64_t place = 0;
  for (std::string_view name : names) {
    const bool isFolder = name.ends_with('\\');
    FolderEntry& entry = reading.Add(isFolder ? name.substr(0, name.size() - 1) : name, isFolder);
    entry.lookedUp = !isFolder;
    entry.size = place++;
  }
  return reading;
}

TEST(CollectFiles, TakesEachFoldersFilesInTheOrderReadWithoutItsFolders) {
  WalkResult walked;
  walked.folders.resize(3);
  FolderReading readings[] = {Reading({"b", "sub\\", "a"}), Reading({"only\\"}),
                              Reading({"z", "y\\", "x"})};
  for (std::size_t slot = 0; slot < std::size(readings); ++slot)
    CollectFiles(readings[slot], walked, slot);
  std::vector<std::vector<std::pair<std::string, std::uint64_t>>> files;
  for (const WalkedFolder& folder : walked.folders) {
    const FolderReading& store = walked.FilesOf(folder);
    files.emplace_back();
    for (std::uint32_t i = 0; i < folder.fileCount; ++i) {
      const FolderEntry& file = store.entries[folder.firstFile + i];
      EXPECT_FALSE(file.isFolder);
      EXPECT_TRUE(file.lookedUp);
      files.back().emplace_back(store.Name(file), file.size);
    }
  }
  using Files = std::vector<std::pair<std::string, std::uint64_t>>;
  EXPECT_EQ(files, (std::vector<Files>{{{"b", 0}, {"a", 2}}, {}, {{"z", 0}, {"x", 2}}}));
}

// However many files the walk takes in, and however their folders come, every folder's files
// lie together in one store, in the order read, and a store never grows once begun.
TEST(CollectFiles, KeepsEachFoldersFilesTogetherAndNeverGrowsAStore) {
  WalkResult walked;
  const std::size_t sizes[] = {3, 70000, 0, 5000, 1, 65536, 65537, 2, 40000, 40000, 7};
  walked.folders.resize(std::size(sizes));
  std::vector<std::pair<const void*, const void*>> storeData;  // entries' and names' memory
  for (std::size_t slot = 0; slot < std::size(sizes); ++slot) {
    FolderReading reading;
    for (std::size_t i = 0; i < sizes[slot]; ++i) {
      reading.Add("f" + std::to_string(slot) + "-" + std::to_string(i), false).size = i;
      if (i % 1000 == 0) reading.Add("sub" + std::to_string(i), true);
    }
    CollectFiles(reading, walked, slot);
    // The stores begun before keep their memory where it was.
    for (std::size_t store = 0; store < storeData.size(); ++store) {
      EXPECT_EQ(walked.stores[store].entries.data(), storeData[store].first) << slot;
      EXPECT_EQ(walked.stores[store].names.data(), storeData[store].second) << slot;
    }
    if (walked.stores.size() > storeData.size())
      storeData.emplace_back(walked.stores.back().entries.data(),
                             walked.stores.back().names.data());
    ASSERT_EQ(walked.stores.size(), storeData.size());
  }
  for (std::size_t slot = 0; slot < std::size(sizes); ++slot) {
    SCOPED_TRACE(slot);
    const WalkedFolder& folder = walked.folders[slot];
    ASSERT_EQ(folder.fileCount, sizes[slot]);
    const FolderReading& store = walked.FilesOf(folder);
    for (std::size_t i = 0; i < sizes[slot]; i += 997) {
      const FolderEntry& file = store.entries[folder.firstFile + i];
      EXPECT_EQ(store.Name(file), "f" + std::to_string(slot) + "-" + std::to_string(i));
      EXPECT_EQ(file.size, i);
    }
  }
}

// A walk of a tree whose subfolders in each folder are named by names(depth), breadth first
// below "C:\\x\\" as the run walks, each folder's order noted as the run notes it.
template <class Names>
WalkResult WalkNoting(std::size_t depth, Names names) {
  WalkResult walked;
  walked.folders.emplace_back().path = "C:\\x\\";
  std::vector<std::size_t> depths = {0};
  for (std::size_t slot = 0; slot < walked.folders.size(); ++slot) {
    if (depths[slot] == depth) continue;
    const std::vector<std::string> found = names(depths[slot]);
    const std::size_t first = walked.folders.size();
    std::string base = walked.folders[slot].path;
    if (base.back() != '\\') base += '\\';
    for (const std::string& name : found) {
      walked.folders.emplace_back().path = base + name;
      depths.push_back(depths[slot] + 1);
    }
    const std::vector<std::string_view> views(found.begin(), found.end());
    OrderBelow(walked, slot, first, views, '\\');
  }
  return walked;
}

std::vector<std::string> PathsOf(const std::deque<WalkedFolder>& folders) {
  std::vector<std::string> paths;
  for (const WalkedFolder& folder : folders) paths.push_back(folder.path);
  return paths;
}

// Names that run on past a sibling's with a byte below the separator ("a-") or above it ("a_"),
// bytes above 127, names of one byte and prefixes of one another: the order noted folder by
// folder is the order of the whole paths, as a sort of them gives it.
TEST(FoldersInPathOrder, IsTheOrderOfASortOfTheWholePaths) {
  std::mt19937 random(11);
  for (int round = 0; round < 100; ++round) {
    SCOPED_TRACE(round);
    WalkResult walked = WalkNoting(3, [&](std::size_t) {
      std::vector<std::string> names;
      const std::size_t count = random() % 5;
      while (names.size() < count) {
        std::string name(1 + random() % 3, ' ');
        for (char& c : name)
          c = static_cast<char>(
              "a-_[]\xe3"
              "A0"[random() % 8]);
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
      }
      return names;
    });
    std::vector<std::string> expected = PathsOf(walked.folders);
    std::sort(expected.begin(), expected.end());
    const std::optional<std::vector<std::uint32_t>> order = FoldersInPathOrder(walked);
    ASSERT_TRUE(order.has_value());
    std::vector<std::string> ordered;
    for (const std::uint32_t index : *order) ordered.push_back(walked.folders[index].path);
    ASSERT_EQ(ordered, expected);
  }
}

TEST(FoldersInPathOrder, IsNotToldWhenANameHoldsTheSeparatorOrAFolderWentUnnoted) {
  EXPECT_FALSE(FoldersInPathOrder(WalkNoting(2, [](std::size_t) {
                 return std::vector<std::string>{"a", "b\\c"};
               })).has_value());
  WalkResult unnoted = WalkNoting(1, [](std::size_t) { return std::vector<std::string>{"a"}; });
  unnoted.folders.emplace_back().path = "C:\\x\\b";
  EXPECT_FALSE(FoldersInPathOrder(unnoted).has_value());
  EXPECT_TRUE(FoldersInPathOrder(WalkNoting(0, [](std::size_t) {
                return std::vector<std::string>{};
              })).has_value());
}

TEST(CutAtTerminator, CutsAtTheFirstMarkerOnly) {
  using namespace std::string_view_literals;
  // The sv suffix keeps the length, so the text behind the NUL reaches the function.
  EXPECT_EQ(CutAtTerminator("abc\0def\0"sv, '\0'), "abc");
  EXPECT_EQ(CutAtTerminator("abc"sv, '\0'), "abc");
  EXPECT_EQ(CutAtTerminator("\0abc"sv, '\0'), "");
}

}  // namespace
}  // namespace ledgerly
