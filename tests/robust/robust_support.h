// Helpers of the robustness tests: running ledgerly-list under a time limit (optionally as an
// unprivileged user) with its peak memory, reading a listing back, and making large trees fast.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/listing_text.h"
#include "tests/support/unread_warnings.h"

extern char** environ;

namespace ledgerly::testing {

struct LimitedRun {
  int status = -1;        // exit status, or -1 when it did not exit normally
  bool timedOut = false;  // it was killed at the time limit
  // The child's peak resident set from wait4. Until it executes the program the child shares
  // the memory of this process, whose own peak at the spawn is counted too: the figure is the
  // program's own only when it exceeds spawnerPeakKiB.
  long peakRssKiB = 0;
  long spawnerPeakKiB = 0;
  std::string out;
  std::string err;
};

// Waits until fd has something to read (or its end); false when the deadline came first.
inline bool OutputBefore(int fd, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd ready{fd, POLLIN, 0};
    const int polled = poll(&ready, 1, static_cast<int>(left.count()));
    if (polled > 0) return true;
    if (polled == 0) return false;
  }
}

// Runs argv with standard output captured and standard error in a temporary file; a run that
// is still going after limitSeconds is killed, so that a hang fails a test instead of hanging it.
inline LimitedRun RunWithLimit(const std::vector<std::string>& argv, int limitSeconds) {
  LimitedRun run;
  int outPipe[2];
  if (pipe2(outPipe, O_CLOEXEC) != 0) return run;
  char errName[] = "/tmp/ledgerly-stderr-XXXXXX";
  const int errFd = mkostemp(errName, O_CLOEXEC);
  unlink(errName);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errFd, 2);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  rusage self{};
  getrusage(RUSAGE_SELF, &self);
  run.spawnerPeakKiB = self.ru_maxrss;
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(outPipe[1]);
  if (spawned == 0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
    char chunk[1 << 16];
    for (;;) {
      if (!run.timedOut && !OutputBefore(outPipe[0], deadline)) {
        kill(pid, SIGKILL);
        run.timedOut = true;
      }
      const ssize_t n = read(outPipe[0], chunk, sizeof chunk);
      if (n <= 0) break;
      run.out.append(chunk, static_cast<std::size_t>(n));
    }
    int wstatus = 0;
    rusage usage{};
    wait4(pid, &wstatus, 0, &usage);
    run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    run.peakRssKiB = usage.ru_maxrss;
  }
  close(outPipe[0]);
  lseek(errFd, 0, SEEK_SET);
  char chunk[4096];
  for (ssize_t n; (n = read(errFd, chunk, sizeof chunk)) > 0;) run.err.append(chunk, n);
  close(errFd);
  return run;
}

// argv run as the unprivileged user nobody when the tests run as root (where nothing is ever
// denied); as it is otherwise. Empty when root cannot drop its privileges here.
inline std::vector<std::string> AsUnprivileged(std::vector<std::string> argv) {
  if (geteuid() != 0) return argv;
  const char* setpriv = "/usr/bin/setpriv";
  if (access(setpriv, X_OK) != 0) return {};
  std::vector<std::string> dropped = {setpriv, "--reuid=nobody", "--regid=nogroup",
                                      "--clear-groups", "--"};
  dropped.insert(dropped.end(), argv.begin(), argv.end());
  return dropped;
}

// Whether this build runs under a sanitizer, whose reserved shadow memory leaves no room under
// a limit on the address space.
inline constexpr bool kUnderSanitizer =
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    true;
#else
    false;
#endif

// argv run with LEDGERLY_THREADS set to threads and the resource limits that prlimit(1) takes
// ("--as=BYTES", "--nproc=N"); empty when prlimit is not installed.
inline std::vector<std::string> WithLimits(const std::string& threads,
                                           const std::vector<std::string>& limits,
                                           const std::vector<std::string>& argv) {
  const char* prlimit = "/usr/bin/prlimit";
  if (access(prlimit, X_OK) != 0) return {};
  std::vector<std::string> limited = {"/usr/bin/env", "LEDGERLY_THREADS=" + threads, prlimit};
  limited.insert(limited.end(), limits.begin(), limits.end());
  limited.push_back("--");
  limited.insert(limited.end(), argv.begin(), argv.end());
  return limited;
}

// One start folder's block of a listing.
struct Block {
  std::vector<std::string> header;  // "Date and Time : ..." up to the empty line
  std::vector<std::string> files;   // the file lines
};

// The blocks of a whole listing; a text that does not have the block shape gives what could be
// read up to where the shape breaks, so that comparisons with the expected blocks fail.
inline std::vector<Block> ParseBlocks(std::string_view text) {
  const std::vector<std::string> lines = SplitCrLf(text);
  std::vector<Block> blocks;
  std::size_t i = 0;
  // Every block opens with an empty line, then its header.
  while (i + 1 < lines.size() && lines[i].empty() && lines[i + 1].starts_with("Date and Time : ")) {
    Block block;
    for (++i; i < lines.size() && !lines[i].empty(); ++i) block.header.push_back(lines[i]);
    for (++i; i < lines.size() && !lines[i].empty(); ++i) block.files.push_back(lines[i]);
    blocks.push_back(std::move(block));
  }
  return blocks;
}

// A TXT file line with Date, Size and Byte on: 19 characters of date, 12 of size, " : ", path.
struct TxtLine {
  std::string date;  // blank when the file could not be looked up
  std::string size;
  std::string path;  // relative to the start folder
  bool wellFormed = false;
};

inline TxtLine ParseTxtLine(const std::string& line) {
  TxtLine parsed;
  if (line.size() < 34 || line.compare(31, 3, " : ") != 0) return parsed;
  parsed.date = line.substr(0, 19);
  parsed.size = line.substr(19, 12);
  parsed.path = line.substr(34);
  const bool blankDate = parsed.date == std::string(19, ' ');
  const bool blankSize = parsed.size == std::string(12, ' ');
  const bool dateShape = parsed.date.size() == 19 && parsed.date[4] == '/' &&
                         parsed.date[7] == '/' && parsed.date[10] == ' ' &&
                         parsed.date[13] == ':' && parsed.date[16] == ':';
  const std::size_t digits = parsed.size.find_first_not_of(' ');
  const bool sizeShape = digits != std::string::npos &&
                         parsed.size.find_first_not_of("0123456789", digits) == std::string::npos;
  parsed.wellFormed = (blankDate && blankSize) || (dateShape && sizeShape);
  return parsed;
}

// A folder opened for making and removing many entries below it by name.
class FolderHandle {
 public:
  explicit FolderHandle(const std::filesystem::path& path)
      : fd_(open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {}
  FolderHandle(const FolderHandle&) = delete;
  FolderHandle& operator=(const FolderHandle&) = delete;
  ~FolderHandle() {
    if (fd_ >= 0) close(fd_);
  }
  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }

 private:
  int fd_;
};

// Removes name in folder with everything below it, by descriptors, so that trees deeper than a
// path can name are removed too.
inline void RemoveBelow(int folder, const char* name) {
  if (unlinkat(folder, name, 0) == 0) return;
  const int fd = openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  if (DIR* dir = fdopendir(fd)) {
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir)) {
      const std::string_view entryName = entry->d_name;
      if (entryName != "." && entryName != "..") names.emplace_back(entryName);
    }
    for (const std::string& inner : names) RemoveBelow(dirfd(dir), inner.c_str());
    closedir(dir);
  } else {
    close(fd);
  }
  unlinkat(folder, name, AT_REMOVEDIR);
}

// A tmpfs mounted on a folder for the lifetime of the object, when this process may mount (as
// root): big trees are made and dropped there in a fraction of the time a disk takes. Where it
// cannot mount, the folder stays an ordinary one on the disk.
class ScratchMount {
 public:
  explicit ScratchMount(const std::filesystem::path& folder) : folder_(folder) {
    std::filesystem::create_directories(folder_);
    mounted_ = geteuid() == 0 && mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                                       "size=2g,nr_inodes=4m,mode=0755") == 0;
  }
  ScratchMount(const ScratchMount&) = delete;
  ScratchMount& operator=(const ScratchMount&) = delete;
  ~ScratchMount() {
    if (mounted_ && umount2(folder_.c_str(), 0) != 0) umount2(folder_.c_str(), MNT_DETACH);
  }
  // Whatever was made below the folder goes with the mount.
  bool Mounted() const { return mounted_; }

 private:
  std::filesystem::path folder_;
  bool mounted_ = false;
};

// "<prefix><number>", zero-padded to width, so that the names sort as their numbers do.
inline std::string NumberedName(std::string_view prefix, std::size_t number, int width = 7) {
  char digits[32];
  std::snprintf(digits, sizeof digits, "%0*zu", width, number);
  return std::string(prefix) + digits;
}

// Makes count empty files "f0000000", "f0000001", ... in folder; false on the first failure.
inline bool MakeEmptyFiles(int folder, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const int fd =
        openat(folder, NumberedName("f", i).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    close(fd);
  }
  return true;
}

inline void RemoveEmptyFiles(int folder, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) unlinkat(folder, NumberedName("f", i).c_str(), 0);
}

}  // namespace ledgerly::testing
