// Helpers for driving the window in-process.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "platform/posix_platform.h"
#include "tests/support/run_command.h"
#include "window/form1.h"
#include "window/qt_clipboard.h"

namespace ledgerly::testing {

// The window on the real platform and the real clipboard.
struct Window {
  PosixPlatform platform;
  QtClipboard clipboard;
  Form1 form{platform, clipboard};

  Window() { form.show(); }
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

struct SeenBox {
  QString title;
  QString text;
  QMessageBox::Icon icon;
  bool progressShown;  // Frame2 shown and Frame3 hidden while the box was up
};

// Records and dismisses every modal message box while it lives.
class MessageBoxes {
 public:
  explicit MessageBoxes(const Form1& form) : form_(form) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { DismissOpenBox(); });
    timer_.start(0);
  }
  std::vector<SeenBox> seen;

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
    box->button(QMessageBox::Ok)->click();
  }

  const Form1& form_;
  QTimer timer_;
};

inline std::string ClipboardText() {
  return QGuiApplication::clipboard()->text().toUtf8().toStdString();
}

// The listing with the lines that may differ between two runs set aside: the clock, and the
// free space, which any other process writing to the disk changes.
inline std::string Comparable(std::string text) {
  for (const std::string prefix : {"Date and Time : ", "Free Disk Space : "}) {
    for (std::size_t at = text.find(prefix); at != std::string::npos;
         at = text.find(prefix, at + prefix.size())) {
      const std::size_t end = text.find("\r\n", at);
      text.replace(at, end == std::string::npos ? std::string::npos : end - at, prefix);
    }
  }
  return text;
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
