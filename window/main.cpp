// ledgerly: the window. Everything the program does starts from its buttons.
#include <QApplication>

#include "platform/posix_platform.h"
#include "window/form1.h"
#include "window/qt_clipboard.h"

int main(int argc, char** argv) {
  // Qt also takes the user's locale here, which the date and time texts of the listing follow.
  QApplication app(argc, argv);
  ledgerly::PosixPlatform platform;
  ledgerly::QtClipboard clipboard;
  ledgerly::Form1 form(platform, clipboard);
  form.show();
  // Returning from main lets Qt hand the clipboard's text to a clipboard manager.
  return QApplication::exec();
}
