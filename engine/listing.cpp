#include "engine/listing.h"

#include <optional>
#include <utility>

#include "engine/layouts.h"
#include "engine/listing_text.h"

namespace ledgerly {

namespace {

bool IsDotEntry(std::string_view name) { return name == "." || name == ".."; }

// Room reserved for the listing is only taken from the system as the text fills it. Reserving
// more than a heap allocator serves from its heap (glibc: at most 32 MiB) keeps the text in pages
// of its own from the start; grown by doubling inside the heap, it would leave its earlier copies
// behind there, as much memory again as the text, for the rest of the run.
constexpr std::size_t kListingReserve = std::size_t{64} << 20;

// Brackets the listing of one entry for the platform, however the listing ends.
class EntryScope {
 public:
  EntryScope(Platform& platform, std::string_view startFolder) : platform_(platform) {
    platform_.BeginEntry(startFolder);
  }
  ~EntryScope() { platform_.EndEntry(); }
  EntryScope(const EntryScope&) = delete;
  EntryScope& operator=(const EntryScope&) = delete;

 private:
  Platform& platform_;
};

}  // namespace

std::string ClosingMessage(std::string_view message, std::size_t unreadFolders) {
  std::string text(message);
  if (unreadFolders == 0) return text;
  text += kCrLf;
  text += kMsgUnreadBefore;
  text += std::to_string(unreadFolders);
  text += kMsgUnreadAfter;
  return text;
}

std::string_view CutAtTerminator(std::string_view text, char marker) {
  return text.substr(0, text.find(marker));
}

void ShellSortNames(NameList& list, RunHost& host) {
  if (list.empty()) return;
  const std::size_t lo = 0;
  const std::size_t hi = list.size() - 1;
  std::size_t h = lo;
  while (h <= hi) h = 3 * h + 1;
  // The gaps are of the form 3k + 1, so h / 3 is h / 3 rounded to the nearest. The pass with
  // gap 0 would change nothing and is left out.
  for (h /= 3; h > lo; h /= 3) {
    for (std::size_t i = lo + h; i <= hi; ++i) {
      std::string v = std::move(list[i]);
      std::size_t j = i;
      while (list[j - h] > v) {
        list[j] = std::move(list[j - h]);
        j -= h;
        host.PumpEvents();
        if (j < h) break;
      }
      list[j] = std::move(v);
    }
  }
}

Listing::Listing(Platform& platform, Clipboard& clipboard, RunHost& host,
                 const ListingOptions& options)
    : platform_(platform), clipboard_(clipboard), host_(host), options_(options) {}

void Listing::EndWithSeparator(std::string& path) const {
  if (path.empty() || path.back() != platform_.Separator()) path += platform_.Separator();
}

std::string Listing::WithSeparator(std::string_view path) const {
  std::string result(path);
  EndWithSeparator(result);
  return result;
}

bool Listing::RunListing(const std::vector<std::string>& entries) {
  clipboard_.Clear();
  host_.ShowPhase(kPhaseCleared);
  buffer_.clear();
  buffer_.reserve(kListingReserve);
  unread_.clear();
  for (const std::string& entry : entries) {
    if (abandoned_) break;
    DoWork(entry);
  }
  if (!abandoned_) host_.ShowPhase(kPhaseSend);
  // Showing the phase is the host's last chance to take in a close before the put.
  if (abandoned_) return false;
  const bool put = clipboard_.PutText(std::move(buffer_));
  buffer_.clear();
  host_.MessageDisp(ClosingMessage(put ? kMsgDone : kMsgClipboardFailed, unread_.size()));
  return put;
}

void Listing::DoWork(const std::string& Path) {
  const EntryScope scope(platform_, Path);
  entry_ = Path;
  unreadInEntry_.clear();
  const std::string V = GetVName(Path);
  KeepRunning = !abandoned_;
  host_.ShowPhase(kPhaseFolders);

  NameList Folders = CollectFolders(Path);
  Folders[0] = Path;
  // After a stop in the walk no folder is listed (the file phase ends at its first check), so
  // the order would be wasted work, seconds of it on a wide tree before the user is told.
  if (KeepRunning) ShellSortNames(Folders, host_);

  const NowTexts now = platform_.CurrentDateTimeTexts();
  buffer_ += kCrLf;
  buffer_ += "Date and Time : ";
  buffer_ += now.date;
  buffer_ += ' ';
  buffer_ += now.time;
  buffer_ += kCrLf;
  buffer_ += "Volume Name : ";
  AppendListingText(buffer_, V);
  AppendOptionalHeaderLines(buffer_, Path, options_, platform_);
  buffer_ += kCrLf;

  host_.ShowPhase(kPhaseFiles);
  for (std::string& F : Folders) {
    host_.PumpEvents();
    if (!KeepRunning) {
      if (!abandoned_) host_.MessageDisp(kMsgInterrupted);
      return;
    }
    EndWithSeparator(F);
    host_.DispListFile(F);
    NameList Files = CollectFiles(F);
    ShellSortNames(Files, host_);
    for (std::size_t slot = 1; slot < Files.size(); ++slot) {
      buffer_ += kCrLf;
      ComposeFileLine(buffer_, F, Files[slot], Path, V, options_, platform_);
    }
    // The folder's path is not needed again: on a large tree, give its memory back early.
    std::string().swap(F);
  }
  buffer_ += kCrLf;
}

void Listing::RequestStop() { KeepRunning = false; }

void Listing::Abandon() {
  abandoned_ = true;
  KeepRunning = false;
}

NameList Listing::CollectFolders(std::string_view StartPath) {
  NameList Result(1);
  std::string Base = WithSeparator(StartPath);
  // The queue of folders still to search is the end of Result itself: folders are queued in
  // the order they are found, so the first one not searched yet is the next. A queue of its
  // own would hold a second copy of every path of a wide tree.
  std::size_t next = 1;
  SearchHandle H = Search(Base);
  do {
    host_.PumpEvents();
    if (next < Result.size()) {
      host_.DispListFile(Base);
      Base = Result[next++];
      Base += platform_.Separator();
      H.reset();
      H = Search(Base);
    }
    while (H && KeepRunning) {
      host_.PumpEvents();
      const FindData& entry = H->Current();
      const std::string_view N = CutAtTerminator(entry.fileName, '\0');
      if (!IsDotEntry(N) && entry.isFolder) {
        std::string folder = Base;
        folder += N;
        Result.push_back(std::move(folder));
      }
      if (!Advance(*H, Base)) break;
    }
  } while (next < Result.size() && KeepRunning);
  return Result;
}

NameList Listing::CollectFiles(std::string_view Folder) {
  NameList Result(1);
  const std::string Base = WithSeparator(Folder);
  for (SearchHandle H = Search(Base); H;) {
    const FindData& entry = H->Current();
    const std::string_view N = CutAtTerminator(entry.fileName, '\0');
    if (!IsDotEntry(N) && !entry.isFolder) Result.emplace_back(N);
    if (!Advance(*H, Base)) break;
  }
  return Result;
}

SearchHandle Listing::Search(const std::string& folder) {
  std::string failure;
  SearchHandle search = platform_.FindFirst(folder, failure);
  if (!failure.empty()) NoteUnread(folder, std::move(failure));
  return search;
}

bool Listing::Advance(DirectorySearch& search, const std::string& folder) {
  if (search.Next()) return true;
  if (std::string failure = search.Failure(); !failure.empty())
    NoteUnread(folder, std::move(failure));
  return false;
}

// The walk and the file phase both read each folder: a folder is noted the first time only.
void Listing::NoteUnread(const std::string& folder, std::string reason) {
  if (!unreadInEntry_.insert(folder).second) return;
  std::string named = folder;
  // A file given as a start folder is named as given: "/x/file.txt/" would name no file.
  if (folder == entry_ && named.size() > 1 && named.back() == platform_.Separator()) {
    named.pop_back();
    const std::optional<FileInfo> info = platform_.Lookup(named);
    if (!info || info->isFolder) named = folder;
  }
  unread_.push_back({std::move(named), std::move(reason)});
}

std::string Listing::GetVName(std::string_view StartPath) {
  const std::string label = platform_.VolumeLabel(platform_.VolumeRoot(StartPath));
  return std::string(CutAtTerminator(label, '\0'));
}

}  // namespace ledgerly
