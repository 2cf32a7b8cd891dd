// The CSV listing of files with hostile names, read back by a standard CSV reader (Python's csv
// module in a child process), gives exactly the fields that were meant: every quote doubled
// inside its field, control characters written as '?'.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/robust/robust_support.h"
#include "tests/support/listing_text.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_tree.h"

namespace ledgerly {
namespace {

using testing::Shown;
using testing::TempTree;

constexpr const char* kPython = "/usr/bin/python3";
constexpr int kLimitSeconds = 120;
constexpr int kRandomNames = 300;

// Reads CSV from the file named by its argument and writes each record as one line of fields,
// each field as the hex of its bytes, separated by spaces.
constexpr const char* kReader = R"(
import csv, io, sys
text = open(sys.argv[1], 'rb').read().decode('utf-8', 'surrogateescape')
for row in csv.reader(io.StringIO(text, newline=''), strict=True):
    print(' '.join(f.encode('utf-8', 'surrogateescape').hex() for f in row))
)";

std::string FromHex(std::string_view hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  }
  return bytes;
}

std::vector<std::vector<std::string>> ParseRecords(const std::string& readerOutput) {
  std::vector<std::vector<std::string>> records;
  std::size_t at = 0;
  for (std::size_t end; (end = readerOutput.find('\n', at)) != std::string::npos; at = end + 1) {
    std::vector<std::string> fields;
    const std::string_view line(readerOutput.data() + at, end - at);
    std::size_t start = 0;
    for (std::size_t space; (space = line.find(' ', start)) != std::string_view::npos;
         start = space + 1) {
      fields.push_back(FromHex(line.substr(start, space - start)));
    }
    fields.push_back(FromHex(line.substr(start)));
    records.push_back(std::move(fields));
  }
  return records;
}

// Names of 1 to 16 characters drawn from quotes, commas, spaces, dots, non-ASCII letters and
// control characters, with a few hand-picked ones; never "." or "..", never twice.
std::set<std::string> HostileNames() {
  const std::vector<std::string> alphabet = {
      "\"", ",",  " ",  ".",    "a",    "Z",    "0",
      ";",  "'",  "\\", "é",    "日",   "本",   "\xf0\x9f\x93\x81",
      "\t", "\n", "\r", "\x01", "\x1b", "\x1f", "\x7f"};
  std::set<std::string> names = {"\"",          "\"\"",       ",",   "a,b.c\"d", " lead",
                                 "trail ",      "\"q\".txt",  ".rc", "x.",       "日本語.テキスト",
                                 "line\r\nend", "a\"\",\"\"b"};
  std::mt19937 random(20261222);
  while (names.size() < kRandomNames) {
    std::string name;
    const int length = std::uniform_int_distribution<int>(1, 16)(random);
    for (int i = 0; i < length; ++i) {
      name += alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(random)];
    }
    if (name != "." && name != "..") names.insert(name);
  }
  return names;
}

TEST(CsvRoundTrip, EveryFieldOfHostileNamesReadsBackExactly) {
  if (access(kPython, X_OK) != 0) GTEST_SKIP() << kPython << " is not installed";
  TempTree tree;
  TempTree scratch;
  const std::set<std::string> names = HostileNames();
  const std::string folder = "sub \",\"\x01 日.d";
  for (const std::string& name : names) {
    tree.File(name, std::string(12, 'x'));
    tree.File(folder + "/" + name, std::string(345, 'x'));
  }

  const testing::LimitedRun run =
      testing::RunWithLimit({LEDGERLY_LIST_BIN, "--csv", tree.Entry()}, kLimitSeconds);
  ASSERT_FALSE(run.timedOut);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<testing::Block> blocks = testing::ParseBlocks(run.out);
  ASSERT_EQ(blocks.size(), 1u);
  const std::string volume = blocks[0].header.at(1).substr(std::string("Volume Name : ").size());
  // The file lines as written, from the line after the header's empty line to the end.
  const std::size_t headerEnd = run.out.find("\r\n\r\n", 2);
  ASSERT_NE(headerEnd, std::string::npos);
  const std::string csv = scratch.File("listing.csv", run.out.substr(headerEnd + 4)).string();

  const auto read = testing::RunCommand({kPython, "-c", kReader, csv});
  ASSERT_EQ(read.status, 0) << read.err;
  const std::vector<std::vector<std::string>> records = ParseRecords(read.out);

  std::vector<std::vector<std::string>> expected;
  for (const auto& [where, size] :
       {std::pair<std::string, std::string>{"", "          12"}, {folder + "/", "         345"}}) {
    for (const std::string& name : names) {  // a set: in byte order, as the listing orders them
      const std::size_t dot = name.find('.');
      expected.push_back({volume, size, Shown(tree.Entry() + where), Shown(name.substr(0, dot)),
                          dot == std::string::npos ? "" : Shown(name.substr(dot + 1))});
    }
  }
  ASSERT_EQ(records.size(), expected.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    ASSERT_EQ(records[i].size(), 6u) << i;
    // The date field has the time stamp's shape; the rest are exactly the fields meant.
    EXPECT_EQ(records[i][0].size(), 19u) << i;
    EXPECT_EQ(std::vector<std::string>(records[i].begin() + 1, records[i].end()), expected[i]) << i;
  }
}

}  // namespace
}  // namespace ledgerly
