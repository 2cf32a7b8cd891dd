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

}  // namespace ledgerly::testing
