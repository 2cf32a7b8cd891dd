#include "engine/walk.h"

#include <algorithm>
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

}  // namespace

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
