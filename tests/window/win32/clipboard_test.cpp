#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <stop_token>
#include <string>
#include <thread>

#include "tests/window/win32/clipboard_text.h"
#include "window/win32/clipboard.h"
#include "window/win32/handles.h"

namespace ledgerly {
namespace {

using testing::ReadClipboardText;

// Another program's put: the clipboard opened without a window, emptied and given a text.
void PutAsAnotherProgram(const std::string& text) {
  const std::wstring wide = win32::Wide(text);
  win32::UniqueGlobal memory(GlobalAlloc(GMEM_MOVEABLE, (wide.size() + 1) * sizeof(wchar_t)));
  ASSERT_TRUE(memory);
  auto* at = static_cast<wchar_t*>(GlobalLock(memory.get()));
  ASSERT_NE(at, nullptr);
  wcscpy_s(at, wide.size() + 1, wide.c_str());
  GlobalUnlock(memory.get());
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  if (SetClipboardData(CF_UNICODETEXT, memory.get()) != nullptr)
    static_cast<void>(memory.release());
  CloseClipboard();
  ASSERT_FALSE(memory) << "the other program's text was refused";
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

  ASSERT_TRUE(clipboard.PutText(""));
  EXPECT_EQ(ReadClipboardText(), "");
}

// Slices of a few bytes, so that slices end inside and between characters' lines alike; the
// text prepared on a thread of its own is the whole text's own conversion.
TEST(Win32Clipboard, ATextPreparedInSlicesOnAThreadOfItsOwnIsTheWholeTextConverted) {
  const std::string listing =
      "\r\n\xEF\xBB\xBFVolume Name : DATA\r\n\xEF\xBB\xBF\r\n"
      "データ\\日本語.txt\r\nemoji 😀.txt\r\n"
      "broken \xE3\x81\n\xF0\x9F\r\n\xFF\xFE\r\nend \xE2\x82";
  for (const std::size_t sliceBytes : {1u, 2u, 5u, 64u}) {
    SCOPED_TRACE(sliceBytes);
    Win32Clipboard clipboard(sliceBytes);
    std::unique_ptr<Clipboard::Prepared> prepared;
    std::thread([&] { prepared = clipboard.Prepare(listing, std::stop_token()); }).join();
    ASSERT_TRUE(clipboard.Put(std::move(prepared)));
    EXPECT_EQ(ReadClipboardText(), win32::Utf8(win32::Wide(listing)));
  }
}

// The system is given the listing only when a program asks for it, or when the clipboard that
// put it goes: then only if no other program has put its own text since.
TEST(Win32Clipboard, ALastListingOutlivesTheClipboardThatPutItButNeverAnotherProgramsText) {
  const std::string listing = "\r\nVolume Name : DATA\r\n\r\nデータ\\日本語.txt\r\n";
  {
    Win32Clipboard clipboard;
    ASSERT_TRUE(clipboard.PutText(listing));
  }
  EXPECT_EQ(ReadClipboardText(), listing);

  {
    Win32Clipboard clipboard;
    ASSERT_TRUE(clipboard.PutText(listing));
    PutAsAnotherProgram("another program's");
  }
  EXPECT_EQ(ReadClipboardText(), "another program's");

  {
    Win32Clipboard clipboard;
    ASSERT_TRUE(clipboard.PutText("earlier"));
    clipboard.Clear();
  }
  EXPECT_EQ(ReadClipboardText(), "(no text)");
}

// Listings of a few slices of the release each: those let go are given back on threads of their
// own, one still under way when the next goes, and never the one the clipboard holds or has
// handed over.
TEST(Win32Clipboard, ListingsLetGoWhileOthersArePutLeaveThoseHeldWhole) {
  std::string line(79, 'x');
  line += "\r\n";
  std::string big;
  for (int i = 0; i < 150'000; ++i) big += line;
  Win32Clipboard clipboard;
  for (const char* const last : {"first", "second", "third"}) {
    SCOPED_TRACE(last);
    const std::string listing = big + last;
    ASSERT_TRUE(clipboard.PutText(listing));
    clipboard.Clear();
    ASSERT_TRUE(clipboard.PutText(listing));
    EXPECT_TRUE(ReadClipboardText() == listing) << "the listing put did not come back whole";
  }
  clipboard.Clear();
  EXPECT_EQ(ReadClipboardText(), "(no text)");
  ASSERT_TRUE(clipboard.PutText(big));
  EXPECT_TRUE(ReadClipboardText() == big) << "the last listing did not come back whole";
}

TEST(Win32Clipboard, APreparingThatWasStoppedGivesNothingAndPutsNothing) {
  Win32Clipboard clipboard(4);
  ASSERT_TRUE(clipboard.PutText("earlier"));
  std::stop_source stop;
  stop.request_stop();
  std::unique_ptr<Clipboard::Prepared> prepared;
  std::thread([&] { prepared = clipboard.Prepare("a\r\nlisting\r\n", stop.get_token()); }).join();
  EXPECT_EQ(prepared, nullptr);
  EXPECT_FALSE(clipboard.Put(std::move(prepared)));
  EXPECT_EQ(ReadClipboardText(), "earlier");
}

}  // namespace
}  // namespace ledgerly
