// slow_fs: a read-only FUSE file system in memory whose folders are slow to read, for the
// benchmark: the latency of STOP and of the close box while readings wait on a slow disk.
//
//   slow_fs [--folders F] [--delay-ms D] MOUNTPOINT
//     The root holds F folders (default 48), folder-00, folder-01, ..., of 8 files each, with
//     sizes and modification times. Reading the root and looking anything up answer at once;
//     reading a folder answers after D milliseconds (default 1500). Requests are served by
//     several threads, so that several folders are read at once. Runs in the foreground until
//     SIGTERM or SIGINT, then unmounts and exits 0; readings still waiting then answer at once.
#define FUSE_USE_VERSION 31
#include <fuse.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/path.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kUsage[] = "usage: slow_fs [--folders F] [--delay-ms D] MOUNTPOINT\n";
constexpr int kFilesPerFolder = 8;
// 2024-01-01 00:00:00 UTC: the files' times count from here.
constexpr time_t kEpoch = 1704067200;

struct Arguments {
  int folders = 48;
  int delayMs = 1500;
  std::string mountPoint;
};

std::optional<Arguments> ParseArguments(int argc, char** argv) {
  Arguments args;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--folders" && hasValue) {
      args.folders = std::atoi(argv[++i]);
      if (args.folders <= 0 || args.folders > 100000) return std::nullopt;
    } else if (arg == "--delay-ms" && hasValue) {
      args.delayMs = std::atoi(argv[++i]);
      if (args.delayMs < 0) return std::nullopt;
    } else if (args.mountPoint.empty() && !arg.starts_with("--")) {
      args.mountPoint = arg;
    } else {
      return std::nullopt;
    }
  }
  if (args.mountPoint.empty()) return std::nullopt;
  return args;
}

// What the file system holds: every path's attributes, and each folder's names.
struct Tree {
  std::map<std::string, struct stat, std::less<>> attributes;
  std::map<std::string, std::vector<std::string>, std::less<>> names;
  Clock::duration delay;
  int wakeFd = -1;  // readable once the program is ending: slow readings answer at once
};

struct stat FolderStat(nlink_t subfolders) {
  struct stat st {};
  st.st_mode = S_IFDIR | 0555;
  // Its entry in its parent, its own "." and each subfolder's "..".
  st.st_nlink = 2 + subfolders;
  st.st_mtime = st.st_atime = st.st_ctime = kEpoch;
  return st;
}

struct stat FileStat(int folder, int file) {
  struct stat st {};
  st.st_mode = S_IFREG | 0444;
  st.st_nlink = 1;
  // From empty to a few MB, different in every file.
  st.st_size = static_cast<off_t>((folder * kFilesPerFolder + file) * 7919 % 4'000'000);
  st.st_mtime = kEpoch + folder * 86400 + file * 3600;
  st.st_atime = st.st_mtime + 60;
  st.st_ctime = st.st_mtime;
  return st;
}

Tree MakeTree(const Arguments& args) {
  Tree tree;
  tree.delay = std::chrono::milliseconds(args.delayMs);
  const std::size_t digits = std::max<std::size_t>(2, std::to_string(args.folders - 1).size());
  tree.attributes["/"] = FolderStat(static_cast<nlink_t>(args.folders));
  std::vector<std::string>& root = tree.names["/"];
  for (int folder = 0; folder < args.folders; ++folder) {
    const std::string number = std::to_string(folder);
    const std::string name = "folder-" + std::string(digits - number.size(), '0') + number;
    const std::string path = "/" + name;
    root.push_back(name);
    tree.attributes[path] = FolderStat(0);
    std::vector<std::string>& files = tree.names[path];
    for (int file = 0; file < kFilesPerFolder; ++file) {
      files.push_back("file-" + std::to_string(file) + ".dat");
      tree.attributes[path + "/" + files.back()] = FileStat(folder, file);
    }
  }
  return tree;
}

Tree& TreeOfRequest() { return *static_cast<Tree*>(fuse_get_context()->private_data); }

// Waits for the delay, or less once the program is ending.
void WaitDelay(const Tree& tree) {
  const Clock::time_point deadline = Clock::now() + tree.delay;
  pollfd wake{tree.wakeFd, POLLIN, 0};
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return;
    const int ready = poll(&wake, 1, static_cast<int>(left));
    if (ready > 0 || (ready < 0 && errno != EINTR)) return;
  }
}

int GetAttr(const char* path, struct stat* st, fuse_file_info*) {
  const Tree& tree = TreeOfRequest();
  const auto found = tree.attributes.find(std::string_view(path));
  if (found == tree.attributes.end()) return -ENOENT;
  *st = found->second;
  return 0;
}

int ReadDir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
            fuse_readdir_flags) {
  const Tree& tree = TreeOfRequest();
  const std::string_view folder(path);
  const auto names = tree.names.find(folder);
  if (names == tree.names.end()) return -ENOTDIR;
  if (folder != "/") WaitDelay(tree);
  // Offset 0 throughout: the whole folder in one answer, so that it is waited for once.
  const auto noFlags = static_cast<fuse_fill_dir_flags>(0);
  fill(buffer, ".", &tree.attributes.find(folder)->second, 0, noFlags);
  fill(buffer, "..", nullptr, 0, noFlags);
  const std::string prefix = folder == "/" ? "/" : std::string(folder) + "/";
  for (const std::string& name : names->second) {
    if (fill(buffer, name.c_str(), &tree.attributes.find(prefix + name)->second, 0, noFlags) != 0)
      break;
  }
  return 0;
}

// What the signal handler reaches: set before the handler is installed.
fuse* ending = nullptr;
int endingWakeFd = -1;

void OnEndSignal(int) {
  const std::uint64_t one = 1;
  // Nothing to do if the write fails: the readings then end at their delay.
  [[maybe_unused]] const ssize_t written = write(endingWakeFd, &one, sizeof one);
  // Sets the loop's exit flag, nothing more.
  fuse_exit(ending);
}

// Without SA_RESTART, so that the serving loop's wait is interrupted and sees the exit.
bool CatchEndSignals() {
  struct sigaction action {};
  action.sa_handler = OnEndSignal;
  sigemptyset(&action.sa_mask);
  return sigaction(SIGTERM, &action, nullptr) == 0 && sigaction(SIGINT, &action, nullptr) == 0;
}

// The arguments fuse_new takes; it may add to them, which they then own.
struct FuseArgs {
  FuseArgs(int argc, char** argv) : args(FUSE_ARGS_INIT(argc, argv)) {}
  FuseArgs(const FuseArgs&) = delete;
  FuseArgs& operator=(const FuseArgs&) = delete;
  ~FuseArgs() { fuse_opt_free_args(&args); }
  fuse_args args;
};

struct FuseDestroyer {
  void operator()(fuse* f) const { fuse_destroy(f); }
};
using FuseHandle = std::unique_ptr<fuse, FuseDestroyer>;

// Mounted for the object's lifetime.
class Mount {
 public:
  Mount(fuse& f, const std::string& mountPoint)
      : fuse_(f), mounted_(fuse_mount(&f, mountPoint.c_str()) == 0) {}
  Mount(const Mount&) = delete;
  Mount& operator=(const Mount&) = delete;
  ~Mount() {
    if (mounted_) fuse_unmount(&fuse_);
  }
  bool Mounted() const { return mounted_; }

 private:
  fuse& fuse_;
  bool mounted_;
};

int Serve(const Arguments& args) {
  Tree tree = MakeTree(args);
  const ledgerly::posix::UniqueDescriptor wake(eventfd(0, EFD_CLOEXEC));
  if (!wake.Valid()) {
    std::perror("slow_fs: eventfd");
    return 1;
  }
  tree.wakeFd = wake.Get();
  fuse_operations operations{};
  operations.getattr = GetAttr;
  operations.readdir = ReadDir;
  char program[] = "slow_fs";
  char option[] = "-o";
  char readOnly[] = "ro";
  char* argv[] = {program, option, readOnly, nullptr};
  FuseArgs fuseArgs(3, argv);
  const FuseHandle handle(fuse_new(&fuseArgs.args, &operations, sizeof operations, &tree));
  if (!handle) {
    std::fputs("slow_fs: fuse_new failed\n", stderr);
    return 1;
  }
  ending = handle.get();
  endingWakeFd = wake.Get();
  if (!CatchEndSignals()) {
    std::perror("slow_fs: sigaction");
    return 1;
  }
  const Mount mount(*handle, args.mountPoint);
  if (!mount.Mounted()) {
    std::fprintf(stderr, "slow_fs: cannot mount on %s\n", args.mountPoint.c_str());
    return 1;
  }
  // Each request on a thread of its own: a slow reading holds back no other request.
  const int served = fuse_loop_mt(handle.get(), 0);
  // The loop ends with the signal's number when a signal ended it.
  return served == 0 || served == SIGTERM || served == SIGINT ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Arguments> args = ParseArguments(argc, argv);
  if (!args) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  return Serve(*args);
}
