#include <gtest/gtest.h>

#include <chrono>

#include "window/shared/run_wiring.h"

namespace ledgerly {
namespace {

TEST(PendingFolder, WhileTheRunPumpsIsShownAtMostOnceInAWhileAndAlwaysAtTheEnd) {
  using std::chrono::hours;
  EventPump slow(1, hours(1));  // a while that never passes in a test
  PendingFolder folder;
  folder.Report("/a/", slow);
  ASSERT_NE(folder.TakeDue(slow), nullptr) << "the first folder waits for nothing";
  folder.Report("/b/", slow);
  EXPECT_EQ(folder.TakeDue(slow), nullptr);
  // What the label must show in the end is taken whatever the time.
  const std::string* last = folder.Take();
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(*last, "/b/");
  EXPECT_EQ(folder.Take(), nullptr);

  EventPump everyRequest(1, hours(0));
  folder.Report("/c/", everyRequest);
  EXPECT_NE(folder.TakeDue(everyRequest), nullptr);
}

}  // namespace
}  // namespace ledgerly
