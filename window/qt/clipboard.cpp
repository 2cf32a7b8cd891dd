#include "window/qt/clipboard.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMimeData>
#include <QString>
#include <QStringDecoder>
#include <QStringList>
#include <QThread>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string_view>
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

// The text of bytes that are a text's own UTF-8, on as many threads as read for a run. A byte
// order mark at their start is that text's own first character, which QString::fromUtf8 would
// drop.
QString TextOfItsUtf8(const QByteArray& utf8) {
  if (utf8.startsWith("\xEF\xBB\xBF")) {
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(utf8);
  }
  return WideText(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())),
                  ReaderThreadCount());
}

// The listing as Qt's clipboard hands it out, held once, as UTF-8. The clients that ask for
// bytes get them as they are: on X11 every request does (UTF8_STRING, STRING and TEXT all take
// the "text/plain" bytes), a clipboard manager's among them, and Qt would otherwise convert the
// whole text on the window's thread at each one. A request for the text (this program's own,
// Wayland's) converts the bytes then; the text held beside them would take twice their memory.
class ListingMimeData : public QMimeData {
 public:
  explicit ListingMimeData(const QByteArray& utf8) : utf8_(utf8) {}
  // Whether these are the very bytes given, not only equal ones: no conversion, no comparison.
  bool Holds(const QByteArray& utf8) const {
    return utf8_.constData() == utf8.constData() && utf8_.size() == utf8.size();
  }
  QStringList formats() const override { return {QStringLiteral("text/plain")}; }

 protected:
  QVariant retrieveData(const QString& mimeType, QMetaType type) const override {
    if (mimeType != QLatin1String("text/plain")) return QVariant();
    if (type.id() == QMetaType::QByteArray) return utf8_;
    return TextOfItsUtf8(utf8_);
  }

 private:
  QByteArray utf8_;
};

// Whether the clipboard holds the text just put. While this program owns the selection it is
// its own copy, told by its very bytes; when another owner answers (a clipboard manager that
// took the text over), its text is read, and the lengths tell the texts apart.
bool Holds(const QClipboard& clipboard, const QByteArray& utf8, qsizetype wideLength) {
  const auto* own = dynamic_cast<const ListingMimeData*>(clipboard.mimeData(QClipboard::Clipboard));
  if (own != nullptr) return own->Holds(utf8);
  return clipboard.text(QClipboard::Clipboard).size() == wideLength;
}

template <class Text>
void ReturnPagesOfUnshared(Text& text) {
  // Nobody else holds it (a copy would be read still): its pages can go first. Only those of
  // its text: capacity() counts from the block's start, and the text may begin further on.
  if (text.isDetached())
    ReturnPagesGradually(text.data(),
                         static_cast<std::size_t>(text.size()) * sizeof(typename Text::value_type));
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
  if (held_.utf8.isNull()) return;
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

// The listing's own memory goes back as its bytes are copied, here on the preparing thread:
// the text is held once, but for a slice, and once while it is on the clipboard.
std::unique_ptr<Clipboard::Prepared> QtClipboard::Prepare(std::string text,
                                                          std::stop_token stop) const {
  const unsigned threads = ReaderThreadCount();
  TakenListing taken = TakeListing(text, threads, stop);
  ReturnPagesGradually(text.data(), text.capacity());
  std::string().swap(text);
  QByteArray& utf8 = taken.bytes;
  const std::string_view bytes(utf8.constData(), static_cast<std::size_t>(utf8.size()));
  const std::optional<ListingUtf8>& read = taken.read;
  if (read && read->isItsOwnUtf8)
    return std::make_unique<PreparedListing>(HandedText{std::move(utf8), read->wideLength});
  // Bytes that are not their text's UTF-8 are handed out as that text gives them back (U+FFFD
  // for each byte of no sequence, no mark at the start), as Qt hands out a text.
  std::optional<QString> wide;
  if (read) wide = WideText(bytes, threads, std::move(stop));
  ReturnPagesOfUnshared(utf8);
  utf8 = QByteArray();
  if (!wide) return nullptr;
  HandedText handed{wide->toUtf8(), wide->size()};
  ReturnPagesOfUnshared(*wide);
  return std::make_unique<PreparedListing>(std::move(handed));
}

bool QtClipboard::Put(std::unique_ptr<Prepared> text) {
  return text != nullptr && PutHanded(static_cast<const PreparedListing&>(*text).Handed());
}

bool QtClipboard::PutHanded(const HandedText& handed) {
  held_ = handed;
  QClipboard* clipboard = QGuiApplication::clipboard();
  for (int attempt = 1;; ++attempt) {
    // The clipboard owns what it is given.
    clipboard->setMimeData(std::make_unique<ListingMimeData>(handed.utf8).release(),
                           QClipboard::Clipboard);
    // A manager that keeps no empty text answers the clear by putting its older text back;
    // when that answer comes after this put it replaces the listing. Look again once it had
    // time to arrive.
    if (Holds(*clipboard, handed.utf8, handed.wideLength)) {
      Settle();
      if (Holds(*clipboard, handed.utf8, handed.wideLength)) return true;
    }
    if (attempt == kPutAttempts) return false;
    // Another client took the selection after this program's last event: take in its notice
    // (and with it the newer time), then claim the selection again.
    Settle();
  }
}

}  // namespace ledgerly
