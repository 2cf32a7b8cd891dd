// Reading one folder on real trees: which entries come back, which count as folders, what a
// folder that cannot be read gives, and that no descriptor is left open.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>

#include "platform/posix/platform.h"
#include "tests/support/folder_entries.h"
#include "tests/support/temp_tree.h"

namespace ledgerly {
namespace {

using testing::FolderFlags;
using testing::TempTree;

// Reads single folders of a temporary tree and checks the entries, the folder flags, the error
// given on failure and the count of open descriptors. Most tests ask for a folder by its path
// alone; two of them put the readings between BeginEntry and EndEntry, which tie them to a start
// folder. That matters when a folder is swapped for a link between two readings, and for
// descriptors, which must all be closed again once the entry ends.
int OpenDescriptors() {
  int count = 0;
  // The iteration has its own descriptor open on this folder and counts it too. That adds the same
  // to each call, so two counts can still be compared.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

TEST(PosixRead, ReportsEveryEntryAndOnlyRealFoldersAsFolders) {
  TempTree tree;
  tree.File(".hidden");
  tree.Dir(".hidden-folder");
  tree.Dir("a.b");
  tree.File("plain.txt", "text");
  tree.Link("loop", ".");  // a link to the folder that holds it
  // Following this link fails with too many levels, so the entry can only be described from the
  // link itself.
  tree.Link("self", "self");
  tree.Link("dangling", "nowhere");
  tree.Link("to-folder", "a.b");
  // Opening a FIFO to read normally waits for a writer, so a lookup that opened each file could
  // hang here.
  ASSERT_EQ(mkfifo(tree.Path("fifo").c_str(), 0600), 0);
  tree.Socket("socket");
  tree.File("line\nbreak");
  // The bytes FF and FE occur in no UTF-8 text; the name must come back byte for byte.
  tree.File("bad\xff\xfe-utf8");
  tree.Dir("folder\nwith break");

  PosixPlatform platform;
  // The maps are compared whole, so "." and ".." or any other extra entry would fail the test as
  // surely as a missing one.
  const std::map<std::string, bool> expected = {
      {".hidden", false},
      {".hidden-folder", true},
      {"a.b", true},
      {"plain.txt", false},
      {"loop", false},
      {"self", false},
      {"dangling", false},
      {"to-folder", false},
      {"fifo", false},
      {"socket", false},
      {"line\nbreak", false},
      {"bad\xff\xfe-utf8", false},
      {"folder\nwith break", true},
  };
  for (const bool lookUpFiles : {false, true}) {
    SCOPED_TRACE(lookUpFiles ? "files looked up" : "names only");
    const FolderReading reading = platform.ReadFolder(tree.Entry(), lookUpFiles);
    EXPECT_FALSE(reading.error) << reading.error.message();
    EXPECT_EQ(FolderFlags(reading), expected);
    for (const FolderEntry& entry : reading.entries) {
      // Every file is looked up when asked, links, FIFOs and sockets included; folders never.
      EXPECT_EQ(entry.lookedUp, lookUpFiles && !entry.isFolder) << reading.Name(entry);
    }
  }
}

TEST(PosixRead, FolderThatCannotBeReadGivesTheSystemsCodeAndWhetherItIsNoFolder) {
  TempTree tree;
  tree.File("file.txt");
  ASSERT_EQ(mkfifo(tree.Path("fifo").c_str(), 0600), 0);
  tree.Link("dangling", "nowhere");
  tree.Link("to-file", "file.txt");
  tree.Link("self", "self");
  tree.Dir("empty");
  // noFolder is true where the last name is there but is no folder, a dangling or circular link
  // included. It is false where that name is missing or the path already breaks above it:
  // "file.txt/" and "file.txt/below/" give the same error, but only the first sets noFolder.
  const struct {
    std::string folder;
    std::errc error;
    bool noFolder;
  } cases[] = {
      {tree.Entry() + "missing/", std::errc::no_such_file_or_directory, false},
      {tree.Entry() + "gone/missing/", std::errc::no_such_file_or_directory, false},
      {tree.Entry() + "dangling/", std::errc::no_such_file_or_directory, true},
      {tree.Entry() + "file.txt/", std::errc::not_a_directory, true},
      {tree.Entry() + "file.txt/below/", std::errc::not_a_directory, false},
      {tree.Entry() + "fifo/", std::errc::not_a_directory, true},
      {tree.Entry() + "to-file/", std::errc::not_a_directory, true},
      {tree.Entry() + "self/", std::errc::too_many_symbolic_link_levels, true},
      {"", std::errc::no_such_file_or_directory, false},
  };
  PosixPlatform platform;
  for (const auto& c : cases) {
    for (const bool lookUpFiles : {false, true}) {
      SCOPED_TRACE(c.folder + (lookUpFiles ? ", files looked up" : ""));
      const FolderReading reading = platform.ReadFolder(c.folder, lookUpFiles);
      EXPECT_TRUE(reading.entries.empty());
      EXPECT_EQ(reading.error, c.error) << reading.error.message();
      EXPECT_EQ(reading.error.category(), std::system_category());
      EXPECT_EQ(reading.noFolder, c.noFolder);
    }
  }
  // An empty folder has no entries either, so only the error tells it from one that could not be
  // read.
  const FolderReading empty = platform.ReadFolder(tree.Entry() + "empty/", true);
  EXPECT_TRUE(empty.entries.empty());
  EXPECT_FALSE(empty.error);
  EXPECT_FALSE(empty.noFolder);
}

TEST(PosixRead, EveryReadingClosesItsDescriptors) {
  TempTree tree;
  for (const char* name : {"a", "b", "c"}) tree.File(std::string("sub/") + name);
  tree.File("file.txt");
  // Counted before the platform exists, so anything it opens and keeps shows up as a difference.
  const int before = OpenDescriptors();
  {
    PosixPlatform platform;
    platform.BeginEntry(tree.Entry());
    // 50 rounds with 2 modes and 4 folders make 400 readings, failed ones among them, so even a
    // descriptor lost now and then would show.
    for (int round = 0; round < 50; ++round) {
      for (const bool lookUpFiles : {false, true}) {
        EXPECT_EQ(platform.ReadFolder(tree.Entry(), lookUpFiles).entries.size(), 2u);
        EXPECT_EQ(platform.ReadFolder(tree.Entry() + "sub/", lookUpFiles).entries.size(), 3u);
        EXPECT_TRUE(platform.ReadFolder(tree.Entry() + "missing/", lookUpFiles).error);
        EXPECT_TRUE(platform.ReadFolder(tree.Entry() + "file.txt/", lookUpFiles).noFolder);
      }
    }
    platform.EndEntry();
    // Checked while the platform is still alive: ending the entry must be enough, without waiting
    // for the destructor.
    EXPECT_EQ(OpenDescriptors(), before);
  }
  EXPECT_EQ(OpenDescriptors(), before);
}

// A link found inside a folder counts as no folder, but one named as the folder to read is
// followed.
TEST(PosixRead, StartFolderThatIsALinkToAFolderIsRead) {
  TempTree tree;
  tree.File("real/inside.txt");
  tree.Link("start", "real");
  PosixPlatform platform;
  EXPECT_EQ(FolderFlags(platform.ReadFolder(tree.Entry() + "start/", true)),
            (std::map<std::string, bool>{{"inside.txt", false}}));
}

TEST(PosixRead, FolderReplacedByALinkAfterTheWalkReadItIsNotEntered) {
  TempTree tree;
  tree.File("start/sub/mine.txt");
  tree.File("elsewhere/secret.txt");
  PosixPlatform platform;
  platform.BeginEntry(tree.Entry() + "start/");
  // This reading lists "sub" as a real folder, which is what a walk would rely on when it goes
  // down into it.
  ASSERT_TRUE(FolderFlags(platform.ReadFolder(tree.Entry() + "start/", false)).at("sub"));

  std::filesystem::rename(tree.Path("start/sub"), tree.Path("start/old"));
  // The target is relative to "start", so the link leads to the tree's "elsewhere" folder.
  tree.Link("start/sub", "../elsewhere");
  const FolderReading replaced = platform.ReadFolder(tree.Entry() + "start/sub/", true);
  // Opening by the plain path would follow the link and return secret.txt; within the entry it
  // must fail instead.
  EXPECT_TRUE(replaced.error);
  EXPECT_TRUE(replaced.entries.empty());
  // The folder that was moved can still be read under its new name, so the refusal concerns the
  // link alone.
  const FolderReading moved = platform.ReadFolder(tree.Entry() + "start/old/", true);
  EXPECT_FALSE(moved.error);
  EXPECT_TRUE(testing::EntryNamed(moved, "mine.txt"));
  platform.EndEntry();
  // An entry that starts at the link follows it.
  platform.BeginEntry(tree.Entry() + "start/sub/");
  EXPECT_TRUE(
      FolderFlags(platform.ReadFolder(tree.Entry() + "start/sub/", false)).contains("secret.txt"));
}

}  // namespace
}  // namespace ledgerly
