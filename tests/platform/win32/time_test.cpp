/*
 * Checks how the Win32 platform turns UTC instants into local calendar fields and gives the
 * current date and time as text. Conversions are compared with fixed results, which hold only in
 * the suite's time zone; the current texts are checked by shape alone.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>

#include "platform/win32/platform.h"

namespace ledgerly {
namespace {

// The suite runs with TZ=Europe/Berlin: an hour ahead of UTC in winter, two in summer.
TEST(Win32LocalTime, OffsetInForceAtEachInstant) {
  // The expected hours hold only in this zone, so a wrong or unset TZ stops the test before the
  // table.
  ASSERT_STREQ(std::getenv("TZ"), "Europe/Berlin");
  struct Case {
    const char* what;
    UtcTime utc;
    LocalTime local;
  };
  // The fourth instant is 2004-12-31 23:59:59 UTC; one hour more carries into the next day, month
  // and year.
  const Case cases[] = {
      {"July, summer time", {1122480288, 0}, {2005, 7, 27, 18, 4, 48}},
      {"January, standard time", {1106841888, 0}, {2005, 1, 27, 17, 4, 48}},
      {"the fraction is dropped, never rounded", {1122480288, 999999900}, {2005, 7, 27, 18, 4, 48}},
      {"a new year in Berlin, not yet in UTC", {1104537599, 0}, {2005, 1, 1, 0, 59, 59}},
      {"the earliest FILETIME", {-11644473600, 0}, {1601, 1, 1, 1, 0, 0}},
  };
  Win32Platform platform;
  for (const Case& c : cases) {
    const LocalTime got = platform.ToLocalTime(c.utc);
    EXPECT_EQ(got.year, c.local.year) << c.what;
    EXPECT_EQ(got.month, c.local.month) << c.what;
    EXPECT_EQ(got.day, c.local.day) << c.what;
    EXPECT_EQ(got.hour, c.local.hour) << c.what;
    EXPECT_EQ(got.minute, c.local.minute) << c.what;
    EXPECT_EQ(got.second, c.local.second) << c.what;
  }
}

TEST(Win32LocalTime, InstantOutsideWhatTheSystemConvertsIsShownInUtc) {
  Win32Platform platform;
  // One second before FILETIME's first instant, 1601-01-01 00:00:00 UTC. Berlin's extra hour would
  // give 1601, so the year 1600 shows that no offset was added.
  const LocalTime before = platform.ToLocalTime({-11644473601, 0});
  EXPECT_EQ(before.year, 1600);
  EXPECT_EQ(before.second, 59);
  const LocalTime far = platform.ToLocalTime({1'000'000'000'000, 0});
  EXPECT_EQ(far.year, 33658);
}

TEST(Win32NowTexts, ShortDateAndTimeOfTheUsersLocale) {
  Win32Platform platform;
  const NowTexts now = platform.CurrentDateTimeTexts();
  // The texts change between runs; their shape does not: digits, and separators between.
  const auto digits = [](const std::string& text) {
    int count = 0;
    for (const char c : text) count += std::isdigit(static_cast<unsigned char>(c)) ? 1 : 0;
    return count;
  };
  // A date like 7/4/2005 has six digits, and 9:04:48 has five; a time without seconds has at most
  // four and fails.
  EXPECT_GE(digits(now.date), 6) << now.date;
  EXPECT_GE(digits(now.time), 5) << now.time;
  EXPECT_NE(now.time.find(':'), std::string::npos) << now.time;
}

}  // namespace
}  // namespace ledgerly
