// The folder list's order and its entries, the same in every window. Entries are UTF-8 paths
// ending in the separator; the window's toolkit folds case, the order around it is one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ledgerly {

// A text with upper and lower case made alike, as UTF-16 code units.
using CaseFold = std::u16string (*)(std::string_view utf8);

// True when entry a goes before entry b: alphabetically by character code after folding case,
// the separator before every other character (a folder before its siblings that extend its
// name and before its own subfolders); entries that differ only in case go in byte order, so
// that the order never depends on the order of adding.
bool FolderOrderLess(std::string_view a, std::string_view b, char separator, CaseFold fold);

// The folder as the list keeps it: the separator appended when the path lacks it.
std::string FolderListEntry(std::string folder, char separator);

// The list's entries in their order.
class FolderEntries {
 public:
  FolderEntries(char separator, CaseFold fold) : separator_(separator), fold_(fold) {}

  // Adds an entry at its place (after entries equal to it) and gives that place.
  std::size_t Add(std::string entry);
  void RemoveAt(std::size_t index) { entries_.erase(entries_.begin() + index); }
  const std::vector<std::string>& Entries() const { return entries_; }

 private:
  char separator_;
  CaseFold fold_;
  std::vector<std::string> entries_;
};

}  // namespace ledgerly
