// Paths longer than the kernel takes in one call, names of the longest length a file system
// allows, and names holding every byte it allows, listed end to end by ledgerly-list.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "tests/robust/robust_support.h"
#include "tests/support/listing_text.h"
#include "tests/support/temp_tree.h"

namespace ledgerly {
namespace {

using testing::Block;
using testing::LimitedRun;
using testing::Shown;
using testing::TempTree;

constexpr int kLimitSeconds = 120;
constexpr std::size_t kLongestName = 255;

// The inside of a CSV field: shown, with every '"' doubled.
std::string CsvField(std::string_view text) {
  std::string field;
  for (const char c : Shown(text)) {
    field += c;
    if (c == '"') field += '"';
  }
  return field;
}

// The CSV line of a file with Date, Size and Volume off: folder, stem, extension.
std::string CsvLine(const std::string& folder, const std::string& name) {
  const std::size_t dot = name.find('.');
  const std::string stem = name.substr(0, dot);
  const std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
  return '"' + CsvField(folder) + "\",\"" + CsvField(stem) + "\",\"" + CsvField(extension) + '"';
}

std::vector<std::string> FileLines(const LimitedRun& run) {
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.status, 0) << run.err;
  const std::vector<Block> blocks = testing::ParseBlocks(run.out);
  EXPECT_EQ(blocks.size(), 1u);
  return blocks.empty() ? std::vector<std::string>{} : blocks[0].files;
}

// Every byte value a name may hold: 1 to 255 except '/', 254 bytes in all.
std::string EveryByteName() {
  std::string name;
  for (int c = 1; c < 256; ++c) {
    if (c != '/') name += static_cast<char>(c);
  }
  return name;
}

// A chain of folders of 200-byte names whose deepest path passes the kernel's path limit, with a
// file of its own size at each level; removed by descriptors, as no path reaches its bottom.
class DeepTree : public ::testing::Test {
 protected:
  void SetUp() override {
    int folder = open(tree_.Root().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    std::string relative;
    for (int level = 0; tree_.Entry().size() + relative.size() <= PATH_MAX + 300; ++level) {
      const std::string leaf = "leaf-" + std::to_string(level) + ".txt";
      const int fd = openat(folder, leaf.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(write(fd, leaf.data(), leaf.size()), static_cast<ssize_t>(leaf.size()));
      close(fd);
      leaves_.push_back(relative + leaf);
      const std::string name = std::string(199, 'a' + level % 26) + std::to_string(level % 10);
      ASSERT_EQ(mkdirat(folder, name.c_str(), 0755), 0);
      const int next = openat(folder, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      close(folder);
      ASSERT_GE(next, 0);
      folder = next;
      folders_.push_back(relative + name + '/');
      relative += name + '/';
    }
    const int bottom = openat(folder, "bottom.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(bottom, 0);
    close(bottom);
    leaves_.push_back(relative + "bottom.txt");
    close(folder);
    if (!folders_.empty()) top_ = folders_.front().substr(0, folders_.front().size() - 1);
  }
  void TearDown() override {
    const testing::FolderHandle root(tree_.Root());
    if (!top_.empty()) testing::RemoveBelow(root.Get(), top_.c_str());
  }

  TempTree tree_;
  std::vector<std::string> leaves_;   // relative paths of the files, top first
  std::vector<std::string> folders_;  // relative paths of the folders, ending in '/'
  std::string top_;
};

TEST_F(DeepTree, TreeDeeperThanThePathLimitIsListedCompletely) {
  ASSERT_GT(tree_.Entry().size() + leaves_.back().size(), 4096u);
  const std::vector<std::string> txt =
      FileLines(testing::RunWithLimit({LEDGERLY_LIST_BIN, tree_.Entry()}, kLimitSeconds));
  ASSERT_EQ(txt.size(), leaves_.size());
  for (std::size_t i = 0; i < leaves_.size(); ++i) {
    const testing::TxtLine line = testing::ParseTxtLine(txt[i]);
    EXPECT_TRUE(line.wellFormed) << i;
    EXPECT_EQ(line.path, leaves_[i]);
    // Looked up through the long path: its size is the length of its own name.
    const std::string name = leaves_[i].substr(leaves_[i].rfind('/') + 1);
    const std::size_t expected = name == "bottom.txt" ? 0 : name.size();
    EXPECT_EQ(line.size,
              std::string(12 - std::to_string(expected).size(), ' ') + std::to_string(expected));
  }

  const std::vector<std::string> csv = FileLines(testing::RunWithLimit(
      {LEDGERLY_LIST_BIN, "--csv", "--no-date", "--no-size", "--no-volume", tree_.Entry()},
      kLimitSeconds));
  ASSERT_EQ(csv.size(), leaves_.size());
  for (std::size_t i = 0; i < leaves_.size(); ++i) {
    const std::size_t slash = leaves_[i].rfind('/');
    const std::string folder = slash == std::string::npos ? "" : leaves_[i].substr(0, slash + 1);
    EXPECT_EQ(csv[i], CsvLine(tree_.Entry() + folder, leaves_[i].substr(folder.size())));
  }
}

TEST_F(DeepTree, StartFolderLongerThanThePathLimitIsListed) {
  const std::string deepest = tree_.Entry() + folders_.back();
  ASSERT_GT(deepest.size(), 4096u);
  const LimitedRun run = testing::RunWithLimit({LEDGERLY_LIST_BIN, deepest}, kLimitSeconds);
  const std::vector<std::string> lines = FileLines(run);
  ASSERT_EQ(lines.size(), 1u);
  const testing::TxtLine line = testing::ParseTxtLine(lines[0]);
  EXPECT_EQ(line.path, "bottom.txt");
  EXPECT_EQ(line.size, "           0");
  const std::vector<Block> blocks = testing::ParseBlocks(run.out);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].header.at(2), "Starting Path : " + deepest);
  EXPECT_TRUE(blocks[0].header.at(4).ends_with(" GB")) << blocks[0].header.at(4);
}

TEST(LongNames, LongestNamesAndNamesOfEveryByteKeepTheirLineAndTheirBytes) {
  TempTree tree;
  const std::string longest(kLongestName, 'n');
  const std::string longestFolder(kLongestName, 'd');
  const std::string longestDotted = std::string(100, 's') + '.' + std::string(154, 'e');
  const std::string everyByte = EveryByteName();
  const std::string everyByteReversed(everyByte.rbegin(), everyByte.rend());
  ASSERT_EQ(everyByte.size(), 254u);
  tree.File(longest, "1");
  tree.File(longestDotted, "22");
  tree.File(everyByteReversed, "333");
  tree.File(longestFolder + "/" + longest, "4444");
  tree.File(everyByte + "/" + everyByte, "55555");

  // In the listing's order: folders by their bytes, files by their bytes within each.
  const std::vector<std::pair<std::string, std::string>> files = {{"", longest},
                                                                  {"", longestDotted},
                                                                  {"", everyByteReversed},
                                                                  {everyByte + "/", everyByte},
                                                                  {longestFolder + "/", longest}};
  std::vector<std::string> expectedTxt;
  std::vector<std::string> expectedCsv;
  for (const auto& [folder, name] : files) {
    expectedTxt.push_back(Shown(folder) + Shown(name));
    expectedCsv.push_back(CsvLine(tree.Entry() + folder, name));
  }

  EXPECT_EQ(FileLines(testing::RunWithLimit(
                {LEDGERLY_LIST_BIN, "--no-date", "--no-size", tree.Entry()}, kLimitSeconds)),
            expectedTxt);
  EXPECT_EQ(FileLines(testing::RunWithLimit(
                {LEDGERLY_LIST_BIN, "--csv", "--no-date", "--no-size", "--no-volume", tree.Entry()},
                kLimitSeconds)),
            expectedCsv);
  // With the lookups: every line has its file's size.
  const std::vector<std::string> sized =
      FileLines(testing::RunWithLimit({LEDGERLY_LIST_BIN, tree.Entry()}, kLimitSeconds));
  ASSERT_EQ(sized.size(), files.size());
  for (std::size_t i = 0; i < sized.size(); ++i) {
    EXPECT_EQ(testing::ParseTxtLine(sized[i]).size, std::string(11, ' ') + "12354"[i]) << i;
  }
}

}  // namespace
}  // namespace ledgerly
