// The listing run: walks each start folder, orders folders and files, and builds the text
// that goes to the clipboard.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "engine/clipboard.h"
#include "engine/field_texts.h"
#include "engine/options.h"
#include "engine/run_host.h"
#include "engine/texts.h"
#include "engine/walk.h"
#include "platform/platform.h"

namespace ledgerly {

class AwaitingPlatform;
class ComposeAhead;
class FolderReadAhead;
class WorkerPool;

// A folder that could not be read, or was read only in part, with the system's code for why;
// what the user is told puts it into words. A folder one of whose files could not be looked up
// was read only in part, and is noted once for each such file, naming it.
struct UnreadFolder {
  // As the run names it, ending in the separator: a start folder as its header line shows
  // it, also one that is no folder at all.
  std::string folder;
  std::error_code error;
  // The path of the file of folder that could not be looked up; empty when the folder itself
  // could not be read, or only in part.
  std::string file;
};

// One run over a folder list. The platform, clipboard and host must outlive it.
class Listing {
 public:
  // As many threads read the file system for the run as ReaderThreadCount gives.
  Listing(Platform& platform, Clipboard& clipboard, RunHost& host, const ListingOptions& options);
  // readers threads (at least one) read the file system for the run, beside the run's own
  // thread, which never reads itself.
  Listing(Platform& platform, Clipboard& clipboard, RunHost& host, const ListingOptions& options,
          unsigned readers);
  ~Listing();
  Listing(const Listing&) = delete;
  Listing& operator=(const Listing&) = delete;

  // Lists every entry (each ending in the separator) in order, puts the text on the clipboard
  // and tells the user. Returns false when the text could not be put on the clipboard or the
  // run was abandoned. Never waits for a reading a stop or a close left under way: a disk may
  // hold it for ever. It ends by itself, and what it gives is dropped.
  bool RunListing(const std::vector<std::string>& entries);

  // Lists one entry into the buffer.
  void DoWork(const std::string& Path);

  // Ends the entry in progress at its next check. A call to the platform the entry still makes
  // (its start, its volume label, its space) is given up if it has not answered a short while
  // after the stop.
  void RequestStop();
  // Ends the whole run at its next check: no further entry, nothing put on the clipboard and
  // no message (the window is closing). A call to the platform under way is given up at once.
  void Abandon();
  bool Abandoned() const { return abandoned_; }

  // Walks the tree below StartPath breadth first: every folder found, in the order found, and
  // each one's files as its one reading gave them (looked up when the options show dates or
  // sizes). Slot 0 of the folders is left for the caller.
  WalkResult CollectFolders(std::string_view StartPath);
  std::string GetVName(std::string_view StartPath);

  const ListingBuffer& Buffer() const { return buffer_; }
  // Every folder of the run that could not be read or was read only in part, once each per
  // entry, and once more for each of its files that could not be looked up, in the order met.
  const std::vector<UnreadFolder>& UnreadFolders() const { return unread_; }
  // How many folders of the run could not be read or were read only in part, each counted
  // once per entry.
  std::size_t UnreadFolderCount() const { return unreadInRun_; }

 private:
  // Takes in the entries of the walk's reading of folder number `slot`, whose path is Base.
  void TakeReading(FolderReading& reading, const std::string& Base, std::size_t slot,
                   WalkResult& Result);
  // Room in the buffer for the lines of the files the walk found, so that the text is not
  // copied as it grows.
  // Gives about the bytes the lines take, never more.
  std::size_t ReserveForLines(const WalkResult& walked, const std::string& entry,
                              const std::string& volumeLabel);
  // Has the idle workers take in the pages of the next bytes of the buffer.
  void PrefillListing(std::size_t bytes);
  // Orders the files of folder and appends their lines.
  void ListFolderFiles(WalkedFolder& folder, FolderReading& files, const std::string& entry,
                       const std::string& volumeLabel);
  // Orders the folders by their paths beyond the first common bytes: either in place, giving
  // nothing, or by giving their indices in that order.
  std::vector<std::uint32_t> OrderFolders(WalkResult& walked, std::size_t common);
  void PutInOrder(std::deque<WalkedFolder>& folders, std::vector<std::uint32_t>& order);
  // Orders the files of folder and appends their lines to block, on a worker; stops within a
  // line once cancelled.
  void ComposeBlock(const WalkedFolder& folder, FolderReading& files, const std::string& entry,
                    const std::string& volumeLabel, std::string& block, LastTimeStamp& stamp,
                    const std::atomic<bool>& cancelled);
  // Shows folder and appends its block of lines, composed beside the run, one line a yield;
  // a folder of very many files is listed by the run itself.
  void AppendFolderBlock(WalkedFolder& folder, FolderReading& files, const std::string& entry,
                         const std::string& volumeLabel, ComposeAhead& ahead);
  static bool ComposedByTheRun(const WalkedFolder& folder);
  // Hands the text so far to a clipboard that takes it in pieces, once it makes a piece.
  void HandOverPiece();
  // The text made ready for the clipboard on a thread of its own while the host pumps; nothing
  // when the run was abandoned meanwhile, which stops the preparing.
  std::unique_ptr<Clipboard::Prepared> PrepareForClipboard(std::string text);
  // Gives the walk's memory back on a worker, so that the run's thread does not wait for it.
  void LetGoAside(WalkResult walked);
  void EndWithSeparator(std::string& path) const;
  std::string WithSeparator(std::string_view path) const;
  void NoteUnread(const std::string& folder, const FolderReading& reading);
  // The calls to the platform of the entry in progress are no longer waited for.
  bool GivingUpCalls() const;
  // After a stopped walk: readings it left to a slow disk keep their threads, and the next
  // entry gets threads of its own.
  void LeaveReadersBehind();

  Platform& system_;
  Clipboard& clipboard_;
  RunHost& host_;
  const ListingOptions options_;
  const unsigned readers_;
  std::unique_ptr<WorkerPool> pool_;
  // The platform as the run's thread calls it; platform_ refers to it. Its calls (the entry's
  // start, the volume, the space) have a thread of their own, so that they never wait behind
  // folder readings that a slow disk holds after a stop.
  std::unique_ptr<AwaitingPlatform> awaiting_;
  Platform& platform_;
  FolderReadAhead* readAhead_ = nullptr;  // the walk's, while a walk goes on
  LastTimeStamp lastStamp_;
  std::string shownFolder_;  // the folder whose lines are appended, as it is shown
  ListingBuffer buffer_;
  bool KeepRunning = true;
  bool abandoned_ = false;
  std::chrono::steady_clock::time_point stoppedAt_;  // the last stop
  std::vector<UnreadFolder> unread_;
  std::size_t unreadInRun_ = 0;
  std::set<std::string> unreadInEntry_;       // the entry in progress's folders noted so far
  std::vector<std::string_view> foundNames_;  // the subfolders of the reading taken in
};

}  // namespace ledgerly
