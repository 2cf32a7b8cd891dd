#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "engine/listing.h"
#include "platform/fake/platform.h"
#include "tests/support/fake_host.h"

namespace ledgerly {
namespace {

using testing::FakeClipboard;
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

TEST(CutAtTerminator, CutsAtTheFirstMarkerOnly) {
  using namespace std::string_view_literals;
  EXPECT_EQ(CutAtTerminator("abc\0def\0"sv, '\0'), "abc");
  EXPECT_EQ(CutAtTerminator("abc"sv, '\0'), "abc");
  EXPECT_EQ(CutAtTerminator("\0abc"sv, '\0'), "");
}

}  // namespace
}  // namespace ledgerly
