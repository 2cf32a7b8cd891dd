// held_fs: runs a program beside a FUSE file system of its own whose folder "held" is never
// read: a reading of it waits until the kernel interrupts it (the program that asked is
// ending), or until a deadline. For the test that the window ends at once while a disk holds
// one of its readings.
//
//   held_fs MOUNTPOINT STATUS PROGRAM [ARG]...
//     The root holds a.txt and the folder held. STATUS is written "held" once a reading of held
//     waits, and "interrupted" or "expired" when it ends. Gives the program's exit status, or
//     3 when a reading was let go by the deadline; 77 when FUSE cannot be used here, 2 on a
//     usage error, 1 when the program cannot be started.
//   held_fs --probe MOUNTPOINT
//     Mounts and unmounts the file system: 0 when FUSE can be used, else 77.
//
// The file system is seen by the program alone: held_fs lives in a mount namespace of its own,
// which the program shares.
#define FUSE_USE_VERSION 31
#include <fuse.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/fuse/mounted_fs.h"
#include "tests/support/read_gate.h"

namespace {

using ledgerly::testing::ReadGate;

ReadGate gate;  // never released
std::string statusPath;
bool expired = false;

void WriteStatus(const char* status) { std::ofstream(statusPath, std::ios::trunc) << status; }

int GetAttr(const char* path, struct stat* st, fuse_file_info*) {
  std::memset(st, 0, sizeof *st);
  const std::string_view name(path);
  if (name == "/" || name == "/held") return ledgerly::testing::FolderAttributes(st);
  if (name == "/a.txt") return ledgerly::testing::FileAttributes(st);
  return -ENOENT;
}

int ReadDir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t offset, fuse_file_info*,
            fuse_readdir_flags) {
  const std::string_view name(path);
  if (name == "/held") {
    WriteStatus("held");
    const int held = ledgerly::testing::HoldAt(gate);
    expired = held == 0;
    WriteStatus(expired ? "expired" : "interrupted");
    return held == 0 ? -EIO : held;
  }
  if (name != "/" || offset > 0) return 0;
  const char* entries[] = {"held", "a.txt"};
  for (int i = 0; i < 2; ++i) {
    struct stat st {};
    GetAttr(i == 0 ? "/held" : "/a.txt", &st, nullptr);
    if (fill(buffer, entries[i], &st, i + 1, static_cast<fuse_fill_dir_flags>(0)) != 0) break;
  }
  return 0;
}

fuse_operations Operations() {
  fuse_operations operations{};
  operations.getattr = GetAttr;
  operations.readdir = ReadDir;
  return operations;
}

// Starts the program as a child that ends with held_fs; its process id, or -1.
pid_t StartProgram(char** argv) {
  const pid_t child = fork();
  if (child != 0) return child;
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  execv(argv[0], argv);
  _exit(127);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == "--probe") {
    if (!ledgerly::testing::FuseUnavailable().empty()) return 77;
    const ledgerly::testing::MountedFs fs(argv[2], Operations());
    return fs.Failure().empty() ? 0 : 77;
  }
  if (argc < 4) {
    std::fprintf(stderr, "usage: held_fs MOUNTPOINT STATUS PROGRAM [ARG]...\n");
    return 2;
  }
  if (const std::string why = ledgerly::testing::FuseUnavailable(); !why.empty()) {
    std::fprintf(stderr, "held_fs: %s\n", why.c_str());
    return 77;
  }
  statusPath = argv[2];
  // Threaded: the kernel's interrupt of a held reading is read while the reading waits.
  ledgerly::testing::MountedFs fs(argv[1], Operations(), true);
  if (!fs.Failure().empty()) {
    std::fprintf(stderr, "held_fs: %s\n", fs.Failure().c_str());
    return 77;
  }
  const pid_t child = StartProgram(argv + 3);
  if (child < 0) return 1;
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (expired) return 3;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}
