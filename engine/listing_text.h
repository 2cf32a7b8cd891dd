// Appending user-visible texts (paths, names, labels) to the listing.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace ledgerly {

namespace detail {

inline bool IsControl(unsigned char byte) { return byte < 32 || byte == 127; }

}  // namespace detail

// Appends text with every control character (codes 1 to 31 and 127) written as '?', so that a
// name holding a line break cannot split its line. NUL never reaches here: names are cut at it.
// The text is appended whole and mended in place, one pass the compiler makes branch-free.
inline void AppendListingText(std::string& out, std::string_view text) {
  const std::size_t at = out.size();
  out.append(text);
  for (char& c : std::span(out.data() + at, text.size())) {
    c = detail::IsControl(static_cast<unsigned char>(c)) ? '?' : c;
  }
}

}  // namespace ledgerly
