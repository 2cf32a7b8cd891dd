/*
 * Checks the text of a listing in both layouts, TXT and CSV, for many sets of options. The
 * LayoutsTest cases do a whole run: files go into the fake platform, a Listing runs over one
 * entry, and the clipboard text is compared with a block built by hand. The other tests call
 * ComposeFileLine directly on entries of a reading, to pin down field widths, appending and the
 * room reserved for a line. Options turns a string of words into the option set for either kind.
 */
#include "engine/layouts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include "engine/listing.h"
#include "platform/fake/platform.h"
#include "tests/support/fake_host.h"

namespace ledgerly {
namespace {

using testing::FakeClipboard;
using testing::FakeHost;

constexpr std::uint64_t kGB = std::uint64_t{1} << 30;
constexpr int kOffset = 9 * 3600;
// 2005-07-27 16:04:48 local, with a fraction that must not turn into the next second.
constexpr UtcTime kCreated = {1122480288 - kOffset, 999999999};

// Options named by the words in on ("Path Date Size Byte Volume Free"); the rest are off.
ListingOptions Options(Layout layout, std::string_view on) {
  // A plain substring search, so a word added here must not be contained in another one.
  const auto has = [on](std::string_view word) { return on.find(word) != std::string_view::npos; };
  ListingOptions options;
  options.layout = layout;
  options.Path = has("Path");
  options.Date = has("Date");
  options.Size = has("Size");
  options.Byte = has("Byte");
  options.Volume = has("Volume");
  options.FreeSpace = has("Free");
  return options;
}

// Counts the files the readings looked up, to hold the run to one lookup per file line and
// none when the lines show neither date nor size.
class CountingPlatform : public FakePlatform {
 public:
  // Waits here and not only in the base, because lookups is destroyed before a base destructor
  // runs and a reading still under way could be adding to it.
  ~CountingPlatform() override { WaitUntilUnused(); }
  using FakePlatform::ReadFolder;
  FolderReading ReadFolder(std::string_view folder, bool lookUpFiles,
                           const std::atomic<bool>& stop) override {
    FolderReading reading = FakePlatform::ReadFolder(folder, lookUpFiles, stop);
    // Counts the entries marked as looked up in the finished reading, so a file that was merely
    // listed adds nothing.
    lookups += static_cast<int>(std::count_if(reading.entries.begin(), reading.entries.end(),
                                              [](const FolderEntry& e) { return e.lookedUp; }));
    return reading;
  }
  // Atomic because readings may add to it from other threads than the one that checks it.
  std::atomic<int> lookups = 0;
};

// Gives each test its own file tree with a labelled drive C: and the offset that kCreated was
// computed for. Runs within one test share that tree and its lookup count.
class LayoutsTest : public ::testing::Test {
 protected:
  LayoutsTest() {
    fs.SetVolumeLabel("C:\\", "DATA");
    fs.SetUtcOffset(kOffset);
  }

  // The clipboard text of one run over entry.
  std::string Run(const ListingOptions& options, const std::string& entry = "C:\\x\\") {
    // A new host and clipboard for each run, so the text returned holds nothing of an earlier run.
    // They are declared before the listing that uses them and so outlive it.
    FakeHost host;
    FakeClipboard clipboard;
    Listing listing(fs, clipboard, host, options);
    EXPECT_TRUE(listing.RunListing({entry}));
    return clipboard.text;
  }

  // The block of one entry: its header (the optional lines given) and its file lines.
  static std::string Block(const std::string& optionalHeader, const std::vector<std::string>& lines,
                           const std::string& label = "DATA") {
    // The volume line belongs to the header whatever the Volume option says; that option only adds
    // the label to CSV file lines.
    std::string text =
        "\r\nDate and Time : 2026/12/22 10:20:30\r\nVolume Name : " + label + optionalHeader;
    // Ends the header. As each file line starts with its own line break, an empty line separates
    // the two, and a block without files still ends in two breaks.
    text += "\r\n";
    for (const std::string& line : lines) text += "\r\n" + line;
    return text + "\r\n";
  }

  CountingPlatform fs;
};

// Some options depend on others: Byte changes nothing unless Size is on, and TXT lines ignore
// Volume. A TXT line has " : " before the name only when a size is shown, so a date alone touches
// the name. CSV keeps a fixed order of date, label, size, folder, stem and extension.
TEST_F(LayoutsTest, FileLinesForEachOptionSet) {
  fs.AddFile("C:\\x\\README", 17, kCreated);
  fs.AddFile("C:\\x\\a.txt", 2048, kCreated);
  fs.AddFile("C:\\x\\sub\\a.txt", 2048, kCreated);
  const std::string date = "2005/07/27 16:04:48";
  const struct {
    Layout layout;
    const char* on;
    std::vector<std::string> lines;
  } cases[] = {
      {Layout::TXT,
       "Date Size Volume",
       {date + "  17 B : README", date + "   2KB : a.txt", date + "   2KB : sub\\a.txt"}},
      {Layout::TXT,
       "Size Byte",
       {"          17 : README", "        2048 : a.txt", "        2048 : sub\\a.txt"}},
      {Layout::TXT, "Date", {date + "README", date + "a.txt", date + "sub\\a.txt"}},
      {Layout::TXT, "", {"README", "a.txt", "sub\\a.txt"}},
      {Layout::TXT, "Byte Volume", {"README", "a.txt", "sub\\a.txt"}},
      {Layout::CSV,
       "Date Volume Size",
       {"\"" + date + "\",\"DATA\",\"  17 B\",\"C:\\x\\\",\"README\",\"\"",
        "\"" + date + "\",\"DATA\",\"   2KB\",\"C:\\x\\\",\"a\",\"txt\"",
        "\"" + date + "\",\"DATA\",\"   2KB\",\"C:\\x\\sub\\\",\"a\",\"txt\""}},
      {Layout::CSV,
       "",
       {"\"C:\\x\\\",\"README\",\"\"", "\"C:\\x\\\",\"a\",\"txt\"",
        "\"C:\\x\\sub\\\",\"a\",\"txt\""}},
      {Layout::CSV,
       "Volume",
       {"\"DATA\",\"C:\\x\\\",\"README\",\"\"", "\"DATA\",\"C:\\x\\\",\"a\",\"txt\"",
        "\"DATA\",\"C:\\x\\sub\\\",\"a\",\"txt\""}},
      {Layout::CSV,
       "Size Byte",
       {"\"          17\",\"C:\\x\\\",\"README\",\"\"",
        "\"        2048\",\"C:\\x\\\",\"a\",\"txt\"",
        "\"        2048\",\"C:\\x\\sub\\\",\"a\",\"txt\""}},
      {Layout::CSV,
       "Date Byte",
       {"\"" + date + "\",\"C:\\x\\\",\"README\",\"\"",
        "\"" + date + "\",\"C:\\x\\\",\"a\",\"txt\"",
        "\"" + date + "\",\"C:\\x\\sub\\\",\"a\",\"txt\""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.layout == Layout::CSV ? "CSV " : "TXT ") + c.on);
    // The tree is shared by all the cases, so the count has to start again for each.
    fs.lookups = 0;
    const ListingOptions options = Options(c.layout, c.on);
    EXPECT_EQ(Run(options), Block("", c.lines));
    // Reads as (Date or Size) ? 3 : 0, one lookup for each of the three files. Byte or Volume
    // alone must cause none.
    EXPECT_EQ(fs.lookups, options.Date || options.Size ? 3 : 0);
  }
}

TEST_F(LayoutsTest, HeaderLinesAddNothingToFileLines) {
  fs.AddFile("C:\\x\\a.txt", 2048, kCreated);
  fs.SetDriveSpace("C:\\", {12 * kGB + 371085175, 40 * kGB});
  const struct {
    const char* on;
    std::string header;
  } cases[] = {
      {"Path", "\r\nStarting Path : C:\\x\\"},
      {"Free", "\r\nFree Disk Space : 12.35 GB\r\nDisk Space : 40. GB"},
      {"Path Free",
       "\r\nStarting Path : C:\\x\\\r\nFree Disk Space : 12.35 GB\r\nDisk Space : 40. GB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.on);
    // Both layouts get the same header, and Path and FreeSpace leave the file lines as they are
    // with every option off.
    EXPECT_EQ(Run(Options(Layout::TXT, c.on)), Block(c.header, {"a.txt"}));
    EXPECT_EQ(Run(Options(Layout::CSV, c.on)), Block(c.header, {"\"C:\\x\\\",\"a\",\"txt\""}));
  }
}

TEST_F(LayoutsTest, UnreadableSpaceLeavesBothTextsEmpty) {
  // An empty folder on a drive whose space was never set: the block has no file lines, and the two
  // space lines keep their captions with nothing after them.
  fs.AddFolder("D:\\y");
  fs.SetVolumeLabel("D:\\", "");
  EXPECT_EQ(Run(Options(Layout::TXT, "Path Free"), "D:\\y\\"),
            Block("\r\nStarting Path : D:\\y\\\r\nFree Disk Space : \r\nDisk Space : ", {}, ""));
}

// A size that fits its field follows the date directly, its padding being the only gap. One that
// fills the field, such as 999999999999 with twelve digits, touches the date. With a thirteenth
// digit the two could no longer be told apart, so one space is put between them. The scaled field
// does the same from 10000GB on. Without a date no space is added.
TEST(ComposeFileLine, SizeWiderThanItsFieldStandsOneSpaceApartFromTheDate) {
  const std::string date = "2005/07/27 16:04:48";
  const struct {
    std::uint64_t size;
    const char* on;
    std::string line;
  } cases[] = {
      {999'999'999'999, "Date Size Byte", date + "999999999999 : f"},
      {1'000'000'000'000, "Date Size Byte", date + " 1000000000000 : f"},
      {1'412'884'901'888'000, "Date Size Byte", date + " 1412884901888000 : f"},
      {1'000'000'000'000, "Size Byte", "1000000000000 : f"},
      {9999 * kGB, "Date Size", date + "9999GB : f"},
      {10000 * kGB, "Date Size", date + " 10000GB : f"},
      {10000 * kGB, "Size", "10000GB : f"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " " + c.on);
    FakePlatform one;
    one.SetUtcOffset(kOffset);
    one.AddFile("C:\\x\\f", c.size, kCreated);
    const FolderReading reading = one.ReadFolder("C:\\x\\", true);
    ASSERT_EQ(reading.entries.size(), 1u);
    ListingBuffer line;
    LastTimeStamp stamp;
    // The folder is the entry itself, so the name is written with no relative path before it.
    ComposeFileLine(line, "C:\\x\\", "f", "C:\\x\\", "DATA", reading.entries[0],
                    Options(Layout::TXT, c.on), one, stamp);
    EXPECT_EQ(line, c.line);
  }
}

TEST_F(LayoutsTest, VanishedFileKeepsItsLineWithBlankDateAndSize) {
  fs.AddVanishingFile("C:\\x\\gone.txt");
  // As wide as a time stamp. The blank sizes below are 6 wide for the scaled number with its unit
  // and 12 for bytes, which keeps the later columns in line.
  const std::string date(19, ' ');
  const struct {
    Layout layout;
    const char* on;
    std::string line;
  } cases[] = {
      {Layout::TXT, "Date Size", date + std::string(6, ' ') + " : gone.txt"},
      {Layout::TXT, "Size Byte", std::string(12, ' ') + " : gone.txt"},
      {Layout::CSV, "Date Volume Size",
       "\"" + date + "\",\"DATA\",\"" + std::string(6, ' ') + "\",\"C:\\x\\\",\"gone\",\"txt\""},
      {Layout::CSV, "Size Byte", "\"" + std::string(12, ' ') + "\",\"C:\\x\\\",\"gone\",\"txt\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.on);
    EXPECT_EQ(Run(Options(c.layout, c.on)), Block("", {c.line}));
  }
}

TEST_F(LayoutsTest, QuotesAreDoubledInCsvAndControlCharactersShownAsQuestionMarks) {
  // The quotes and the control character are handled separately: the latter becomes a question
  // mark in either layout, while quotes are doubled only inside CSV fields.
  fs.SetVolumeLabel("C:\\", "MY \"DISK\"\x01");
  fs.AddFile("C:\\x\\say \"hi\".txt");
  // The folder is named q"d and the file has a tab inside its name, so folder and stem each need
  // their own treatment.
  fs.AddFile("C:\\x\\q\"d\\tab\there.c");
  // The label as the header shows it, with single quotes marks kept even in a CSV listing.
  const std::string label = "MY \"DISK\"?";
  EXPECT_EQ(Run(Options(Layout::CSV, "Volume")),
            Block("",
                  {"\"MY \"\"DISK\"\"?\",\"C:\\x\\\",\"say \"\"hi\"\"\",\"txt\"",
                   "\"MY \"\"DISK\"\"?\",\"C:\\x\\q\"\"d\\\",\"tab?here\",\"c\""},
                  label));
  EXPECT_EQ(Run(Options(Layout::TXT, "Volume")),
            Block("", {"say \"hi\".txt", "q\"d\\tab?here.c"}, label));
}

TEST(ComposeFileLine, AppendsOneLineWithoutBreaks) {
  FakePlatform fs;
  fs.AddFile("C:\\x\\sub\\a.txt", 2048, {1122480288, 0});
  const FolderReading reading = fs.ReadFolder("C:\\x\\sub\\", true);
  ASSERT_EQ(reading.entries.size(), 1u);
  // Text already in the buffer must stay, with the new line placed right behind it and no line
  // break on either side; breaks are left to the caller.
  ListingBuffer out = "before";
  LastTimeStamp stamp;
  // The folder lies below the entry, so the name is preceded by the part of the path beyond the
  // entry, sub\.
  ComposeFileLine(out, "C:\\x\\sub\\", "a.txt", "C:\\x\\", "DATA", reading.entries[0],
                  Options(Layout::TXT, "Date Size"), fs, stamp);
  EXPECT_EQ(out, "before2005/07/27 16:04:48   2KB : sub\\a.txt");
}

// The room reserved ahead for a line is what the line takes, the name aside, for every option
// set, whether the file could be looked up or not; CSV drops the dot between stem and extension.
TEST(FileLineRoomBeyondName, IsWhatTheLineTakesBeyondItsName) {
  FakePlatform one;
  one.SetUtcOffset(kOffset);
  // The sizes fit their fields and no name holds a quote. A wider size or a doubled quote would
  // make a line longer than the room checked here.
  one.AddFile("C:\\x\\sub\\name.txt", 2048, kCreated);
  one.AddFile("C:\\x\\sub\\README", 17, kCreated);
  // Its blank date and size have the same widths as real ones, so the same room must fit.
  one.AddVanishingFile("C:\\x\\sub\\gone.c");
  const FolderReading reading = one.ReadFolder("C:\\x\\sub\\", true);
  ASSERT_EQ(reading.entries.size(), 3u);
  const std::string_view folder = "C:\\x\\sub\\";
  const std::string_view entry = "C:\\x\\";
  const std::string_view label = "DATA";
  for (const Layout layout : {Layout::TXT, Layout::CSV}) {
    for (const char* on : {"", "Date", "Size", "Size Byte", "Date Size", "Date Size Byte Volume",
                           "Volume", "Date Volume"}) {
      const ListingOptions options = Options(layout, on);
      for (const FolderEntry& file : reading.entries) {
        const std::string_view name = reading.Name(file);
        SCOPED_TRACE(std::string(layout == Layout::CSV ? "CSV " : "TXT ") + on + ", " +
                     std::string(name));
        ListingBuffer line;
        LastTimeStamp stamp;
        ComposeFileLine(line, folder, name, entry, label, file, options, one, stamp);
        // CSV writes stem and extension as two fields and leaves out the dot, yet the name's
        // length still counts it. Adding it back makes the sides equal.
        const std::size_t dot = layout == Layout::CSV && name.find('.') != name.npos ? 1 : 0;
        // For CSV with no options and name.txt, the folder field takes 11 characters, the stem 6,
        // the extension 5 and the commas 2, which makes 24, or 25 with the dot. Less the 8 of the
        // name, the room is 17. README gives 23 without a dot, less 6, and so 17 again.
        EXPECT_EQ(line.size() + dot,
                  FileLineRoomBeyondName(folder.size(), entry.size(), label.size(), options) +
                      name.size());
      }
    }
  }
}

}  // namespace
}  // namespace ledgerly
