/*
 * Puts a text on the real Windows clipboard and reads it back through plain Win32 calls instead of
 * the class under test, then does the same after clearing and for an empty text.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/win32_clipboard.h"
#include "platform/win32_text.h"

namespace ledgerly {
namespace {

// What another Windows program reads from the clipboard as text.
std::string ReadClipboardText() {
  std::string text;
  if (!OpenClipboard(nullptr)) return "(cannot open)";
  // The handle stays the clipboard's own: it is only locked for reading and must not be freed
  // here.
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

TEST(Win32Clipboard, TextComesBackExactlyAndClearEmptiesIt) {
  Win32Clipboard clipboard;
  const std::string listing =
      "\r\nDate and Time : 12/22/2026 10:20:30 AM\r\nVolume Name : DATA\r\n\r\n"
      "2005/07/27 16:04:48          12 : データ\\日本語.txt\r\n"
      "2005/07/27 16:04:48           0 : emoji 😀.txt\r\n";
  ASSERT_TRUE(clipboard.PutText(listing));
  EXPECT_EQ(ReadClipboardText(), listing);

  clipboard.Clear();
  EXPECT_EQ(ReadClipboardText(), "(no text)");

  // An empty text still counts as text, so reading it differs from reading after Clear.
  ASSERT_TRUE(clipboard.PutText(""));
  EXPECT_EQ(ReadClipboardText(), "");
}

}  // namespace
}  // namespace ledgerly
