// Helpers for driving the window in-process.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/posix/platform.h"
#include "tests/support/listing_text.h"
#include "tests/support/run_command.h"
#include "window/qt/clipboard.h"
#include "window/qt/form1.h"

namespace ledgerly::testing {

// The real platform, with a test's callbacks run as each folder's reading begins and each
// entry's listing ends (on the run's own thread, after its last line), so that a test can act
// at a chosen moment of a run.
class HookedPlatform : public PosixPlatform {
 public:
  std::function<void(std::string_view folder)> onReadFolder;
  std::function<void()> onEndEntry;

  // The hooks stay until the readings a run left behind are done.
  ~HookedPlatform() override { WaitUntilUnused(); }
  using PosixPlatform::ReadFolder;
  FolderReading ReadFolder(std::string_view folder, bool lookUpFiles,
                           const std::atomic<bool>& stop) override {
    if (onReadFolder) onReadFolder(folder);
    return PosixPlatform::ReadFolder(folder, lookUpFiles, stop);
  }
  void EndEntry() override {
    if (onEndEntry) onEndEntry();
    PosixPlatform::EndEntry();
  }
};

// The window on the real platform and the real clipboard.
struct Window {
  HookedPlatform platform;
  QtClipboard clipboard;
  Form1 form{platform, clipboard};

  Window() { form.show(); }
  // Processes events until the window system has put the window on screen, as it has before
  // a user can click anything; false when it does not within seconds.
  bool WaitExposed() {
    QElapsedTimer waited;
    waited.start();
    while (!form.windowHandle()->isExposed() && waited.elapsed() < 10'000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return form.windowHandle()->isExposed();
  }
  // Every pump request processes events, so that an event posted before Start is handled at
  // the run's first yield.
  void PumpEveryRequest() { form.SetPumpPolicy(1, std::chrono::milliseconds(0)); }
  void Add(const std::string& folder) {
    form.SetFolderBrowser(
        [folder](QWidget*, const QString&) { return QString::fromStdString(folder); });
    form.Command4.click();
  }
  std::vector<std::string> Shown() const { return form.List1.Entries(); }
};

// The run's messages as the message box shows them: one row each.
inline const std::string kDone = "ファイル名のリストを\nクリップ・ボードに転送しました。";
inline const std::string kInterrupted = "処理を中断しました。";

struct SeenBox {
  QString title;
  QString text;
  QMessageBox::Icon icon;
  bool progressShown;  // Frame2 shown and Frame3 hidden while the box was up
};

// Records and dismisses every modal message box while it lives; calls `before_dismiss`, when
// set, while the box is still up.
class MessageBoxes {
 public:
  explicit MessageBoxes(const Form1& form) : form_(form) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { DismissOpenBox(); });
    timer_.start(0);
  }
  std::vector<SeenBox> seen;
  std::function<void(const SeenBox&)> before_dismiss;

  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const SeenBox& box : seen) texts.push_back(box.text.toStdString());
    return texts;
  }

 private:
  void DismissOpenBox() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    seen.push_back({box->windowTitle(), box->text(), box->icon(),
                    form_.Frame2.isVisible() && !form_.Frame3.isVisible()});
    if (before_dismiss) before_dismiss(seen.back());
    box->button(QMessageBox::Ok)->click();
  }

  const Form1& form_;
  QTimer timer_;
};

// Calls `act` for every event of the type that reaches the object, before the object sees it.
class OnEvent : public QObject {
 public:
  OnEvent(QObject& target, QEvent::Type type, std::function<void()> act)
      : target_(target), type_(type), act_(std::move(act)) {
    target_.installEventFilter(this);
  }
  ~OnEvent() override { target_.removeEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == type_) act_();
    return false;
  }

 private:
  QObject& target_;
  QEvent::Type type_;
  std::function<void()> act_;
};

// Another party that takes the clipboard over the moment a text is put there: every time, or
// only the first `times` times. An empty text (the clipboard cleared) it leaves alone.
class ClipboardThief {
 public:
  static constexpr char kText[] = "taken over";
  explicit ClipboardThief(int times = -1) : left_(times) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    connection_ = QObject::connect(clipboard, &QClipboard::dataChanged, [this, clipboard] {
      const QString text = clipboard->text();
      if (left_ == 0 || text.isEmpty() || text == QLatin1String(kText)) return;
      if (left_ > 0) --left_;
      clipboard->setText(QLatin1String(kText));
    });
  }
  ~ClipboardThief() { QObject::disconnect(connection_); }
  ClipboardThief(const ClipboardThief&) = delete;
  ClipboardThief& operator=(const ClipboardThief&) = delete;

 private:
  int left_;
  QMetaObject::Connection connection_;
};

// Runs the program's event loop until it quits, with a limit so that a failure cannot hang.
inline int RunEventLoop() {
  QTimer limit;
  limit.setSingleShot(true);
  QObject::connect(&limit, &QTimer::timeout, [] { QCoreApplication::exit(99); });
  limit.start(std::chrono::minutes(2));
  return QApplication::exec();
}

inline std::string ClipboardText() {
  return QGuiApplication::clipboard()->text().toUtf8().toStdString();
}

// The header lines of a listing's first block: what a stopped entry leaves.
inline std::string FirstHeader(const std::string& listing) {
  return listing.substr(0, listing.find("\r\n\r\n") + 2);
}

// What ledgerly-list writes for the entries with the switches given.
inline std::string ListingOf(const std::vector<std::string>& switches,
                             const std::vector<std::string>& entries) {
  std::vector<std::string> argv = {LEDGERLY_LIST_BIN};
  argv.insert(argv.end(), switches.begin(), switches.end());
  argv.insert(argv.end(), entries.begin(), entries.end());
  return RunCommand(argv).out;
}

}  // namespace ledgerly::testing
