#include "engine/listing.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <mutex>
#include <new>
#include <optional>
#include <span>
#include <stop_token>
#include <utility>

#include "engine/layouts.h"
#include "engine/listing_text.h"
#include "engine/reachable.h"
#include "engine/run_aside.h"
#include "engine/shell_sort.h"
#include "engine/workers.h"
#include "platform/sync.h"

namespace ledgerly {

namespace {

// Room reserved for the listing is only taken from the system as the text fills it. Reserving
// more than a heap allocator serves from its heap (glibc: at most 32 MiB) keeps the text in pages
// of its own from the start; grown by doubling inside the heap, it would leave its earlier copies
// behind there, as much memory again as the text, for the rest of the run.
constexpr std::size_t kListingReserve = std::size_t{64} << 20;
// What a clipboard that takes the text in pieces is handed at a time: small enough to stay in
// the cache as it is filled.
constexpr std::size_t kPieceBytes = std::size_t{1} << 20;
// The header lines of one entry and the line break that ends it, with room to spare.
constexpr std::size_t kHeaderRoom = 4096;

// How long after a stop the entry still waits for a call to the platform (its start, its label,
// its space) before it goes on without it: a disk that answers no call for so long is held.
constexpr std::chrono::seconds kCallsAfterStop(1);

// The most subfolders of one folder the window's walk orders among themselves at once: some
// milliseconds.
constexpr std::size_t kMostSubfoldersOrderedAtOnce = std::size_t{1} << 14;

// The most files of a folder whose lines are composed beside the run.
constexpr std::size_t kMostFilesComposedAside = std::size_t{1} << 16;

// Orders a folder's files by name without yielding. Names are unique in a folder: any sort gives
// the order of the one that yields.
void SortFilesByName(std::span<FolderEntry> folderFiles, const FolderReading& files) {
  std::sort(folderFiles.begin(), folderFiles.end(),
            [&files](const FolderEntry& a, const FolderEntry& b) {
              return files.Name(a) < files.Name(b);
            });
}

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

// The blocks of lines of an entry's folders, composed by the workers in the folders' order, at
// most kAhead folders ahead of the run, which takes them in that order. A block depends only on
// its folder, the entry, the volume label and the options, so the workers need nothing from
// one another. A worker composes the few folders it takes back to back into one batch, which
// the run takes whole: one allocation and one hand-over for them all, and the batches' memory
// is used again. The composers stop within a line once it goes.
class ComposeAhead {
 public:
  // compose(index, text, stamp, cancelled) appends the block of folder index to text.
  using Compose =
      std::function<void(std::size_t, std::string&, LastTimeStamp&, const std::atomic<bool>&)>;
  // filesOf(index): how many files the block of folder index lists.
  using FilesOf = std::function<std::size_t(std::size_t)>;

  ComposeAhead(WorkerPool& pool, std::size_t folders, Compose compose, FilesOf filesOf)
      : shared_(std::make_shared<Shared>(folders, std::move(compose), std::move(filesOf))) {
    for (std::size_t i = 0; i < pool.Threads(); ++i) {
      {
        const std::lock_guard lock(shared_->mutex);
        ++shared_->running;
      }
      pool.Submit([shared = shared_] { Serve(*shared); });
    }
  }
  // The composers use the walk's folders: they are let go only once no composer runs.
  ~ComposeAhead() {
    std::unique_lock lock(shared_->mutex);
    shared_->cancelled.store(true, std::memory_order_relaxed);
    shared_->room.notify_all();
    shared_->ended.wait(lock, [&] { return shared_->running == 0; });
  }
  ComposeAhead(const ComposeAhead&) = delete;
  ComposeAhead& operator=(const ComposeAhead&) = delete;

  // The block of the next folder in turn, valid until the next call; nothing once giveUp()
  // held before it came.
  template <class GiveUp>
  std::optional<std::string_view> Take(RunHost& host, GiveUp giveUp) {
    if (taken_ == held_.ends.size() && !TakeBatch(host, giveUp)) return std::nullopt;
    const std::size_t begin = taken_ == 0 ? 0 : held_.ends[taken_ - 1];
    const std::size_t end = held_.ends[taken_++];
    return std::string_view(held_.text).substr(begin, end - begin);
  }

 private:
  static constexpr std::size_t kAhead = 4096;
  // What the composed blocks not yet taken may hold: the listing itself is held once more only
  // up to this.
  static constexpr std::size_t kMostBytesAhead = std::size_t{16} << 20;
  static constexpr std::size_t kBatch = 32;
  static constexpr std::size_t kMostFoldersTaken = 16;
  static constexpr std::size_t kMostFilesTaken = 4096;
  // Each batch holds a folder at least, and a composer takes folders only below runAt + kAhead:
  // the batches not yet taken fit in a ring of this many, whatever the number of folders, and
  // in one of a slot per folder when there are fewer.
  static constexpr std::size_t kSlots = kAhead + kMostFoldersTaken;
  // The batches the run has taken kept for the composers to fill again, the larger ones let go.
  static constexpr std::size_t kMostSpares = 16;
  static constexpr std::size_t kMostSpareBytes = std::size_t{1} << 20;

  // The blocks of consecutive folders, back to back, and where each one ends in the text.
  struct Batch {
    std::string text;
    std::vector<std::size_t> ends;
  };

  struct Shared {
    Shared(std::size_t folders, Compose compose, FilesOf filesOf)
        : compose(std::move(compose)),
          filesOf(std::move(filesOf)),
          folders(folders),
          batches(std::clamp<std::size_t>(folders, 1, kSlots)) {}
    Batch& Slot(std::size_t batch) { return batches[batch % batches.size()]; }
    // A batch is composed from the moment it is stored until the run takes it: it holds a
    // folder's block at least.
    bool Composed(std::size_t batch) { return !Slot(batch).ends.empty(); }
    // Whether a composer may take the next folders. The block the run waits for always may be
    // composed, whatever room the others take.
    bool MayCompose() const {
      return cancelled.load(std::memory_order_relaxed) || next >= folders || next == runAt ||
             (next < runAt + kAhead && bytesAhead < kMostBytesAhead);
    }
    // Whether the composers waiting for room are woken: once a quarter of the ring and of the
    // bytes is free again, and at once when the run has taken every block composed.
    bool RoomAgain() const {
      return next == runAt || (next + kAhead / 4 <= runAt + kAhead &&
                               bytesAhead + kMostBytesAhead / 4 <= kMostBytesAhead);
    }
    // Wakes the run when it sleeps for blocks and they came; with `all`, for those that came
    // even when fewer than it asked for.
    void WakeRun(bool all) {
      if (wanted == 0 || inTurn == 0 || (inTurn < wanted && !all)) return;
      wanted = 0;
      ready.notify_one();
    }
    void KeepSpare(Batch& batch) {
      if (spares.size() >= kMostSpares || batch.text.capacity() > kMostSpareBytes) return;
      batch.text.clear();
      batch.ends.clear();
      spares.push_back(std::move(batch));
    }
    Batch TakeSpare() {
      if (spares.empty()) return {};
      Batch spare = std::move(spares.back());
      spares.pop_back();
      return spare;
    }
    const Compose compose;
    const FilesOf filesOf;
    Mutex mutex;
    CondVar ready;  // the run waits for blocks
    CondVar room;   // a composer waits for the run to come nearer
    CondVar ended;  // the last composer has ended
    const std::size_t folders;
    std::vector<Batch> batches;  // batch i in slot i % batches.size()
    std::vector<Batch> spares;
    std::size_t next = 0;        // the next folder to compose
    std::size_t nextBatch = 0;   // the batch that folder begins
    std::size_t runAt = 0;       // the next folder the run takes a batch for
    std::size_t runBatch = 0;    // the batch it begins
    std::size_t turnBatch = 0;   // the first batch from runBatch on not composed
    std::size_t inTurn = 0;      // the folders of the batches from runBatch to turnBatch
    std::size_t wanted = 0;      // the run sleeps until inTurn reaches it; 0: it does not
    std::size_t bytesAhead = 0;  // in the batches composed and not taken
    unsigned waitingForRoom = 0;
    unsigned running = 0;
    std::atomic<bool> cancelled = false;
  };

  // Makes the next batch in turn the one the run holds, the one it held given back; false once
  // giveUp() held before it came.
  template <class GiveUp>
  bool TakeBatch(RunHost& host, GiveUp giveUp) {
    Shared& shared = *shared_;
    std::unique_lock lock(shared.mutex);
    shared.KeepSpare(held_);
    held_ = {};
    taken_ = 0;
    // Woken for a few batches, not for every one.
    const std::size_t wanted = std::min(kBatch, shared.folders - shared.runAt);
    // Or fewer, when the composers have filled the room before those were whole.
    const auto came = [&] {
      return shared.inTurn >= wanted || (shared.inTurn > 0 && shared.wanted == 0);
    };
    while (shared.inTurn == 0) {
      if (giveUp()) return false;
      shared.wanted = wanted;
      if (!host.TakesEvents()) {
        shared.ready.wait(lock, came);
      } else if (!shared.ready.wait_for(lock, kWaitSlice, came) && shared.inTurn == 0) {
        lock.unlock();
        host.PumpWhileWaiting();
        lock.lock();
      }
      shared.wanted = 0;
    }
    held_ = std::exchange(shared.Slot(shared.runBatch), {});
    shared.bytesAhead -= held_.text.size();
    shared.runAt += held_.ends.size();
    shared.inTurn -= held_.ends.size();
    ++shared.runBatch;
    if (shared.waitingForRoom > 0 && shared.RoomAgain()) shared.room.notify_all();
    return true;
  }

  // Takes the next folders in turn, a few at a time so that the lock is taken rarely, but
  // not more files than a few thousand at once: their blocks count against the room only
  // once they are given.
  static std::size_t TakeFolders(Shared& shared) {
    std::size_t files = 0;
    const std::size_t first = shared.next;
    while (shared.next < shared.folders && shared.next - first < kMostFoldersTaken &&
           files < kMostFilesTaken)
      files += shared.filesOf(shared.next++);
    return first;
  }

  static void Serve(Shared& shared) {
    const auto stopped = [&] { return shared.cancelled.load(std::memory_order_relaxed); };
    LastTimeStamp stamp;
    std::unique_lock lock(shared.mutex);
    for (;;) {
      if (!shared.MayCompose()) {
        // No more blocks come until the run takes some: it has to take those there are.
        shared.WakeRun(true);
        ++shared.waitingForRoom;
        shared.room.wait(lock, [&] { return shared.MayCompose(); });
        --shared.waitingForRoom;
      }
      if (stopped() || shared.next >= shared.folders) break;
      const std::size_t first = TakeFolders(shared);
      const std::size_t count = shared.next - first;
      const std::size_t batch = shared.nextBatch++;
      Batch composing = shared.TakeSpare();
      lock.unlock();
      for (std::size_t i = 0; i < count && !stopped(); ++i) {
        shared.compose(first + i, composing.text, stamp, shared.cancelled);
        composing.ends.push_back(composing.text.size());
      }
      lock.lock();
      if (stopped()) break;
      shared.bytesAhead += composing.text.size();
      shared.Slot(batch) = std::move(composing);
      while (shared.turnBatch < shared.nextBatch && shared.Composed(shared.turnBatch))
        shared.inTurn += shared.Slot(shared.turnBatch++).ends.size();
      shared.WakeRun(false);
    }
    if (--shared.running == 0) shared.ended.notify_all();
  }

  std::shared_ptr<Shared> shared_;
  // The batch the run takes its blocks from, and how many it has taken.
  Batch held_;
  std::size_t taken_ = 0;
};

Listing::Listing(Platform& platform, Clipboard& clipboard, RunHost& host,
                 const ListingOptions& options)
    : Listing(platform, clipboard, host, options, ReaderThreadCount()) {}

Listing::Listing(Platform& platform, Clipboard& clipboard, RunHost& host,
                 const ListingOptions& options, unsigned readers)
    : system_(platform),
      clipboard_(clipboard),
      host_(host),
      options_(options),
      readers_(std::max(readers, 1u)),
      pool_(std::make_unique<WorkerPool>(readers_, platform)),
      awaiting_(
          std::make_unique<AwaitingPlatform>(platform, host, [this] { return GivingUpCalls(); })),
      platform_(*awaiting_) {}

Listing::~Listing() = default;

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
  // The room is an economy only: where memory is short, the text grows as it must.
  try {
    if (!clipboard_.TakesPieces()) buffer_.reserve(kListingReserve);
  } catch (const std::bad_alloc&) {
  }
  unread_.clear();
  unreadInRun_ = 0;
  for (const std::string& entry : entries) {
    if (abandoned_) break;
    DoWork(entry);
  }
  if (!abandoned_) host_.ShowPhase(kPhaseSend);
  if (abandoned_) return false;
  std::unique_ptr<Clipboard::Prepared> text = PrepareForClipboard(std::move(buffer_));
  buffer_.clear();
  // A close while the text was made ready: nothing is put.
  if (abandoned_) return false;
  const bool put = clipboard_.Put(std::move(text));
  host_.MessageDisp(ClosingMessage(put ? kMsgDone : kMsgClipboardFailed, unreadInRun_));
  return put;
}

std::unique_ptr<Clipboard::Prepared> Listing::PrepareForClipboard(std::string text) {
  auto prepare = [&](std::stop_token stop) { return clipboard_.Prepare(std::move(text), stop); };
  std::optional<std::unique_ptr<Clipboard::Prepared>> prepared =
      RunAside(prepare, host_, [this] { return abandoned_; });
  // A close taken in as the text became ready: it is not put either.
  if (!prepared || abandoned_) return nullptr;
  return std::move(*prepared);
}

void Listing::DoWork(const std::string& Path) {
  // Set before the entry's start is read: the window answers while it waits for the disk, and
  // a stop it takes in then belongs to this entry.
  KeepRunning = !abandoned_;
  const EntryScope scope(platform_, Path);
  unreadInEntry_.clear();
  const std::string V = GetVName(Path);
  host_.ShowPhase(kPhaseFolders);

  WalkResult walked = CollectFolders(Path);
  if (!KeepRunning) LeaveReadersBehind();
  std::deque<WalkedFolder>& Folders = walked.folders;
  Folders[0].path = Path;
  // After a stop in the walk no folder is listed (the file phase ends at its first check), so
  // the order would be wasted work, seconds of it on a wide tree before the user is told.
  // Every path starts with the entry's: only what follows it is compared.
  const std::size_t common = Path.size();
  // The listing's pages are taken in beside the order, by the workers the walk has left idle;
  // a clipboard that takes the text in pieces never gets it whole.
  if (KeepRunning && !clipboard_.TakesPieces()) PrefillListing(ReserveForLines(walked, Path, V));
  std::vector<std::uint32_t> order;
  if (KeepRunning) order = OrderFolders(walked, common);
  const auto inTurn = [&](std::size_t k) -> WalkedFolder& {
    return order.empty() ? Folders[k] : Folders[order[k]];
  };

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
  // With two workers or more the folders' blocks are composed beside the run; with one, the
  // run composes itself, sparing the copy.
  std::optional<ComposeAhead> ahead;
  if (pool_->Threads() >= 2 && KeepRunning) {
    ahead.emplace(
        *pool_, Folders.size(),
        [&](std::size_t index, std::string& block, LastTimeStamp& stamp,
            const std::atomic<bool>& cancelled) {
          WalkedFolder& folder = inTurn(index);
          ComposeBlock(folder, walked.FilesOf(folder), Path, V, block, stamp, cancelled);
        },
        [&](std::size_t index) -> std::size_t { return inTurn(index).fileCount; });
  }
  for (std::size_t k = 0; k < Folders.size(); ++k) {
    WalkedFolder& F = inTurn(k);
    host_.PumpEvents();
    if (!KeepRunning) {
      if (!abandoned_) host_.MessageDisp(kMsgInterrupted);
      return;
    }
    if (ahead)
      AppendFolderBlock(F, walked.FilesOf(F), Path, V, *ahead);
    else
      ListFolderFiles(F, walked.FilesOf(F), Path, V);
    HandOverPiece();
  }
  buffer_ += kCrLf;
  // The composers read the walk: they end before it goes.
  ahead.reset();
  LetGoAside(std::move(walked));
}

// The walk of a huge tree holds hundreds of stores and the files of millions of lines: freed on
// the run's thread, it held the window 40 to 55 ms under Wine. The workers are idle by now; one
// that is not (a reading a stop left under way) takes it once free, or the pool lets it go as
// it ends.
void Listing::LetGoAside(WalkResult walked) {
  auto held = std::make_shared<WalkResult>(std::move(walked));
  pool_->Submit([held = std::move(held)]() mutable { held.reset(); });
}

// Paths are unique, so every sort gives the one order; the window's is the one that yields.
// The order noted folder by folder in the walk serves, where it could be noted: without events
// as it is; with them, the folders are put in it before the yielding sort, which then goes over
// them shifting none (200,000 folders in the order found took it some 380 ms, in cache misses).
std::vector<std::uint32_t> Listing::OrderFolders(WalkResult& walked, std::size_t common) {
  std::deque<WalkedFolder>& folders = walked.folders;
  const auto pathOf = [common](const WalkedFolder& folder) {
    return std::string_view(folder.path).substr(common);
  };
  std::optional<std::vector<std::uint32_t>> order = FoldersInPathOrder(walked);
  std::deque<std::uint32_t>().swap(walked.below);
  if (host_.TakesEvents()) {
    if (order) PutInOrder(folders, *order);
    ShellSortNames(folders, host_, pathOf);
    return {};
  }
  if (order) return std::move(*order);
  std::sort(folders.begin(), folders.end(),
            [&](const WalkedFolder& a, const WalkedFolder& b) { return pathOf(a) < pathOf(b); });
  return {};
}

// Moves folder order[k] to slot k, one cycle of the permutation after the other, one yield a
// folder; order is used up.
void Listing::PutInOrder(std::deque<WalkedFolder>& folders, std::vector<std::uint32_t>& order) {
  for (std::size_t start = 0; start < order.size(); ++start) {
    if (order[start] == start) continue;
    WalkedFolder first = std::move(folders[start]);
    std::size_t to = start;
    for (;;) {
      host_.PumpEvents();
      const std::size_t from = order[to];
      order[to] = static_cast<std::uint32_t>(to);
      if (from == start) break;
      folders[to] = std::move(folders[from]);
      to = from;
    }
    folders[to] = std::move(first);
  }
}

void Listing::ComposeBlock(const WalkedFolder& folder, FolderReading& files,
                           const std::string& entry, const std::string& volumeLabel,
                           std::string& block, LastTimeStamp& stamp,
                           const std::atomic<bool>& cancelled) {
  if (ComposedByTheRun(folder)) return;
  std::string path(folder.path);
  EndWithSeparator(path);
  const std::span<FolderEntry> folderFiles(files.entries.data() + folder.firstFile,
                                           folder.fileCount);
  SortFilesByName(folderFiles, files);
  std::size_t room = 0;
  for (const FolderEntry& file : folderFiles) room += file.nameSize;
  room += folder.fileCount * (kCrLf.size() + FileLineRoomBeyondName(path.size(), entry.size(),
                                                                    volumeLabel.size(), options_));
  block.reserve(block.size() + room + room / 8);
  FolderLines lines(path, entry, volumeLabel, options_, platform_, stamp);
  for (const FolderEntry& file : folderFiles) {
    if (cancelled.load(std::memory_order_relaxed)) return;
    block += kCrLf;
    lines.Append(block, files.Name(file), file);
  }
}

// The block of a folder of very many files would hold its part of the listing twice: the run
// composes such a folder itself, into the listing.
bool Listing::ComposedByTheRun(const WalkedFolder& folder) {
  return folder.fileCount > kMostFilesComposedAside;
}

void Listing::AppendFolderBlock(WalkedFolder& folder, FolderReading& files,
                                const std::string& entry, const std::string& volumeLabel,
                                ComposeAhead& ahead) {
  if (ComposedByTheRun(folder)) {
    if (ahead.Take(host_, [this] { return abandoned_; }))
      ListFolderFiles(folder, files, entry, volumeLabel);
    return;
  }
  shownFolder_.assign(folder.path);
  EndWithSeparator(shownFolder_);
  host_.DispListFile(shownFolder_);
  // A stop lets the folder finish, so only a close gives up the wait.
  const std::optional<std::string_view> block = ahead.Take(host_, [this] { return abandoned_; });
  if (!block) return;
  if (!host_.TakesEvents()) {
    buffer_ += *block;
    std::string().swap(folder.path);
    return;
  }
  // One yield per line, as when the run composes the lines itself: a close ends the folder at
  // once. Names hold no line break (control characters are written as '?').
  for (std::string_view rest = *block; !rest.empty();) {
    host_.PumpEvents();
    if (abandoned_) return;
    const std::size_t end = rest.find(kCrLf, kCrLf.size());
    const std::size_t line = end == std::string_view::npos ? rest.size() : end;
    buffer_.append(rest.data(), line);
    rest.remove_prefix(line);
  }
  std::string().swap(folder.path);
}

// The names are each counted once (the walk's store holds them back to back), the rest per line;
// an eighth more is room for quotes doubled and numbers wider than their fields. What the
// buffer holds already is copied once here, rather than again each time a large text doubles.
std::size_t Listing::ReserveForLines(const WalkResult& walked, const std::string& entry,
                                     const std::string& volumeLabel) {
  std::size_t room = walked.NameBytes();
  // One yield per folder: the pass over 200,000 folders took the window 35 ms without events
  // (a debug build under Wine).
  for (const WalkedFolder& folder : walked.folders) {
    host_.PumpEvents();
    if (folder.fileCount == 0) continue;
    const bool ended = !folder.path.empty() && folder.path.back() == platform_.Separator();
    const std::size_t folderLength = folder.path.size() + (ended ? 0 : 1);
    room +=
        folder.fileCount * (kCrLf.size() + FileLineRoomBeyondName(folderLength, entry.size(),
                                                                  volumeLabel.size(), options_));
  }
  buffer_.reserve(buffer_.size() + kHeaderRoom + room + room / 8);
  return room;
}

void Listing::PrefillListing(std::size_t bytes) {
  if (pool_->RunsInline()) return;
  bytes = std::min(bytes, buffer_.capacity() - buffer_.size());
  char* const start = buffer_.data() + buffer_.size();
  const std::size_t parts = pool_->Threads();
  const std::size_t part = bytes / parts + 1;
  // Each part's task ends by itself: the pages stay the buffer's, or go unused with it, whatever
  // becomes of the run meanwhile.
  for (std::size_t at = 0; at < bytes; at += part)
    pool_->Submit([&platform = system_, data = start + at, size = std::min(part, bytes - at)] {
      platform.Prefill(data, size);
    });
}

void Listing::ListFolderFiles(WalkedFolder& folder, FolderReading& files, const std::string& entry,
                              const std::string& volumeLabel) {
  EndWithSeparator(folder.path);
  host_.DispListFile(folder.path);
  const std::span<FolderEntry> folderFiles(files.entries.data() + folder.firstFile,
                                           folder.fileCount);
  if (host_.TakesEvents())
    ShellSortNames(folderFiles, host_,
                   [&files](const FolderEntry& file) { return files.Name(file); });
  else
    SortFilesByName(folderFiles, files);
  FolderLines lines(folder.path, entry, volumeLabel, options_, platform_, lastStamp_);
  for (const FolderEntry& file : folderFiles) {
    // One yield per line, so that a folder of a million files is composed in slices. A close
    // ends the folder at once; a stop lets it finish, as it always did.
    host_.PumpEvents();
    if (abandoned_) return;
    buffer_ += kCrLf;
    lines.Append(buffer_, files.Name(file), file);
    HandOverPiece();
  }
  // The folder's path is not needed again: on a large tree, give its memory back early.
  std::string().swap(folder.path);
}

// A clipboard that refuses a piece takes no more: the run ends as on a close, without a word
// (the clipboard has told where the text was lost), and the rest of the tree is not read for
// nothing.
void Listing::HandOverPiece() {
  if (buffer_.size() < kPieceBytes || !clipboard_.TakesPieces()) return;
  const bool put = clipboard_.PutPiece(buffer_);
  buffer_.clear();
  if (!put) Abandon();
}

void Listing::RequestStop() {
  if (KeepRunning) stoppedAt_ = std::chrono::steady_clock::now();
  KeepRunning = false;
  if (readAhead_ != nullptr) readAhead_->Cancel();
}

bool Listing::GivingUpCalls() const {
  return abandoned_ ||
         (!KeepRunning && std::chrono::steady_clock::now() - stoppedAt_ >= kCallsAfterStop);
}

void Listing::LeaveReadersBehind() {
  if (pool_->Busy()) pool_ = std::make_unique<WorkerPool>(readers_, system_);
}

void Listing::Abandon() {
  abandoned_ = true;
  RequestStop();
}

WalkResult Listing::CollectFolders(std::string_view StartPath) {
  WalkResult Result;
  Result.folders.resize(1);
  std::string Base = WithSeparator(StartPath);
  const std::string start = Base;
  // The queue of folders still to read is the end of the folder list itself: folders are
  // queued in the order they are found, so the first one not read yet is the next. A queue of
  // its own would hold a second copy of every path of a wide tree.
  std::size_t next = 1;
  std::size_t slot = 0;
  std::deque<WalkedFolder>& folders = Result.folders;
  FolderReadAhead reads(system_, *pool_, options_.Date || options_.Size);
  // A stop reaches the walk's reads while the walk goes on.
  const ReachableWhile current(readAhead_, reads);
  const auto pathOf = [&](std::size_t index) {
    return index == 0 ? start : folders[index].path + platform_.Separator();
  };
  const auto stopped = [this] { return !KeepRunning; };
  std::optional<FolderReading> reading = reads.Next(folders.size(), pathOf, host_, stopped);
  do {
    host_.PumpEvents();
    if (next < folders.size()) {
      host_.DispListFile(Base);
      slot = next++;
      Base = folders[slot].path;
      Base += platform_.Separator();
      reading = reads.Next(folders.size(), pathOf, host_, stopped);
    }
    if (reading) TakeReading(*reading, Base, slot, Result);
    reading.reset();
    // The folders just found are read while the walk goes on with those before them.
    reads.Ask(folders.size(), pathOf);
  } while (next < folders.size() && KeepRunning);
  return Result;
}

void Listing::TakeReading(FolderReading& reading, const std::string& Base, std::size_t slot,
                          WalkResult& Result) {
  const std::size_t firstFound = Result.folders.size();
  foundNames_.clear();
  std::size_t taken = 0;
  for (; taken < reading.entries.size() && KeepRunning; ++taken) {
    host_.PumpEvents();
    const FolderEntry& entry = reading.entries[taken];
    if (entry.isFolder) {
      // Sized exactly: grown from a copy of Base, a path would take twice its room, and a wide
      // tree holds hundreds of thousands of them until it is listed.
      const std::string_view name = reading.Name(entry);
      std::string folder;
      folder.reserve(Base.size() + name.size());
      folder.append(Base).append(name);
      Result.folders.emplace_back().path = std::move(folder);
      foundNames_.push_back(name);
    }
  }
  // A walk ended by a stop lists no files.
  if (taken < reading.entries.size()) return;
  // Before the reading's names move into the walk's stores. The window would not answer while
  // the subfolders of a very wide folder were ordered: the walk's folders then go to the yielding
  // sort in the order found.
  if (host_.TakesEvents() && foundNames_.size() > kMostSubfoldersOrderedAtOnce)
    Result.belowLost = true;
  OrderBelow(Result, slot, firstFound, foundNames_, platform_.Separator());
  if (reading.error || !reading.unreadEntries.empty()) NoteUnread(Base, reading);
  CollectFiles(reading, Result, slot);
}

// A folder is noted the first time only.
void Listing::NoteUnread(const std::string& folder, const FolderReading& reading) {
  if (!unreadInEntry_.insert(folder).second) return;
  ++unreadInRun_;
  if (reading.error) unread_.push_back({folder, reading.error, {}});
  for (const UnreadEntry& entry : reading.unreadEntries)
    unread_.push_back({folder, entry.error, folder + entry.name});
}

std::string Listing::GetVName(std::string_view StartPath) {
  const std::string label = platform_.VolumeLabel(platform_.VolumeRoot(StartPath));
  return std::string(CutAtTerminator(label, '\0'));
}

}  // namespace ledgerly
