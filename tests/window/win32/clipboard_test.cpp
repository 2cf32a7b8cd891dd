#include <gtest/gtest.h>

#include <string>

#include "window/win32/clipboard.h"
#include "tests/window/win32/clipboard_text.h"

namespace ledgerly {
namespace {

using testing::ReadClipboardText;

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

  ASSERT_TRUE(clipboard.PutText(""));
  EXPECT_EQ(ReadClipboardText(), "");
}

}  // namespace
}  // namespace ledgerly
