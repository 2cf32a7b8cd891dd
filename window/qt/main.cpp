// ledgerly: the window. Everything the program does starts from its buttons.
#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <exception>

#include "engine/escaped.h"
#include "platform/posix/platform.h"
#include "window/qt/clipboard.h"
#include "window/qt/form1.h"

namespace {

int RunWindow(int argc, char** argv) {
  // Qt also takes the user's locale here, which the date and time texts of the listing follow.
  QApplication application(argc, argv);
  // Wayland finds the menu entry, and with it the icon, by the desktop file's name.
  QGuiApplication::setDesktopFileName("io.github.ledgerly.Ledgerly");
  QIcon icon;
  for (const int size : {16, 32, 48, 64, 128, 256}) {
    icon.addFile(QString(":/icons/ledgerly-%1.png").arg(size));
  }
  QApplication::setWindowIcon(icon);
  ledgerly::PosixPlatform platform;
  ledgerly::QtClipboard clipboard;
  ledgerly::Form1 form(platform, clipboard);
  form.show();
  // Returning from main lets Qt hand the clipboard's text to a clipboard manager.
  return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return RunWindow(argc, argv);
  } catch (...) {
    // What a run lets escape is told in the window; this is what escaped the window itself.
    std::fprintf(stderr, "ledgerly: %s\n", ledgerly::EscapedFailureWords(std::current_exception()));
    return 1;
  }
}
