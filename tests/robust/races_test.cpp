// Listing a tree while another process keeps creating and removing files, folders and links in
// it: no crash, no line for a name that was never there, and every file that was there
// throughout is listed once with its own size.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <regex>
#include <string>

#include "engine/listing.h"
#include "platform/posix/platform.h"
#include "tests/robust/robust_support.h"
#include "tests/support/fake_host.h"
#include "tests/support/temp_tree.h"

namespace ledgerly {
namespace {

using testing::Block;
using testing::TempTree;

constexpr int kRuns = 8;  // of ledgerly-list, and as many of the engine in-process
constexpr long kMaxChurnSteps = 2'000'000;  // the churn stops by itself after this many
constexpr int kStableFiles = 60;            // in each stable folder
constexpr int kLimitSeconds = 120;
const char* const kStableFolders[] = {"", "s1/", "s1/s2/"};

// One step of the churn: in every stable folder a file appears and another goes; a folder with
// files appears and another goes; "churn-l" turns from a folder into a link to "s1" and back.
// "churn-l" is a file line when the walk reads it as a link; nothing is ever made below it, so a
// line there means a link was followed.
void ChurnStep(int root, long step) {
  const auto name = [](const char* prefix, long n) { return prefix + std::to_string(n); };
  for (const char* folder : kStableFolders) {
    const std::string made = std::string(folder) + name("churn-f", step % 50);
    close(openat(root, made.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    unlinkat(root, (std::string(folder) + name("churn-f", (step + 25) % 50)).c_str(), 0);
  }
  const std::string made = name("churn-d", step % 20);
  mkdirat(root, made.c_str(), 0755);
  for (int f = 0; f < 3; ++f) {
    close(openat(root, (made + name("/f", f)).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
  }
  const std::string gone = name("churn-d", (step + 10) % 20);
  for (int f = 0; f < 3; ++f) unlinkat(root, (gone + name("/f", f)).c_str(), 0);
  unlinkat(root, gone.c_str(), AT_REMOVEDIR);
  if (step % 2 == 0) {
    unlinkat(root, "churn-l", 0);
    mkdirat(root, "churn-l", 0755);
  } else {
    unlinkat(root, "churn-l", AT_REMOVEDIR);
    symlinkat("s1", root, "churn-l");
  }
}

// A child process that churns the tree until it is killed (or its step count runs out); the
// constructor returns once the churn is under way.
class Churn {
 public:
  explicit Churn(const std::filesystem::path& root) {
    int started[2];
    if (pipe(started) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      close(started[0]);
      const int fd = open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      for (long step = 0; step < kMaxChurnSteps; ++step) {
        ChurnStep(fd, step);
        if (step == 100) close(started[1]);
      }
      _exit(0);
    }
    close(started[1]);
    char ignored;
    if (pid_ > 0) (void)!read(started[0], &ignored, 1);
    close(started[0]);
  }
  Churn(const Churn&) = delete;
  Churn& operator=(const Churn&) = delete;
  ~Churn() { Stop(); }

  bool Running() const { return pid_ > 0; }
  // Ends the churn; true when it was still churning, so that the runs overlapped it throughout.
  bool Stop() {
    if (pid_ <= 0) return false;
    const bool running = waitpid(pid_, nullptr, WNOHANG) == 0;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    return running;
  }

 private:
  pid_t pid_ = -1;
};

class Races : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* folder : kStableFolders) {
      for (int i = 0; i < kStableFiles; ++i) {
        // Each stable file's size tells which one it is.
        tree_.File(std::string(folder) + "stable-" + std::to_string(i), std::string(i + 1, 'x'));
      }
    }
  }

  // Checks one listing of the churned tree.
  void CheckListing(const std::string& listing) {
    static const std::regex churned(R"(((s1/|s1/s2/)?churn-f\d+|churn-d\d+/f\d|churn-l))");
    static const std::regex stable(R"(((s1/|s1/s2/)?stable-(\d+)))");
    const std::vector<Block> blocks = testing::ParseBlocks(listing);
    ASSERT_EQ(blocks.size(), 1u) << listing;
    std::map<std::string, int> stableSeen;
    for (const std::string& text : blocks[0].files) {
      const testing::TxtLine line = testing::ParseTxtLine(text);
      ASSERT_TRUE(line.wellFormed) << text;
      std::smatch match;
      if (std::regex_match(line.path, match, stable)) {
        ++stableSeen[line.path];
        EXPECT_EQ(std::stoul(line.size), std::stoul(match[3]) + 1) << text;
      } else {
        EXPECT_TRUE(std::regex_match(line.path, churned)) << "never there: " << text;
      }
    }
    EXPECT_EQ(stableSeen.size(), std::size(kStableFolders) * kStableFiles);
    for (const auto& [path, times] : stableSeen) EXPECT_EQ(times, 1) << path;
  }

  // A churned folder that went, or turned into a link, after the walk found it could not be
  // read and is told; a stable folder always can.
  void CheckWarnings(const std::vector<std::string>& warnings) {
    const std::regex churned(
        "ledgerly-list: cannot read folder '" + tree_.Entry() +
        R"((churn-d\d+|churn-l)/': (No such file or directory|Not a directory|Too many levels of symbolic links))");
    for (const std::string& warning : warnings) {
      EXPECT_TRUE(std::regex_match(warning, churned)) << warning;
    }
  }

  TempTree tree_;
};

TEST_F(Races, ListingsTakenWhileTheTreeChangesHoldEveryStableFileAndNothingInvented) {
  Churn churn(tree_.Root());
  ASSERT_TRUE(churn.Running());
  for (int run = 0; run < kRuns; ++run) {
    const testing::LimitedRun listed =
        testing::RunWithLimit({LEDGERLY_LIST_BIN, tree_.Entry()}, kLimitSeconds);
    ASSERT_FALSE(listed.timedOut);
    CheckWarnings(testing::UnreadWarnings(listed.err));
    ASSERT_EQ(listed.status, testing::UnreadWarnings(listed.err).empty() ? 0 : 1) << listed.err;
    CheckListing(listed.out);

    PosixPlatform platform;
    testing::FakeClipboard clipboard;
    testing::FakeHost host;
    Listing listing(platform, clipboard, host, ListingOptions{});
    ASSERT_TRUE(listing.RunListing({tree_.Entry()}));
    CheckListing(clipboard.text);
    std::vector<std::string> warnings;
    for (const UnreadFolder& unread : listing.UnreadFolders())
      warnings.push_back(testing::UnreadWarning(unread.folder, unread.error.message()));
    CheckWarnings(warnings);
  }
  EXPECT_TRUE(churn.Stop()) << "the churn ended before the listings did";
}

}  // namespace
}  // namespace ledgerly
