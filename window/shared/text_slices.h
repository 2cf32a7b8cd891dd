// Where a listing is cut into slices for converting it piece by piece: just after a line feed,
// which is the start of a character whatever came before and leaves no character unfinished,
// so that each slice converts on its own exactly as it does within the whole.
#pragma once

#include <cstddef>
#include <string_view>

namespace ledgerly {

// The end of the slice of text that starts at `at` and holds at least `least` bytes (one at
// least), before `end`: just after the first line feed from there on; `end` when none follows.
inline std::size_t SliceEnd(std::string_view text, std::size_t at, std::size_t least,
                            std::size_t end) {
  if (least == 0) least = 1;
  if (end - at <= least) return end;
  const std::size_t feed = text.substr(0, end).find('\n', at + least - 1);
  return feed == std::string_view::npos ? end : feed + 1;
}

}  // namespace ledgerly
