// Shortens a path with the system's path ellipsis so that it fits one row of a label.
#pragma once

#include <windows.h>

#include <string>

namespace ledgerly::win32 {

// Gives text as the system fits it into width x height pixels when drawn on surface with its
// selected font: inner components replaced by "..." where it is too wide, unchanged where it
// fits. The last component stays, a trailing separator with it. Ampersands are text, not
// mnemonics.
std::wstring CompactPath(const std::wstring& text, int width, int height, HDC surface);

// As CompactPath, and where even "..." and the last component are too wide, "..." and as much
// of the text's end as fits: the end of the name stays in view. Empty when not even "..."
// fits.
std::wstring CompactPathKeepingEnd(const std::wstring& text, int width, int height, HDC surface);

}  // namespace ledgerly::win32
