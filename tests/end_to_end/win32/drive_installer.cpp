// Drives a setup wizard (the NSIS installer) through its pages from a second program, as a
// user's clicks would: every control is found by its class and caption, never by its place on
// the screen, and every wait is for a condition, with a long deadline.
//   drive_installer page TITLE TEXT       waits until the window TITLE (or TITLE: PAGE) shows a
//                                         control whose text holds TEXT
//   drive_installer click TITLE CAPTION   clicks the enabled button CAPTION (its '&' left out)
//   drive_installer checked TITLE CAPTION exit status 0 when the box CAPTION is ticked
//   drive_installer text TITLE CLASS      writes the text of the control of class CLASS (UTF-8)
//   drive_installer geometry TITLE        "left top width height" of the window on the screen
//   drive_installer close TITLE           closes the window; waits until it is gone
//   drive_installer dump TITLE            the window and its controls, for diagnosis
// Exit status 0 when the step was done, 1 with a reason otherwise.
#include <windows.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/win32/text.h"
#include "tests/end_to_end/win32/other_window.h"

namespace {

using ledgerly::testing::ClassOf;
using ledgerly::testing::TextOf;
using ledgerly::testing::Visible;
using ledgerly::testing::WaitFor;
using ledgerly::win32::Utf8;

std::wstring WithoutAmpersands(std::wstring text) {
  std::erase(text, L'&');
  return text;
}

// The visible top-level window whose title is title or begins with it: a wizard adds its
// page's name to its title ("Ledgerly Setup: License Agreement").
HWND TopLevel(const std::wstring& title) {
  struct Search {
    const std::wstring* title;
    HWND found = nullptr;
  } search{&title};
  EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        if (Visible(window) && TextOf(window).starts_with(*s->title)) {
          s->found = window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The first visible descendant of top for which matches holds.
HWND Descendant(HWND top, const std::function<bool(HWND)>& matches) {
  struct Search {
    const std::function<bool(HWND)>* matches;
    HWND found = nullptr;
  } search{&matches};
  EnumChildWindows(
      top,
      [](HWND child, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        if (Visible(child) && (*s->matches)(child)) {
          s->found = child;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND Button(HWND top, const std::wstring& caption) {
  return Descendant(top, [&](HWND child) {
    return _wcsicmp(ClassOf(child).c_str(), L"Button") == 0 &&
           WithoutAmpersands(TextOf(child)) == caption;
  });
}

int Fail(const std::string& reason) {
  std::fprintf(stderr, "drive_installer: %s\n", reason.c_str());
  return 1;
}

int Page(HWND top, const std::wstring& text) {
  const HWND shown = WaitFor([&] {
    return Descendant(top,
                      [&](HWND child) { return TextOf(child).find(text) != std::wstring::npos; });
  });
  return shown != nullptr ? 0 : Fail("no control shows '" + Utf8(text) + "'");
}

// Posted, not sent: the click may start something that holds a sent message.
int Click(HWND top, const std::wstring& caption) {
  const HWND button = WaitFor([&] {
    const HWND found = Button(top, caption);
    return found != nullptr && IsWindowEnabled(found) ? found : nullptr;
  });
  if (button == nullptr) return Fail("no enabled button '" + Utf8(caption) + "'");
  return PostMessageW(button, BM_CLICK, 0, 0) != 0 ? 0 : Fail("the click was not posted");
}

int Checked(HWND top, const std::wstring& caption) {
  const HWND box = WaitFor([&] { return Button(top, caption); });
  if (box == nullptr) return Fail("no box '" + Utf8(caption) + "'");
  DWORD_PTR state = 0;
  SendMessageTimeoutW(box, BM_GETCHECK, 0, 0, SMTO_BLOCK, 5000, &state);
  return state == BST_CHECKED ? 0 : Fail("the box '" + Utf8(caption) + "' is not ticked");
}

int Text(HWND top, const std::wstring& className) {
  const HWND control = WaitFor([&] {
    return Descendant(
        top, [&](HWND child) { return _wcsicmp(ClassOf(child).c_str(), className.c_str()) == 0; });
  });
  if (control == nullptr) return Fail("no control of class " + Utf8(className));
  const std::string text = Utf8(TextOf(control));
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}

int Geometry(HWND top) {
  RECT area{};
  GetWindowRect(top, &area);
  std::printf("%ld %ld %ld %ld\n", area.left, area.top, area.right - area.left,
              area.bottom - area.top);
  return 0;
}

int Close(HWND top) {
  PostMessageW(top, WM_CLOSE, 0, 0);
  return WaitFor([&] { return IsWindow(top) ? nullptr : GetDesktopWindow(); }) != nullptr
             ? 0
             : Fail("the window stayed");
}

int Dump(HWND top) {
  std::printf("[%s] '%s'\n", Utf8(ClassOf(top)).c_str(), Utf8(TextOf(top)).c_str());
  EnumChildWindows(
      top,
      [](HWND child, LPARAM) -> BOOL {
        std::printf("  id=%d %s '%s'%s\n", GetDlgCtrlID(child), Utf8(ClassOf(child)).c_str(),
                    Utf8(TextOf(child).substr(0, 60)).c_str(), Visible(child) ? "" : " (hidden)");
        return TRUE;
      },
      0);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::vector<std::wstring> args(argv + 1, argv + argc);
  if (args.size() < 2) {
    return Fail("usage: drive_installer page|click|checked|text|geometry|close|dump TITLE [ARG]");
  }
  const std::wstring& step = args[0];
  const HWND top = WaitFor([&] { return TopLevel(args[1]); });
  if (top == nullptr) return Fail("no window titled " + Utf8(args[1]));
  const std::wstring arg = args.size() > 2 ? args[2] : L"";
  if (step == L"page" && args.size() == 3) return Page(top, arg);
  if (step == L"click" && args.size() == 3) return Click(top, arg);
  if (step == L"checked" && args.size() == 3) return Checked(top, arg);
  if (step == L"text" && args.size() == 3) return Text(top, arg);
  if (step == L"geometry") return Geometry(top);
  if (step == L"close") return Close(top);
  if (step == L"dump") return Dump(top);
  return Fail("unknown step");
}
