// Folders and files a real unprivileged user may not read, listed by ledgerly-list running as
// that user (nobody, when the tests run as root, where nothing is ever denied).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>

#include "tests/robust/robust_support.h"
#include "tests/support/temp_tree.h"

namespace ledgerly {
namespace {

using testing::Block;
using testing::LimitedRun;
using testing::TempTree;

constexpr int kLimitSeconds = 120;
const std::string kBlankDateAndSize(31, ' ');

// The modes below are for everyone but the owner (root), so that they bind nobody.
class Permissions : public ::testing::Test {
 protected:
  void SetUp() override {
    if (testing::AsUnprivileged({"x"}).empty()) GTEST_SKIP() << "setpriv is not installed";
    // The program and the tree must be reachable by the unprivileged user.
    ASSERT_EQ(chmod(tree_.Root().c_str(), 0755), 0);
    std::filesystem::copy_file(LEDGERLY_LIST_BIN, tree_.Path("ledgerly-list"));
    ASSERT_EQ(chmod(tree_.Path("ledgerly-list").c_str(), 0755), 0);

    tree_.File("tree/a-open/a.txt", "abc");
    tree_.File("tree/b-locked/secret.txt");
    tree_.File("tree/b-locked/inner/deep.txt");
    tree_.File("tree/c-names-only/visible.txt", "12345");
    tree_.File("tree/c-names-only/sub/hidden.txt");
    tree_.File("tree/d-after/deeper/b.txt", "x");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(tree_.Path("tree"))) {
      chmod(entry.path().c_str(), entry.is_directory() ? 0755 : 0644);
    }
    ASSERT_EQ(chmod(tree_.Path("tree").c_str(), 0755), 0);
    // Searchable but not readable: its names cannot be listed.
    ASSERT_EQ(chmod(tree_.Path("tree/b-locked").c_str(), 0711), 0);
    // Readable but not searchable: its names can be listed, nothing in it can be looked up.
    ASSERT_EQ(chmod(tree_.Path("tree/c-names-only").c_str(), 0744), 0);
  }

  LimitedRun ListAsUser(const std::string& folder) {
    return testing::RunWithLimit(
        testing::AsUnprivileged({tree_.Path("ledgerly-list").string(), folder}), kLimitSeconds);
  }

  TempTree tree_;
};

TEST_F(Permissions, FoldersThatCannotBeReadAreToldOnceEachAndTheWalkGoesOn) {
  const LimitedRun run = ListAsUser(tree_.Path("tree").string());
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.status, 1) << run.err;
  // The walk and the file phase both try each of them; each is told once, and so is the file
  // whose lookup was denied.
  EXPECT_EQ(testing::UnreadWarnings(run.err),
            (std::vector<std::string>{
                testing::UnreadFileWarning(tree_.Path("tree/c-names-only/visible.txt").string(),
                                           "Permission denied"),
                testing::UnreadWarning(tree_.Path("tree/b-locked/").string(), "Permission denied"),
                testing::UnreadWarning(tree_.Path("tree/c-names-only/sub/").string(),
                                       "Permission denied")}))
      << run.err;
  const std::vector<Block> blocks = testing::ParseBlocks(run.out);
  ASSERT_EQ(blocks.size(), 1u) << run.out;
  std::map<std::string, std::string> lines;  // path -> date and size part
  for (const std::string& text : blocks[0].files) {
    const testing::TxtLine line = testing::ParseTxtLine(text);
    EXPECT_TRUE(line.wellFormed) << text;
    lines[line.path] = line.date + line.size;
  }
  ASSERT_EQ(lines.size(), 3u) << run.out;
  EXPECT_NE(lines["a-open/a.txt"], kBlankDateAndSize);
  EXPECT_TRUE(lines["a-open/a.txt"].ends_with("           3"));
  // Its name was read, its lookup was denied: a line with blank date and size.
  EXPECT_EQ(lines["c-names-only/visible.txt"], kBlankDateAndSize);
  EXPECT_TRUE(lines["d-after/deeper/b.txt"].ends_with("           1"));
}

TEST_F(Permissions, UnreadableStartFolderGivesItsHeaderWarnsAndExitsOne) {
  const std::string locked = tree_.Path("tree/b-locked").string();
  const LimitedRun run = ListAsUser(locked);
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(testing::UnreadWarnings(run.err),
            std::vector<std::string>{testing::UnreadWarning(locked + "/", "Permission denied")})
      << run.err;
  const std::vector<Block> blocks = testing::ParseBlocks(run.out);
  ASSERT_EQ(blocks.size(), 1u) << run.out;
  EXPECT_TRUE(blocks[0].files.empty());
  ASSERT_EQ(blocks[0].header.size(), 5u);
  EXPECT_EQ(blocks[0].header[2], "Starting Path : " + locked + "/");
  EXPECT_TRUE(blocks[0].header[3].starts_with("Free Disk Space : "));
  EXPECT_TRUE(blocks[0].header[4].ends_with(" GB"));
  EXPECT_TRUE(run.out.ends_with("\r\n\r\n"));
}

}  // namespace
}  // namespace ledgerly
