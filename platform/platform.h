// The operating-system operations the listing engine uses. The engine receives a Platform
// object and never reaches the system any other way, so that tests can hand it a fake.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/sync.h"

namespace ledgerly {

// An instant in UTC: whole seconds since 1970-01-01 00:00:00 and the nanoseconds within.
struct UtcTime {
  std::int64_t seconds = 0;
  std::uint32_t nanoseconds = 0;
};

// A local civil date and time, whole seconds only (the fraction is dropped).
struct LocalTime {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to 31
  int hour = 0;   // 0 to 23
  int minute = 0;
  int second = 0;
};

struct DiskSpace {
  std::uint64_t available = 0;  // bytes the user may still use
  std::uint64_t total = 0;
};

// The current local date and time as the system's short forms show them, read at one instant.
struct NowTexts {
  std::string date;
  std::string time;
};

// One entry of a folder read whole, kept small since a folder may hold millions: where its name
// (cut at the first NUL) lies in the reading's names, whether it is a folder (a symbolic link
// never is, whatever it points to), and for a file, when asked for, its size and creation time
// (a symbolic link's own, never its target's).
struct FolderEntry {
  std::uint64_t size = 0;
  // Whole seconds, as the listing shows them: the birth time where the file system records it,
  // else the modification time.
  std::int64_t creationSeconds = 0;
  std::uint32_t nameAt = 0;
  std::uint16_t nameSize = 0;
  bool isFolder = false;
  bool lookedUp = false;  // the two values above were asked for and read
};

// An entry of a folder that could not be looked up for another reason than its going away, with
// the system's code for why: its folder was read only in part, though the entry has its line.
struct UnreadEntry {
  std::string name;
  std::error_code error;
};

// A folder read once: every entry but "." and ".." in the file system's order, their names back
// to back, and the system's code for why the folder could not be read, or only in part (none
// when it was read whole).
struct FolderReading {
  std::string names;
  std::vector<FolderEntry> entries;
  std::error_code error;
  // Entries whose size and time, or whose type, could not be read: each is taken for a file
  // and never walked into.
  std::vector<UnreadEntry> unreadEntries;
  // The folder's path names something that is there but is no folder (a file, a link, a
  // device): set where the reading could not tell it from the code, such as a link that leads
  // nowhere against a path that does not exist.
  bool noFolder = false;

  std::string_view Name(const FolderEntry& entry) const {
    return std::string_view(names).substr(entry.nameAt, entry.nameSize);
  }
  // Adds an entry named name; the caller fills in the rest. Names are far shorter than 64 KiB
  // on every file system, and the names of one store far below 4 GiB: a store that would pass
  // either is refused as too large, as memory running out would be.
  FolderEntry& Add(std::string_view name, bool isFolder) {
    if (name.size() > UINT16_MAX || names.size() + name.size() > UINT32_MAX)
      throw std::length_error("too many names for one folder reading");
    FolderEntry& entry = entries.emplace_back();
    entry.nameAt = static_cast<std::uint32_t>(names.size());
    entry.nameSize = static_cast<std::uint16_t>(name.size());
    entry.isFolder = isFolder;
    names.append(name);
    return entry;
  }
};

class Platform {
 public:
  virtual ~Platform() = default;

  // The character between path components: '/' on POSIX, '\' on Windows and the fake.
  virtual char Separator() const = 0;

  // The listing of one start folder (ending in the separator) begins and ends. Folders read in
  // between that lie below it were found by the walk; whatever the platform holds open for
  // the entry is let go at its end, so that no volume stays busy after a run.
  virtual void BeginEntry(std::string_view /*startFolder*/) {}
  virtual void EndEntry() {}

  // The calling thread reads folders for a walk from ReaderBegins until ReaderEnds. The
  // platform may give it means of its own for that, which stay with the thread (on POSIX a
  // descriptor table of its own): what the thread opens later is then reached from that thread
  // only. Whatever it holds for its readings is let go at ReaderEnds, so that no volume stays
  // busy after a walk. Neither is called on the thread that runs the walk.
  virtual void ReaderBegins() {}
  virtual void ReaderEnds() {}

  // Reads folder (a path ending in the separator) to its end and, with lookUpFiles, reads each
  // file's size and creation time on the way, so that one call does all a folder needs. Safe to
  // call from several threads at once, also beside the other calls. Between the files of the
  // folder the reading looks at stop: once it is set, the reading ends with what it has and
  // the code operation_canceled, so that a folder of slow lookups stops within one of them.
  virtual FolderReading ReadFolder(std::string_view folder, bool lookUpFiles,
                                   const std::atomic<bool>& stop) = 0;
  // The same to its end, never stopped.
  FolderReading ReadFolder(std::string_view folder, bool lookUpFiles) {
    static constexpr std::atomic<bool> kNever = false;
    return ReadFolder(folder, lookUpFiles, kNever);
  }

  // The root of the volume that holds path, in the form VolumeLabel takes.
  virtual std::string VolumeRoot(std::string_view path) = 0;
  // The label of that volume; empty when it has none or it cannot be read.
  virtual std::string VolumeLabel(std::string_view root) = 0;

  // Free and total space of the volume that holds path; nothing when it cannot be read.
  virtual std::optional<DiskSpace> DriveSpace(std::string_view path) = 0;

  // The same instant in local time, with the offset in force at that instant.
  virtual LocalTime ToLocalTime(UtcTime utc) = 0;

  virtual NowTexts CurrentDateTimeTexts() = 0;

  // The memory from data on, size bytes, is about to be written through, soon and in one go
  // (the listing's text): its pages are taken from the system now, their contents untouched, so
  // that writing them later costs no fault. Safe from any thread, on parts of the memory at
  // once. A hint only.
  virtual void Prefill(char* /*data*/, std::size_t /*size*/) {}

  // A call the engine makes on a thread of its own marks the platform in use for as long as it
  // lasts: a disk may hold such a call long after the run that made it is gone.
  class Use {
   public:
    explicit Use(Platform& platform);
    ~Use();
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

   private:
    Platform& platform_;
  };
  // Returns once no call is in use. A platform that goes before the program ends (a test's)
  // waits so in its destructor, before any of its state goes; the program's own platform is
  // never destroyed, since the process ends without waiting for such calls.
  void WaitUntilUnused();
  // The same for at most `within`; false when a call was still in use then.
  bool WaitUntilUnused(std::chrono::steady_clock::duration within);

 private:
  Mutex useMutex_;
  CondVar unused_;
  int uses_ = 0;
};

inline Platform::Use::Use(Platform& platform) : platform_(platform) {
  const std::lock_guard lock(platform_.useMutex_);
  ++platform_.uses_;
}

inline Platform::Use::~Use() {
  const std::lock_guard lock(platform_.useMutex_);
  if (--platform_.uses_ == 0) platform_.unused_.notify_all();
}

inline void Platform::WaitUntilUnused() {
  std::unique_lock lock(useMutex_);
  unused_.wait(lock, [&] { return uses_ == 0; });
}

inline bool Platform::WaitUntilUnused(std::chrono::steady_clock::duration within) {
  std::unique_lock lock(useMutex_);
  return unused_.wait_for(lock, within, [&] { return uses_ == 0; });
}

}  // namespace ledgerly
