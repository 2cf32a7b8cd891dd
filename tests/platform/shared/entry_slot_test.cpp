// The entry the backends read below: an entry's beginning that returns after the run went on
// without it must not take the place of what came after.
#include "platform/entry_slot.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace ledgerly {
namespace {

using Slot = EntrySlot<const std::string>;

std::shared_ptr<const std::string> Start(const char* path) {
  return std::make_shared<const std::string>(path);
}

TEST(EntrySlot, AnEntryInstalledIsCurrentUntilItEnds) {
  Slot slot;
  slot.Install(slot.Claim(), Start("/a/"));
  ASSERT_TRUE(slot.Current());
  EXPECT_EQ(*slot.Current(), "/a/");
  slot.Clear();
  EXPECT_FALSE(slot.Current());
}

TEST(EntrySlot, ABeginningThatReturnsLateNeverReplacesALaterEntry) {
  Slot slot;
  const auto late = slot.Claim();  // its start folder's disk holds the open
  slot.Clear();                    // the run gave up on it and ended the entry
  EXPECT_FALSE((slot.Install(late, Start("/held/")), slot.Current())) << "an ended entry came back";

  const auto first = slot.Claim();
  slot.Clear();
  const auto next = slot.Claim();
  slot.Install(next, Start("/b/"));
  slot.Install(first, Start("/held/"));
  ASSERT_TRUE(slot.Current());
  EXPECT_EQ(*slot.Current(), "/b/");
}

}  // namespace
}  // namespace ledgerly
