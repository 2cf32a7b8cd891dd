// floor: the least a program can do to write ledgerly-list's TXT file lines, used as the
// benchmark's yardstick.
//
//   floor [--no-date] [--no-size] [--mtime] [--threads N] FOLDER
//
// Without --threads, one thread: the folders are walked breadth-first and ordered by byte value,
// each folder is read again for its files (getdents64), which are ordered by byte value and
// looked up with one statx each, relative to the folder's descriptor. Lines are formatted by
// hand into one buffer and written at the end.
//
// With --threads N, N threads (this one among them) read the tree, each folder once, by one of
// them: getdents64 on the folder's descriptor, one statx per file relative to it. The folders
// found go into one table that the threads take from with an atomic cursor, so taking work costs
// no lock, and a thread sleeps only when every folder found is taken. The thread that read a
// folder orders its files, formats their lines into a buffer of its own and orders its
// subfolders; once every folder is read the folders' blocks of lines are written in the order of
// their paths, straight from the threads' buffers. No string is made per file: names stay in the
// buffer the folder was read into. Each thread but this one has a descriptor table of its own, so
// that N threads on one core cost what one does.
//
// The output is ledgerly-list's block without its header lines: CR LF before every file line,
// CR LF at the end. --mtime takes the modification time as the creation time (what a tool that
// cannot read birth times shows).
#include <dirent.h>
#include <fcntl.h>
#include <linux/futex.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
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

namespace parallel {

constexpr unsigned kStatxMask = STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_BTIME;
constexpr std::size_t kDateWidth = 19;  // "yyyy/mm/dd hh:mm:ss"
constexpr std::size_t kMostDate = 32;   // a year of ten digits and a sign
constexpr std::size_t kSizeWidth = 12;
// The longest line beyond its folder and name: CR LF, the date, a size of 20 digits with the
// space that keeps it from the date, " : ".
constexpr std::size_t kMostLineExtra = 2 + kMostDate + 1 + 20 + 3;

bool IsControl(unsigned char c) { return c < 32 || c == 127; }

// Whether text holds a control character: one pass without a branch per byte, since names
// almost never do.
bool HasControl(const char* text, std::size_t size) {
  bool any = false;
  for (std::size_t i = 0; i < size; ++i) any |= IsControl(static_cast<unsigned char>(text[i]));
  return any;
}

// Control characters would split a line: they are written as '?'.
char* PutText(char* at, const char* text, std::size_t size) {
  std::memcpy(at, text, size);
  if (HasControl(text, size)) {
    for (std::size_t i = 0; i < size; ++i)
      if (IsControl(static_cast<unsigned char>(at[i]))) at[i] = '?';
  }
  return at + size;
}

void PutTwoDigits(char* at, int value) {
  at[0] = static_cast<char>('0' + value / 10 % 10);
  at[1] = static_cast<char>('0' + value % 10);
}

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil {
  std::int64_t year;
  int month, day, hour, minute, second;
};

Civil CivilFromSeconds(std::int64_t seconds) {
  std::int64_t days = seconds / 86400;
  std::int64_t rest = seconds % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto doe = static_cast<unsigned>(days - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2),
          month,
          static_cast<int>(doy - (153 * mp + 2) / 5 + 1),
          static_cast<int>(rest / 3600),
          static_cast<int>(rest / 60 % 60),
          static_cast<int>(rest % 60)};
}

// "yyyy/mm/dd hh:mm:ss" in local time as localtime_r gives it, without a localtime_r call (and
// its lock) per file. Local time is UTC plus an offset that changes only at the zone's
// transitions, which lie days apart: an aligned window of 4096 seconds whose first and last
// second have the same offset has one offset throughout. A window is checked when it is asked
// for a second time, so instants scattered over years cost one localtime_r each, as they would
// anyway. One per thread.
class LocalClock {
 public:
  // The text of that second, valid until the next call.
  std::string_view Text(std::int64_t seconds) {
    if (seconds != lastSecond_) {
      lastSecond_ = seconds;
      Format(seconds);
    }
    return {text_, size_};
  }

 private:
  static constexpr int kWindowBits = 12;
  static constexpr std::size_t kSlots = 64;
  static constexpr std::int64_t kRange = std::int64_t{1} << 40;  // beyond: one by one
  enum class State : unsigned char { kNone, kSeen, kPlain, kChanging };
  struct Slot {
    std::int64_t window = 0;
    std::int64_t offset = 0;
    State state = State::kNone;
  };

  static bool Fields(std::int64_t seconds, std::tm& tm) {
    const auto t = static_cast<time_t>(seconds);
    return localtime_r(&t, &tm) != nullptr;
  }
  // The offset at that instant; none at a leap second, which has no plain offset.
  static bool OffsetAt(std::int64_t seconds, std::int64_t& offset) {
    std::tm tm{};
    if (!Fields(seconds, tm) || tm.tm_sec == 60) return false;
    offset = DaysFromCivil(tm.tm_year + std::int64_t{1900}, static_cast<unsigned>(tm.tm_mon + 1),
                           static_cast<unsigned>(tm.tm_mday)) *
                 86400 +
             tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec - seconds;
    return true;
  }

  const Slot& SlotFor(std::int64_t window) {
    Slot& slot = slots_[static_cast<std::size_t>(window) % kSlots];
    if (slot.state == State::kNone || slot.window != window) {
      slot = {window, 0, State::kSeen};
    } else if (slot.state == State::kSeen) {
      const std::int64_t first = window << kWindowBits;
      std::int64_t a = 0;
      std::int64_t b = 0;
      const bool plain =
          OffsetAt(first, a) && OffsetAt(first + (std::int64_t{1} << kWindowBits) - 1, b) && a == b;
      slot = {window, a, plain ? State::kPlain : State::kChanging};
    }
    return slot;
  }

  void Format(std::int64_t seconds) {
    Civil c{};
    bool known = false;
    if (seconds > -kRange && seconds < kRange) {
      const Slot& slot = SlotFor(seconds >> kWindowBits);
      if (slot.state == State::kPlain) {
        c = CivilFromSeconds(seconds + slot.offset);
        known = true;
      }
    }
    if (!known) {
      std::tm tm{};
      if (!Fields(seconds, tm)) tm = std::tm{};
      c = {tm.tm_year + std::int64_t{1900},
           tm.tm_mon + 1,
           tm.tm_mday,
           tm.tm_hour,
           tm.tm_min,
           tm.tm_sec};
    }
    size_ = kDateWidth;
    if (c.year < 0 || c.year > 9999) {  // never in a real tree: more digits, or a sign
      const int written = std::snprintf(text_, sizeof text_, "%s%04lld/%02d/%02d %02d:%02d:%02d",
                                        c.year < 0 ? "-" : "", std::llabs(c.year), c.month, c.day,
                                        c.hour, c.minute, c.second);
      size_ = std::min(static_cast<std::size_t>(std::max(written, 0)), kMostDate);
      return;
    }
    const int year = static_cast<int>(c.year);
    PutTwoDigits(text_, year / 100);
    PutTwoDigits(text_ + 2, year % 100);
    text_[4] = '/';
    PutTwoDigits(text_ + 5, c.month);
    text_[7] = '/';
    PutTwoDigits(text_ + 8, c.day);
    text_[10] = ' ';
    PutTwoDigits(text_ + 11, c.hour);
    text_[13] = ':';
    PutTwoDigits(text_ + 14, c.minute);
    text_[16] = ':';
    PutTwoDigits(text_ + 17, c.second);
  }

  std::int64_t lastSecond_ = INT64_MIN;
  char text_[64] = {};
  std::size_t size_ = 0;
  Slot slots_[kSlots];
};

// Bytes handed out in large chunks that never move, so that what one thread writes stays where
// another finds it.
class Arena {
 public:
  // Room for at least size bytes, contiguous; Commit says how much was used.
  char* Reserve(std::size_t size) {
    if (size > left_) {
      const std::size_t chunk = std::max(size, kChunk);
      chunks_.push_back(std::make_unique_for_overwrite<char[]>(chunk));
      at_ = chunks_.back().get();
      left_ = chunk;
    }
    return at_;
  }
  void Commit(std::size_t used) {
    at_ += used;
    left_ -= used;
  }
  char* Take(std::size_t size, std::size_t align = 1) {
    char* at = Reserve(size + align - 1);
    const std::size_t skip = (align - reinterpret_cast<std::uintptr_t>(at) % align) % align;
    Commit(skip + size);
    return at + skip;
  }

 private:
  static constexpr std::size_t kChunk = std::size_t{8} << 20;
  std::vector<std::unique_ptr<char[]>> chunks_;
  char* at_ = nullptr;
  std::size_t left_ = 0;
};

// Bytes that are never cleared: only what is written is touched.
class Buffer {
 public:
  char* data() { return bytes_.get(); }
  const char* data() const { return bytes_.get(); }
  std::size_t size() const { return size_; }
  // At least `least` bytes, the first `keep` kept.
  void Grow(std::size_t keep, std::size_t least) {
    const std::size_t size = std::max(least, 2 * size_);
    auto bytes = std::make_unique_for_overwrite<char[]>(size);
    if (keep != 0) std::memcpy(bytes.get(), bytes_.get(), keep);
    bytes_ = std::move(bytes);
    size_ = size;
  }

 private:
  std::unique_ptr<char[]> bytes_;
  std::size_t size_ = 0;
};

// One folder of the tree. Its path is set by the thread that found it, before it is marked
// ready; the rest by the thread that read it.
struct Folder {
  const char* path = nullptr;  // below the start, ending in '/' and then NUL; "" for the start
  std::uint32_t pathSize = 0;  // without the NUL
  std::uint32_t eventCount = 0;
  // The order of what lies below: for each subfolder (by its index in the table, doubled) the
  // folder itself (even) and everything below it (odd), as their paths sort.
  const std::uint32_t* events = nullptr;
  const char* text = nullptr;  // the lines of its files
  std::size_t textSize = 0;
  std::atomic<std::uint32_t> ready{0};
};

// Every folder found, by index, in chunks allocated by whoever first needs them.
class FolderTable {
 public:
  FolderTable() : chunks_(std::make_unique<std::atomic<Folder*>[]>(kChunks)) {}
  ~FolderTable() {
    for (std::size_t i = 0; i < kChunks; ++i) delete[] chunks_[i].load();
  }
  FolderTable(const FolderTable&) = delete;
  FolderTable& operator=(const FolderTable&) = delete;

  static constexpr std::size_t kCapacity = std::size_t{1} << 30;

  Folder& operator[](std::size_t index) {
    std::atomic<Folder*>& slot = chunks_[index >> kChunkBits];
    Folder* chunk = slot.load(std::memory_order_acquire);
    if (chunk == nullptr) {
      auto* made = new Folder[std::size_t{1} << kChunkBits];
      if (slot.compare_exchange_strong(chunk, made, std::memory_order_acq_rel))
        chunk = made;
      else
        delete[] made;
    }
    return chunk[index & ((std::size_t{1} << kChunkBits) - 1)];
  }

 private:
  static constexpr unsigned kChunkBits = 12;
  static constexpr std::size_t kChunks = kCapacity >> kChunkBits;
  std::unique_ptr<std::atomic<Folder*>[]> chunks_;
};

void FutexWait(std::atomic<std::uint32_t>& word, std::uint32_t seen) {
  syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT_PRIVATE, seen, nullptr,
          nullptr, 0);
}
void FutexWakeAll(std::atomic<std::uint32_t>& word) {
  syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr,
          nullptr, 0);
}

// What the threads share: the table and four counters, each on a line of its own.
struct Tree {
  Tree(int start_fd, const Options& options) : start(start_fd), options(options) {}

  const int start;  // the start folder, which every other folder is opened from
  const Options options;
  FolderTable folders;
  alignas(64) std::atomic<std::size_t> next{0};   // the next index to take
  alignas(64) std::atomic<std::size_t> found{1};  // indices given to folders so far
  // Folders found and not yet read whole; none left means none will be found.
  alignas(64) std::atomic<std::size_t> pending{1};
  alignas(64) std::atomic<std::uint32_t> sleepers{0};
  std::atomic<std::uint32_t> wake{0};  // changes whenever sleepers should look again
  std::atomic<bool> done{false};

  // Waits until folder index exists (true) or the tree is read whole (false).
  bool WaitFor(std::size_t index) {
    for (;;) {
      if (index < found.load()) return true;
      if (done.load()) return false;
      const std::uint32_t seen = wake.load();
      sleepers.fetch_add(1);
      if (index < found.load() || done.load()) {
        sleepers.fetch_sub(1);
        continue;
      }
      FutexWait(wake, seen);
      sleepers.fetch_sub(1);
    }
  }
  // After found or done changed.
  void WakeSleepers(bool always) {
    if (!always && sleepers.load() == 0) return;
    wake.fetch_add(1);
    FutexWakeAll(wake);
  }
};

struct FileEntry {
  std::uint64_t key;  // the name's first eight bytes, big-endian, zero-padded
  std::uint32_t nameAt;
  std::uint16_t nameSize;
  bool looked;
  bool found;
  std::uint64_t size;
  std::int64_t seconds;
};

struct SubEntry {
  std::uint32_t nameAt;
  std::uint16_t nameSize;
};

std::uint64_t SortKey(const char* name, std::size_t size) {
  unsigned char bytes[8] = {};
  std::memcpy(bytes, name, std::min<std::size_t>(size, 8));
  std::uint64_t key = 0;
  for (const unsigned char b : bytes) key = key << 8 | b;
  return key;
}

// Byte order of a + (aBelow ? "/" : "") against b + (bBelow ? "/" : ""): a subfolder's own
// path against the paths below it ("x/..."), which "x-y" (and all below it) comes between.
bool PathBefore(std::string_view a, bool aBelow, std::string_view b, bool bBelow) {
  const std::size_t common = std::min(a.size(), b.size());
  if (const int c = std::memcmp(a.data(), b.data(), common); c != 0) return c < 0;
  if (a.size() == b.size()) return aBelow < bBelow;
  if (a.size() < b.size()) return !aBelow || '/' < static_cast<unsigned char>(b[common]);
  return bBelow && static_cast<unsigned char>(a[common]) < '/';
}

// What one thread keeps: its buffers, reused from folder to folder, and the lines it wrote.
class Reader {
 public:
  explicit Reader(Tree& tree) : tree_(tree) {}

  void Run() {
    for (;;) {
      const std::size_t index = tree_.next.fetch_add(1, std::memory_order_relaxed);
      if (!tree_.WaitFor(index)) return;
      Folder& folder = tree_.folders[index];
      // Its finder is between giving it an index and naming it: a few instructions.
      for (unsigned spins = 0; folder.ready.load(std::memory_order_acquire) == 0; ++spins) {
        if (spins >= 64) sched_yield();
      }
      Read(folder);
      if (tree_.pending.fetch_sub(1) == 1) {
        tree_.done.store(true);
        tree_.WakeSleepers(true);
      }
    }
  }

 private:
  void Read(Folder& folder) {
    const bool isStart = folder.pathSize == 0;
    const int fd = isStart ? tree_.start
                           : openat(tree_.start, folder.path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    files_.clear();
    subs_.clear();
    for (std::size_t filled = 0;;) {
      if (entries_.size() - filled < kReadSize) entries_.Grow(filled, filled + kReadSize);
      const ssize_t got = getdents64(fd, entries_.data() + filled, entries_.size() - filled);
      if (got <= 0) break;
      for (std::size_t at = filled; at < filled + static_cast<std::size_t>(got);) {
        const auto* entry = reinterpret_cast<const dirent64*>(entries_.data() + at);
        at += entry->d_reclen;
        Take(fd, *entry);
      }
      filled += static_cast<std::size_t>(got);
    }
    // The subfolders first, so that other threads have them while this one looks files up.
    if (!subs_.empty()) Publish(folder);
    if (tree_.options.date || tree_.options.size) {
      for (FileEntry& file : files_) {
        if (!file.looked) LookUp(fd, file);
      }
    }
    if (!isStart) close(fd);
    FormatFiles(folder);
  }

  void Take(int fd, const dirent64& entry) {
    const char* name = entry.d_name;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) return;
    const auto nameAt = static_cast<std::uint32_t>(name - entries_.data());
    const auto nameSize = static_cast<std::uint16_t>(std::strlen(name));
    if (entry.d_type == DT_DIR) {
      subs_.push_back({nameAt, nameSize});
      return;
    }
    FileEntry file{SortKey(name, nameSize), nameAt, nameSize, false, false, 0, 0};
    // A symbolic link is never a folder, whatever it points to. One statx tells what an entry
    // of unknown type is and, for a file, its date and size.
    if (entry.d_type == DT_UNKNOWN) {
      struct statx stx;
      const bool found = statx(fd, name, AT_SYMLINK_NOFOLLOW, kStatxMask, &stx) == 0;
      if (found && S_ISDIR(stx.stx_mode)) {
        subs_.push_back({nameAt, nameSize});
        return;
      }
      Record(file, found ? &stx : nullptr);
    }
    files_.push_back(file);
  }

  void LookUp(int fd, FileEntry& file) {
    struct statx stx;
    const bool found =
        statx(fd, entries_.data() + file.nameAt, AT_SYMLINK_NOFOLLOW, kStatxMask, &stx) == 0;
    Record(file, found ? &stx : nullptr);
  }

  void Record(FileEntry& file, const struct statx* stx) const {
    file.looked = true;
    if (stx == nullptr) return;
    file.found = true;
    file.size = stx->stx_size;
    file.seconds = (stx->stx_mask & STATX_BTIME) && !tree_.options.mtime ? stx->stx_btime.tv_sec
                                                                         : stx->stx_mtime.tv_sec;
  }

  void FormatFiles(Folder& folder) {
    if (files_.empty()) return;
    const char* names = entries_.data();
    std::sort(files_.begin(), files_.end(), [names](const FileEntry& a, const FileEntry& b) {
      if (a.key != b.key) return a.key < b.key;
      // Equal keys: both names are longer than eight bytes (names hold no NUL).
      const std::size_t common = std::min(a.nameSize, b.nameSize);
      const int c = std::memcmp(names + a.nameAt + 8, names + b.nameAt + 8, common - 8);
      return c != 0 ? c < 0 : a.nameSize < b.nameSize;
    });
    std::size_t most = 0;
    for (const FileEntry& file : files_) most += kMostLineExtra + folder.pathSize + file.nameSize;
    char* const begin = text_.Reserve(most);
    char* at = begin;
    const Options& options = tree_.options;
    // The folder's part of the line is the same for every file: mended once.
    const bool plainPath = !HasControl(folder.path, folder.pathSize);
    for (const FileEntry& file : files_) {
      *at++ = '\r';
      *at++ = '\n';
      if (options.date) {
        if (file.found) {
          const std::string_view date = clock_.Text(file.seconds);
          std::memcpy(at, date.data(), date.size());
          at += date.size();
        } else {
          std::memset(at, ' ', kDateWidth);
          at += kDateWidth;
        }
      }
      if (options.size) {
        if (file.found) {
          char digits[24];
          const auto length = static_cast<std::size_t>(
              std::to_chars(digits, digits + sizeof digits, file.size).ptr - digits);
          if (length <= kSizeWidth) {
            std::memset(at, ' ', kSizeWidth - length);
            at += kSizeWidth - length;
          } else if (options.date) {
            *at++ = ' ';  // a number wider than its field, kept apart from the date
          }
          std::memcpy(at, digits, length);
          at += length;
        } else {
          std::memset(at, ' ', kSizeWidth);
          at += kSizeWidth;
        }
        std::memcpy(at, " : ", 3);
        at += 3;
      }
      if (plainPath) {
        std::memcpy(at, folder.path, folder.pathSize);
        at += folder.pathSize;
      } else {
        at = PutText(at, folder.path, folder.pathSize);
      }
      at = PutText(at, names + file.nameAt, file.nameSize);
    }
    folder.text = begin;
    folder.textSize = static_cast<std::size_t>(at - begin);
    text_.Commit(folder.textSize);
  }

  // Gives the subfolders their indices and names, so that any thread may take them, then
  // orders them with what lies below them.
  void Publish(Folder& folder) {
    const std::size_t count = subs_.size();
    // Counted before they can be taken, so that the count never falls to nothing early.
    tree_.pending.fetch_add(count);
    const std::size_t base = tree_.found.fetch_add(count);
    if (base + count > FolderTable::kCapacity) {
      std::fputs("floor: too many folders\n", stderr);
      std::exit(2);
    }
    for (std::size_t i = 0; i < count; ++i) {
      const SubEntry& sub = subs_[i];
      const std::size_t size = folder.pathSize + sub.nameSize + 1;
      char* path = own_.Take(size + 1);
      std::memcpy(path, folder.path, folder.pathSize);
      std::memcpy(path + folder.pathSize, entries_.data() + sub.nameAt, sub.nameSize);
      path[size - 1] = '/';
      path[size] = '\0';
      Folder& child = tree_.folders[base + i];
      child.path = path;
      child.pathSize = static_cast<std::uint32_t>(size);
      child.ready.store(1, std::memory_order_release);
    }
    tree_.WakeSleepers(false);

    auto* events = reinterpret_cast<std::uint32_t*>(
        own_.Take(2 * count * sizeof(std::uint32_t), alignof(std::uint32_t)));
    for (std::size_t i = 0; i < 2 * count; ++i)
      events[i] = static_cast<std::uint32_t>(2 * base + i);
    const auto nameOf = [&](std::uint32_t event) {
      const SubEntry& sub = subs_[(event >> 1) - base];
      return std::string_view(entries_.data() + sub.nameAt, sub.nameSize);
    };
    std::sort(events, events + 2 * count, [&](std::uint32_t a, std::uint32_t b) {
      return PathBefore(nameOf(a), a & 1, nameOf(b), b & 1);
    });
    folder.events = events;
    folder.eventCount = static_cast<std::uint32_t>(2 * count);
  }

  static constexpr std::size_t kReadSize = 64 << 10;

  Tree& tree_;
  Buffer entries_;  // the folder's entries as getdents64 gave them
  std::vector<FileEntry> files_;
  std::vector<SubEntry> subs_;
  Arena text_;  // the lines of the folders this thread read
  Arena own_;   // the paths of the folders it found, and their order
  LocalClock clock_;
};

// Writes pieces whole; false when the output failed.
bool WritePieces(std::vector<iovec>& pieces) {
  for (std::size_t at = 0; at < pieces.size();) {
    const int count = static_cast<int>(std::min<std::size_t>(pieces.size() - at, IOV_MAX));
    ssize_t written = writev(STDOUT_FILENO, pieces.data() + at, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    while (at < pieces.size() && static_cast<std::size_t>(written) >= pieces[at].iov_len) {
      written -= static_cast<ssize_t>(pieces[at].iov_len);
      ++at;
    }
    if (written > 0) {
      pieces[at].iov_base = static_cast<char*>(pieces[at].iov_base) + written;
      pieces[at].iov_len -= static_cast<std::size_t>(written);
    }
  }
  return true;
}

int List(const std::string& start, unsigned threads, const Options& options) {
  const int fd = open(start.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return WriteAll("\r\n") ? 0 : 1;
  Tree tree(fd, options);
  tree.folders[0].path = "";
  tree.folders[0].ready.store(1);
  std::vector<std::unique_ptr<Reader>> readers;
  for (unsigned i = 0; i < threads; ++i) readers.push_back(std::make_unique<Reader>(tree));
  std::vector<std::thread> helpers;
  for (unsigned i = 1; i < threads; ++i)
    helpers.emplace_back([&reader = *readers[i]] {
      // A descriptor table of its own: while threads share one, the kernel counts a reference
      // on the open file for every call given a descriptor (each statx), which made N threads
      // 2-3 % slower than one on a single core.
      unshare(CLONE_FILES);
      reader.Run();
    });
  readers[0]->Run();
  for (std::thread& helper : helpers) helper.join();

  // The folders in the order of their paths: each folder, then what its events say.
  std::vector<iovec> pieces;
  pieces.reserve(tree.found.load());
  const auto put = [&](const Folder& folder) {
    if (folder.textSize != 0) pieces.push_back({const_cast<char*>(folder.text), folder.textSize});
  };
  struct Level {
    const std::uint32_t* event;
    const std::uint32_t* end;
  };
  std::vector<Level> stack;
  const Folder& root = tree.folders[0];
  put(root);
  stack.push_back({root.events, root.events + root.eventCount});
  while (!stack.empty()) {
    Level& level = stack.back();
    if (level.event == level.end) {
      stack.pop_back();
      continue;
    }
    const std::uint32_t event = *level.event++;
    const Folder& folder = tree.folders[event >> 1];
    if ((event & 1) == 0)
      put(folder);
    else if (folder.eventCount != 0)
      stack.push_back({folder.events, folder.events + folder.eventCount});
  }
  static const char kEnd[] = "\r\n";
  pieces.push_back({const_cast<char*>(kEnd), 2});
  const bool written = WritePieces(pieces);
  close(fd);
  return written ? 0 : 1;
}

}  // namespace parallel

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
  if (threads > 0) return parallel::List(start, threads, options);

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
