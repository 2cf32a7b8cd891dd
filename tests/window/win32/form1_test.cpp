/*
 * Drives the real main window with window messages and checks what a user or another program would
 * then see: control positions, fonts, list rows, message texts and the clipboard. The tests build
 * their own Window, which bundles the form with a folder browser answered in advance and a record
 * of the messages shown. A click on Command1 returns only when the run is over, so whatever must
 * happen during a run is queued or hooked before that click. Listings are judged against the
 * output of the list program for the same folders. The clipboard belongs to the whole system, so
 * text left by an earlier test stays there until a run replaces it.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>
#include <shlobj.h>

#include <cstring>

#include "tests/platform/win32/win32_tree.h"
#include "tests/support/listing_text.h"
#include "tests/window/win32/clipboard_text.h"
#include "tests/window/win32/window_support.h"
#include "window/shared/layout_table.h"
#include "window/win32/compact_path.h"

namespace ledgerly {
namespace {

using testing::Comparable;
using testing::kDone;
using testing::kInterrupted;
using testing::ListExeOutput;
using testing::ListingBlocks;
using testing::ProcessQueued;
using testing::ReadClipboardText;
using testing::Win32Tree;
using testing::Window;

// Marks, in an expected rectangle's right edge, a label measured from its caption; the bottom
// given beside it is then not read. The real right edges in the table are positive, so -1 cannot
// be mistaken for one.
constexpr int kSizedToText = -1;

// GetWindowRect answers in screen coordinates. Mapping from a null window takes them as such, and
// the count of 2 converts both corners, the RECT being read as two POINTs. For a control inside a
// panel the result is relative to that panel, not to the form.
RECT InParent(HWND control) {
  RECT rect{};
  GetWindowRect(control, &rect);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// The buffer starts zeroed, so a failed call gives an empty string. A name longer than 63
// characters would be cut.
std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

TEST(Form1Layout, EveryControlHasItsClassCaptionPixelsAndStateAt96Dpi) {
  Window window;
  // The rectangles below are pixels at 96 dpi; at another scale nearly every row would fail for no
  // useful reason, so the test ends here instead.
  ASSERT_EQ(GetDpiForWindow(window.form.Handle()), 96u);
  struct Expected {
    const char* name;
    const wchar_t* className;
    const char* caption;
    RECT rect;  // left, top, right, bottom in the parent; right kSizedToText: the caption's width
    // Compared only for controls of class Button. The push buttons among them have no check state
    // and answer 0, which is why their rows say false.
    bool checked;
    // Frame2 is expected hidden while Command2 is expected shown, so this speaks of each control
    // by itself, not of what the user can see at that moment.
    bool shown;
  };
  // Frame2 and Frame3 have the same rectangle on purpose: one takes the other's place when a run
  // begins and gives it back when the run ends.
  const Expected table[] = {
      {"Label3", L"Static", kNotice, {69, 75, kSizedToText, 0}, false, true},
      {"Frame2", L"LedgerlyPanel", "", {6, 2, 492, 69}, false, false},
      {"Command2", L"Button", "STOP", {396, 12, 461, 33}, false, true},
      {"Label2", L"Static", "Listing Folders", {144, 14, kSizedToText, 0}, false, true},
      {"Label1", L"Static", "", {7, 35, 475, 51}, false, true},
      {"Frame3", L"LedgerlyPanel", "", {6, 2, 492, 69}, false, true},
      {"List1", L"SysListView32", "", {9, 4, 130, 64}, false, true},
      {"Command4", L"Button", "Add Folder", {134, 6, 238, 28}, false, true},
      {"Command5", L"Button", "Delete Selected", {134, 33, 200, 63}, false, true},
      {"CheckSize", L"Button", "Size", {282, 32, 323, 47}, true, true},
      {"Command1", L"Button", "Start", {248, 5, 407, 30}, false, true},
      {"Command3", L"Button", "Quit", {412, 7, 479, 28}, false, true},
      {"Picture1", L"Static", "", {18, 118, 73, 170}, false, false},
      {"CheckPath", L"Button", "Path", {212, 32, 255, 47}, true, true},
      {"CheckDate", L"Button", "Date", {282, 50, 331, 65}, true, true},
      {"CheckByte", L"Button", "Byte", {338, 50, 383, 65}, true, true},
      {"OptionTXT", L"Button", "TXT", {370, 33, 421, 45}, true, true},
      {"OptionCSV", L"Button", "CSV", {420, 33, 471, 45}, false, true},
      {"CheckFree", L"Button", "Free Space", {390, 51, 475, 64}, true, true},
      {"CheckVolume", L"Button", "Volume", {212, 50, 275, 65}, true, true},
  };
  for (const Expected& e : table) {
    SCOPED_TRACE(e.name);
    const HWND control = window.Control(e.name);
    ASSERT_NE(control, nullptr);
    // Window class names ignore case in Windows, so the spelling the system reports may differ
    // from the one used to create the control.
    EXPECT_EQ(_wcsicmp(ClassOf(control).c_str(), e.className), 0) << win32::Utf8(ClassOf(control));
    EXPECT_EQ(window.Text(e.name), e.caption);
    const RECT got = InParent(control);
    EXPECT_EQ(got.left, e.rect.left);
    EXPECT_EQ(got.top, e.rect.top);
    if (e.rect.right == kSizedToText) {
      // The caption must be measured in the control's own font; a fresh device context would
      // measure with its default one. The font object is declared after the context and so is
      // destroyed before it.
      const win32::WindowDeviceContext dc(control);
      const win32::SelectedFont font(
          dc.get(), reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
      const std::wstring caption = win32::Wide(e.caption);
      SIZE size{};
      GetTextExtentPoint32W(dc.get(), caption.c_str(), static_cast<int>(caption.size()), &size);
      EXPECT_EQ(got.right - got.left, size.cx);
      EXPECT_EQ(got.bottom - got.top, size.cy);
    } else {
      EXPECT_EQ(got.right, e.rect.right);
      EXPECT_EQ(got.bottom, e.rect.bottom);
    }
    // The message has this meaning only for buttons, so the answer of other classes is not looked
    // at.
    const LRESULT check = SendMessageW(control, BM_GETCHECK, 0, 0);
    if (ClassOf(control) == L"Button") {
      EXPECT_EQ(check == BST_CHECKED, e.checked);
    }
    EXPECT_EQ(window.Shown(e.name), e.shown);
  }
}

// Walks the siblings of the form and of both panels in window order and asks that their ids rise
// strictly, so a swapped pair or a repeated id fails. Starting from -1 lets a first child with id
// 0 pass.
TEST(Form1Layout, ChildrenGoInTabOrderAndTheOptionButtonsAreOneGroup) {
  Window window;
  // Siblings are in the table's order: the order Tab moves through them.
  for (const HWND parent :
       {window.form.Handle(), window.Control("Frame2"), window.Control("Frame3")}) {
    int last = -1;
    for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
      const int id = GetDlgCtrlID(child);
      EXPECT_GT(id, last);
      last = id;
    }
  }
  const HWND txt = window.Control("OptionTXT");
  const HWND csv = window.Control("OptionCSV");
  const HWND frame = window.Control("Frame3");
  // The two steps form a ring: TXT leads to CSV and CSV back to TXT. A third control counted into
  // the group would turn up in one of them.
  EXPECT_EQ(GetNextDlgGroupItem(frame, txt, FALSE), csv);
  EXPECT_EQ(GetNextDlgGroupItem(frame, csv, FALSE), txt);
  // Choosing CSV by the user's click clears TXT.
  SendMessageW(csv, BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessageW(txt, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessageW(csv, BM_GETCHECK, 0, 0), BST_CHECKED);
}

TEST(Form1Layout, FixedBorderNoMaximizeBoxCentredAndOnlyThePanelAreaVisible) {
  Window window;
  const HWND form = window.form.Handle();
  EXPECT_EQ(window.Text("Label3"), kNotice);
  wchar_t title[64] = {};
  GetWindowTextW(form, title, 64);
  EXPECT_EQ(win32::Utf8(title), "Ledgerly Ver 2.7");
  const LONG_PTR style = GetWindowLongPtrW(form, GWL_STYLE);
  EXPECT_EQ(style & WS_THICKFRAME, 0);
  EXPECT_EQ(style & WS_MAXIMIZEBOX, 0);
  EXPECT_NE(style & WS_MINIMIZEBOX, 0);
  RECT client{};
  GetClientRect(form, &client);
  EXPECT_EQ(client.right, 500);
  RECT outer{};
  GetWindowRect(form, &outer);
  RECT notice = InParent(window.Control("Label3"));
  EXPECT_LE(notice.bottom, client.bottom);
  // The outer height less the client height is the caption and borders; adding the notice's bottom
  // edge gives the height at which the client area ends just below the notice. With 39 of borders
  // and a bottom at 90 the window must be 129 high; with 20 the sum is 110 and the minimum of 116
  // applies. The L suffix matches the LONG fields, as std::max needs both arguments of one type.
  EXPECT_EQ(std::max(116L, outer.bottom - outer.top - client.bottom + notice.bottom),
            outer.bottom - outer.top);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(form, MONITOR_DEFAULTTOPRIMARY), &monitor));
  const RECT& area = monitor.rcWork;
  // Sums of opposite edges compare the centres doubled, without halving. A difference of 1 is the
  // half pixel left by an odd remainder: a window 507 wide in an area from 0 to 1920 may run from
  // 706 to 1213, a sum of 1919 against 1920.
  EXPECT_LE(std::abs((outer.left + outer.right) - (area.left + area.right)), 1);
  EXPECT_LE(std::abs((outer.top + outer.bottom) - (area.top + area.bottom)), 1);
}

TEST(Form1Layout, ThePhaseLabelIsBoldInTheJapaneseFaceTheOthersInItsPlainFace) {
  Window window;
  for (const auto& [name, weight, height] :
       {std::tuple{"Label2", FW_BOLD, -14}, std::tuple{"Label1", FW_NORMAL, -12}}) {
    SCOPED_TRACE(name);
    LOGFONTW font{};
    ASSERT_NE(
        GetObjectW(reinterpret_cast<HFONT>(SendMessageW(window.Control(name), WM_GETFONT, 0, 0)),
                   sizeof font, &font),
        0);
    // GetObject returns the logical font as it was requested, so this holds even where the system
    // lacks the face and draws with another.
    EXPECT_EQ(win32::Utf8(font.lfFaceName), "ＭＳ Ｐゴシック");
    EXPECT_EQ(font.lfWeight, weight);
    // A negative height asks for the character height without the internal leading; a positive one
    // would mean the whole cell and give smaller letters.
    EXPECT_EQ(font.lfHeight, height);
  }
}

// Sends the message by hand, as no second screen can be counted on. The expected values come from
// the program's own table and conversion, so this checks that the form applies them again at 144
// dpi; the pixel numbers themselves are pinned by the 96 dpi test.
TEST(Form1Layout, AMoveToAScreenOfAnotherDpiScalesTheTableAndTheFonts) {
  Window window;
  const HWND form = window.form.Handle();
  RECT suggested{100, 100, 100 + 760, 100 + 180};
  SendMessageW(form, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
  for (const ControlLayout& layout : ControlTable()) {
    // Labels sized to their caption are skipped: their size follows the font, not the table.
    if (layout.sizedToText) continue;
    SCOPED_TRACE(layout.name);
    const RECT got = InParent(window.Control(layout.name));
    EXPECT_EQ(got.left, TwipsToPixels(layout.left, 144));
    EXPECT_EQ(got.top, TwipsToPixels(layout.top, 144));
    // Width and height are converted by themselves, not as the difference of two converted edges,
    // which rounding could leave a pixel apart.
    EXPECT_EQ(got.right - got.left, TwipsToPixels(layout.width, 144));
    EXPECT_EQ(got.bottom - got.top, TwipsToPixels(layout.height, 144));
  }
  LOGFONTW font{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(window.Control("Label1"), WM_GETFONT, 0, 0)),
             sizeof font, &font);
  // The 96 dpi height of -12 times 144/96.
  EXPECT_EQ(font.lfHeight, -18);
  // The window takes the size the system suggests for the new screen.
  RECT outer{};
  GetWindowRect(form, &outer);
  EXPECT_EQ(outer.right - outer.left, 760);
}

TEST(AddFolder, AsksTheBrowserAndEndsTheFolderWithTheSeparator) {
  struct Case {
    // Empty stands for a cancelled dialog, which must leave the list as it was.
    std::optional<std::wstring> chosen;
    std::vector<std::string> listed;
  };
  const Case cases[] = {
      {L"C:\\data", {"C:\\data\\"}},
      {L"C:\\data\\", {"C:\\data\\"}},
      {L"C:\\", {"C:\\"}},
      {L"C:\\写真", {"C:\\写真\\"}},  // short enough for its row to show it whole
      {std::nullopt, {}},             // cancelled
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen ? win32::Utf8(*c.chosen) : "cancelled");
    Window window;
    window.browser.answers.push_back(c.chosen);
    window.Click("Command4");
    // The dialog must be owned by the form, so that it stays in front of it.
    EXPECT_EQ(window.browser.owner, window.form.Handle());
    EXPECT_EQ(window.browser.title, L"フォルダを選択してください");
    // Entries are the folders as stored, Rows the text the list displays; the two may differ, so
    // both are checked.
    EXPECT_EQ(window.form.Entries(), c.listed);
    EXPECT_EQ(window.Rows(), c.listed);
  }
}

TEST(FolderList, KeepsEntriesInAlphabeticalOrderWithDuplicates) {
  Window window;
  for (const char* folder : {"C:\\x\\b", "C:\\x\\B", "C:\\x\\a2", "C:\\x\\a", "C:\\x\\A",
                             "C:\\x\\a b", "C:\\x\\a", "C:\\x\\a\\c", "C:\\x\\_"})
    window.Add(folder);
  // Not byte order: the underscore comes before the letters, and the backslash before space and
  // digits, so a folder's subfolder "a\c" follows it directly, ahead of "a b" and "a2". Case
  // decides only between otherwise equal names, capital first. The folder added twice is there
  // twice.
  const std::vector<std::string> expected = {"C:\\x\\_\\",  "C:\\x\\A\\",    "C:\\x\\a\\",
                                             "C:\\x\\a\\",  "C:\\x\\a\\c\\", "C:\\x\\a b\\",
                                             "C:\\x\\a2\\", "C:\\x\\B\\",    "C:\\x\\b\\"};
  EXPECT_EQ(window.form.Entries(), expected);
  EXPECT_EQ(window.Rows(), expected);
}

TEST(FolderList, ShowsControlCharactersInANameAsQuestionMarks) {
  Window window;
  window.Add("C:\\a\tb");
  // The stored entry keeps the tab, since a changed name would point to another folder; only the
  // displayed row replaces it.
  EXPECT_EQ(window.form.Entries(), std::vector<std::string>{"C:\\a\tb\\"});
  EXPECT_EQ(window.Rows(), std::vector<std::string>{"C:\\a?b\\"});
}

TEST(DeleteSelected, RemovesEveryTickedEntryNeighboursIncluded) {
  Window window;
  for (const char* folder : {"C:\\a", "C:\\b", "C:\\c", "C:\\d", "C:\\e"}) window.Add(folder);
  // Rows 1 and 2 are neighbours: if row 1 were removed and the walk went on to row 2, it would
  // find "d" there and "c" would survive. Row 4 covers the end of the list.
  for (int row : {1, 2, 4}) window.Tick(row);
  window.Click("Command5");
  EXPECT_EQ(window.form.Entries(), (std::vector<std::string>{"C:\\a\\", "C:\\d\\"}));
  EXPECT_EQ(window.Rows(), (std::vector<std::string>{"C:\\a\\", "C:\\d\\"}));
}

// A drop as the shell hands it to the list: wide paths after a DROPFILES header.
HDROP DropOf(const std::vector<std::string>& paths) {
  std::wstring names;
  for (const std::string& path : paths) names += win32::Wide(path) + L'\0';
  // A null ends each path and one more ends the list: "a" and "b" become five wide characters, 10
  // bytes after a header of 20.
  names += L'\0';
  const std::size_t bytes = sizeof(DROPFILES) + names.size() * sizeof(wchar_t);
  // GHND zero-fills the block, so the drop point and the other header fields not set below are 0.
  const HGLOBAL memory = GlobalAlloc(GHND, bytes);
  auto* header = static_cast<DROPFILES*>(GlobalLock(memory));
  header->pFiles = sizeof(DROPFILES);
  header->fWide = TRUE;
  // The cast to char* makes the offset count in bytes; added to the header pointer itself it would
  // count whole headers.
  std::memcpy(reinterpret_cast<char*>(header) + sizeof(DROPFILES), names.data(),
              names.size() * sizeof(wchar_t));
  GlobalUnlock(memory);
  return static_cast<HDROP>(memory);
}

// The folders arrive as b, file, a: the file in the middle must not end the reading of the drop,
// and the entries must still come out sorted.
TEST(Drop, AddsTheDroppedFoldersAndIgnoresFiles) {
  Win32Tree tree;
  tree.Dir("b");
  tree.Dir("a");
  tree.File("file.txt", "x");
  Window window;
  // The list frees the drop, as a window that takes one does.
  SendMessageW(
      window.Control("List1"), WM_DROPFILES,
      reinterpret_cast<WPARAM>(DropOf({tree.Path("b"), tree.Path("file.txt"), tree.Path("a")})), 0);
  EXPECT_EQ(window.form.Entries(),
            (std::vector<std::string>{tree.Path("a") + "\\", tree.Path("b") + "\\"}));
}

// A small tree with the names that tend to go wrong: nesting, spaces, Japanese, quotes.
void FillTree(Win32Tree& tree) {
  tree.File("x\\top.txt", "hello");
  tree.File("x\\a\\b\\deep.bin", std::string(5000, 'x'));
  tree.File("x\\a2\\日本語の名前.txt", "x");
  tree.File("x\\B\\space name.csv");
  tree.File("x\\B\\say 'hi' & more.txt", "hi");
  tree.Dir("x\\empty");
  // The capital matters: byte order would put "Y" before "x", while the list, which ignores case,
  // shows "x" first.
  tree.File("Y\\only.txt", "y");
}

TEST(Start, PutsOnTheClipboardWhatLedgerlyListExeWritesForTheShownOrder) {
  struct Case {
    const char* name;
    // Sets the options in the window; the switches beside it must ask the list program for the
    // same thing, or the two listings cannot agree.
    std::function<void(Window&)> set;
    std::vector<std::string> switches;
  };
  const Case cases[] = {
      {"defaults", [](Window&) {}, {}},
      {"csv",
       [](Window& w) {
         SendMessageW(w.Control("OptionCSV"), BM_CLICK, 0, 0);
         w.SetChecked("CheckDate", false);
         w.SetChecked("CheckFree", false);
       },
       {"--csv", "--no-date", "--no-free"}},
      {"switches off",
       [](Window& w) {
         for (const char* box : {"CheckPath", "CheckSize", "CheckByte", "CheckVolume"})
           w.SetChecked(box, false);
       },
       {"--no-path", "--no-size", "--no-byte", "--no-volume"}},
  };
  Win32Tree tree;
  FillTree(tree);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Window window;
    // Added in reverse: the list shows "x" before "Y", and Start must take that order.
    window.Add(tree.Path("Y"));
    window.Add(tree.Path("x"));
    const std::vector<std::string> shown = window.form.Entries();
    ASSERT_EQ(shown, (std::vector<std::string>{tree.Entry() + "x\\", tree.Entry() + "Y\\"}));
    c.set(window);
    bool progress_shown = false;
    // Runs while the closing message is up, the one moment to see that the progress panel is still
    // there; the options panel returns only after the message.
    window.messages.whileShown = [&] {
      progress_shown = window.Shown("Frame2") && !window.Shown("Frame3");
    };
    window.Click("Command1");
    EXPECT_EQ(window.messages.Texts(), std::vector<std::string>{kDone});
    EXPECT_TRUE(progress_shown);
    std::vector<std::string> arguments = c.switches;
    arguments.insert(arguments.end(), shown.begin(), shown.end());
    const std::string expected = ListExeOutput(arguments);
    // Keeps the comparison from passing on two empty or failed listings.
    ASSERT_NE(expected.find("日本語の名前"), std::string::npos);
    EXPECT_EQ(Comparable(ReadClipboardText()), Comparable(expected));
    EXPECT_TRUE(window.Shown("Frame3"));
    EXPECT_FALSE(window.Shown("Frame2"));
  }
}

TEST(Start, WithAnEmptyListPutsAnEmptyTextAndStillTells) {
  Window window;
  // Known text planted first, so the empty text found afterwards must come from the run.
  // ReadClipboardText tells an empty text from a clipboard without any, which would read "(no
  // text)".
  Win32Clipboard().PutText("earlier");
  window.Click("Command1");
  ASSERT_EQ(window.messages.seen.size(), 1u);
  EXPECT_EQ(window.messages.seen[0].title, L"Ledgerly");
  EXPECT_EQ(window.messages.seen[0].text, kDone);
  EXPECT_EQ(window.messages.seen[0].owner, window.form.Handle());
  EXPECT_EQ(ReadClipboardText(), "");
  EXPECT_TRUE(window.Shown("Frame3"));
  EXPECT_FALSE(window.Shown("Frame2"));
  EXPECT_EQ(window.Text("Label1"), "");
}

TEST(Start, LeavesTheLastPhaseAndTheLastFolderShortenedToFit) {
  Win32Tree tree;
  const std::string deep = "a-long-folder-name-for-the-label\\" + std::string(8, 'n') + "\\";
  std::string path = "top\\";
  // Four rounds of 42 characters after "top\" make 172, far too wide for the label.
  for (int i = 0; i < 4; ++i) path += deep;
  tree.File(path + "file.txt");
  // Sorts ahead of "a-long...", so the walk ends in the deep branch and its last folder stays on
  // the label.
  tree.Dir("top\\0-first");
  Window window;
  window.Add(tree.Path("top"));
  EXPECT_EQ(window.Text("Label1"), "");
  window.Click("Command1");

  EXPECT_EQ(window.Text("Label2"), "Send Data to Clipboard");
  // The deepest folder is the last one listed.
  const std::string folder = window.Text("Label1");
  EXPECT_NE(folder, tree.Entry() + path);
  EXPECT_NE(folder.find("..."), std::string::npos) << folder;
  EXPECT_TRUE(folder.ends_with("\\nnnnnnnn\\")) << folder;
  const HWND label = window.Control("Label1");
  RECT shown{};
  GetClientRect(label, &shown);
  const win32::WindowDeviceContext dc(label);
  const win32::SelectedFont font(dc.get(),
                                 reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
  SIZE size{};
  const std::wstring wide = win32::Wide(folder);
  GetTextExtentPoint32W(dc.get(), wide.c_str(), static_cast<int>(wide.size()), &size);
  // The path may fill nine tenths of the label, rounded: at the 96 dpi width of 468 that is 421
  // pixels.
  EXPECT_LE(size.cx, static_cast<int>(shown.right * 0.9 + 0.5));
}

// Two entries, the first with folders enough for a stop to land inside its walk; every pump
// request processes messages, so that a queued click is handled at the run's first yield.
void AddTwoEntries(Win32Tree& tree, Window& window) {
  for (int i = 0; i < 5; ++i) tree.File("a\\sub" + std::to_string(i) + "\\f.txt");
  tree.File("b\\g.txt");
  window.PumpEveryRequest();
  window.Add(tree.Path("a"));
  window.Add(tree.Path("b"));
}

TEST(Stop, EndsTheEntryInProgressAndTheNextEntryIsListedInFull) {
  Win32Tree tree;
  Window window;
  AddTwoEntries(tree, window);
  // Queued before the run because the click on Command1 does not return until the run has ended.
  window.QueueClick("Command2");
  window.Click("Command1");

  EXPECT_EQ(window.messages.Texts(), (std::vector<std::string>{kInterrupted, kDone}));
  const std::vector<std::string> blocks = ListingBlocks(ReadClipboardText());
  const std::vector<std::string> second = ListingBlocks(ListExeOutput({tree.Entry() + "b\\"}));
  ASSERT_EQ(blocks.size(), 2u);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(Comparable(blocks[1]), Comparable(second[0]));
  // The first block has its volume heading but no file: the stop came after the heading was
  // written and before any subfolder's files were.
  EXPECT_EQ(blocks[0].find("f.txt"), std::string::npos);
  EXPECT_NE(blocks[0].find("Volume Name : "), std::string::npos);
}

TEST(Stop, ClicksQueuedAsTheRunEndsDoNotReachTheOptionsPanel) {
  Window window;
  // Clicks the user made on the progress panel while the closing message came up: once the
  // panels change they would land on Quit, which lies beneath STOP.
  window.messages.whileShown = [&] {
    const HWND quit = window.Control("Command3");
    // Posted, not sent, so the clicks wait in the queue as real ones would. The point (5, 5) lies
    // inside the button.
    PostMessageW(quit, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    PostMessageW(quit, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  };
  window.Click("Command1");
  // Handles whatever the run left in the queue; a click that got through to Quit would close the
  // form here and leave a null handle.
  ProcessQueued();
  EXPECT_NE(window.form.Handle(), nullptr);
  EXPECT_TRUE(window.Shown("Frame3"));
}

// Tells whether the window was hidden while its run still went on.
class HiddenWhileRunning {
 public:
  // The hook covers only the current thread, so the object must be created on the thread that owns
  // the window.
  explicit HiddenWhileRunning(const win32::Form1& form)
      : hook_(SetWindowsHookExW(WH_CALLWNDPROC, Watch, nullptr, GetCurrentThreadId())) {
    watched_ = &form;
    seen_ = false;
  }
  ~HiddenWhileRunning() {
    UnhookWindowsHookEx(hook_);
    watched_ = nullptr;
  }
  // A copy would remove the same hook a second time.
  HiddenWhileRunning(const HiddenWhileRunning&) = delete;
  HiddenWhileRunning& operator=(const HiddenWhileRunning&) = delete;

  bool Seen() const { return seen_; }

 private:
  // Called before the window procedure gets a sent message, so Running still tells the state at
  // the moment of hiding. The code and the null pointer are tested before anything is read through
  // them.
  static LRESULT CALLBACK Watch(int code, WPARAM wparam, LPARAM lparam) {
    const auto* message = reinterpret_cast<const CWPSTRUCT*>(lparam);
    if (code == HC_ACTION && watched_ != nullptr && message->hwnd == watched_->Handle() &&
        message->message == WM_SHOWWINDOW && message->wParam == FALSE && watched_->Running()) {
      seen_ = true;
    }
    return CallNextHookEx(nullptr, code, wparam, lparam);
  }

  // Static because a hook procedure receives no pointer of its own; hence only one of these
  // objects may live at a time.
  static inline const win32::Form1* watched_ = nullptr;
  static inline bool seen_ = false;
  HHOOK hook_;
};

TEST(Close, DuringARunEndsTheRunQuietlyAndThenTheWindow) {
  Win32Tree tree;
  Window window;
  AddTwoEntries(tree, window);
  Win32Clipboard().PutText("earlier");
  // Hiding a window that is not visible sends no WM_SHOWWINDOW, so the form must be on screen for
  // the hook to notice. This way of showing it leaves the focus where it was.
  ShowWindow(window.form.Handle(), SW_SHOWNOACTIVATE);
  const HiddenWhileRunning hidden(window.form);
  // Both handled at the run's first yield: the close box, then a click on Quit, which the run
  // must not let through while it goes on.
  PostMessageW(window.form.Handle(), WM_CLOSE, 0, 0);
  window.QueueClick("Command3");
  window.Click("Command1");

  // Gone at once, though the run may still wait for a reading to return.
  EXPECT_TRUE(hidden.Seen());
  EXPECT_EQ(window.form.Handle(), nullptr);
  EXPECT_FALSE(window.form.Running());
  EXPECT_TRUE(window.messages.seen.empty());
  // The ended run still replaces the clipboard's text, but with no volume heading in it.
  EXPECT_NE(ReadClipboardText(), "earlier");
  EXPECT_EQ(ReadClipboardText().find("Volume Name"), std::string::npos);
}

TEST(Quit, EndsTheWindowFromIdleAsTheCloseBoxDoes) {
  for (const bool quit : {true, false}) {
    SCOPED_TRACE(quit ? "Quit" : "close box");
    Window window;
    if (quit)
      window.Click("Command3");
    else
      SendMessageW(window.form.Handle(), WM_CLOSE, 0, 0);
    EXPECT_EQ(window.form.Handle(), nullptr);
  }
}

TEST(CompactPath, FitsTheWidthKeepsTheLastComponentAndLeavesAShortPathAlone) {
  Window window;
  const HWND label = window.Control("Label1");
  const win32::WindowDeviceContext dc(label);
  const win32::SelectedFont font(dc.get(),
                                 reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
  // Measures in the same context and font that CompactPath is given, so both judge the width
  // alike.
  const auto width_of = [&](const std::wstring& text) {
    SIZE size{};
    GetTextExtentPoint32W(dc.get(), text.c_str(), static_cast<int>(text.size()), &size);
    return static_cast<int>(size.cx);
  };
  const std::wstring long_path =
      L"C:\\Projects\\ledgerly\\archive\\2023\\quarterly-reports-for-the-board\\写真 & 夏休み\\"
      L"december.csv";
  struct Case {
    std::wstring text;
    int width;
  };
  const Case cases[] = {
      {L"C:\\data\\", 400},
      {L"C:\\a & b\\", 400},
      {long_path, 200},
      {long_path, 120},
      {long_path.substr(0, long_path.rfind(L'\\') + 1), 150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(win32::Utf8(c.text) + " in " + std::to_string(c.width));
    const std::wstring got = win32::CompactPath(c.text, c.width, 16, dc.get());
    // Whether a text fits is measured, not written in the table, as it depends on the font the
    // machine really uses. One that fits must come back unchanged, a single "&" included.
    if (width_of(c.text) <= c.width) {
      EXPECT_EQ(got, c.text);
      continue;
    }
    EXPECT_LE(width_of(got), c.width);
    EXPECT_LT(got.size(), c.text.size());
    EXPECT_NE(got.find(L"..."), std::wstring::npos);
    // The search starts one before the last character, so a closing backslash is not taken for the
    // start of the component: "C:\data\" has 8 characters, the search from index 6 finds index 2,
    // and the part kept is "\data\".
    const std::wstring last = c.text.substr(c.text.rfind(L'\\', c.text.size() - 2));
    EXPECT_TRUE(got.ends_with(last)) << win32::Utf8(got);
  }
}

}  // namespace
}  // namespace ledgerly
