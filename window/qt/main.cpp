// ledgerly: the window. Everything the program does starts from its buttons.
#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "engine/escaped.h"
#include "platform/posix/platform.h"
#include "window/qt/clipboard.h"
#include "window/qt/form1.h"

namespace {

// The window from its start to Quit or the close box. The application, the clipboard and the
// window all go on return, the way Qt expects: that is when it hands the clipboard's text to a
// clipboard manager.
int RunWindow(int& argc, char** argv, ledgerly::Platform& platform) {
  // Qt also takes the user's locale here, which the date and time texts of the listing follow.
  QApplication application(argc, argv);
  // Wayland finds the menu entry, and with it the icon, by the desktop file's name.
  QGuiApplication::setDesktopFileName("io.github.ledgerly.Ledgerly");
  QIcon icon;
  for (const int size : {16, 32, 48, 64, 128, 256}) {
    icon.addFile(QString(":/icons/ledgerly-%1.png").arg(size));
  }
  QApplication::setWindowIcon(icon);
  ledgerly::QtClipboard clipboard;
  ledgerly::Form1 form(platform, clipboard);
  form.show();
  return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
  // Outside the window, and never destroyed: a reading that a slow disk holds past a stop or a
  // close may still be using it when the window has gone.
  ledgerly::PosixPlatform platform;
  int status = 1;
  try {
    status = RunWindow(argc, argv, platform);
  } catch (...) {
    // What a run lets escape is told in the window; this is what escaped the window itself.
    std::fprintf(stderr, "ledgerly: %s\n", ledgerly::EscapedFailureWords(std::current_exception()));
  }
  // Ends at once, whatever the readers are doing: a thread held inside the kernel is never
  // waited for.
  std::fflush(nullptr);
  std::_Exit(status);
}
