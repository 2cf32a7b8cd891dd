// A FUSE file system of a test's own, mounted on a folder and served by a thread of the test.
#pragma once

#define FUSE_USE_VERSION 31
#include <fcntl.h>
#include <fuse.h>
#include <fuse_lowlevel.h>
#include <linux/fuse.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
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

// Ends, once the process that serves a FUSE file system is gone, the requests it left held. A
// process whose own file system holds one of its requests can never end by itself, whatever
// ends it (a crash, a sanitizer's report, the suite's time limit): the request waits for an
// answer only its own threads could give, and the device that would cut them off stays open as
// long as the waiting thread lives. This watches from a process of its own, forked with the
// device open, and then aborts the connection through the FUSE control file system (mounted
// for the purpose, in the test's own mount namespace); where that cannot be done, it answers
// from the device: an interrupted request with EINTR, any other with EIO. After the fork it
// makes only system calls.
class OrphanGuard {
 public:
  // Made on the thread that lives as long as the file system is served (the test's main
  // thread): the end of that thread is what wakes the guard.
  OrphanGuard(int device, const std::filesystem::path& mountPoint)
      : control_(mountPoint.string() + ".control"),
        status_("/proc/" + std::to_string(getpid()) + "/status") {
    struct stat mounted {};
    if (stat(mountPoint.c_str(), &mounted) != 0) return;
    std::error_code error;
    std::filesystem::create_directories(control_, error);
    abort_ = control_ + "/" + std::to_string(minor(mounted.st_dev)) + "/abort";
    sigset_t death;
    sigemptyset(&death);
    sigaddset(&death, SIGUSR1);
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &death, &before);
    const pid_t parent = getpid();
    child_ = fork();
    if (child_ == 0) Guard(device, parent, death);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
  }
  ~OrphanGuard() {
    if (child_ > 0) {
      kill(child_, SIGKILL);
      while (waitpid(child_, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
    std::error_code error;
    std::filesystem::remove(control_, error);
  }
  OrphanGuard(const OrphanGuard&) = delete;
  OrphanGuard& operator=(const OrphanGuard&) = delete;

 private:
  [[noreturn]] void Guard(int device, pid_t parent, const sigset_t& death) const {
    // The process is ending once its main thread has gone (the signal tells); a signal such as
    // SIGABRT or SIGSEGV has it dump its core first, which waits for every thread, the held
    // one too, with the main thread still there.
    prctl(PR_SET_PDEATHSIG, SIGUSR1);
    const timespec lookEvery{0, 100'000'000};
    while (getppid() == parent && !CoreDumping()) {
      if (sigtimedwait(&death, nullptr, &lookEvery) == SIGUSR1) break;
    }
    if (AbortConnection()) _exit(0);
    AnswerFrom(device);
  }
  bool CoreDumping() const {
    static char status[8192];
    const int file = open(status_.c_str(), O_RDONLY);
    if (file < 0) return false;
    const ssize_t got = read(file, status, sizeof status);
    close(file);
    static constexpr char kDumping[] = "CoreDumping:\t1";
    return got > 0 &&
           memmem(status, static_cast<std::size_t>(got), kDumping, sizeof kDumping - 1) != nullptr;
  }
  bool AbortConnection() const {
    const bool mounted = mount("fusectl", control_.c_str(), "fusectl", 0, nullptr) == 0;
    const int file = open(abort_.c_str(), O_WRONLY);
    const bool aborted = file >= 0 && write(file, "1", 1) == 1;
    if (file >= 0) close(file);
    if (mounted) umount2(control_.c_str(), MNT_DETACH);
    return aborted;
  }
  [[noreturn]] static void AnswerFrom(int device) {
    // The device refuses a read into less room than its largest request.
    static char request[std::size_t{1} << 21];
    for (;;) {
      const ssize_t got = read(device, request, sizeof request);
      if (got < 0 && (errno == EINTR || errno == ENOENT || errno == EAGAIN)) continue;
      if (got < static_cast<ssize_t>(sizeof(fuse_in_header))) _exit(0);
      fuse_in_header header;
      std::memcpy(&header, request, sizeof header);
      if (header.opcode == FUSE_FORGET || header.opcode == FUSE_BATCH_FORGET) continue;
      fuse_out_header answer{sizeof(fuse_out_header), -EIO, header.unique};
      if (header.opcode == FUSE_INTERRUPT) {
        fuse_interrupt_in interrupted;
        std::memcpy(&interrupted, request + sizeof header, sizeof interrupted);
        answer.error = -EINTR;
        answer.unique = interrupted.unique;
      }
      if (write(device, &answer, sizeof answer) < 0 && errno == ENODEV) _exit(0);
    }
  }

  std::string control_;  // where the control file system is mounted
  std::string abort_;    // the connection's abort file there
  std::string status_;   // the serving process's status in /proc
  pid_t child_ = -1;
};

// The file system mounted on a folder and served by a thread for the object's lifetime. Made on
// the test's main thread.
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
    // Once served: the guard looks the mount point up.
    guard_.emplace(fuse_session_fd(fuse_get_session(fuse_)), mountPoint_);
  }
  MountedFs(const MountedFs&) = delete;
  MountedFs& operator=(const MountedFs&) = delete;
  ~MountedFs() {
    guard_.reset();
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
  std::optional<OrphanGuard> guard_;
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

// Mounts a file system of the test's own into fs; why it cannot be had here, or "" once it is.
inline std::string MountForTest(std::optional<MountedFs>& fs,
                                const std::filesystem::path& mountPoint,
                                const fuse_operations& operations, bool threaded = false) {
  if (std::string why = FuseUnavailable(); !why.empty()) return why;
  fs.emplace(mountPoint, operations, threaded);
  if (!fs->Failure().empty()) return "the test's file system cannot be mounted: " + fs->Failure();
  return {};
}

}  // namespace ledgerly::testing
