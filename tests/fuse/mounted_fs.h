// A FUSE file system of a test's own, mounted on a folder and served by a thread of the test.
#pragma once

#define FUSE_USE_VERSION 31
#include <fcntl.h>
#include <fuse.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/read_gate.h"

namespace ledgerly::testing {

// The test's mounts are its own: the process moves into a mount namespace of its own, with
// nothing shared back, before main starts any thread, so that its threads and the programs it
// starts see them and nothing else does. A file system the test holds up (or one left behind by
// a test that crashed) can then never stall another program that looks at the mounts, such as
// another copy of the suite running beside this one. Where that is not allowed the mounts are
// the system's, as before.
inline const bool kPrivateMounts = [] {
  return unshare(CLONE_NEWNS) == 0 &&
         mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}();

// The arguments fuse_new takes; it may add to them, which they then own.
struct FuseArgs {
  explicit FuseArgs(char** argv) : args(FUSE_ARGS_INIT(1, argv)) {}
  FuseArgs(const FuseArgs&) = delete;
  FuseArgs& operator=(const FuseArgs&) = delete;
  ~FuseArgs() { fuse_opt_free_args(&args); }
  fuse_args args;
};

// The file system mounted on a folder and served by a thread for the object's lifetime.
class MountedFs {
 public:
  // A threaded file system serves each request on a thread of its own, so that one request
  // held by the test does not hold the others back.
  MountedFs(const std::filesystem::path& mountPoint, const fuse_operations& operations,
            bool threaded = false)
      : mountPoint_(mountPoint) {
    std::filesystem::create_directories(mountPoint_);
    char program[] = "ledgerly-test-fs";
    char* argv[] = {program, nullptr};
    FuseArgs args(argv);
    fuse_ = fuse_new(&args.args, &operations, sizeof operations, nullptr);
    if (fuse_ == nullptr) {
      failure_ = "fuse_new failed";
      return;
    }
    if (fuse_mount(fuse_, mountPoint_.c_str()) != 0) {
      failure_ = "fuse_mount failed";
      return;
    }
    mounted_ = true;
    loop_ = std::thread([this, threaded] { threaded ? fuse_loop_mt(fuse_, 0) : fuse_loop(fuse_); });
  }
  MountedFs(const MountedFs&) = delete;
  MountedFs& operator=(const MountedFs&) = delete;
  ~MountedFs() {
    if (mounted_) {
      // Detaching the mount ends the connection, and with it the serving loop's read.
      fuse_exit(fuse_);
      umount2(mountPoint_.c_str(), MNT_DETACH);
      loop_.join();
      fuse_unmount(fuse_);
    }
    if (fuse_ != nullptr) fuse_destroy(fuse_);
  }
  // Why it is not mounted; empty when it is.
  const std::string& Failure() const { return failure_; }

 private:
  std::filesystem::path mountPoint_;
  fuse* fuse_ = nullptr;
  bool mounted_ = false;
  std::string failure_;
  std::thread loop_;
};

// What a getattr answers for a folder and for a one-byte file of a test's file system.
inline int FolderAttributes(struct stat* st) {
  st->st_mode = S_IFDIR | 0755;
  st->st_nlink = 2;
  return 0;
}
inline int FileAttributes(struct stat* st) {
  st->st_mode = S_IFREG | 0644;
  st->st_nlink = 1;
  st->st_size = 1;
  return 0;
}

// Holds the request being served at the gate: 0 once the gate lets it go, -EINTR when the
// kernel interrupts it first (the program that asked is ending). Answering the interrupt is
// what lets such a program end: until its request is answered, it cannot.
inline int HoldAt(ReadGate& gate) {
  return gate.Pass([] { return fuse_interrupted() != 0; }) ? 0 : -EINTR;
}

// Why FUSE cannot be used here; empty when it can.
inline std::string FuseUnavailable() {
  const int fd = open("/dev/fuse", O_RDWR | O_CLOEXEC);
  if (fd < 0) return std::string("/dev/fuse cannot be opened: ") + std::strerror(errno);
  close(fd);
  return {};
}

}  // namespace ledgerly::testing
