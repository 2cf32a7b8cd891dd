#include "engine/walk.h"

#include <utility>

namespace ledgerly {

std::string_view CutAtTerminator(std::string_view text, char marker) {
  return text.substr(0, text.find(marker));
}

// The first reading with files is taken over whole, so that a folder of millions of files is
// never held twice.
void CollectFiles(FolderReading& reading, WalkResult& walked, std::size_t slot) {
  FolderReading& files = walked.files;
  WalkedFolder& folder = walked.folders[slot];
  const auto isFolder = [](const FolderEntry& entry) { return entry.isFolder; };
  folder.firstFile = static_cast<std::uint32_t>(files.entries.size());
  if (files.entries.empty()) {
    files.names = std::move(reading.names);
    files.entries = std::move(reading.entries);
    std::erase_if(files.entries, isFolder);
  } else {
    for (const FolderEntry& entry : reading.entries) {
      if (isFolder(entry)) continue;
      FolderEntry& file = files.Add(reading.Name(entry), false);
      file.lookedUp = entry.lookedUp;
      file.size = entry.size;
      file.creationSeconds = entry.creationSeconds;
    }
  }
  folder.fileCount = static_cast<std::uint32_t>(files.entries.size() - folder.firstFile);
}

}  // namespace ledgerly
