// Links and special files in a real tree, listed by ledgerly-list: every walk ends, each entry is
// one file line with its own size, and nothing is followed or opened.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <string>

#include "tests/robust/robust_support.h"
#include "tests/support/temp_tree.h"

namespace ledgerly {
namespace {

using testing::Block;
using testing::LimitedRun;
using testing::TempTree;

// A FIFO opened for reading would block until a writer came; a generous limit turns that into
// a failure instead of a hang.
constexpr int kLimitSeconds = 120;

// The size of the entry itself, a link not followed, as the listing's twelve-wide field.
std::string OwnSizeField(const std::filesystem::path& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return "lstat failed";
  const std::string digits = std::to_string(st.st_size);
  return std::string(12 - digits.size(), ' ') + digits;
}

// The listing's file lines by relative path, with the size field of each; a path listed twice
// or a line of the wrong shape fails the test.
std::map<std::string, std::string> SizesByPath(const LimitedRun& run) {
  std::map<std::string, std::string> sizes;
  const std::vector<Block> blocks = testing::ParseBlocks(run.out);
  EXPECT_EQ(blocks.size(), 1u);
  for (const Block& block : blocks) {
    for (const std::string& text : block.files) {
      const testing::TxtLine line = testing::ParseTxtLine(text);
      EXPECT_TRUE(line.wellFormed) << text;
      EXPECT_TRUE(sizes.emplace(line.path, line.size).second) << "listed twice: " << line.path;
    }
  }
  return sizes;
}

TEST(SpecialFiles, LinkLoopsAndLinksAreFileLinesOfTheirOwnSizeAndNeverFollowed) {
  TempTree tree;
  tree.File("a/target.txt", std::string(5000, 'x'));
  tree.Dir("b");
  tree.Link("self", "self");
  tree.Link("a/up", "..");
  tree.Link("a/here", ".");
  tree.Link("a/to-b", "../b");
  tree.Link("b/to-a", "../a");  // with a/to-b a mutual loop
  tree.Link("dangling", "nowhere/at/all");
  tree.Link("to-file", "a/target.txt");
  tree.Link("to-root", "/");
  tree.Link("absolute-loop", tree.Root().string());

  const LimitedRun run = testing::RunWithLimit({LEDGERLY_LIST_BIN, tree.Entry()}, kLimitSeconds);
  ASSERT_FALSE(run.timedOut);
  ASSERT_EQ(run.status, 0) << run.err;
  std::map<std::string, std::string> expected;
  for (const char* path : {"self", "a/up", "a/here", "a/to-b", "b/to-a", "dangling", "to-file",
                           "to-root", "absolute-loop", "a/target.txt"}) {
    expected[path] = OwnSizeField(tree.Path(path));
  }
  EXPECT_EQ(SizesByPath(run), expected);
}

TEST(SpecialFiles, FifosSocketsAndDevicesAreFileLinesAndNeverOpened) {
  TempTree tree;
  ASSERT_EQ(mkfifo(tree.Path("fifo").c_str(), 0600), 0);
  tree.Dir("sub");
  ASSERT_EQ(mkfifo(tree.Path("sub/fifo2").c_str(), 0600), 0);
  tree.Socket("socket");
  // Devices of the kinds of /dev/null and /dev/loop0.
  const bool devices =
      mknod(tree.Path("char-device").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0 &&
      mknod(tree.Path("block-device").c_str(), S_IFBLK | 0600, makedev(7, 0)) == 0;
  const int mknodError = errno;

  for (const bool csv : {false, true}) {
    std::vector<std::string> argv = {LEDGERLY_LIST_BIN, tree.Entry()};
    if (csv) argv.insert(argv.begin() + 1, "--csv");
    const LimitedRun run = testing::RunWithLimit(argv, kLimitSeconds);
    ASSERT_FALSE(run.timedOut) << (csv ? "csv" : "txt");
    ASSERT_EQ(run.status, 0) << run.err;
    if (csv) continue;  // the CSV run only has to end
    std::map<std::string, std::string> expected = {
        {"fifo", OwnSizeField(tree.Path("fifo"))},
        {"sub/fifo2", OwnSizeField(tree.Path("sub/fifo2"))},
        {"socket", OwnSizeField(tree.Path("socket"))}};
    if (devices) {
      expected["char-device"] = OwnSizeField(tree.Path("char-device"));
      expected["block-device"] = OwnSizeField(tree.Path("block-device"));
    }
    EXPECT_EQ(SizesByPath(run), expected);
  }
  if (!devices) {
    GTEST_SKIP() << "device nodes cannot be made here (mknod needs root): "
                 << std::strerror(mknodError);
  }
}

TEST(SpecialFiles, SparseFileOfTheLargestSizeTheFileSystemTakesIsWrittenWhole) {
  TempTree tree;
  const std::filesystem::path sparse = tree.File("sparse");
  // The largest of these that the file system takes: ext4 with 4 KiB blocks stops at 16 TiB.
  std::uint64_t size = 0;
  for (const std::uint64_t tried :
       {std::uint64_t{1} << 62, (std::uint64_t{1} << 44) - 4096, std::uint64_t{1} << 40}) {
    if (truncate(sparse.c_str(), static_cast<off_t>(tried)) == 0) {
      size = tried;
      break;
    }
  }
  if (size < std::uint64_t{10'000} << 30) {
    GTEST_SKIP() << "this file system takes no sparse file of 10,000 GiB or more";
  }
  const LimitedRun bytes = testing::RunWithLimit(
      {LEDGERLY_LIST_BIN, "--no-date", "--no-path", "--no-free", tree.Entry()}, kLimitSeconds);
  const LimitedRun scaled = testing::RunWithLimit(
      {LEDGERLY_LIST_BIN, "--no-date", "--no-byte", tree.Entry()}, kLimitSeconds);
  ASSERT_EQ(bytes.status, 0) << bytes.err;
  ASSERT_EQ(scaled.status, 0) << scaled.err;
  EXPECT_EQ(testing::ParseBlocks(bytes.out).at(0).files,
            (std::vector<std::string>{std::to_string(size) + " : sparse"}));
  EXPECT_EQ(testing::ParseBlocks(scaled.out).at(0).files,
            (std::vector<std::string>{std::to_string(size >> 30) + "GB : sparse"}));
}

}  // namespace
}  // namespace ledgerly
