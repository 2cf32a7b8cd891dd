// ledgerly.exe: the window. Everything the program does starts from its buttons.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "engine/escaped.h"
#include "platform/win32/platform.h"
#include "window/win32/clipboard.h"
#include "window/win32/form1.h"
#include "window/win32/handles.h"
#include "window/win32/services.h"

namespace {

// The window from its start to Quit or the close box; everything it uses goes on return.
int RunWindow(ledgerly::Platform& platform, int show) {
  const ledgerly::win32::ComApartment com;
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
  // Outside the window, and never destroyed: a reading that a slow disk holds past a stop or a
  // close may still be using it when the window has gone.
  ledgerly::Win32Platform platform;
  int status = 1;
  try {
    status = RunWindow(platform, show);
  } catch (...) {
    // What a run lets escape is told in the window; this is what escaped the window itself.
    std::fprintf(stderr, "ledgerly: %s\n", ledgerly::EscapedFailureWords(std::current_exception()));
  }
  // Ends at once, whatever the readers are doing: a thread held inside the system is never
  // waited for.
  std::fflush(nullptr);
  std::_Exit(status);
}
