// Helpers for driving the Win32 window in-process under Wine: the window on the real platform
// and the real clipboard, with the folder browser and the message box answered by the test.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/win32/platform.h"
#include "platform/win32/text.h"
#include "window/win32/clipboard.h"
#include "window/win32/form1.h"

namespace ledgerly::testing {

// The run's messages as the message box gets them.
inline const std::string kDone = "ファイル名のリストを\r\nクリップ・ボードに転送しました。";
inline const std::string kInterrupted = "処理を中断しました。";

// Answers the folder browser from a queue; nothing (cancelled) once it is empty.
class QueuedBrowser : public win32::FolderBrowser {
 public:
  std::optional<std::wstring> Browse(HWND owner, const std::wstring& title) override {
    this->owner = owner;
    this->title = title;
    ++calls;
    if (whileOpen) whileOpen(owner);
    if (answers.empty()) return std::nullopt;
    std::optional<std::wstring> answer = answers.front();
    answers.pop_front();
    return answer;
  }
  std::deque<std::optional<std::wstring>> answers;
  HWND owner = nullptr;
  std::wstring title;
  int calls = 0;
  // Called as the browser would be open, when set.
  std::function<void(HWND owner)> whileOpen;
};

// Records every message; calls whileShown, when set, as the box would be up.
class RecordedMessages : public win32::MessageShower {
 public:
  struct Seen {
    std::string text;
    std::wstring title;
    HWND owner;
  };
  void Show(HWND owner, const std::wstring& text, const std::wstring& title) override {
    seen.push_back({win32::Utf8(text), title, owner});
    if (whileShown) whileShown();
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const Seen& s : seen) texts.push_back(s.text);
    return texts;
  }
  std::vector<Seen> seen;
  std::function<void()> whileShown;
};

class Window {
 public:
  Window() {
    if (form.Handle() == nullptr) throw std::runtime_error("the window was not made");
  }

  HWND Control(const char* name) const { return form.Control(name); }
  // A click as the button gives it to its parent.
  void Click(const char* name) const { Post(name, SendMessageW); }
  // The same click, queued: handled at the next message the thread processes.
  void QueueClick(const char* name) const { Post(name, PostMessageW); }
  void Add(const std::string& folder) {
    browser.answers.push_back(win32::Wide(folder));
    Click("Command4");
  }
  void Tick(int row) const { ListView_SetCheckState(Control("List1"), row, TRUE); }
  void SetChecked(const char* name, bool checked) const {
    SendMessageW(Control(name), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  void PumpEveryRequest() { form.SetPumpPolicy(1, std::chrono::milliseconds(0)); }
  bool Shown(const char* name) const {
    return (GetWindowLongPtrW(Control(name), GWL_STYLE) & WS_VISIBLE) != 0;
  }
  std::string Text(const char* name) const {
    const HWND control = Control(name);
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return win32::Utf8(text);
  }
  // The rows of the folder list as shown.
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    const HWND list = Control("List1");
    for (int row = 0; row < ListView_GetItemCount(list); ++row) {
      wchar_t text[1024] = {};
      ListView_GetItemText(list, row, 0, text, 1024);
      rows.push_back(win32::Utf8(text));
    }
    return rows;
  }

  // As the program has it: the window answers screen readers through COM.
  win32::ComApartment com;
  Win32Platform platform;
  Win32Clipboard clipboard;
  QueuedBrowser browser;
  RecordedMessages messages;
  win32::Form1 form{{platform, clipboard, browser, messages, false}};

 private:
  template <typename Send>
  void Post(const char* name, Send send) const {
    const HWND button = Control(name);
    send(GetParent(button), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
         reinterpret_cast<LPARAM>(button));
  }
};

// Dispatches what the thread has queued.
inline void ProcessQueued() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// Dispatches what the thread has queued as the program's message loop does: the keys a dialog
// handles go through the window's dialog handling.
inline void ProcessAsTheProgram(const win32::Form1& form) {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) win32::DispatchToWindow(form, message);
}

// Processes the thread's messages as the program does until done() holds; false when it does
// not within a generous deadline (the system may be loaded).
inline bool WaitUntil(const win32::Form1& form, const std::function<bool()>& done) {
  const ULONGLONG deadline = GetTickCount64() + 20'000;
  while (!done()) {
    if (GetTickCount64() > deadline) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    ProcessAsTheProgram(form);
  }
  return true;
}

// A key pressed and released on the control that has the focus, as the keyboard sends it.
inline void QueueKey(WORD key, HWND focus = GetFocus()) {
  const UINT scan = MapVirtualKeyW(key, MAPVK_VK_TO_VSC);
  PostMessageW(focus, WM_KEYDOWN, key, static_cast<LPARAM>(1 | (scan << 16)));
  PostMessageW(focus, WM_KEYUP, key, static_cast<LPARAM>(1 | (scan << 16) | (3u << 30)));
}

// An argument as the C runtime reads it back: in quotes, a backslash before a quote or the
// closing quote doubled, a quote escaped.
inline std::wstring Quoted(const std::wstring& argument) {
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, L'\\');
  return quoted + L'"';
}

// What ledgerly-list.exe writes to standard output for the arguments.
inline std::string ListExeOutput(const std::vector<std::string>& arguments) {
  std::string exe = LEDGERLY_LIST_BIN;
  // The build names it by its Linux path; Wine has the Linux root on Z:.
  if (!exe.empty() && exe[0] == '/') exe = "Z:" + exe;
  for (char& c : exe) c = c == '/' ? '\\' : c;
  std::wstring command = Quoted(win32::Wide(exe));
  for (const std::string& argument : arguments) command += L" " + Quoted(win32::Wide(argument));

  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE raw_read = nullptr;
  HANDLE raw_write = nullptr;
  if (!CreatePipe(&raw_read, &raw_write, &inherit, 0)) throw std::runtime_error("no pipe");
  const win32::UniqueHandle read_end(raw_read);
  win32::UniqueHandle write_end(raw_write);
  SetHandleInformation(read_end.get(), HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = write_end.get();
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process))
    throw std::runtime_error("cannot start " + exe);
  const win32::UniqueHandle child(process.hProcess);
  const win32::UniqueHandle thread(process.hThread);
  // The pipe ends when the child's copy of the write end goes.
  write_end.reset();
  std::string out;
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(read_end.get(), buffer, sizeof buffer, &got, nullptr) && got > 0)
    out.append(buffer, got);
  WaitForSingleObject(child.get(), INFINITE);
  return out;
}

}  // namespace ledgerly::testing
