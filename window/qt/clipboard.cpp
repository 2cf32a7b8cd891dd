#include "window/qt/clipboard.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QString>
#include <QThread>

#include "engine/workers.h"
#include "window/qt/wide_text.h"

namespace ledgerly {

namespace {

constexpr int kPutAttempts = 5;
constexpr int kSettleMilliseconds = 50;

bool Holds(const QClipboard& clipboard, qsizetype size) {
  // While this program owns the selection the text is read back from its own copy, which is
  // cheap; when another owner answers, the sizes tell the texts apart.
  return clipboard.text(QClipboard::Clipboard).size() == size;
}

// Takes in what other clients say for a while (a clipboard manager's claim comes a few
// milliseconds after the event it answers), without handling the user's input.
void Settle() {
  QElapsedTimer waited;
  waited.start();
  do {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QThread::msleep(2);
  } while (waited.elapsed() < kSettleMilliseconds);
}

}  // namespace

// Cleared means holding an empty text, not giving the selection up: a clipboard manager
// refills an ownerless clipboard at once, and since X11 stamps ownership with the last event
// time this program has seen, the final put would then lose against the manager's newer claim.
// Owning the empty text, the program hears of such a claim and learns its time.
void QtClipboard::Clear() {
  QGuiApplication::clipboard()->setText(QString(), QClipboard::Clipboard);
}

bool QtClipboard::PutText(std::string text) {
  const QString wide = WideText(text, ReaderThreadCount());
  QClipboard* clipboard = QGuiApplication::clipboard();
  for (int attempt = 1;; ++attempt) {
    clipboard->setText(wide, QClipboard::Clipboard);
    // The listing can be large: it is not held twice over while other clients ask for it.
    // Freed only once the clipboard holds the text, which is ready to paste the sooner.
    if (attempt == 1) std::string().swap(text);
    // A manager that keeps no empty text answers the clear by putting its older text back;
    // when that answer comes after this put it replaces the listing. Look again once it had
    // time to arrive.
    if (Holds(*clipboard, wide.size())) {
      Settle();
      if (Holds(*clipboard, wide.size())) return true;
    }
    if (attempt == kPutAttempts) return false;
    // Another client took the selection after this program's last event: take in its notice
    // (and with it the newer time), then claim the selection again.
    Settle();
  }
}

}  // namespace ledgerly
