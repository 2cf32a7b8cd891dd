// The listing run: walks each start folder, orders folders and files, and builds the text
// that goes to the clipboard.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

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

// What the run needs from the window.
class RunHost {
 public:
  virtual ~RunHost() = default;
  virtual void ShowPhase(std::string_view text) = 0;
  virtual void DispListFile(std::string_view strTempText) = 0;
  virtual void MessageDisp(std::string_view Msg) = 0;
  virtual void PumpEvents() = 0;
};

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

// A folder that could not be read, or was read only in part, with the system's reason.
struct UnreadFolder {
  // As the run names it (ending in the separator); a start folder that is no folder at all
  // is named as it was given, without the separator added.
  std::string folder;
  std::string reason;
};

// The closing message: message, and when folders could not be read one more line with their
// number.
std::string ClosingMessage(std::string_view message, std::size_t unreadFolders);

// The text up to, not including, the first marker; all of it when there is none.
std::string_view CutAtTerminator(std::string_view text, char marker);

// Orders every slot in place by byte value (Shell's method, gaps 1, 4, 13, 40, ...), yielding
// to the host once per shifted slot.
void ShellSortNames(NameList& list, RunHost& host);

// One run over a folder list. The platform, clipboard and host must outlive it.
class Listing {
 public:
  Listing(Platform& platform, Clipboard& clipboard, RunHost& host, const ListingOptions& options);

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
  NameList CollectFiles(std::string_view Folder);
  std::string GetVName(std::string_view StartPath);

  const ListingBuffer& Buffer() const { return buffer_; }
  // Every folder of the run that could not be read or was read only in part, once each per
  // entry, in the order met.
  const std::vector<UnreadFolder>& UnreadFolders() const { return unread_; }

 private:
  void EndWithSeparator(std::string& path) const;
  std::string WithSeparator(std::string_view path) const;
  // A search of folder (ending in the separator) that notes a failed read.
  SearchHandle Search(const std::string& folder);
  // Moves search on; false at the folder's end, noting a read that failed part-way.
  bool Advance(DirectorySearch& search, const std::string& folder);
  void NoteUnread(const std::string& folder, std::string reason);

  Platform& platform_;
  Clipboard& clipboard_;
  RunHost& host_;
  const ListingOptions options_;
  ListingBuffer buffer_;
  bool KeepRunning = true;
  bool abandoned_ = false;
  std::vector<UnreadFolder> unread_;
  std::string entry_;                    // the entry in progress
  std::set<std::string> unreadInEntry_;  // its folders noted so far
};

}  // namespace ledgerly
