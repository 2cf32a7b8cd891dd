// What another Windows program reads from the clipboard as text.
#pragma once

#include <windows.h>

#include <string>

#include "platform/win32/text.h"

namespace ledgerly::testing {

// The clipboard's CF_UNICODETEXT as UTF-8; "(no text)" when it holds none.
inline std::string ReadClipboardText() {
  std::string text;
  if (!OpenClipboard(nullptr)) return "(cannot open)";
  if (const HANDLE data = GetClipboardData(CF_UNICODETEXT); data != nullptr) {
    if (const auto* wide = static_cast<const wchar_t*>(GlobalLock(data)); wide != nullptr) {
      text = win32::Utf8(wide);
      GlobalUnlock(data);
    }
  } else {
    text = "(no text)";
  }
  CloseClipboard();
  return text;
}

}  // namespace ledgerly::testing
