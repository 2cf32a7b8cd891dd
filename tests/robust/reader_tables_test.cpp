// Readers with descriptor tables of their own: a real tree lists the same for every reader count,
// over entries that follow one another, and where the kernel refuses a step they need; no reader
// keeps open what the process closed or what a run's entries opened once they have ended.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "engine/listing.h"
#include "platform/posix/own_table.h"
#include "platform/posix/platform.h"
#include "tests/support/fake_host.h"
#include "tests/support/listing_text.h"
#include "tests/support/temp_tree.h"

namespace ledgerly {
namespace {

using testing::TempTree;

// Folders wide and deep enough that every reader reads some, with a link and a file of each
// entry named alike, so that a reading made below the wrong entry's start shows.
void FillTree(TempTree& tree) {
  for (const char* entry : {"one", "two"}) {
    for (int folder = 0; folder < 24; ++folder) {
      const std::string base = std::string(entry) + "/f" + std::to_string(folder);
      tree.File(base + "/" + entry + ".txt", entry);
      tree.File(base + "/deeper/same.txt", base);
    }
  }
  tree.Link("two/f0/link", "../../one");
}

std::string ListWith(PosixPlatform& platform, unsigned readers,
                     const std::vector<std::string>& entries) {
  testing::FakeClipboard clipboard;
  testing::FakeHost host;
  Listing listing(platform, clipboard, host, ListingOptions{}, readers);
  EXPECT_TRUE(listing.RunListing(entries));
  return testing::Comparable(clipboard.text);
}

// Whether a thread of this process may have a table of its own here.
bool OwnTablesAllowed() {
  bool allowed = false;
  std::thread([&] { allowed = posix::GiveThreadItsOwnTable(); }).join();
  return allowed;
}

// Has the kernel refuse the system call number with error for the calling thread and the threads
// it starts from now on; false when it cannot be had here.
bool RefuseForThisThread(long number, int error) {
  sock_filter steps[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<__u32>(number), 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | static_cast<__u32>(error)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  const sock_fprog program{static_cast<unsigned short>(std::size(steps)), steps};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) == 0;
}

// What each thread of the process has open: per thread, the targets of its descriptors.
std::vector<std::vector<std::filesystem::path>> OpenPerThread() {
  std::vector<std::vector<std::filesystem::path>> threads;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    std::vector<std::filesystem::path>& open = threads.emplace_back();
    for (const auto& fd : std::filesystem::directory_iterator(task.path() / "fd", error)) {
      std::error_code unreadable;
      open.push_back(std::filesystem::read_symlink(fd.path(), unreadable));
    }
  }
  return threads;
}

TEST(ReaderTables, EveryReaderCountListsTheSameOverEntriesThatFollowOneAnother) {
  TempTree tree;
  FillTree(tree);
  PosixPlatform platform;
  const std::vector<std::string> entries = {tree.Entry() + "one/", tree.Entry() + "two/",
                                            tree.Entry() + "one/", tree.Entry() + "missing/"};
  const std::string alone = ListWith(platform, 1, entries);
  ASSERT_NE(alone.find(" : f0/link\r\n"), std::string::npos) << alone;
  for (const unsigned readers : {2u, 3u, 8u}) {
    SCOPED_TRACE(std::to_string(readers) + " readers");
    EXPECT_EQ(ListWith(platform, readers, entries), alone);
  }
}

// Each step a reader's table of its own takes, refused as a kernel without it or a filter would:
// the readers keep the process's table, and the listing is the same.
TEST(ReaderTables, WhereAStepIsRefusedReadersKeepTheSharedTableAndListTheSame) {
  TempTree tree;
  FillTree(tree);
  PosixPlatform platform;
  const std::vector<std::string> entries = {tree.Entry() + "one/", tree.Entry() + "two/"};
  const std::string expected = ListWith(platform, 1, entries);
  const struct {
    const char* name;
    long number;
    int error;
  } refusals[] = {
      {"pidfd_open, ENOSYS", SYS_pidfd_open, ENOSYS},
      {"pidfd_getfd, EPERM", SYS_pidfd_getfd, EPERM},
      {"close_range, ENOSYS", SYS_close_range, ENOSYS},
      {"close_range, EPERM", SYS_close_range, EPERM},
  };
  for (const auto& refusal : refusals) {
    SCOPED_TRACE(refusal.name);
    // The filter holds for the thread that makes the listing and the readers it starts only.
    bool filtered = false;
    std::thread([&] {
      filtered = RefuseForThisThread(refusal.number, refusal.error);
      if (!filtered) return;
      EXPECT_FALSE(OwnTablesAllowed());
      EXPECT_EQ(ListWith(platform, 4, entries), expected);
    }).join();
    if (!filtered) GTEST_SKIP() << "no seccomp filter can be had here";
  }
}

TEST(ReaderTables, NoReaderKeepsOpenWhatTheProcessClosedOrARunsEntriesOpened) {
  TempTree tree;
  FillTree(tree);
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  const int readEnd = ends[0];
  PosixPlatform platform;
  testing::FakeClipboard clipboard;
  testing::FakeHost host;
  // The readers stay, idle, as long as the listing does.
  Listing listing(platform, clipboard, host, ListingOptions{}, 4);
  ASSERT_TRUE(listing.RunListing({tree.Entry() + "one/", tree.Entry() + "two/"}));

  if (OwnTablesAllowed()) {
    // The walk's first reading was made by a reader, which had its table from then on.
    struct stat pipeStatus {};
    ASSERT_EQ(fstat(readEnd, &pipeStatus), 0);
    const std::string pipeTarget = "pipe:[" + std::to_string(pipeStatus.st_ino) + "]";
    int withoutThePipe = 0;
    for (const auto& open : OpenPerThread())
      withoutThePipe += std::find(open.begin(), open.end(), pipeTarget) == open.end();
    EXPECT_GE(withoutThePipe, 1) << "no reader has a table of its own";
  }

  // Written to once more after its writing end is closed, the pipe would never end.
  close(ends[1]);
  ASSERT_EQ(fcntl(readEnd, F_SETFL, O_NONBLOCK), 0);
  char byte = 0;
  EXPECT_EQ(read(readEnd, &byte, 1), 0) << "the writing end is still open somewhere";
  close(readEnd);

  // Readers let go of what they held for an entry as they leave its walk, which they do by
  // themselves once it has ended.
  const auto holdsTree = [&] {
    for (const auto& open : OpenPerThread()) {
      for (const std::filesystem::path& target : open) {
        if (target.string().starts_with(tree.Root().string())) return true;
      }
    }
    return false;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (holdsTree() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(holdsTree());
}

}  // namespace
}  // namespace ledgerly
