// The breadth-first walk of a start folder: the folders it finds and the files their one
// reading gave.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace ledgerly {

// A folder the walk found, and where the files its one reading gave lie among the walk's.
struct WalkedFolder {
  std::string path;
  std::uint32_t store = 0;      // which of the walk's stores holds its files
  std::uint32_t firstFile = 0;  // a store holds fewer files than its names' 4 GiB
  std::uint32_t fileCount = 0;
  // Where its subfolders' events lie among the walk's (see OrderBelow).
  std::uint32_t firstBelow = 0;
  std::uint32_t belowCount = 0;
};

// What a walk found: the folders (slot 0 for the caller) and the files of every one of them.
// A tree may hold millions of either, and the window's thread takes them in as the walk goes
// on, so nothing here is ever grown by copying it whole: the folders are kept in blocks, and
// the files in stores each given its room when it is begun (or a large reading taken over
// whole), a new store begun when the last one is full.
struct WalkResult {
  std::deque<WalkedFolder> folders;
  std::vector<FolderReading> stores;
  // Where the walk notes them, each folder's subfolders in the order of the paths below it.
  std::deque<std::uint32_t> below;
  // Some folder's order could not be noted: only a sort of the paths tells the order.
  bool belowLost = false;

  FolderReading& FilesOf(const WalkedFolder& folder) { return stores[folder.store]; }
  // The bytes of all the files' names, back to back.
  std::size_t NameBytes() const;
};

// The text up to, not including, the first marker; all of it when there is none.
std::string_view CutAtTerminator(std::string_view text, char marker);

// Notes where the subfolders just found in folder number slot come among everything below it,
// as paths sort byte by byte: they are the walk's folders first, first + 1, ..., named names in
// that order. Each one gives two events, 2 * index for the subfolder itself and 2 * index + 1
// for what lies below it, since a sibling whose name runs on past the subfolder's own ("a-b"
// after "a") sorts between the two ("a", "a-b", "a/c").
void OrderBelow(WalkResult& walked, std::size_t slot, std::size_t first,
                std::span<const std::string_view> names, char separator);

// The walk's folders, by index, in the order of their paths, told by the events noted for each
// one; nothing where that order cannot be told (some folder not noted, or a name holding the
// separator).
std::optional<std::vector<std::uint32_t>> FoldersInPathOrder(const WalkResult& walked);

// Adds the files of folder number slot, as its reading gave them, to the walk's stores, in the
// order read; the folders among the entries are left out.
void CollectFiles(FolderReading& reading, WalkResult& walked, std::size_t slot);

}  // namespace ledgerly
