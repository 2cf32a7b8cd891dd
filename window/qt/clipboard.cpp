#include "window/qt/clipboard.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QString>
#include <QThread>
#include <optional>
#include <system_error>
#include <utility>

#include "engine/workers.h"
#include "window/qt/gradual_release.h"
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

std::size_t SizeInBytes(const QString& text) {
  return static_cast<std::size_t>(text.capacity()) * sizeof(QChar);
}

// The listing as the clipboard takes it.
class WideListing : public Clipboard::Prepared {
 public:
  explicit WideListing(QString wide) : wide_(std::move(wide)) {}
  const QString& Wide() const { return wide_; }

 private:
  QString wide_;
};

}  // namespace

// Cleared means holding an empty text, not giving the selection up: a clipboard manager
// refills an ownerless clipboard at once, and since X11 stamps ownership with the last event
// time this program has seen, the final put would then lose against the manager's newer claim.
// Owning the empty text, the program hears of such a claim and learns its time.
void QtClipboard::Clear() {
  QGuiApplication::clipboard()->setText(QString(), QClipboard::Clipboard);
  ReleaseHeld();
}

void QtClipboard::ReleaseHeld() {
  if (held_.isNull()) return;
  QString text = std::exchange(held_, QString());
  if (releasing_.joinable()) releasing_.join();
  try {
    releasing_ = std::jthread([text = std::move(text)]() mutable {
      // Nobody else holds it (a copy would be read still): its pages can go first.
      if (text.isDetached()) ReturnPagesGradually(text.data(), SizeInBytes(text));
      text = QString();
    });
  } catch (const std::system_error&) {
    // No thread to be had: the text goes back here, as it leaves this scope.
  }
}

bool QtClipboard::PutText(std::string text) {
  return Put(Prepare(std::move(text), std::stop_token()));
}

// The listing's own memory goes back here too, on the preparing thread, once it is converted.
std::unique_ptr<Clipboard::Prepared> QtClipboard::Prepare(std::string text,
                                                          std::stop_token stop) const {
  std::optional<QString> wide = WideText(text, ReaderThreadCount(), std::move(stop));
  ReturnPagesGradually(text.data(), text.capacity());
  if (!wide) return nullptr;
  return std::make_unique<WideListing>(std::move(*wide));
}

bool QtClipboard::Put(std::unique_ptr<Prepared> text) {
  return text != nullptr && PutWide(static_cast<const WideListing&>(*text).Wide());
}

bool QtClipboard::PutWide(const QString& wide) {
  held_ = wide;
  QClipboard* clipboard = QGuiApplication::clipboard();
  for (int attempt = 1;; ++attempt) {
    clipboard->setText(wide, QClipboard::Clipboard);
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
