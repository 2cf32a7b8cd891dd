// Drives ledgerly.exe through its controls, as a user's clicks would, from a second program:
// every control is found by its class and caption, never by its place on the screen, and every
// wait is for a condition, with a long deadline.
//   drive_window add FOLDER       Add Folder, the folder typed into the browser, accepted
//   drive_window start [OUT_FILE] Start; once the closing message is up, the clipboard's text
//                                 into OUT_FILE (UTF-8, as read), the message left up; without
//                                 OUT_FILE the clipboard is left unread
//   drive_window move-message     puts the message below the window, which it would cover
//   drive_window dismiss [OUT_FILE]   the message's text into OUT_FILE (UTF-8) when given,
//                                 then OK on it; waits until the options panel is back and
//                                 prints when the message went and when the panel was back
//   drive_window answer OUT_FILE  the message's text into OUT_FILE (UTF-8), then OK on it;
//                                 waits until that message is gone
//   drive_window click CAPTION    the window's button of that caption, clicked; waits for
//                                 nothing that follows
//   drive_window quit             Quit; waits until the window is gone
//   drive_window close            the close box; waits until the window is gone
//   drive_window end-session      the session's end as the system brings it to the window's
//                                 program: WM_QUERYENDSESSION and WM_ENDSESSION to each of its
//                                 top-level windows, then the program ended; waits until it is
//   drive_window clipboard OUT_FILE   the clipboard's text into OUT_FILE (UTF-8, as read)
//   drive_window geometry         "left top width height" of the window on the screen
//   drive_window geometry-with-message   the same for the window and the message together,
//                                 with a margin
//   drive_window focus NAME       waits until the control of that caption (or, for one with
//                                 none, that class) has the window's keyboard focus
//   drive_window hover CAPTION    the mouse onto the box or button of that caption; waits
//                                 until a tooltip shows
//   drive_window hover-list       the same onto the first row of the folder list
//   drive_window geometry-with-tooltip   the window and the tooltip together, with a margin
//   drive_window dump TITLE       the window of that title and its controls, for diagnosis
// Exit status 0 when the step was done, 1 with a reason otherwise.
#include <windows.h>

#include <commctrl.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/win32/text.h"
#include "platform/win32/unique_handle.h"
#include "tests/end_to_end/win32/other_window.h"
#include "tests/window/win32/clipboard_text.h"
#include "window/shared/layout_table.h"

namespace {

using ledgerly::testing::ClassOf;
using ledgerly::testing::TextOf;
using ledgerly::testing::Visible;
using ledgerly::testing::WaitFor;
using ledgerly::win32::Utf8;
using ledgerly::win32::Wide;

bool WaitUntil(const std::function<bool()>& done, DWORD poll_ms = 50) {
  return WaitFor([&] { return done() ? GetDesktopWindow() : nullptr; }, poll_ms) != nullptr;
}

// For a step that is timed: short enough to see a change within about a millisecond, and
// asking only the system, so the looking does not hold up the window's thread.
constexpr DWORD kTimedPollMs = 1;

HWND TopLevel(const std::wstring& title, const wchar_t* className = nullptr) {
  HWND found = nullptr;
  for (HWND window = FindWindowExW(nullptr, nullptr, className, title.c_str()); window != nullptr;
       window = FindWindowExW(nullptr, window, className, title.c_str())) {
    if (Visible(window)) found = window;
  }
  return found;
}

enum class Shown { kOnly, kOrHidden };

struct Search {
  std::wstring className;
  std::wstring text;
  Shown shown;
  HWND found = nullptr;
};

// A descendant of top with that class (any case) and caption, a visible one unless asked.
HWND Descendant(HWND top, const std::wstring& className, const std::wstring& text,
                Shown shown = Shown::kOnly) {
  Search search{className, text, shown};
  EnumChildWindows(
      top,
      [](HWND child, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        if ((s->shown == Shown::kOrHidden || Visible(child)) &&
            _wcsicmp(ClassOf(child).c_str(), s->className.c_str()) == 0 &&
            TextOf(child) == s->text) {
          s->found = child;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND MainWindow() { return TopLevel(Wide(ledgerly::kWindowTitle)); }

HWND MessageBox() { return TopLevel(Wide(ledgerly::kMessageTitle), L"#32770"); }

// Queued, not sent: the click may open a modal dialog, which would hold a sent message.
bool Click(HWND top, const wchar_t* caption) {
  const HWND button = WaitFor([&] { return Descendant(top, L"Button", caption); });
  if (button == nullptr) return false;
  return PostMessageW(button, BM_CLICK, 0, 0) != 0;
}

int Fail(const std::string& reason) {
  std::fprintf(stderr, "drive_window: %s\n", reason.c_str());
  return 1;
}

int ListCount(HWND main) {
  const HWND list = Descendant(main, L"SysListView32", L"");
  return list == nullptr ? -1 : static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
}

int Add(const std::wstring& folder) {
  const HWND main = WaitFor(MainWindow);
  if (main == nullptr) return Fail("no window titled Ledgerly Ver 2.7");
  const int before = ListCount(main);
  if (!Click(main, L"Add Folder")) return Fail("no Add Folder button");
  const HWND browser = WaitFor([] { return TopLevel(Wide(ledgerly::kBrowserTitle)); });
  if (browser == nullptr) return Fail("the folder browser did not come up");
  const HWND edit = WaitFor([&] {
    HWND found = nullptr;
    EnumChildWindows(
        browser,
        [](HWND child, LPARAM data) -> BOOL {
          if (Visible(child) && _wcsicmp(ClassOf(child).c_str(), L"Edit") == 0) {
            *reinterpret_cast<HWND*>(data) = child;
            return FALSE;
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
  });
  if (edit == nullptr) return Fail("the folder browser has no box for the name");
  SendMessageTimeoutW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(folder.c_str()), SMTO_BLOCK,
                      5000, nullptr);
  const HWND ok = GetDlgItem(browser, IDOK);
  if (ok == nullptr) return Fail("the folder browser has no OK button");
  PostMessageW(ok, BM_CLICK, 0, 0);
  if (!WaitUntil([&] { return !IsWindow(browser) || !Visible(browser); }))
    return Fail("the folder browser stayed open");
  if (!WaitUntil([&] { return ListCount(main) == before + 1; }))
    return Fail("the folder did not reach the list");
  return 0;
}

// The text into the file as it is, line ends and all; 0, or 1 with a reason.
int WriteText(const std::wstring& out_file, const std::string& text) {
  FILE* out = _wfopen(out_file.c_str(), L"wb");
  if (out == nullptr) return Fail("cannot write " + Utf8(out_file));
  const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  return std::fclose(out) == 0 && written ? 0 : Fail("cannot write " + Utf8(out_file));
}

int WriteClipboard(const std::wstring& out_file) {
  return WriteText(out_file, ledgerly::testing::ReadClipboardText());
}

int Start(const std::wstring* out_file) {
  const HWND main = WaitFor(MainWindow);
  if (main == nullptr) return Fail("no window titled Ledgerly Ver 2.7");
  if (!Click(main, L"Start")) return Fail("no Start button");
  if (WaitFor(MessageBox) == nullptr) return Fail("no closing message");
  return out_file == nullptr ? 0 : WriteClipboard(*out_file);
}

int ClickButton(const std::wstring& caption) {
  const HWND main = WaitFor(MainWindow);
  if (main == nullptr) return Fail("no window titled Ledgerly Ver 2.7");
  return Click(main, caption.c_str()) ? 0 : Fail("no button " + Utf8(caption));
}

// The message's words: those of its one static control that has any (the icon's has none).
std::wstring MessageText(HWND box) {
  std::wstring text;
  EnumChildWindows(
      box,
      [](HWND child, LPARAM data) -> BOOL {
        if (_wcsicmp(ClassOf(child).c_str(), L"Static") != 0) return TRUE;
        auto* words = reinterpret_cast<std::wstring*>(data);
        *words = TextOf(child);
        return words->empty();
      },
      reinterpret_cast<LPARAM>(&text));
  return text;
}

int Answer(const std::wstring& out_file) {
  const HWND box = WaitFor(MessageBox);
  if (box == nullptr) return Fail("no message");
  if (const int failed = WriteText(out_file, Utf8(MessageText(box)))) return failed;
  const HWND ok = GetDlgItem(box, IDOK);
  if (ok == nullptr) return Fail("the message has no OK button");
  PostMessageW(ok, BM_CLICK, 0, 0);
  return WaitUntil([&] { return !IsWindow(box); }) ? 0 : Fail("the message stayed up");
}

int MoveMessage() {
  const HWND main = WaitFor(MainWindow);
  const HWND box = WaitFor(MessageBox);
  if (main == nullptr || box == nullptr) return Fail("no window or no message");
  RECT window{};
  RECT message{};
  GetWindowRect(main, &window);
  GetWindowRect(box, &message);
  const int left = (window.left + window.right - (message.right - message.left)) / 2;
  SetWindowPos(box, nullptr, left, window.bottom + 12, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  return WaitUntil([&] {
    RECT now{};
    GetWindowRect(box, &now);
    return now.top == window.bottom + 12;
  })
             ? 0
             : Fail("the message did not move");
}

// Milliseconds since `from`.
double MsSince(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
}

// The options panel is back: Start shows and takes clicks, the run's panel with STOP is gone.
bool OptionsPanelShown(HWND start, HWND stop) {
  return Visible(start) && IsWindowEnabled(start) != 0 && !Visible(stop);
}

// The closing message's OK gives the options panel back. Both times are printed, from the OK
// on, as the driver sees them: the message's going, then the panel's return.
int Dismiss(const std::wstring* out_file) {
  const HWND box = WaitFor(MessageBox);
  if (box == nullptr) return Fail("no message");
  const HWND main = MainWindow();
  if (main == nullptr) return Fail("no window titled Ledgerly Ver 2.7");
  // Found while the run's panel hides them, so the timed wait asks nothing of the window.
  const HWND start = Descendant(main, L"Button", L"Start", Shown::kOrHidden);
  const HWND stop = Descendant(main, L"Button", L"STOP", Shown::kOrHidden);
  if (start == nullptr || stop == nullptr) return Fail("the window has no Start or no STOP");
  if (out_file != nullptr) {
    if (const int failed = WriteText(*out_file, Utf8(MessageText(box)))) return failed;
  }
  const HWND ok = GetDlgItem(box, IDOK);
  if (ok == nullptr) return Fail("the message has no OK button");
  const auto clicked = std::chrono::steady_clock::now();
  PostMessageW(ok, BM_CLICK, 0, 0);
  if (!WaitUntil([&] { return !IsWindow(box); }, kTimedPollMs))
    return Fail("the message stayed up");
  const double messageGone = MsSince(clicked);
  if (!WaitUntil([&] { return OptionsPanelShown(start, stop); }, kTimedPollMs))
    return Fail("the options panel did not come back");
  std::printf(
      "dismissed: the message went %.1f ms and the options panel was back %.1f ms after "
      "the OK\n",
      messageGone, MsSince(clicked));
  return 0;
}

int Quit() {
  const HWND main = WaitFor(MainWindow);
  if (main == nullptr) return Fail("no window titled Ledgerly Ver 2.7");
  if (!Click(main, L"Quit")) return Fail("no Quit button");
  return WaitUntil([&] { return !IsWindow(main); }) ? 0 : Fail("the window stayed");
}

// The process of a window, opened for `access`; empty when it cannot be.
ledgerly::win32::UniqueHandle ProcessOf(HWND window, DWORD access) {
  DWORD id = 0;
  GetWindowThreadProcessId(window, &id);
  return ledgerly::win32::UniqueHandle(OpenProcess(access, FALSE, id));
}

// Whether the process ends within the deadline of every step.
bool EndsInTime(const ledgerly::win32::UniqueHandle& process) {
  return WaitForSingleObject(process.get(), ledgerly::testing::kWindowDeadlineMs) == WAIT_OBJECT_0;
}

// The close box ends the program: its window goes, then its process. Both times are printed,
// from the close on, as the driver sees them (its own start and end as a Wine program aside).
int Close() {
  const HWND main = WaitFor(MainWindow);
  if (main == nullptr) return Fail("no window titled Ledgerly Ver 2.7");
  const ledgerly::win32::UniqueHandle process = ProcessOf(main, SYNCHRONIZE);
  if (!process) return Fail("cannot open the window's process");
  const auto closed = std::chrono::steady_clock::now();
  PostMessageW(main, WM_SYSCOMMAND, SC_CLOSE, 0);
  if (!WaitUntil([&] { return !IsWindow(main); })) return Fail("the window stayed");
  const double windowGone = MsSince(closed);
  if (!EndsInTime(process)) return Fail("the program did not end");
  std::printf("closed: the window went %.0f ms and the process %.0f ms after the close\n",
              windowGone, MsSince(closed));
  return 0;
}

// The program's top-level windows, hidden ones among them.
std::vector<HWND> WindowsOfProcess(DWORD process) {
  struct Search {
    DWORD process;
    std::vector<HWND> found;
  } search{process, {}};
  EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == s->process) s->found.push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

int EndSession() {
  const HWND main = WaitFor(MainWindow);
  if (main == nullptr) return Fail("no window titled Ledgerly Ver 2.7");
  DWORD id = 0;
  GetWindowThreadProcessId(main, &id);
  const ledgerly::win32::UniqueHandle process = ProcessOf(main, PROCESS_TERMINATE | SYNCHRONIZE);
  if (!process) return Fail("cannot open the window's process");
  const std::vector<HWND> windows = WindowsOfProcess(id);
  for (const HWND window : windows)
    SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, 0, SMTO_BLOCK,
                        ledgerly::testing::kWindowDeadlineMs, nullptr);
  for (const HWND window : windows)
    SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, 0, SMTO_BLOCK,
                        ledgerly::testing::kWindowDeadlineMs, nullptr);
  TerminateProcess(process.get(), 0);
  return EndsInTime(process) ? 0 : Fail("the program did not end");
}

// The control with the keyboard focus of the window's thread: its caption, or its class when
// it has none.
std::wstring FocusedName(HWND main) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(main, nullptr), &info) ||
      info.hwndFocus == nullptr)
    return L"(nothing)";
  const std::wstring caption = TextOf(info.hwndFocus);
  return caption.empty() ? ClassOf(info.hwndFocus) : caption;
}

int Focus(const std::wstring& name) {
  const HWND main = WaitFor(MainWindow);
  if (main == nullptr) return Fail("no window titled Ledgerly Ver 2.7");
  if (WaitUntil([&] { return FocusedName(main) == name; })) return 0;
  return Fail("the focus is on " + Utf8(FocusedName(main)) + ", not on " + Utf8(name));
}

// The window's tooltip while it shows.
HWND ShownToolTip(HWND main) {
  HWND found = nullptr;
  for (HWND tip = FindWindowExW(nullptr, nullptr, TOOLTIPS_CLASSW, nullptr); tip != nullptr;
       tip = FindWindowExW(nullptr, tip, TOOLTIPS_CLASSW, nullptr)) {
    if (Visible(tip) && GetWindow(tip, GW_OWNER) == main) found = tip;
  }
  return found;
}

// The mouse comes from beside the point of the control (in its client area) and rests there
// until a tooltip shows; it comes again every few seconds meanwhile, as the system may not have
// told the window of the first move.
int Hover(HWND main, HWND control, POINT at) {
  ClientToScreen(control, &at);
  ULONGLONG moved = 0;
  const HWND tip = WaitFor([&] {
    if (GetTickCount64() - moved > 3000) {
      SetCursorPos(at.x - 3, at.y);
      SetCursorPos(at.x, at.y);
      moved = GetTickCount64();
    }
    return ShownToolTip(main);
  });
  return tip != nullptr ? 0 : Fail("no tooltip came up");
}

int HoverControl(const std::wstring& caption) {
  const HWND main = WaitFor(MainWindow);
  if (main == nullptr) return Fail("no window titled Ledgerly Ver 2.7");
  const HWND control = WaitFor([&] { return Descendant(main, L"Button", caption); });
  if (control == nullptr) return Fail("no control " + Utf8(caption));
  RECT inside{};
  GetClientRect(control, &inside);
  return Hover(main, control, {inside.right / 2, inside.bottom / 2});
}

int HoverList() {
  const HWND main = WaitFor(MainWindow);
  if (main == nullptr) return Fail("no window titled Ledgerly Ver 2.7");
  const HWND list = Descendant(main, L"SysListView32", L"");
  if (list == nullptr) return Fail("no folder list");
  RECT inside{};
  GetClientRect(list, &inside);
  // Half a row down: inside the first row, whatever the font.
  return Hover(main, list, {inside.right / 2, 8});
}

int GeometryWithToolTip() {
  const HWND main = WaitFor(MainWindow);
  if (main == nullptr) return Fail("no window titled Ledgerly Ver 2.7");
  const HWND tip = ShownToolTip(main);
  if (tip == nullptr) return Fail("no tooltip");
  RECT area{};
  RECT shown{};
  GetWindowRect(main, &area);
  GetWindowRect(tip, &shown);
  UnionRect(&area, &area, &shown);
  InflateRect(&area, 12, 12);
  std::printf("%ld %ld %ld %ld\n", area.left, area.top, area.right - area.left,
              area.bottom - area.top);
  return 0;
}

// Where the window lies on the screen, with the message when asked (and a margin around both).
int Geometry(bool with_message) {
  const HWND main = WaitFor(MainWindow);
  if (main == nullptr) return Fail("no window titled Ledgerly Ver 2.7");
  RECT area{};
  GetWindowRect(main, &area);
  if (with_message) {
    const HWND box = WaitFor(MessageBox);
    if (box == nullptr) return Fail("no message");
    RECT message{};
    GetWindowRect(box, &message);
    UnionRect(&area, &area, &message);
    InflateRect(&area, 12, 12);
  }
  std::printf("%ld %ld %ld %ld\n", area.left, area.top, area.right - area.left,
              area.bottom - area.top);
  return 0;
}

int Dump(const std::wstring& title) {
  const HWND top = TopLevel(title);
  if (top == nullptr) return Fail("no window titled " + Utf8(title));
  std::printf("%s [%s]\n", Utf8(title).c_str(), Utf8(ClassOf(top)).c_str());
  EnumChildWindows(
      top,
      [](HWND child, LPARAM) -> BOOL {
        std::printf("  %p id=%d %s '%s'%s\n", static_cast<void*>(child), GetDlgCtrlID(child),
                    Utf8(ClassOf(child)).c_str(), Utf8(TextOf(child)).c_str(),
                    Visible(child) ? "" : " (hidden)");
        return TRUE;
      },
      0);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::vector<std::wstring> args(argv + 1, argv + argc);
  const std::wstring step = args.empty() ? L"" : args[0];
  if (step == L"add" && args.size() == 2) return Add(args[1]);
  if (step == L"start" && args.size() <= 2) return Start(args.size() == 2 ? &args[1] : nullptr);
  if (step == L"move-message") return MoveMessage();
  if (step == L"dismiss" && args.size() <= 2) return Dismiss(args.size() == 2 ? &args[1] : nullptr);
  if (step == L"answer" && args.size() == 2) return Answer(args[1]);
  if (step == L"click" && args.size() == 2) return ClickButton(args[1]);
  if (step == L"quit") return Quit();
  if (step == L"close") return Close();
  if (step == L"end-session") return EndSession();
  if (step == L"clipboard" && args.size() == 2) return WriteClipboard(args[1]);
  if (step == L"geometry") return Geometry(false);
  if (step == L"geometry-with-message") return Geometry(true);
  if (step == L"focus" && args.size() == 2) return Focus(args[1]);
  if (step == L"hover" && args.size() == 2) return HoverControl(args[1]);
  if (step == L"hover-list") return HoverList();
  if (step == L"geometry-with-tooltip") return GeometryWithToolTip();
  if (step == L"dump" && args.size() == 2) return Dump(args[1]);
  return Fail(
      "usage: drive_window add FOLDER | start [OUT_FILE] | move-message | dismiss [OUT_FILE] | "
      "answer OUT_FILE | click CAPTION | quit | close | end-session | clipboard OUT_FILE");
}
