#include "window/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QString>

namespace ledgerly {

void QtClipboard::Clear() { QGuiApplication::clipboard()->clear(QClipboard::Clipboard); }

bool QtClipboard::PutText(std::string text) {
  QString wide = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  // The listing can be large: do not hold it twice over while the clipboard takes it.
  std::string().swap(text);
  const qsizetype size = wide.size();
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->setText(std::move(wide), QClipboard::Clipboard);
  // While this program owns the selection the text is read back from its own copy, which is
  // cheap; when another owner answers (ownership was not obtained) the sizes tell it apart.
  return clipboard->text(QClipboard::Clipboard).size() == size;
}

}  // namespace ledgerly
