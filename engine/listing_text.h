// Appending user-visible texts (paths, names, labels) to the listing.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace ledgerly {

namespace detail {

inline bool IsControl(unsigned char byte) { return byte < 32 || byte == 127; }

// Whether any of the eight bytes of word is a control character (below 32, or 127): the usual
// word-at-a-time tests for "some byte below n" and "some byte equal to n", exact for existence.
inline bool HasControl(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighs = 0x8080808080808080u;
  const std::uint64_t below32 = (word - kOnes * 32) & ~word & kHighs;
  const std::uint64_t zeroWhere127 = word ^ (kOnes * 127);
  const std::uint64_t is127 = (zeroWhere127 - kOnes) & ~zeroWhere127 & kHighs;
  return (below32 | is127) != 0;
}

// The length of the prefix of text that holds no control character.
inline std::size_t CleanPrefix(std::string_view text) {
  std::size_t length = 0;
  for (std::uint64_t word; length + 8 <= text.size(); length += 8) {
    std::memcpy(&word, text.data() + length, 8);
    if (HasControl(word)) break;
  }
  while (length < text.size() && !IsControl(static_cast<unsigned char>(text[length]))) ++length;
  return length;
}

}  // namespace detail

// Appends text with every control character (codes 1 to 31 and 127) written as '?', so that a
// name holding a line break cannot split its line. NUL never reaches here: names are cut at it.
inline void AppendListingText(std::string& out, std::string_view text) {
  for (std::size_t clean; (clean = detail::CleanPrefix(text)) < text.size();) {
    out.append(text.data(), clean);
    out.push_back('?');
    text.remove_prefix(clean + 1);
  }
  out.append(text);
}

}  // namespace ledgerly
