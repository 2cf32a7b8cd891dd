// ledgerly-list over a real tree for every combination of the switches and both layouts, checked
// against lines built here from the files' own sizes and birth times.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <regex>

#include "tests/support/listing_text.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_tree.h"

namespace ledgerly {
namespace {

using testing::RunCommand;
using testing::TempTree;

// The test fills these by position from the bits of its counter, path from bit 0 up to csv from
// bit 6, so a new member needs another bit and twice the loop bound.
struct Switches {
  bool path, date, size, byte, volume, free, csv;
};

// What the listing should show for one file. The size is the one the test gave the file; dateText
// starts empty because it can be read only once the file exists.
struct TreeFile {
  std::string folder;  // relative, ending in '/' unless empty
  std::string name;
  std::string dateText;
  std::uint64_t size = 0;
};

// The creation time as the listing shows it: the birth time where recorded, else the
// modification time, in local time, to the second.
std::string CreationText(const std::filesystem::path& path) {
  struct statx stx {};
  // A failed call returns words that no listing line can contain as a date, so the comparison
  // fails and names the cause.
  if (statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_MTIME | STATX_BTIME, &stx) != 0) {
    return "statx failed";
  }
  // Asking for the birth time does not mean the file system records it; the returned mask tells
  // whether the field was filled.
  const time_t seconds = (stx.stx_mask & STATX_BTIME) ? stx.stx_btime.tv_sec : stx.stx_mtime.tv_sec;
  struct tm local {};
  localtime_r(&seconds, &local);
  char text[64];
  // The braces call the string constructor that takes a pointer and a length, and strftime returns
  // the length written, without the terminator.
  return {text, std::strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S", &local)};
}

// Shifting drops the remainder and never rounds: 17 gives "  17 B", 2048 gives "   2KB" and
// 3145729 gives "   3MB". In bytes the number is padded to twelve places and has no unit.
std::string SizeText(std::uint64_t size, bool inBytes) {
  char text[64];
  const auto whole = [](std::uint64_t v) { return static_cast<unsigned long long>(v); };
  if (inBytes) {
    std::snprintf(text, sizeof text, "%12llu", whole(size));
  } else {
    const char* unit = " B";
    std::uint64_t shown = size;
    // Tested from the largest unit down, as a size of a gigabyte would pass the smaller tests too.
    // 1023 stays in bytes and 1024 becomes "   1KB".
    if (size >= (1u << 30))
      unit = "GB", shown = size >> 30;
    else if (size >= (1u << 20))
      unit = "MB", shown = size >> 20;
    else if (size >= (1u << 10))
      unit = "KB", shown = size >> 10;
    std::snprintf(text, sizeof text, "%4llu%s", whole(shown), unit);
  }
  return text;
}

// After each insert the position moves by two, past the new quote and the old one; a step of one
// would find the old quote again and never end.
std::string CsvField(std::string text) {
  for (std::size_t at = 0; (at = text.find('"', at)) != std::string::npos; at += 2) {
    text.insert(at, 1, '"');
  }
  return '"' + text + '"';
}

// Text lines show the folder relative to the entry and make no use of entry or label. CSV lines
// put the entry in front of the folder and split the name in two.
std::string ExpectedFileLine(const Switches& s, const TreeFile& f, const std::string& entry,
                             const std::string& label) {
  if (!s.csv) {
    std::string line;
    if (s.date) line += f.dateText;
    if (s.size) line += SizeText(f.size, s.byte) + " : ";
    return line + f.folder + f.name;
  }
  std::vector<std::string> fields;
  if (s.date) fields.push_back(f.dateText);
  if (s.volume) fields.push_back(label);
  if (s.size) fields.push_back(SizeText(f.size, s.byte));
  // The first dot splits the name, so b.tar.gz gives b and tar.gz. README has no dot: substr up to
  // npos keeps the whole name and the last field is empty.
  const std::size_t dot = f.name.find('.');
  fields.push_back(entry + f.folder);
  fields.push_back(f.name.substr(0, dot));
  fields.push_back(dot == std::string::npos ? "" : f.name.substr(dot + 1));
  std::string line;
  // The line is empty only before the first field, since even an empty field adds its two quotes;
  // this puts commas between fields and none in front.
  for (const std::string& field : fields) line += (line.empty() ? "" : ",") + CsvField(field);
  return line;
}

// The lines whose values this test cannot know exactly, checked for their form and replaced by
// a mark.
std::string Normalized(const std::string& line) {
  // regex_match must cover the whole line, so the last pattern cannot take a "Free Disk Space"
  // line. A line of the wrong form comes back unchanged and fails the comparison.
  static const std::regex clock("Date and Time : .+");
  static const std::regex free("Free Disk Space : [0-9]*\\.[0-9]{0,2} GB");
  static const std::regex total("Disk Space : [0-9]*\\.[0-9]{0,2} GB");
  if (std::regex_match(line, clock)) return "Date and Time : *";
  if (std::regex_match(line, free)) return "Free Disk Space : *";
  if (std::regex_match(line, total)) return "Disk Space : *";
  return line;
}

TEST(LedgerlyListOptions, EverySwitchCombinationInBothLayouts) {
  TempTree tree;
  tree.File("README", std::string(17, 'r'));
  tree.File("a.txt", std::string(2048, 'a'));
  tree.File("sub/b.tar.gz");
  // The odd byte makes the two size forms differ in more than scale: "   3MB" drops it, while the
  // byte form shows "     3145729".
  std::filesystem::resize_file(tree.Path("sub/b.tar.gz"), 3 * 1048576 + 1);  // sparse
  tree.File("sub/deep/say \"q\".c");
  std::vector<TreeFile> files = {
      {"", "README", "", 17},
      {"", "a.txt", "", 2048},
      {"sub/", "b.tar.gz", "", 3 * 1048576 + 1},
      {"sub/deep/", "say \"q\".c", "", 0},
  };
  // Read after the resize, because where no birth time is recorded the modification time is used,
  // and the resize changes it.
  for (TreeFile& f : files) f.dateText = CreationText(tree.Path(f.folder + f.name));
  const std::string entry = tree.Entry();

  for (int combination = 0; combination < 128; ++combination) {
    // The shift binds tighter than the mask. Combination 67 is 1000011 in binary, so path, date
    // and csv are on and the rest off.
    const auto bit = [combination](int n) { return (combination >> n & 1) != 0; };
    const Switches s{bit(0), bit(1), bit(2), bit(3), bit(4), bit(5), bit(6)};
    std::vector<std::string> argv = {LEDGERLY_LIST_BIN, s.csv ? "--csv" : "--txt"};
    const std::pair<bool, const char*> offSwitches[] = {
        {s.path, "--no-path"}, {s.date, "--no-date"},     {s.size, "--no-size"},
        {s.byte, "--no-byte"}, {s.volume, "--no-volume"}, {s.free, "--no-free"}};
    // A switch that is on adds no argument, so the runs also hold the program to having all six on
    // by default.
    for (const auto& [on, flag] : offSwitches) {
      if (!on) argv.push_back(flag);
    }
    argv.push_back(entry);
    std::string command;
    for (std::size_t i = 1; i < argv.size() - 1; ++i) command += argv[i] + " ";
    SCOPED_TRACE(command);

    const auto result = RunCommand(argv);
    ASSERT_EQ(result.status, 0) << result.err;
    std::vector<std::string> lines = testing::SplitCrLf(result.out);
    // The third line is read next, so a shorter output has to end the test here.
    ASSERT_GE(lines.size(), 3u) << result.out;
    ASSERT_TRUE(lines[2].starts_with("Volume Name : ")) << lines[2];
    // The label of the machine's volume is not known beforehand, so it is taken from the header
    // and then expected in the CSV volume fields.
    const std::string label = lines[2].substr(std::strlen("Volume Name : "));

    std::vector<std::string> expected = {"", "Date and Time : *", lines[2]};
    if (s.path) expected.push_back("Starting Path : " + entry);
    if (s.free) {
      expected.push_back("Free Disk Space : *");
      expected.push_back("Disk Space : *");
    }
    expected.push_back("");
    for (const TreeFile& f : files) expected.push_back(ExpectedFileLine(s, f, entry, label));
    expected.push_back("");  // after the block's closing line break
    for (std::string& line : lines) line = Normalized(line);
    EXPECT_EQ(lines, expected);
  }
}

}  // namespace
}  // namespace ledgerly
