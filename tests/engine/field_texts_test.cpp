#include "engine/field_texts.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <optional>
#include <string>

#include "platform/fake/platform.h"

namespace ledgerly {
namespace {

constexpr std::uint64_t kGB = std::uint64_t{1} << 30;

// The files of folder as the run takes them from its reading: what the listing shows of each,
// nothing for a file that could not be looked up.
std::map<std::string, std::optional<FileInfo>> ReadFiles(Platform& fs, const std::string& folder) {
  const FolderReading reading = fs.ReadFolder(folder, true);
  std::map<std::string, std::optional<FileInfo>> files;
  for (const FolderEntry& entry : reading.entries) {
    std::optional<FileInfo> info;
    if (entry.lookedUp) info = FileInfo{false, entry.size, {entry.creationSeconds, 0}, {}, {}};
    files.emplace(reading.Name(entry), info);
  }
  return files;
}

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
    std::string_view unit = "unset";
    EXPECT_EQ(BMBGB(c.size, unit), c.scaled);
    EXPECT_EQ(unit, c.unit);
    EXPECT_EQ(B(c.size, unit), c.bytes);
    EXPECT_EQ(unit, "");
    std::string appended = "x";
    AppendBMBGB(appended, c.size);
    AppendB(appended, c.size);
    EXPECT_EQ(appended, std::string("x") + c.scaled + c.unit + c.bytes);
  }
}

TEST(FileSizeBytes, GivesTheWholeSizeOrNothing) {
  FakePlatform fs;
  fs.AddFile("C:\\x\\four", 4294967296);
  fs.AddFile("C:\\x\\bit31", (std::uint64_t{1} << 31) + 1);
  fs.AddVanishingFile("C:\\x\\gone");
  const auto files = ReadFiles(fs, "C:\\x\\");
  ASSERT_TRUE(files.at("four") && files.at("bit31"));
  EXPECT_EQ(FileSizeBytes(*files.at("four")), 4294967296u);
  EXPECT_EQ(FileSizeBytes(*files.at("bit31")), 2147483649u);
  EXPECT_EQ(files.at("gone"), std::nullopt);
  EXPECT_FALSE(files.contains("never"));
}

TEST(GetFileTimeStamp, ConvertsEachStampToLocalTimeInOrder) {
  FakePlatform fs;
  fs.SetUtcOffset(9 * 3600);
  FileInfo info;
  info.creationTime = {1122480288 - 9 * 3600, 999999999};  // 2005-07-27 16:04:48.999 local
  info.lastWriteTime = {0, 0};                             // 1970-01-01 09:00:00 local
  info.lastAccessTime = {-9 * 3600 - 1, 0};                // 1969-12-31 23:59:59 local
  LocalTime created, written, accessed;
  GetFileTimeStamp(info, created, written, accessed, fs);
  EXPECT_EQ(TimeStampText(created), "2005/07/27 16:04:48");
  EXPECT_EQ(TimeStampText(written), "1970/01/01 09:00:00");
  EXPECT_EQ(TimeStampText(accessed), "1969/12/31 23:59:59");
  EXPECT_EQ(TimeStampText(CreationTimeStamp(info, fs)), "2005/07/27 16:04:48");

  // A folder's reading keeps the creation second of each file it could look up.
  fs.AddFile("C:\\x\\f", 1, {1122480288 - 9 * 3600, 0});
  fs.AddVanishingFile("C:\\x\\gone");
  const auto files = ReadFiles(fs, "C:\\x\\");
  ASSERT_TRUE(files.at("f"));
  created = {};
  GetFileTimeStamp(*files.at("f"), created, written, accessed, fs);
  EXPECT_EQ(TimeStampText(created), "2005/07/27 16:04:48");
  EXPECT_EQ(files.at("gone"), std::nullopt);
}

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
    std::string appended = "x";
    AppendTimeStampText(appended, c.time);
    EXPECT_EQ(appended, std::string("x") + c.text);
  }
}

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
  fs.SetDriveSpace("C:\\", {12 * kGB + 371085175, 40 * kGB});
  const DiskSpaceTexts known = GetDiskSpaceTexts("C:\\x\\", fs);
  EXPECT_EQ(known.free, "12.35 GB");
  EXPECT_EQ(known.total, "40. GB");
  const DiskSpaceTexts unreadable = GetDiskSpaceTexts("D:\\x\\", fs);
  EXPECT_EQ(unreadable.free, "");
  EXPECT_EQ(unreadable.total, "");
}

}  // namespace
}  // namespace ledgerly
