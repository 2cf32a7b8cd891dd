// floor: the least a program can do to write ledgerly-list's TXT file lines (default options),
// used as the benchmark's yardstick. One thread; the folders are walked breadth-first and
// ordered by byte value, each folder is read again for its files (getdents64), which are ordered by
// byte value and looked up with one statx each, relative to the folder's descriptor. Lines are
// formatted by hand into one buffer and written at the end.
//
//   floor [--no-date] [--no-size] [--mtime] [--threads N] FOLDER
//
// With --threads N each folder is read once instead: N threads share the folders still to read,
// each reading gives the folder's subfolders and its files, looked up with one statx each
// relative to the folder's descriptor, and the lines are ordered and formatted at the end.
//
// The output is ledgerly-list's block without its header lines: CR LF before every file line,
// CR LF at the end. --mtime takes the modification time as the creation time (what a tool that
// cannot read birth times shows).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

struct Options {
  bool date = true;
  bool size = true;
  bool mtime = false;
};

// An open folder read with getdents64 into one buffer shared by every folder: the fewest
// system calls a folder's entries can cost.
class Folder {
 public:
  explicit Folder(const std::string& path)
      : fd_(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  ~Folder() {
    if (fd_ >= 0) close(fd_);
  }
  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }

  // Calls visit(name, d_type) for every entry but "." and "..".
  template <typename Visit>
  void ForEachEntry(Visit visit) {
    thread_local std::vector<char> buffer(1 << 16);
    for (;;) {
      const ssize_t filled = getdents64(fd_, buffer.data(), buffer.size());
      if (filled <= 0) return;
      for (ssize_t at = 0; at < filled;) {
        const auto* entry = reinterpret_cast<const dirent64*>(buffer.data() + at);
        at += entry->d_reclen;
        if (!IsDotEntry(entry->d_name)) visit(entry->d_name, entry->d_type);
      }
    }
  }

  // A symbolic link is never a folder, whatever it points to.
  bool IsFolder(const char* name, unsigned char type) const {
    if (type != DT_UNKNOWN) return type == DT_DIR;
    struct stat st;
    return fstatat(fd_, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
  }

 private:
  static bool IsDotEntry(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
  }

  int fd_;
};

// Every folder below start (ending in '/'), as start + relative path without a trailing '/',
// with start itself first; breadth-first, the vector doubling as the queue.
std::vector<std::string> WalkFolders(const std::string& start) {
  std::vector<std::string> folders{start};
  for (std::size_t next = 0; next < folders.size(); ++next) {
    std::string base = folders[next];
    if (base.back() != '/') base += '/';
    Folder folder(base);
    if (!folder.is_open()) continue;
    folder.ForEachEntry([&](const char* name, unsigned char type) {
      if (folder.IsFolder(name, type)) folders.push_back(base + name);
    });
  }
  return folders;
}

// Control characters would split a line: they are written as '?'. Appended whole, then mended
// in place, which the compiler turns into a vector loop.
void AppendText(std::string& out, std::string_view text) {
  const std::size_t at = out.size();
  out.append(text);
  for (char* c = out.data() + at; c != out.data() + out.size(); ++c) {
    const auto u = static_cast<unsigned char>(*c);
    if (u < 32 || u == 127) *c = '?';
  }
}

void PutTwoDigits(char* at, int value) {
  at[0] = static_cast<char>('0' + value / 10 % 10);
  at[1] = static_cast<char>('0' + value % 10);
}

// "yyyy/mm/dd hh:mm:ss" in local time, the fraction of a second dropped.
void AppendTimeStamp(std::string& out, std::int64_t seconds) {
  const time_t t = static_cast<time_t>(seconds);
  struct tm tm {};
  localtime_r(&t, &tm);
  const int year = tm.tm_year + 1900;
  char text[] = "yyyy/mm/dd hh:mm:ss";
  PutTwoDigits(text, year / 100);
  PutTwoDigits(text + 2, year % 100);
  PutTwoDigits(text + 5, tm.tm_mon + 1);
  PutTwoDigits(text + 8, tm.tm_mday);
  PutTwoDigits(text + 11, tm.tm_hour);
  PutTwoDigits(text + 14, tm.tm_min);
  PutTwoDigits(text + 17, tm.tm_sec);
  out.append(text, sizeof text - 1);
}

// Right-aligned twelve wide; a wider number is written whole.
void AppendSize(std::string& out, std::uint64_t size) {
  char text[24] = "            ";
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, size).ptr;
  const auto length = static_cast<std::size_t>(end - digits);
  if (length >= 12) {
    out.append(digits, length);
    return;
  }
  std::memcpy(text + 12 - length, digits, length);
  out.append(text, 12);
}

// relative is the folder's part of the line, control characters already mended.
void AppendFileLine(std::string& out, int dir, const std::string& name, std::string_view relative,
                    const Options& options) {
  out += "\r\n";
  if (options.date || options.size) {
    struct statx stx;
    const bool found = statx(dir, name.c_str(), AT_SYMLINK_NOFOLLOW,
                             STATX_SIZE | STATX_MTIME | STATX_BTIME, &stx) == 0;
    if (options.date) {
      if (!found)
        out.append(19, ' ');
      else if ((stx.stx_mask & STATX_BTIME) && !options.mtime)
        AppendTimeStamp(out, stx.stx_btime.tv_sec);
      else
        AppendTimeStamp(out, stx.stx_mtime.tv_sec);
    }
    if (options.size) {
      if (found)
        AppendSize(out, stx.stx_size);
      else
        out.append(12, ' ');
      out += " : ";
    }
  }
  out.append(relative);
  AppendText(out, name);
}

void ListFolder(std::string& out, const std::string& folder, std::size_t start_length,
                const Options& options) {
  Folder dir(folder);
  if (!dir.is_open()) return;
  std::vector<std::string> names;
  dir.ForEachEntry([&](const char* name, unsigned char type) {
    if (!dir.IsFolder(name, type)) names.emplace_back(name);
  });
  std::sort(names.begin(), names.end());
  std::string relative;
  AppendText(relative, std::string_view(folder).substr(start_length));
  for (const std::string& name : names) AppendFileLine(out, dir.fd(), name, relative, options);
}

struct FoundFile {
  std::string name;
  bool found = false;
  std::uint64_t size = 0;
  std::int64_t created = 0;
};

struct ReadFolder {
  std::string path;  // ending in '/'
  std::vector<FoundFile> files;
};

// Every folder below start read once by `threads` threads, in no particular order.
std::vector<ReadFolder> ReadTreeOnce(const std::string& start, unsigned threads,
                                     const Options& options) {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::string> queue{start};
  std::size_t busy = 0;
  std::vector<ReadFolder> done;
  const auto serve = [&] {
    std::unique_lock lock(mutex);
    for (;;) {
      changed.wait(lock, [&] { return !queue.empty() || busy == 0; });
      if (queue.empty()) return;
      ReadFolder read{std::move(queue.front()), {}};
      queue.pop_front();
      ++busy;
      lock.unlock();
      std::vector<std::string> subfolders;
      Folder folder(read.path);
      if (folder.is_open()) {
        folder.ForEachEntry([&](const char* name, unsigned char type) {
          if (folder.IsFolder(name, type)) {
            subfolders.push_back(read.path + name + '/');
            return;
          }
          FoundFile file{name};
          struct statx stx;
          if ((options.date || options.size) &&
              statx(folder.fd(), name, AT_SYMLINK_NOFOLLOW, STATX_SIZE | STATX_MTIME | STATX_BTIME,
                    &stx) == 0) {
            file.found = true;
            file.size = stx.stx_size;
            file.created = (stx.stx_mask & STATX_BTIME) && !options.mtime ? stx.stx_btime.tv_sec
                                                                          : stx.stx_mtime.tv_sec;
          }
          read.files.push_back(std::move(file));
        });
      }
      lock.lock();
      for (std::string& sub : subfolders) queue.push_back(std::move(sub));
      done.push_back(std::move(read));
      --busy;
      changed.notify_all();
    }
  };
  std::vector<std::thread> workers;
  for (unsigned i = 1; i < threads; ++i) workers.emplace_back(serve);
  serve();
  for (std::thread& worker : workers) worker.join();
  return done;
}

void AppendReadFile(std::string& out, const FoundFile& file, std::string_view relative,
                    const Options& options) {
  out += "\r\n";
  if (options.date) {
    if (file.found)
      AppendTimeStamp(out, file.created);
    else
      out.append(19, ' ');
  }
  if (options.size) {
    if (file.found)
      AppendSize(out, file.size);
    else
      out.append(12, ' ');
    out += " : ";
  }
  out.append(relative);
  AppendText(out, file.name);
}

std::string ListOnce(const std::string& start, unsigned threads, const Options& options) {
  std::vector<ReadFolder> folders = ReadTreeOnce(start, threads, options);
  // Folders sort by their paths without the trailing '/', as the walk names them.
  std::sort(folders.begin(), folders.end(), [](const ReadFolder& a, const ReadFolder& b) {
    return std::string_view(a.path).substr(0, a.path.size() - 1) <
           std::string_view(b.path).substr(0, b.path.size() - 1);
  });
  std::string out;
  for (ReadFolder& folder : folders) {
    std::sort(folder.files.begin(), folder.files.end(),
              [](const FoundFile& a, const FoundFile& b) { return a.name < b.name; });
    std::string relative;
    AppendText(relative, std::string_view(folder.path).substr(start.size()));
    for (const FoundFile& file : folder.files) AppendReadFile(out, file, relative, options);
  }
  out += "\r\n";
  return out;
}

bool WriteAll(std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = write(STDOUT_FILENO, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

int Usage() {
  std::fputs("usage: floor [--no-date] [--no-size] [--mtime] [--threads N] FOLDER\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  unsigned threads = 0;  // 0: the walk, then each folder read again
  std::string start;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--no-date")
      options.date = false;
    else if (arg == "--no-size")
      options.size = false;
    else if (arg == "--mtime")
      options.mtime = true;
    else if (arg == "--threads" && i + 1 < argc && std::atoi(argv[i + 1]) > 0)
      threads = static_cast<unsigned>(std::atoi(argv[++i]));
    else if (start.empty() && !arg.empty() && arg[0] != '-')
      start = arg;
    else
      return Usage();
  }
  if (start.empty()) return Usage();
  if (start.back() != '/') start += '/';
  if (threads > 0) return WriteAll(ListOnce(start, threads, options)) ? 0 : 1;

  std::vector<std::string> folders = WalkFolders(start);
  std::sort(folders.begin(), folders.end());
  std::string out;
  for (std::string& folder : folders) {
    if (folder.back() != '/') folder += '/';
    ListFolder(out, folder, start.size(), options);
  }
  out += "\r\n";
  return WriteAll(out) ? 0 : 1;
}
