#include "window/qt/clipboard.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMimeData>
#include <QString>
#include <QThread>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <system_error>
#include <thread>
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

// The listing as Qt's clipboard hands it out: as text, and to the clients that ask for UTF-8
// bytes (X11's UTF8_STRING, a clipboard manager's request among them) as bytes made ready
// beforehand. Qt would otherwise convert the whole text on the window's thread at each request.
class ListingMimeData : public QMimeData {
 public:
  ListingMimeData(const QString& text, const QByteArray& utf8) : utf8_(utf8) { setText(text); }

 protected:
  QVariant retrieveData(const QString& mimeType, QMetaType type) const override {
    if (type.id() == QMetaType::QByteArray && mimeType == QLatin1String("text/plain")) return utf8_;
    return QMimeData::retrieveData(mimeType, type);
  }

 private:
  QByteArray utf8_;
};

template <class Text>
void ReturnPagesOfUnshared(Text& text) {
  // Nobody else holds it (a copy would be read still): its pages can go first.
  if (text.isDetached())
    ReturnPagesGradually(
        text.data(), static_cast<std::size_t>(text.capacity()) * sizeof(typename Text::value_type));
}

}  // namespace

// The listing as the clipboard takes it.
class QtClipboard::PreparedListing final : public Clipboard::Prepared {
 public:
  explicit PreparedListing(HandedText handed) : handed_(std::move(handed)) {}
  const HandedText& Handed() const { return handed_; }

 private:
  HandedText handed_;
};

// Cleared means holding an empty text, not giving the selection up: a clipboard manager
// refills an ownerless clipboard at once, and since X11 stamps ownership with the last event
// time this program has seen, the final put would then lose against the manager's newer claim.
// Owning the empty text, the program hears of such a claim and learns its time.
void QtClipboard::Clear() {
  QGuiApplication::clipboard()->setText(QString(), QClipboard::Clipboard);
  ReleaseHeld();
}

// Gives the texts handed to it back to the system on a thread of its own, one after the other,
// so that the window's thread never waits for their pages to go; those still queued at its end
// go first.
class QtClipboard::Releaser {
 public:
  Releaser() : thread_([this](std::stop_token stop) { Serve(stop); }) {}

  void Release(HandedText handed) {
    const std::lock_guard lock(mutex_);
    queue_.push_back(std::move(handed));
    queued_.notify_one();
  }

 private:
  void Serve(const std::stop_token& stop) {
    std::unique_lock lock(mutex_);
    while (queued_.wait(lock, stop, [this] { return !queue_.empty(); })) {
      HandedText handed = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      ReturnPagesOfUnshared(handed.text);
      ReturnPagesOfUnshared(handed.utf8);
      handed = HandedText();
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable_any queued_;
  std::deque<HandedText> queue_;
  std::jthread thread_;  // last: made once the rest is, and gone before it
};

QtClipboard::QtClipboard() = default;
QtClipboard::~QtClipboard() = default;

void QtClipboard::ReleaseHeld() {
  if (held_.text.isNull()) return;
  HandedText handed = std::exchange(held_, HandedText());
  try {
    if (releaser_ == nullptr) releaser_ = std::make_unique<Releaser>();
  } catch (const std::system_error&) {
    // No thread to be had: the text goes back here, as it leaves this scope.
    return;
  }
  releaser_->Release(std::move(handed));
}

bool QtClipboard::PutText(std::string text) {
  return Put(Prepare(std::move(text), std::stop_token()));
}

// The bytes are copied before the listing's own memory goes back, here on the preparing
// thread, so that the text is held at most twice at any moment.
std::unique_ptr<Clipboard::Prepared> QtClipboard::Prepare(std::string text,
                                                          std::stop_token stop) const {
  HandedText handed{QString(), CopiedBytes(text, ReaderThreadCount())};
  ReturnPagesGradually(text.data(), text.capacity());
  std::string().swap(text);
  std::optional<WideListingText> wide =
      ConvertListing(std::string_view(handed.utf8.constData(), handed.utf8.size()),
                     ReaderThreadCount(), std::move(stop));
  if (!wide) {
    ReturnPagesOfUnshared(handed.utf8);
    return nullptr;
  }
  handed.text = std::move(wide->text);
  // Bytes that were not UTF-8 throughout are handed out as the text gives them back, as Qt
  // would hand them out.
  if (!wide->bytesAreItsUtf8) handed.utf8 = handed.text.toUtf8();
  return std::make_unique<PreparedListing>(std::move(handed));
}

bool QtClipboard::Put(std::unique_ptr<Prepared> text) {
  return text != nullptr && PutHanded(static_cast<const PreparedListing&>(*text).Handed());
}

bool QtClipboard::PutHanded(const HandedText& handed) {
  held_ = handed;
  const qsizetype size = handed.text.size();
  QClipboard* clipboard = QGuiApplication::clipboard();
  for (int attempt = 1;; ++attempt) {
    // The clipboard owns what it is given.
    clipboard->setMimeData(std::make_unique<ListingMimeData>(handed.text, handed.utf8).release(),
                           QClipboard::Clipboard);
    // A manager that keeps no empty text answers the clear by putting its older text back;
    // when that answer comes after this put it replaces the listing. Look again once it had
    // time to arrive.
    if (Holds(*clipboard, size)) {
      Settle();
      if (Holds(*clipboard, size)) return true;
    }
    if (attempt == kPutAttempts) return false;
    // Another client took the selection after this program's last event: take in its notice
    // (and with it the newer time), then claim the selection again.
    Settle();
  }
}

}  // namespace ledgerly
