// ledgerly_dark_preview: the window as a desktop with a dark theme shows it (Fusion style, a
// dark palette), for the screenshots. Never installed.
#include <QApplication>

#include "platform/posix/platform.h"
#include "window/qt/clipboard.h"
#include "window/qt/dark_palette.h"
#include "window/qt/form1.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setStyle(QStringLiteral("Fusion"));
  QApplication::setPalette(ledgerly::DarkPalette());
  ledgerly::PosixPlatform platform;
  ledgerly::QtClipboard clipboard;
  ledgerly::Form1 form(platform, clipboard);
  form.show();
  return QApplication::exec();
}
