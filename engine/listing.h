// The listing run: walks each start folder, orders folders and files, and builds the text
// that goes to the clipboard.
#pragma once

#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/field_texts.h"
#include "engine/run_host.h"
#include "engine/workers.h"
#include "platform/platform.h"

namespace ledgerly {

enum class Layout { TXT, CSV };

// The options taken from the window at Start; they hold for the whole run.
struct ListingOptions {
  bool Path = true;       // "Starting Path : " header line
  bool Date = true;       // creation time on each line
  bool Size = true;       // size on each line
  bool Byte = true;       // size in bytes instead of a scaled value with a unit
  bool Volume = true;     // volume label on each CSV line
  bool FreeSpace = true;  // free and total space header lines
  Layout layout = Layout::TXT;
};

// The text a run builds; line breaks are CR LF on every platform.
using ListingBuffer = std::string;
inline constexpr std::string_view kCrLf = "\r\n";

// Slot 0 belongs to the caller; results start at slot 1.
using NameList = std::vector<std::string>;

inline constexpr std::string_view kPhaseCleared = "Clipboad Cleared";
inline constexpr std::string_view kPhaseFolders = "Listing Folders";
inline constexpr std::string_view kPhaseFiles = "Listing Files";
inline constexpr std::string_view kPhaseSend = "Send Data to Clipboard";
inline constexpr std::string_view kMsgDone =
    "ファイル名のリストを\r\nクリップ・ボードに転送しました。";
inline constexpr std::string_view kMsgClipboardFailed = "クリップ・ボードに転送できませんでした。";
inline constexpr std::string_view kMsgInterrupted = "処理を中断しました。";
// The closing message's last line when folders could not be read: the count goes between.
inline constexpr std::string_view kMsgUnreadBefore = "読み取れなかったフォルダが ";
inline constexpr std::string_view kMsgUnreadAfter = " 個あります。";

// A folder that could not be read, or was read only in part, with the system's code for why;
// what the user is told puts it into words.
struct UnreadFolder {
  // As the run names it (ending in the separator); a start folder that is no folder at all
  // is named as it was given, without the separator added.
  std::string folder;
  std::error_code error;
};

// The closing message: message, and when folders could not be read one more line with their
// number.
std::string ClosingMessage(std::string_view message, std::size_t unreadFolders);

// The text up to, not including, the first marker; all of it when there is none.
std::string_view CutAtTerminator(std::string_view text, char marker);

// Orders every slot in place by less (Shell's method, gaps 1, 4, 13, 40, ...), yielding to the
// host once per shifted slot, and once per slot that needed no shift: a folder whose names come
// in order (as some file systems give them) would otherwise be ordered without a single yield.
template <class T, class Less>
void ShellSort(std::span<T> list, Less less, RunHost& host) {
  if (list.empty()) return;
  const std::size_t lo = 0;
  const std::size_t hi = list.size() - 1;
  std::size_t h = lo;
  while (h <= hi) h = 3 * h + 1;
  // The gaps are of the form 3k + 1, so h / 3 is h / 3 rounded to the nearest. The pass with
  // gap 0 would change nothing and is left out.
  for (h /= 3; h > lo; h /= 3) {
    for (std::size_t i = lo + h; i <= hi; ++i) {
      T v = std::move(list[i]);
      std::size_t j = i;
      while (less(v, list[j - h])) {
        list[j] = std::move(list[j - h]);
        j -= h;
        host.PumpEvents();
        if (j < h) break;
      }
      if (j == i) host.PumpEvents();
      list[j] = std::move(v);
    }
  }
}

// Orders every slot of a name list in place by byte value.
void ShellSortNames(NameList& list, RunHost& host);

// A folder the walk found, and where the files its one reading gave lie among the walk's.
struct WalkedFolder {
  std::string path;
  std::uint32_t firstFile = 0;  // a store holds fewer files than its names' 4 GiB
  std::uint32_t fileCount = 0;
};

// What a walk found: the folders (slot 0 for the caller) and the files of every one of them, in
// one store, since a tree may hold millions.
struct WalkResult {
  std::vector<WalkedFolder> folders;
  FolderReading files;
};

// One run over a folder list. The platform, clipboard and host must outlive it.
class Listing {
 public:
  // readers threads read the file system for the run; with 1 the run's own thread reads.
  Listing(Platform& platform, Clipboard& clipboard, RunHost& host, const ListingOptions& options,
          unsigned readers = ReaderThreadCount());
  ~Listing();
  Listing(const Listing&) = delete;
  Listing& operator=(const Listing&) = delete;

  // Lists every entry (each ending in the separator) in order, puts the text on the clipboard
  // and tells the user. Returns false when the text could not be put on the clipboard or the
  // run was abandoned.
  bool RunListing(const std::vector<std::string>& entries);

  // Lists one entry into the buffer.
  void DoWork(const std::string& Path);

  // Ends the entry in progress at its next check.
  void RequestStop();
  // Ends the whole run at its next check: no further entry, nothing put on the clipboard and
  // no message (the window is closing).
  void Abandon();
  bool Abandoned() const { return abandoned_; }

  NameList CollectFolders(std::string_view StartPath);
  // The same walk, keeping each folder's files as its one reading gave them (looked up when
  // the options show dates or sizes).
  WalkResult Walk(std::string_view StartPath);
  NameList CollectFiles(std::string_view Folder);
  std::string GetVName(std::string_view StartPath);

  const ListingBuffer& Buffer() const { return buffer_; }
  // Every folder of the run that could not be read or was read only in part, once each per
  // entry, in the order met.
  const std::vector<UnreadFolder>& UnreadFolders() const { return unread_; }

 private:
  bool ListEntries(const std::vector<std::string>& entries);
  // Takes in the entries of the walk's reading of folder number `slot`, whose path is Base.
  void TakeReading(FolderReading& reading, const std::string& Base, std::size_t slot,
                   WalkResult& Result);
  static void TakeFiles(FolderReading& reading, FolderReading& files, WalkedFolder& folder);
  void ListFolderFiles(WalkedFolder& F, FolderReading& files, const std::string& Path,
                       const std::string& V);
  void EndWithSeparator(std::string& path) const;
  std::string WithSeparator(std::string_view path) const;
  void NoteUnread(const std::string& folder, const FolderReading& reading);

  Platform& system_;
  Clipboard& clipboard_;
  RunHost& host_;
  const ListingOptions options_;
  // None when the run's own thread reads.
  std::unique_ptr<WorkerPool> pool_;
  // The run's single calls (the entry's start, the volume, the space): a thread of their own,
  // so that they never wait behind folder readings that a slow disk holds after a stop.
  std::unique_ptr<WorkerPool> calls_;
  AwaitingPlatform platform_;
  FolderReadAhead* readAhead_ = nullptr;  // the walk's, while a walk goes on
  LastTimeStamp lastStamp_;
  ListingBuffer buffer_;
  bool KeepRunning = true;
  bool abandoned_ = false;
  std::vector<UnreadFolder> unread_;
  std::string entry_;                    // the entry in progress
  std::set<std::string> unreadInEntry_;  // its folders noted so far
};

}  // namespace ledgerly
