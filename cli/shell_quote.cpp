#include "cli/shell_quote.h"

#include <cstddef>
#include <string_view>
#include <utility>

namespace ledgerly::cli {

namespace {

// The length of the UTF-8 sequence at the start of text and its code point; a length of 0
// when the bytes there are no UTF-8 (a stray byte, a short, overlong or surrogate sequence).
struct Decoded {
  std::size_t length;
  char32_t code;
};

Decoded DecodeUtf8(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {1, lead};
  std::size_t length = 0;
  char32_t code = 0;
  char32_t least = 0;
  if ((lead & 0xe0) == 0xc0) {
    length = 2, code = lead & 0x1f, least = 0x80;
  } else if ((lead & 0xf0) == 0xe0) {
    length = 3, code = lead & 0x0f, least = 0x800;
  } else if ((lead & 0xf8) == 0xf0) {
    length = 4, code = lead & 0x07, least = 0x10000;
  } else {
    return {0, 0};
  }
  if (text.size() < length) return {0, 0};
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xc0) != 0x80) return {0, 0};
    code = (code << 6) | (byte(i) & 0x3f);
  }
  if (code < least || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return {0, 0};
  return {length, code};
}

// The C0 and C1 controls, DEL, and the line and paragraph separators, which break a line.
bool IsControl(char32_t code) {
  return code < 0x20 || (code >= 0x7f && code < 0xa0) || code == 0x2028 || code == 0x2029;
}

// Characters that mean the same inside double quotes as outside any: GNU quotes a name with a
// single quote in double quotes only when all its other characters are of these.
bool PlainInDoubleQuotes(char32_t code, std::size_t at) {
  if (code >= 0x80) return !IsControl(code);
  if ((code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9'))
    return true;
  if (std::u32string_view(U"%+,-./:]_@ '").find(code) != std::u32string_view::npos) return true;
  // A leading '#' or '~' is quoted for what it would mean at a word's start.
  return at == 0 && (code == '#' || code == '~');
}

// Each name's characters, or the single byte where there is no UTF-8 character.
template <typename Visit>
void ForEachCharacter(std::string_view name, Visit visit) {
  for (std::size_t at = 0; at < name.size();) {
    const Decoded decoded = DecodeUtf8(name.substr(at));
    const std::size_t length = decoded.length == 0 ? 1 : decoded.length;
    visit(name.substr(at, length), decoded.length == 0, decoded.code, at);
    at += length;
  }
}

bool TakesDoubleQuotes(std::string_view name) {
  bool quote = false;
  bool plain = true;
  ForEachCharacter(name, [&](std::string_view, bool invalid, char32_t code, std::size_t at) {
    quote = quote || (!invalid && code == '\'');
    plain = plain && !invalid && PlainInDoubleQuotes(code, at);
  });
  return quote && plain;
}

void AppendEscape(std::string& out, unsigned char byte) {
  static constexpr std::pair<unsigned char, char> kLetters[] = {
      {'\a', 'a'}, {'\b', 'b'}, {'\f', 'f'}, {'\n', 'n'}, {'\r', 'r'}, {'\t', 't'}, {'\v', 'v'}};
  out += '\\';
  for (const auto& [control, letter] : kLetters) {
    if (control == byte) {
      out += letter;
      return;
    }
  }
  out += static_cast<char>('0' + (byte >> 6));
  out += static_cast<char>('0' + ((byte >> 3) & 7));
  out += static_cast<char>('0' + (byte & 7));
}

}  // namespace

std::string ShellQuoted(std::string_view name) {
  if (TakesDoubleQuotes(name)) return '"' + std::string(name) + '"';
  std::string out = "'";
  bool escaping = false;  // inside a $'...' run
  ForEachCharacter(name, [&](std::string_view bytes, bool invalid, char32_t code, std::size_t) {
    if (invalid || IsControl(code)) {
      if (!escaping) out += "'$'";
      escaping = true;
      for (const char byte : bytes) AppendEscape(out, static_cast<unsigned char>(byte));
      return;
    }
    if (code == '\'') {
      out += "'\\''";
      escaping = false;
      return;
    }
    if (escaping) out += "''";
    escaping = false;
    out += bytes;
  });
  out += '\'';
  return out;
}

}  // namespace ledgerly::cli
