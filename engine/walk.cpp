#include "engine/walk.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace ledgerly {

namespace {

// The room of a store begun for small readings: it grows with the walk, from a few thousand
// files to the most whose taking in (a store is never copied) still costs nothing to speak of.
constexpr std::size_t kFewestStoreFiles = std::size_t{1} << 12;
constexpr std::size_t kMostStoreFiles = std::size_t{1} << 16;
// Room for names per file in such a store: more than most names take.
constexpr std::size_t kNameBytesPerFile = 48;

bool IsFolder(const FolderEntry& entry) { return entry.isFolder; }

// Whether the store can take files more files, whose names take nameBytes, without growing.
bool HasRoom(const FolderReading& store, std::size_t files, std::size_t nameBytes) {
  return store.entries.capacity() - store.entries.size() >= files &&
         store.names.capacity() - store.names.size() >= nameBytes;
}

// A store begun with room for at least files more files whose names take nameBytes.
FolderReading StoreWithRoom(const std::vector<FolderReading>& stores, std::size_t files,
                            std::size_t nameBytes) {
  std::size_t filesSoFar = 0;
  for (const FolderReading& store : stores) filesSoFar += store.entries.size();
  const std::size_t room =
      std::max(files, std::clamp(filesSoFar, kFewestStoreFiles, kMostStoreFiles));
  FolderReading store;
  store.entries.reserve(room);
  store.names.reserve(std::max(nameBytes, room * kNameBytesPerFile));
  return store;
}

// Byte order of a + (aBelow ? separator : "") against b + (bBelow ? separator : ""), what
// follows either being left out: a subfolder's own path against the paths below it.
bool PathBefore(std::string_view a, bool aBelow, std::string_view b, bool bBelow,
                unsigned char separator) {
  const std::size_t common = std::min(a.size(), b.size());
  if (const int order = std::memcmp(a.data(), b.data(), common); order != 0) return order < 0;
  if (a.size() == b.size()) return aBelow < bBelow;
  if (a.size() < b.size()) return !aBelow || separator < static_cast<unsigned char>(b[common]);
  return bBelow && static_cast<unsigned char>(a[common]) < separator;
}

// Event indices are twice the folders' indices: both fit in 32 bits up to this many folders.
constexpr std::size_t kMostOrderedFolders = std::numeric_limits<std::uint32_t>::max() / 2;

}  // namespace

void OrderBelow(WalkResult& walked, std::size_t slot, std::size_t first,
                std::span<const std::string_view> names, char separator) {
  if (names.empty() || walked.belowLost) return;
  const bool nameHoldsSeparator = std::any_of(names.begin(), names.end(), [&](std::string_view n) {
    return n.find(separator) != std::string_view::npos;
  });
  if (first + names.size() > kMostOrderedFolders || walked.below.size() > kMostOrderedFolders ||
      nameHoldsSeparator) {
    walked.belowLost = true;
    return;
  }
  WalkedFolder& folder = walked.folders[slot];
  folder.firstBelow = static_cast<std::uint32_t>(walked.below.size());
  folder.belowCount = static_cast<std::uint32_t>(2 * names.size());
  for (std::size_t event = 2 * first; event < 2 * (first + names.size()); ++event)
    walked.below.push_back(static_cast<std::uint32_t>(event));
  const auto nameOf = [&](std::uint32_t event) { return names[(event >> 1) - first]; };
  const auto begin = walked.below.begin() + folder.firstBelow;
  std::sort(begin, begin + folder.belowCount, [&](std::uint32_t a, std::uint32_t b) {
    return PathBefore(nameOf(a), a & 1, nameOf(b), b & 1, static_cast<unsigned char>(separator));
  });
}

std::optional<std::vector<std::uint32_t>> FoldersInPathOrder(const WalkResult& walked) {
  const std::size_t count = walked.folders.size();
  if (walked.belowLost || count > kMostOrderedFolders) return std::nullopt;
  std::vector<std::uint32_t> order;
  order.reserve(count);
  order.push_back(0);
  // The events still to go of each folder on the way down.
  struct Level {
    std::size_t at;
    std::size_t end;
  };
  std::vector<Level> levels;
  const auto descend = [&](const WalkedFolder& folder) {
    if (folder.belowCount != 0)
      levels.push_back({folder.firstBelow, std::size_t{folder.firstBelow} + folder.belowCount});
  };
  descend(walked.folders[0]);
  while (!levels.empty()) {
    Level& level = levels.back();
    if (level.at == level.end) {
      levels.pop_back();
      continue;
    }
    const std::uint32_t event = walked.below[level.at++];
    const std::uint32_t index = event >> 1;
    if (index >= count) return std::nullopt;
    if ((event & 1) == 0)
      order.push_back(index);
    else
      descend(walked.folders[index]);
  }
  if (order.size() != count) return std::nullopt;
  return order;
}

std::size_t WalkResult::NameBytes() const {
  std::size_t bytes = 0;
  for (const FolderReading& store : stores) bytes += store.names.size();
  return bytes;
}

std::string_view CutAtTerminator(std::string_view text, char marker) {
  return text.substr(0, text.find(marker));
}

// A reading with more files than a store begun for small readings holds is taken over whole as
// a store of its own, so that a folder of millions of files is never held twice.
void CollectFiles(FolderReading& reading, WalkResult& walked, std::size_t slot) {
  WalkedFolder& folder = walked.folders[slot];
  std::vector<FolderReading>& stores = walked.stores;
  // Told by the reading's own sizes, folders counted too: a pass over a million entries only to
  // count them would cost as much again.
  if (reading.entries.size() > kMostStoreFiles ||
      reading.names.size() > kMostStoreFiles * kNameBytesPerFile) {
    std::erase_if(reading.entries, IsFolder);
    folder.store = static_cast<std::uint32_t>(stores.size());
    folder.firstFile = 0;
    folder.fileCount = static_cast<std::uint32_t>(reading.entries.size());
    stores.push_back(std::move(reading));
    return;
  }
  std::size_t files = 0;
  std::size_t nameBytes = 0;
  for (const FolderEntry& entry : reading.entries) {
    if (IsFolder(entry)) continue;
    ++files;
    nameBytes += entry.nameSize;
  }
  if (stores.empty() || !HasRoom(stores.back(), files, nameBytes))
    stores.push_back(StoreWithRoom(stores, files, nameBytes));
  FolderReading& store = stores.back();
  folder.store = static_cast<std::uint32_t>(stores.size() - 1);
  folder.firstFile = static_cast<std::uint32_t>(store.entries.size());
  for (const FolderEntry& entry : reading.entries) {
    if (IsFolder(entry)) continue;
    FolderEntry& file = store.Add(reading.Name(entry), false);
    file.lookedUp = entry.lookedUp;
    file.size = entry.size;
    file.creationSeconds = entry.creationSeconds;
  }
  folder.fileCount = static_cast<std::uint32_t>(files);
}

}  // namespace ledgerly
