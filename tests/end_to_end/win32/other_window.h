// What a driver program asks of another program's windows: their text and class, whether they
// show, and waiting for one to come.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace ledgerly::testing {

// A loaded Wine can take long to show a window; a wait that ends sooner is a failure.
constexpr DWORD kWindowDeadlineMs = 120000;

inline std::wstring TextOf(HWND window) {
  // WM_GETTEXT is answered by the window's own thread, across processes.
  DWORD_PTR length = 0;
  SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_BLOCK, 5000, &length);
  std::wstring text(length + 1, L'\0');
  DWORD_PTR got = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                      SMTO_BLOCK, 5000, &got);
  text.resize(got);
  return text;
}

inline std::wstring ClassOf(HWND window) {
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  return name;
}

inline bool Visible(HWND window) { return IsWindowVisible(window) != 0; }

// Waits until found gives a window, looking again every poll_ms; null once the deadline has
// passed.
inline HWND WaitFor(const std::function<HWND()>& found, DWORD poll_ms = 50) {
  const ULONGLONG deadline = GetTickCount64() + kWindowDeadlineMs;
  for (;;) {
    if (const HWND window = found()) return window;
    if (GetTickCount64() > deadline) return nullptr;
    Sleep(poll_ms);
  }
}

}  // namespace ledgerly::testing
