// ledgerly.exe: the window. Everything the program does starts from its buttons.
#include <windows.h>

#include <cstdio>
#include <exception>

#include "engine/escaped.h"
#include "platform/win32/platform.h"
#include "window/win32/clipboard.h"
#include "window/win32/form1.h"
#include "window/win32/handles.h"
#include "window/win32/services.h"

namespace {

int RunWindow(int show) {
  const ledgerly::win32::ComApartment com;
  ledgerly::Win32Platform platform;
  ledgerly::Win32Clipboard clipboard;
  ledgerly::win32::SystemFolderBrowser browser;
  ledgerly::win32::SystemMessageShower messages;
  ledgerly::win32::Form1 form({platform, clipboard, browser, messages});
  if (form.Handle() == nullptr) return 1;
  ShowWindow(form.Handle(), show);
  UpdateWindow(form.Handle());
  return ledgerly::win32::RunMessageLoop(form);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*commandLine*/,
                    int show) {
  try {
    return RunWindow(show);
  } catch (...) {
    // What a run lets escape is told in the window; this is what escaped the window itself.
    std::fprintf(stderr, "ledgerly: %s\n", ledgerly::EscapedFailureWords(std::current_exception()));
    return 1;
  }
}
