// What tests expect of a listing's text, worked out independently of the engine.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ledgerly::testing {

// A name or path as the listing writes it: control characters (1 to 31, 127) as '?'.
inline std::string Shown(std::string_view text) {
  std::string shown(text);
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
  }
  return shown;
}

// The lines of a text broken at CR LF; the text after the last break is the last element.
inline std::vector<std::string> SplitCrLf(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t end; (end = text.find("\r\n", at)) != std::string_view::npos; at = end + 2) {
    lines.emplace_back(text.substr(at, end - at));
  }
  lines.emplace_back(text.substr(at));
  return lines;
}

// The blocks of a listing, one per entry, each from the line break before its "Date and Time"
// line up to the next block. Split by that structure, never by lengths: two runs of the same
// entry can differ in length (the clock, the free space).
inline std::vector<std::string> ListingBlocks(std::string_view text) {
  constexpr std::string_view kBlockStart = "\r\nDate and Time : ";
  std::vector<std::string> blocks;
  for (std::size_t at = text.find(kBlockStart); at != std::string_view::npos;) {
    const std::size_t next = text.find(kBlockStart, at + kBlockStart.size());
    blocks.emplace_back(text.substr(at, next == std::string_view::npos ? next : next - at));
    at = next;
  }
  return blocks;
}

}  // namespace ledgerly::testing
