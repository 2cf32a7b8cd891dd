/*
 * Checks how PosixPlatform turns UTC seconds into local time, against fixed values and against the
 * C library's localtime_r. Each test runs in a fixture that remembers TZ, lets the test switch
 * zones and puts the old setting back. The zone is state of the whole process, so a test must
 * choose it before it asks the platform or the reference for a time. Further tests cover the
 * creation second kept in a folder's reading and the date and time texts of the present moment.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/posix/platform.h"
#include "tests/support/folder_entries.h"
#include "tests/support/temp_tree.h"

namespace ledgerly {

// It stands in the namespace of LocalTime, not in the unnamed one below, because GoogleTest's
// templates find it through the type of its arguments.
inline bool operator==(const LocalTime& a, const LocalTime& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
         a.minute == b.minute && a.second == b.second;
}

// GoogleTest finds this in the same way and prints a failed comparison as a readable time instead
// of raw bytes.
inline void PrintTo(const LocalTime& t, std::ostream* out) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  *out << text;
}

namespace {

using testing::TempTree;

LocalTime Expected(std::int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm fields{};
  localtime_r(&t, &fields);
  // The C library counts years from 1900 and months from 0, while LocalTime holds both as written.
  return {fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday,
          fields.tm_hour,        fields.tm_min,     fields.tm_sec};
}

// Sets the zone for one test and puts the one before back afterwards.
class Zone : public ::testing::Test {
 protected:
  void SetUp() override {
    // The text is copied, as a later setenv may invalidate the pointer that getenv gave.
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
  }
  void TearDown() override {
    // An unset TZ must be unset again: it means the system's default zone, which an empty TZ does
    // not.
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  static void Use(const char* zone) {
    setenv("TZ", zone, 1);
    // localtime_r need not read TZ by itself, so without tzset the reference could stay in the
    // zone before.
    tzset();
  }

 private:
  std::optional<std::string> saved_;
};

TEST_F(Zone, DaylightSavingChangesFallOnTheirSecond) {
  Use("Europe/Berlin");
  PosixPlatform platform;
  // The pairs sit on both sides of a change: in spring 01:59:59 is followed by 03:00:00, in autumn
  // 02:59:59 by 02:00:00. A fraction of 999999999 must not round up into the next second.
  const std::vector<std::pair<UtcTime, LocalTime>> cases = {
      {{1616893199, 0}, {2021, 3, 28, 1, 59, 59}},
      {{1616893199, 999999999}, {2021, 3, 28, 1, 59, 59}},
      {{1616893200, 0}, {2021, 3, 28, 3, 0, 0}},
      {{1635641999, 0}, {2021, 10, 31, 2, 59, 59}},
      {{1635641999, 999999999}, {2021, 10, 31, 2, 59, 59}},
      {{1635642000, 0}, {2021, 10, 31, 2, 0, 0}},
      {{0, 0}, {1970, 1, 1, 1, 0, 0}},
      {{-1, 999999999}, {1970, 1, 1, 0, 59, 59}},
      {{-1, 0}, {1970, 1, 1, 0, 59, 59}},
      {{-2524521600, 0}, {1890, 1, 1, 0, 53, 28}},  // local mean time, before time zones
  };
  for (const auto& [utc, local] : cases) {
    EXPECT_EQ(platform.ToLocalTime(utc), local) << utc.seconds << "." << utc.nanoseconds;
  }
}

TEST_F(Zone, NegativeTimesInUtcKeepTheLowerSecond) {
  Use("UTC");
  PosixPlatform platform;
  // The nanoseconds count forward from the second even before 1970, so {-1, 999999999} is one
  // nanosecond before the epoch and still shows 23:59:59.
  const std::vector<std::pair<UtcTime, LocalTime>> cases = {
      {{-1, 0}, {1969, 12, 31, 23, 59, 59}},      {{-1, 999999999}, {1969, 12, 31, 23, 59, 59}},
      {{-86400, 1}, {1969, 12, 31, 0, 0, 0}},     {{-86401, 999999999}, {1969, 12, 30, 23, 59, 59}},
      {{-11644473600, 0}, {1601, 1, 1, 0, 0, 0}}, {{951782400, 0}, {2000, 2, 29, 0, 0, 0}},
  };
  for (const auto& [utc, local] : cases) {
    EXPECT_EQ(platform.ToLocalTime(utc), local) << utc.seconds << "." << utc.nanoseconds;
  }
}

// Instants in a random order, with runs around every offset change of the zone, each compared
// with localtime_r.
TEST_F(Zone, AgreesWithLocaltimeInEveryZoneKind) {
  // The list mixes whole-hour, half-hour and 45-minute style offsets with rules written out in TZ
  // itself and a zone that counts leap seconds. In "<+0330>-3:30" the sign is reversed, as POSIX
  // counts offsets westward.
  const char* zones[] = {
      "Europe/Berlin",       "America/New_York",       "Australia/Lord_Howe", "Asia/Kolkata",
      "America/St_Johns",    "Pacific/Apia",           "Africa/Casablanca",   "UTC",
      "right/Europe/Berlin", "EST5EDT,M3.2.0,M11.1.0", "<+0330>-3:30",
  };
  // The fixed seed makes a failure come back on the next run.
  std::mt19937_64 random(20211031);
  std::uniform_int_distribution<std::int64_t> anyTime(-2208988800, 4102444800);  // 1900 to 2100
  for (const char* zone : zones) {
    Use(zone);
    PosixPlatform platform;
    std::vector<std::int64_t> instants;
    for (int i = 0; i < 3000; ++i) instants.push_back(anyTime(random));
    // Every second around each change of offset in a few years, found by stepping an hour.
    for (std::int64_t t = 1577836800; t < 1735689600; t += 3600) {
      const LocalTime a = Expected(t);
      const LocalTime b = Expected(t + 3600);
      // With no change, an hour later is one hour on, and adding 24 makes 23 to 0 count as 1 too.
      // Berlin's spring step gives 2 and its autumn step 0; a half-hour change shows in the
      // minutes.
      if ((b.hour - a.hour + 24) % 24 != 1 || b.minute != a.minute || b.second != a.second) {
        for (std::int64_t s = t; s <= t + 3600; ++s) instants.push_back(s);
      }
    }
    // Neighbouring calls now jump across decades and offset changes, so an answer that leaned on
    // the call before would show.
    std::shuffle(instants.begin(), instants.end(), random);
    for (const std::int64_t t : instants) {
      ASSERT_EQ(platform.ToLocalTime({t, 999999999}), Expected(t)) << zone << " at " << t;
    }
  }
}

TEST_F(Zone, LeapSecondOfARightZoneIsShown) {
  Use("right/UTC");
  PosixPlatform platform;
  bool leapSecondSeen = false;
  // A right zone counts the leap seconds as well. The 26 before this one move the end of 2016 to
  // 1483228826, which is shown as 23:59:60 and lies within these 100 seconds.
  for (std::int64_t t = 1483228800; t < 1483228900; ++t) {
    const LocalTime local = platform.ToLocalTime({t, 0});
    ASSERT_EQ(local, Expected(t)) << t;
    leapSecondSeen = leapSecondSeen || local.second == 60;
  }
  // Agreement with the reference alone would also hold if no leap second had come up.
  EXPECT_TRUE(leapSecondSeen);
}

TEST_F(Zone, ChangeOfZoneIsFollowed) {
  PosixPlatform platform;
  const std::int64_t summer = 1625140800;  // 2021-07-01 12:00:00 UTC
  Use("Europe/Berlin");
  // Noon UTC is 14:00 in Berlin's summer; the repeats let the platform settle in one zone before
  // the same instant must read 8 in New York.
  for (int again = 0; again < 3; ++again) EXPECT_EQ(platform.ToLocalTime({summer, 0}).hour, 14);
  Use("America/New_York");
  EXPECT_EQ(platform.ToLocalTime({summer, 0}).hour, 8);
}

// A folder's reading keeps each file's creation second: the birth time's where the file system
// records one, else that of the write time, set here to its second's last nanosecond.
TEST_F(Zone, FileTimesSetToTheNanosecondKeepTheirSecond) {
  Use("Europe/Berlin");
  TempTree tree;
  const auto path = tree.File("stamped.txt");
  PosixPlatform platform;
  for (const std::int64_t seconds : {1616893199LL, 1635641999LL, -1LL, 1123171488LL}) {
    // The two entries are the access and the write time; utimensat has no way to set a birth time.
    const timespec times[2] = {{seconds, 999999999}, {seconds, 999999999}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    struct statx stx;
    ASSERT_EQ(statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &stx), 0);
    // statx succeeds even where no birth time is recorded, so only the returned mask tells whether
    // the field counts.
    const std::int64_t created = (stx.stx_mask & STATX_BTIME) ? stx.stx_btime.tv_sec : seconds;
    const auto entry = testing::EntryNamed(platform.ReadFolder(tree.Entry(), true), "stamped.txt");
    ASSERT_TRUE(entry && entry->lookedUp);
    EXPECT_EQ(entry->creationSeconds, created) << seconds;
    EXPECT_EQ(platform.ToLocalTime({entry->creationSeconds, 0}), Expected(created)) << seconds;
  }
}

std::string Formatted(const char* format, std::time_t when) {
  std::tm fields{};
  localtime_r(&when, &fields);
  char text[128];
  // strftime's result is the length of the text; 0, for a text that does not fit, makes an empty
  // string.
  return std::string(text, std::strftime(text, sizeof text, format, &fields));
}

TEST_F(Zone, NowTextsAreTheLocalesShortDateAndTime) {
  Use("Europe/Berlin");
  ASSERT_NE(std::setlocale(LC_TIME, "C"), nullptr);
  PosixPlatform platform;
  // The clock may tick during the call, so a text matching the moment before or after it is
  // accepted.
  const std::time_t before = std::time(nullptr);
  const NowTexts now = platform.CurrentDateTimeTexts();
  const std::time_t after = std::time(nullptr);
  EXPECT_TRUE(now.date == Formatted("%x", before) || now.date == Formatted("%x", after))
      << now.date;
  EXPECT_TRUE(now.time == Formatted("%X", before) || now.time == Formatted("%X", after))
      << now.time;
  EXPECT_EQ(now.date.size(), 8u);  // mm/dd/yy
  EXPECT_EQ(now.time.size(), 8u);  // HH:MM:SS
}

}  // namespace
}  // namespace ledgerly
