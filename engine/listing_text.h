// Appending user-visible texts (paths, names, labels) to the listing.
#pragma once

#include <string>
#include <string_view>

namespace ledgerly {

// Appends text with every control character (codes 1 to 31 and 127) written as '?', so that a
// name holding a line break cannot split its line. NUL never reaches here: names are cut at it.
inline void AppendListingText(std::string& out, std::string_view text) {
  const auto is_control = [](unsigned char c) { return c < 32 || c == 127; };
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (is_control(static_cast<unsigned char>(text[i]))) {
      out.append(text, start, i - start);
      out.push_back('?');
      start = i + 1;
    }
  }
  out.append(text, start, std::string_view::npos);
}

}  // namespace ledgerly
