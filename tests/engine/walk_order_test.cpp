#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "engine/shell_sort.h"
#include "engine/walk.h"
#include "tests/support/fake_host.h"

namespace ledgerly {
namespace {

using testing::FakeHost;

TEST(ShellSortNames, OrdersByCharacterCodeWithSlotZeroIncluded) {
  FakeHost host;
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

TEST(ShellSortNames, YieldsOncePerShiftedSlotAndOncePerSlotLeftInPlace) {
  struct Case {
    NameList list;  // four names: gap 1 only
    long yields;
  };
  const Case cases[] = {
      {{"d", "c", "b", "a"}, 6},  // 1 + 2 + 3 shifts
      {{"a", "b", "c", "d"}, 3},  // in order already: three slots left in place
      {{"b", "a", "c", "d"}, 3},  // one shift, two left in place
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
  std::vector<std::pair<std::string, std::uint64_t>> files;
  for (const FolderEntry& file : walked.files.entries) {
    EXPECT_FALSE(file.isFolder);
    EXPECT_TRUE(file.lookedUp);
    files.emplace_back(walked.files.Name(file), file.size);
  }
  EXPECT_EQ(files, (std::vector<std::pair<std::string, std::uint64_t>>{
                       {"b", 0}, {"a", 2}, {"z", 0}, {"x", 2}}));
  const std::pair<std::uint32_t, std::uint32_t> expected[] = {{0, 2}, {2, 0}, {2, 2}};
  for (std::size_t slot = 0; slot < std::size(expected); ++slot) {
    EXPECT_EQ(walked.folders[slot].firstFile, expected[slot].first) << slot;
    EXPECT_EQ(walked.folders[slot].fileCount, expected[slot].second) << slot;
  }
}

TEST(CutAtTerminator, CutsAtTheFirstMarkerOnly) {
  using namespace std::string_view_literals;
  EXPECT_EQ(CutAtTerminator("abc\0def\0"sv, '\0'), "abc");
  EXPECT_EQ(CutAtTerminator("abc"sv, '\0'), "abc");
  EXPECT_EQ(CutAtTerminator("\0abc"sv, '\0'), "");
}

}  // namespace
}  // namespace ledgerly
