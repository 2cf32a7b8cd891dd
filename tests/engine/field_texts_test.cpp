/*
 * Checks the functions that turn sizes, times, file names and drive space into the texts of a
 * listing. The pure formatters run over tables of inputs and exact expected texts, padding
 * included. The functions that work on folder entries get them from a FakePlatform: a test adds
 * files, reads the folder through ReadingOf, then passes single entries on. Whether that reading
 * looked its files up decides if an entry has a size and a creation time at all, so both outcomes
 * are covered.
 */
#include "engine/field_texts.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "platform/fake/platform.h"

namespace ledgerly {
namespace {

constexpr std::uint64_t kGB = std::uint64_t{1} << 30;

// Scaled sizes are cut down, not rounded: 1048575 is one byte short of a megabyte and gives 1023
// KB, and 999999999999 is about 931.3 GB and gives 931. The number is right-aligned in four
// characters and the unit takes two, which is why plain bytes have the unit " B" with a leading
// space. B() right-aligns the full count in twelve.
TEST(SizeTexts, ThresholdsWidthsAndWideNumbers) {
  const struct {
    std::uint64_t size;
    const char* scaled;
    const char* unit;
    const char* bytes;
  } cases[] = {
      {0, "   0", " B", "           0"},
      {1023, "1023", " B", "        1023"},
      {1024, "   1", "KB", "        1024"},
      {1048575, "1023", "KB", "     1048575"},
      {1048576, "   1", "MB", "     1048576"},
      {1073741824, "   1", "GB", "  1073741824"},
      {4294967296, "   4", "GB", "  4294967296"},
      {(std::uint64_t{1} << 31) + 5, "   2", "GB", "  2147483653"},
      {5 * kGB + 17, "   5", "GB", "  5368709137"},
      {999999999999, " 931", "GB", "999999999999"},
      // Wider than the field: written whole, never cut to the last digits.
      {9999 * kGB, "9999", "GB", "10736344498176"},
      {10000 * kGB, "10000", "GB", "10737418240000"},
      {std::numeric_limits<std::uint64_t>::max(), "17179869183", "GB", "18446744073709551615"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    // Starts with a text neither function gives, so a call that leaves unit unwritten fails the
    // check.
    std::string_view unit = "unset";
    EXPECT_EQ(BMBGB(c.size, unit), c.scaled);
    EXPECT_EQ(unit, c.unit);
    EXPECT_EQ(B(c.size, unit), c.bytes);
    // B() must clear the unit that BMBGB left there, because a count in bytes is written without
    // one.
    EXPECT_EQ(unit, "");
  }
}

// The entries of folder as a reading of it gives them, looked up or not.
FolderReading ReadingOf(FakePlatform& fs, const std::string& folder, bool lookUpFiles) {
  FolderReading reading = fs.ReadFolder(folder, lookUpFiles);
  // Does not end the test on an error, so callers check the number of entries before they index
  // into them.
  EXPECT_FALSE(reading.error) << reading.error.message();
  return reading;
}

TEST(FileSizeBytes, GivesTheWholeSizeOrNothing) {
  FakePlatform fs;
  // The fake gives entries in the order they were added, not sorted, and the indexes below rely on
  // that.
  fs.AddFile("C:\\x\\four", 4294967296);
  fs.AddFile("C:\\x\\bit31", (std::uint64_t{1} << 31) + 1);
  fs.AddVanishingFile("C:\\x\\gone");
  const FolderReading lookedUp = ReadingOf(fs, "C:\\x\\", true);
  ASSERT_EQ(lookedUp.entries.size(), 3u);
  // The low 32 bits of this size are all zero, so a size cut to 32 bits would come out as 0.
  EXPECT_EQ(FileSizeBytes(lookedUp.entries[0]), 4294967296u);
  // Bit 31 is set here, so passing through a signed 32-bit number would make the size negative.
  EXPECT_EQ(FileSizeBytes(lookedUp.entries[1]), 2147483649u);
  // A file gone before its lookup has no size, which differs from a size of 0.
  EXPECT_EQ(FileSizeBytes(lookedUp.entries[2]), std::nullopt);
  // A reading that was not asked to look its files up knows no sizes.
  for (const FolderEntry& file : ReadingOf(fs, "C:\\x\\", false).entries)
    EXPECT_EQ(FileSizeBytes(file), std::nullopt) << lookedUp.Name(file);
}

TEST(GetFileTimeStamp, GivesTheCreationStampInLocalTimeOrNothing) {
  FakePlatform fs;
  // Local time is nine hours ahead of UTC, so stamps move across midnight: second -32401 becomes
  // local second -1, the last one of 1969.
  fs.SetUtcOffset(9 * 3600);
  const struct {
    const char* name;
    UtcTime created;
    const char* text;
  } cases[] = {
      // The fraction of a second never turns into the next second.
      {"late", {1122480288 - 9 * 3600, 999999999}, "2005/07/27 16:04:48"},
      {"epoch", {0, 0}, "1970/01/01 09:00:00"},
      {"before", {-9 * 3600 - 1, 0}, "1969/12/31 23:59:59"},
  };
  for (const auto& c : cases) fs.AddFile(std::string("C:\\x\\") + c.name, 1, c.created);
  // Added last, so that it is the back entry of the reading.
  fs.AddVanishingFile("C:\\x\\gone");
  const FolderReading reading = ReadingOf(fs, "C:\\x\\", true);
  ASSERT_EQ(reading.entries.size(), std::size(cases) + 1);
  // Declared outside the loop because the check after it needs the value left by the last case.
  LocalTime created;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_TRUE(GetFileTimeStamp(reading.entries[i], created, fs));
    EXPECT_EQ(TimeStampText(created), cases[i].text);
  }
  // On failure the function returns false and must leave the caller's time as it was, here still
  // that of the "before" case.
  EXPECT_FALSE(GetFileTimeStamp(reading.entries.back(), created, fs));
  EXPECT_EQ(TimeStampText(created), "1969/12/31 23:59:59");  // untouched
}

// Counts the conversions to local time.
class CountingConversions : public FakePlatform {
 public:
  // Forwards to the fake after counting, so the converted times are the same as without the count.
  LocalTime ToLocalTime(UtcTime utc) override {
    ++conversions;
    return FakePlatform::ToLocalTime(utc);
  }
  int conversions = 0;
};

TEST(LastTimeStamp, ConvertsEachSecondOnceAndAppendsNothingForAFileNotLookedUp) {
  CountingConversions fs;
  for (const char* name : {"a", "b"}) fs.AddFile(std::string("C:\\x\\") + name, 1, {60, 0});
  fs.AddVanishingFile("C:\\x\\gone");
  fs.AddFile("C:\\x\\c", 1, {61, 0});
  const FolderReading reading = ReadingOf(fs, "C:\\x\\", true);
  ASSERT_EQ(reading.entries.size(), 4u);
  // Drops whatever the setup may have counted, leaving only the conversions made by Append.
  fs.conversions = 0;
  // One object serves all the files, since it can reuse a text only if it remembers the second
  // before. Files a and b share second 60 and cost one conversion, gone costs none, and c at
  // second 61 costs the other.
  LastTimeStamp stamp;
  std::string out;
  const bool appended[] = {true, true, false, true};
  for (std::size_t i = 0; i < reading.entries.size(); ++i) {
    EXPECT_EQ(stamp.Append(out, reading.entries[i], fs), appended[i]) << i;
    // Written after failed calls too, so the file without a stamp shows up as two bars with
    // nothing between them.
    out += '|';
  }
  EXPECT_EQ(out, "1970/01/01 00:01:00|1970/01/01 00:01:00||1970/01/01 00:01:01|");
  EXPECT_EQ(fs.conversions, 2);
}

// The year is padded to four digits but never cut: year 5 gives 0005, while 12345 makes the text
// one character longer.
TEST(TimeStampText, FixedWidthWithZeroPadding) {
  const struct {
    LocalTime time;
    const char* text;
  } cases[] = {
      {{2005, 7, 27, 16, 4, 48}, "2005/07/27 16:04:48"},
      {{5, 1, 2, 3, 0, 9}, "0005/01/02 03:00:09"},
      {{1999, 12, 31, 23, 59, 59}, "1999/12/31 23:59:59"},
      {{12345, 6, 7, 0, 0, 0}, "12345/06/07 00:00:00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TimeStampText(c.time), c.text);
  }
}

// Everything after the first dot counts as the extension, further dots included. A name without a
// dot and a name ending in one both give an empty extension, so the two results cannot be told
// apart.
TEST(Getkakucyou, SplitsAtTheFirstDot) {
  const struct {
    const char* filename;
    const char* fn;
    const char* kaku;
  } cases[] = {
      {"report.txt", "report", "txt"},
      {"archive.tar.gz", "archive", "tar.gz"},
      {".profile", "", "profile"},
      {"name.", "name", ""},
      {"README", "README", ""},
      {"a.b.c", "a", "b.c"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    std::string_view fn = "unset";
    std::string_view kaku = "unset";
    getkakucyou(c.filename, fn, kaku);
    EXPECT_EQ(fn, c.fn) << c.filename;
    EXPECT_EQ(kaku, c.kaku) << c.filename;
  }
}

// Rounding has to use whole numbers. Near 2^60 neighbouring doubles lie 256 apart, so the single
// byte that separates .12 from .13 in the large cases would be lost.
TEST(GigabytesText, PatternHashPointHashHashOnTheExactQuotient) {
  const struct {
    std::uint64_t bytes;
    const char* text;
  } cases[] = {
      {0, "."},
      {1, "."},                         // rounds to nothing: no digits either side
      {kGB / 2, ".5"},                  // no leading zero
      {40 * kGB, "40."},                // the point even without decimals
      {12 * kGB + 371085175, "12.35"},  // 12.3456
      {kGB / 20, ".05"},                // 0.05 (inexact in binary): zero kept
      {kGB + kGB / 10, "1.1"},          // trailing zero dropped
      {2 * kGB - kGB / 1000, "2."},     // 1.999 rounds up across the point
      {kGB / 8, ".13"},                 // 0.125, a true tie: half away from zero
      {kGB / 8 - 1, ".12"},             // just below the tie
      {kGB - kGB / 200, "1."},          // 0.99500...: up to the next whole
      // Beyond 2^53 a double would make the first of these a tie and round it up.
      {(std::uint64_t{1} << 60) + kGB / 8 - 1, "1073741824.12"},
      {(std::uint64_t{1} << 60) + kGB / 8, "1073741824.13"},
      {std::numeric_limits<std::uint64_t>::max(), "17179869184."},
  };
  for (const auto& c : cases) EXPECT_EQ(GigabytesText(c.bytes), c.text) << c.bytes;
}

TEST(GetDiskSpaceTexts, FreeAndTotalInGigabytesOrEmpty) {
  FakePlatform fs;
  // Free space comes first, then the total. They are stored under the drive's root, yet the call
  // below finds them from a folder on that drive.
  fs.SetDriveSpace("C:\\", {12 * kGB + 371085175, 40 * kGB});
  const DiskSpaceTexts known = GetDiskSpaceTexts("C:\\x\\", fs);
  EXPECT_EQ(known.free, "12.35 GB");
  EXPECT_EQ(known.total, "40. GB");
  // No space was set for D:, so both texts are empty, without even the " GB" ending.
  const DiskSpaceTexts unreadable = GetDiskSpaceTexts("D:\\x\\", fs);
  EXPECT_EQ(unreadable.free, "");
  EXPECT_EQ(unreadable.total, "");
}

}  // namespace
}  // namespace ledgerly
