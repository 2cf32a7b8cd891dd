#include "window/shared/folder_order.h"

#include <algorithm>

namespace ledgerly {

bool FolderOrderLess(std::string_view a, std::string_view b, char separator, CaseFold fold) {
  const std::u16string left = fold(a);
  const std::u16string right = fold(b);
  const auto key = [separator](char16_t unit) {
    return unit == static_cast<char16_t>(separator) ? -1 : static_cast<int>(unit);
  };
  const std::size_t common = std::min(left.size(), right.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (left[i] != right[i]) return key(left[i]) < key(right[i]);
  }
  if (left.size() != right.size()) return left.size() < right.size();
  return a < b;
}

std::string FolderListEntry(std::string folder, char separator) {
  if (folder.empty() || folder.back() != separator) folder += separator;
  return folder;
}

std::size_t FolderEntries::Add(std::string entry) {
  std::size_t at = entries_.size();
  while (at > 0 && FolderOrderLess(entry, entries_[at - 1], separator_, fold_)) --at;
  entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
  return at;
}

}  // namespace ledgerly
