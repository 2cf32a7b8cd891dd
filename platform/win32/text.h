// Texts at the boundary of the Win32 backend: UTF-8 inside, UTF-16 for the system's W functions,
// paths in the form the system takes however long they are, and the system's reasons.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <system_error>

namespace ledgerly::win32 {

// Bytes that are not UTF-8 become U+FFFD.
std::wstring Wide(std::string_view utf8);
// Unpaired surrogates become U+FFFD.
std::string Utf8(std::wstring_view wide);
// The same into out, whose room is kept for the next call.
void Utf8Into(std::wstring_view wide, std::string& out);

// The path as the system's calls take it: a path of MAX_PATH characters or more in the long
// form ("\\?\C:\...", "\\?\UNC\server\..." for a share), which lifts the length limit; a
// shorter one as it is.
std::wstring SystemPath(std::string_view path);
// The path in the long form whatever its length, so that names ending in a dot or a space are
// read as they are rather than trimmed; a path that is neither drive-absolute nor a share, as
// it is.
std::wstring LongFormPath(std::string_view path);
// The path without the long form's prefix, as the user writes it ("C:\...", "\\server\...").
std::wstring UsualPath(std::wstring_view path);

// The system's text for an error code ("The system cannot find the path specified."), without
// the line break that ends it.
std::string SystemMessage(DWORD error);

// The category of the system's error codes (GetLastError's), whose words are SystemMessage's:
// mingw's system_category has short texts of its own.
const std::error_category& SystemCategory();
inline std::error_code SystemError(DWORD error) {
  return {static_cast<int>(error), SystemCategory()};
}

}  // namespace ledgerly::win32
