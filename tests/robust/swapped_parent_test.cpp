// A folder above one the walk has found, or the start folder or its parent, is replaced by a
// link to a folder outside the tree at a chosen moment of the run: nothing outside the tree may
// reach the listing, whichever way the platform opens the folders below the start folder.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <set>
#include <string>

#include "engine/listing.h"
#include "platform/posix/platform.h"
#include "tests/robust/robust_support.h"
#include "tests/support/fake_host.h"
#include "tests/support/temp_tree.h"

namespace ledgerly {
namespace {

using testing::TempTree;
using BelowStart = PosixPlatform::BelowStart;

// When the swap is made.
enum class SwapAt { WalkHoldsEtc, BeforeFilePhase };

// The tree lies in root: "start" is the start folder (also reached through the link
// "start-link"), "outside" holds the files that must never be listed as part of it.
void FillTree(TempTree& tree) {
  tree.File("start/top.txt");
  tree.File("start/zzz/etc/inside.txt");
  tree.File("start/zzz/etc/deeper/inside2.txt");
  tree.File("outside/etc/secret.txt");
  tree.File("outside/etc/deeper/secret2.txt");
  tree.Link("start-link", "start");
}

// Lists entry with the host's callbacks swapping root's "start/zzz" for a link to outside (named
// as the process sees it) at the moment asked for; gives the listing text.
std::string ListWithSwap(const std::string& root, const std::string& outside,
                         const std::string& entry, SwapAt at, BelowStart belowStart) {
  const std::string zzz = root + "start/zzz";
  bool swapped = false;
  const auto swap = [&] {
    if (swapped) return;
    swapped = true;
    std::filesystem::rename(zzz, zzz + ".orig");
    std::filesystem::create_directory_symlink(outside, zzz);
  };
  PosixPlatform platform("/dev/disk/by-label", belowStart);
  testing::FakeClipboard clipboard;
  testing::FakeHost host;
  host.onShow = [&](const std::string& shown) {
    const bool filePhase = host.phases.back() == kPhaseFiles;
    // The walk shows a folder once it has read it, before it opens the next one: "zzz/" read
    // means "zzz/etc" is queued and not yet opened.
    if (at == SwapAt::WalkHoldsEtc && !filePhase && shown.ends_with("/zzz/")) swap();
    if (at == SwapAt::BeforeFilePhase && filePhase) swap();
  };
  Listing listing(platform, clipboard, host, ListingOptions{});
  listing.RunListing({entry});
  EXPECT_TRUE(swapped);
  return clipboard.text;
}

// Runs list in a child process whose root directory is root; gives what it wrote, or a note
// on what went wrong.
std::string InChroot(const std::string& root, const std::function<std::string()>& list) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return "pipe failed";
  const pid_t child = fork();
  if (child == 0) {
    close(pipeFds[0]);
    if (chroot(root.c_str()) != 0 || chdir("/") != 0) _exit(3);
    const std::string text = list();
    const bool written =
        write(pipeFds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
    _exit(written ? 0 : 4);
  }
  close(pipeFds[1]);
  std::string text;
  char chunk[4096];
  for (ssize_t n; (n = read(pipeFds[0], chunk, sizeof chunk)) > 0;) text.append(chunk, n);
  close(pipeFds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the chrooted run failed";
  return text;
}

TEST(SwappedParent, NoLineOfTheListingComesFromOutsideTheTree) {
  struct Row {
    const char* name;
    const char* entry;  // relative to the tree's root; "/" is the root in a chroot of the tree
    SwapAt at;
  };
  const Row rows[] = {
      {"during the walk", "start/", SwapAt::WalkHoldsEtc},
      {"between walk and file phase", "start/", SwapAt::BeforeFilePhase},
      {"start folder a link, during the walk", "start-link/", SwapAt::WalkHoldsEtc},
      {"start folder a link, before the file phase", "start-link/", SwapAt::BeforeFilePhase},
      {"root as start folder, during the walk", "/", SwapAt::WalkHoldsEtc},
      {"root as start folder, before the file phase", "/", SwapAt::BeforeFilePhase},
  };
  bool chrootSkipped = false;
  for (const BelowStart belowStart :
       {BelowStart::KernelWhereItCan, BelowStart::ComponentByComponent}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.name) +
                   (belowStart == BelowStart::KernelWhereItCan ? ", openat2" : ", by components"));
      TempTree tree;
      FillTree(tree);
      const bool atRoot = std::string_view(row.entry) == "/";
      std::string listing;
      if (atRoot) {
        if (geteuid() != 0) {
          chrootSkipped = true;
          continue;
        }
        listing = InChroot(tree.Root().string(),
                           [&] { return ListWithSwap("/", "/outside", "/", row.at, belowStart); });
      } else {
        listing = ListWithSwap(tree.Entry(), tree.Path("outside").string(),
                               tree.Entry() + row.entry, row.at, belowStart);
      }
      const std::vector<testing::Block> blocks = testing::ParseBlocks(listing);
      ASSERT_EQ(blocks.size(), 1u) << listing;
      // Under the root the outside folder is part of the tree, listed under its own name.
      const std::string zzz = atRoot ? "start/zzz/" : "zzz/";
      bool topListed = false;
      for (const std::string& text : blocks[0].files) {
        const testing::TxtLine line = testing::ParseTxtLine(text);
        ASSERT_TRUE(line.wellFormed) << text;
        EXPECT_FALSE(line.path.starts_with(zzz) && line.path.find("secret") != std::string::npos)
            << "from outside the tree: " << text;
        topListed = topListed || line.path.ends_with("top.txt");
      }
      EXPECT_TRUE(topListed) << listing;
    }
  }
  if (chrootSkipped) GTEST_SKIP() << "the rows with the root as start folder need root (chroot)";
}

// The real platform, with a step of the test's own made just before a folder is read.
class PlatformWithSwap : public Platform {
 public:
  PlatformWithSwap(Platform& real, std::function<void(std::string_view folder)> beforeRead)
      : real_(real), beforeRead_(std::move(beforeRead)) {}
  ~PlatformWithSwap() override { WaitUntilUnused(); }
  char Separator() const override { return real_.Separator(); }
  void BeginEntry(std::string_view startFolder) override { real_.BeginEntry(startFolder); }
  void EndEntry() override { real_.EndEntry(); }
  void ReaderBegins() override { real_.ReaderBegins(); }
  void ReaderEnds() override { real_.ReaderEnds(); }
  using Platform::ReadFolder;
  FolderReading ReadFolder(std::string_view folder, bool lookUpFiles,
                           const std::atomic<bool>& stop) override {
    beforeRead_(folder);
    return real_.ReadFolder(folder, lookUpFiles, stop);
  }
  std::string VolumeRoot(std::string_view path) override { return real_.VolumeRoot(path); }
  std::string VolumeLabel(std::string_view root) override { return real_.VolumeLabel(root); }
  std::optional<DiskSpace> DriveSpace(std::string_view path) override {
    return real_.DriveSpace(path);
  }
  LocalTime ToLocalTime(UtcTime utc) override { return real_.ToLocalTime(utc); }
  NowTexts CurrentDateTimeTexts() override { return real_.CurrentDateTimeTexts(); }

 private:
  Platform& real_;
  std::function<void(std::string_view)> beforeRead_;
};

// The start folder is opened when its entry begins; swapping it, or its parent, for a link to
// another folder at the moment its own files are read must not put that folder's files in the
// listing.
TEST(SwappedParent, StartFolderIsReadThroughWhatItsEntryOpened) {
  struct Row {
    const char* name;
    const char* swapped;  // relative to the tree's root
    const char* target;
  };
  const Row rows[] = {
      {"the start folder's parent", "home", "outside-home"},
      {"the start folder", "home/start", "outside/etc"},
  };
  for (const Row& row : rows) {
    for (const bool lookUpFiles : {true, false}) {
      SCOPED_TRACE(std::string(row.name) + (lookUpFiles ? ", files looked up" : ""));
      TempTree tree;
      tree.File("home/start/top.txt");
      tree.File("home/start/sub/inside.txt");
      tree.File("outside-home/start/secret.txt");
      tree.File("outside-home/start/sub/secret2.txt");
      tree.File("outside/etc/passwd-secret.txt");
      const std::string start = tree.Entry() + "home/start/";
      const std::string swapped = tree.Path(row.swapped).string();
      int swaps = 0;
      PosixPlatform real;
      PlatformWithSwap platform(real, [&](std::string_view folder) {
        if (folder != start) return;
        ++swaps;
        std::filesystem::rename(swapped, swapped + ".orig");
        std::filesystem::create_directory_symlink(tree.Path(row.target), swapped);
      });
      testing::FakeClipboard clipboard;
      testing::FakeHost host;
      ListingOptions options;
      options.Date = options.Size = lookUpFiles;
      Listing listing(platform, clipboard, host, options);
      listing.RunListing({start});
      EXPECT_EQ(swaps, 1);
      EXPECT_TRUE(listing.UnreadFolders().empty());
      const std::vector<testing::Block> blocks = testing::ParseBlocks(clipboard.text);
      ASSERT_EQ(blocks.size(), 1u) << clipboard.text;
      std::set<std::string> paths;
      for (const std::string& line : blocks[0].files)
        paths.insert(lookUpFiles ? testing::ParseTxtLine(line).path : line);
      EXPECT_EQ(paths, (std::set<std::string>{"top.txt", "sub/inside.txt"})) << clipboard.text;
    }
  }
}

}  // namespace
}  // namespace ledgerly
