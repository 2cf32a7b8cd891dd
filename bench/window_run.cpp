// window_run: drives the real window on Qt's offscreen platform, as a user would, for the
// benchmark.
//
//   window_run [--print] [--times FILE] FOLDER
//     Adds FOLDER through Add Folder's browser, keeps the default options, presses Start and
//     clicks away the closing message. --print writes the text the run put on the clipboard to
//     standard output, unchanged. --times appends one line to FILE, in milliseconds from the
//     press of Start:
//       clipboard_holds_listing closing_message_up
//   window_run --stop-latency N [--seed S] FOLDER
//     N runs of FOLDER, each stopped during its walk: a STOP click is posted to the event
//     queue after a random number of folders walked, and is handled when the run next pumps
//     events, as a user's click is. Prints one line per run, in milliseconds from the post:
//       walk_returned stop_handled files_phase_shown interruption_shown folders_walked
//     A run whose walk ended before the click was handled is made again. On standard error:
//     the folder count, the range of the random stop points, and how many runs were made again.
#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "engine/listing.h"
#include "platform/posix_platform.h"
#include "window/form1.h"
#include "window/qt_clipboard.h"

namespace {

using ledgerly::Form1;
using Clock = std::chrono::steady_clock;

constexpr char kUsage[] =
    "usage: window_run [--print] [--times FILE] FOLDER\n"
    "       window_run --stop-latency N [--seed S] FOLDER\n";

struct Arguments {
  std::string folder;
  bool print = false;
  std::string times;  // where --times appends its line; empty: nowhere
  int stopRuns = 0;   // 0: one whole run
  unsigned seed = 20050727;
};

std::optional<Arguments> ParseArguments(int argc, char** argv) {
  Arguments args;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--print") {
      args.print = true;
    } else if (arg == "--times" && hasValue) {
      args.times = argv[++i];
    } else if (arg == "--stop-latency" && hasValue) {
      args.stopRuns = std::atoi(argv[++i]);
      if (args.stopRuns <= 0) return std::nullopt;
    } else if (arg == "--seed" && hasValue) {
      args.seed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
    } else if (args.folder.empty() && !arg.starts_with("--")) {
      args.folder = arg;
    } else {
      return std::nullopt;
    }
  }
  if (args.folder.empty() || ((args.print || !args.times.empty()) && args.stopRuns > 0))
    return std::nullopt;
  return args;
}

double Milliseconds(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// The folder as the browser gives it: absolute, without a trailing separator.
QString BrowsedFolder(const std::string& folder) {
  std::string path = std::filesystem::absolute(folder).lexically_normal().string();
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return QFile::decodeName(QByteArray::fromStdString(path));
}

void AddFolder(Form1& form, const QString& folder) {
  form.SetFolderBrowser([folder](QWidget*, const QString&) { return folder; });
  form.Command4.click();
}

// Clicks OK on each message box as soon as it is up, as a user would, and hands each box's
// text to the caller first.
class MessageDismisser {
 public:
  using Seen = std::function<void(const QString& text)>;

  explicit MessageDismisser(Seen seen) : seen_(std::move(seen)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { DismissOpenBox(); });
    timer_.start(0);
  }

 private:
  void DismissOpenBox() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    if (seen_) seen_(box->text());
    box->button(QMessageBox::Ok)->click();
  }

  Seen seen_;
  QTimer timer_;
};

// The moments of one whole run, seen from outside the window: Start pressed, the clipboard
// first holding a text (the clear before the run holds none), the closing message up.
struct RunTimes {
  Clock::time_point started;
  Clock::time_point onClipboard;
  Clock::time_point messageUp;
};

bool AppendTimes(const std::string& file, const RunTimes& t) {
  std::FILE* out = std::fopen(file.c_str(), "a");
  if (out == nullptr) return false;
  const int written = std::fprintf(out, "%.3f %.3f\n", Milliseconds(t.onClipboard - t.started),
                                   Milliseconds(t.messageUp - t.started));
  return (std::fclose(out) == 0) && written > 0;
}

int ListOnce(const Arguments& args) {
  ledgerly::PosixPlatform platform;
  ledgerly::QtClipboard clipboard;
  Form1 form(platform, clipboard);
  form.show();
  AddFolder(form, BrowsedFolder(args.folder));
  RunTimes times;
  QClipboard* system = QGuiApplication::clipboard();
  QObject::connect(system, &QClipboard::dataChanged, [&times, system] {
    if (times.onClipboard == Clock::time_point{} && !system->text().isEmpty())
      times.onClipboard = Clock::now();
  });
  const MessageDismisser dismisser([&times](const QString&) {
    if (times.messageUp == Clock::time_point{}) times.messageUp = Clock::now();
  });
  int status = 0;
  QTimer::singleShot(0, [&] {
    times.started = Clock::now();
    form.Command1.click();
    if (!args.times.empty() && !AppendTimes(args.times, times)) status = 1;
    if (args.print) {
      const QByteArray text = QGuiApplication::clipboard()->text().toUtf8();
      if (std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stdout) !=
              static_cast<std::size_t>(text.size()) ||
          std::fflush(stdout) != 0) {
        status = 1;
      }
    }
    QCoreApplication::quit();
  });
  QApplication::exec();
  return status;
}

// The folders below folder, as the walk finds them: links are not followed.
std::size_t CountFolders(const std::string& folder) {
  namespace fs = std::filesystem;
  std::size_t count = 0;
  std::error_code error;
  for (fs::recursive_directory_iterator
           it(folder, fs::directory_options::skip_permission_denied, error),
       end;
       it != end; it.increment(error)) {
    if (error) break;
    if (it->is_directory(error) && !it->is_symlink(error)) ++count;
  }
  return count;
}

// Posts a left click on the button, press and release, to the event queue: it is handled
// when the program next processes events, as a click from the window system is.
void PostClick(QAbstractButton& button) {
  const QPointF at = button.rect().center();
  const QPointF global = button.mapToGlobal(at);
  // The queue takes ownership of posted events.
  QCoreApplication::postEvent(
      &button, std::make_unique<QMouseEvent>(QEvent::MouseButtonPress, at, global, Qt::LeftButton,
                                             Qt::LeftButton, Qt::NoModifier)
                   .release());
  QCoreApplication::postEvent(
      &button, std::make_unique<QMouseEvent>(QEvent::MouseButtonRelease, at, global, Qt::LeftButton,
                                             Qt::NoButton, Qt::NoModifier)
                   .release());
}

// The moments of one stopped run, from the post of the STOP click.
struct StopTimes {
  Clock::time_point posted;
  Clock::time_point handled;
  Clock::time_point walkReturned;
  Clock::time_point filesPhase;
  Clock::time_point interruption;
  std::size_t foldersWalked = 0;  // folders the walk had taken from its queue at its return
  bool handledInWalk = false;
};

// The window, watched through its host operations. It posts a STOP click once the walk has
// taken stopAfter folders from its queue (one DispListFile each) and sees the walk return:
// after the pump request that handled the click, the walk makes no further request, so the
// next one comes from the ordering of the folders found, or, when nothing needs moving, the
// next thing seen is the phase "Listing Files". That is the return at the latest: it also
// counts the freeing of the walk's queue and the ordering's comparisons before its first shift.
class StopProbe : public Form1 {
 public:
  using Form1::Form1;

  void Arm(std::size_t stopAfter) {
    times_ = StopTimes{};
    stopAfter_ = stopAfter;
    walked_ = 0;
    inWalk_ = false;
    depth_ = 0;
  }
  void StopHandled() {
    if (times_.handled != Clock::time_point{}) return;
    times_.handled = Clock::now();
    times_.handledInWalk = inWalk_;
  }
  void InterruptionShown() {
    if (times_.interruption == Clock::time_point{}) times_.interruption = Clock::now();
  }
  const StopTimes& Times() const { return times_; }

  void ShowPhase(std::string_view text) override {
    if (text == ledgerly::kPhaseFiles) {
      const Clock::time_point now = Clock::now();
      WalkReturned(now);
      if (times_.filesPhase == Clock::time_point{}) times_.filesPhase = now;
    }
    inWalk_ = text == ledgerly::kPhaseFolders;
    Form1::ShowPhase(text);
  }

  void DispListFile(std::string_view strTempText) override {
    if (inWalk_ && ++walked_ == stopAfter_) {
      times_.posted = Clock::now();
      PostClick(Command2);
    }
    Form1::DispListFile(strTempText);
  }

  void PumpEvents() override {
    if (depth_ == 0) WalkReturned(Clock::now());
    ++depth_;
    Form1::PumpEvents();
    --depth_;
  }

 private:
  void WalkReturned(Clock::time_point now) {
    if (times_.handled == Clock::time_point{} || times_.walkReturned != Clock::time_point{}) {
      return;
    }
    times_.walkReturned = now;
    times_.foldersWalked = walked_;
    inWalk_ = false;
  }

  StopTimes times_;
  std::size_t stopAfter_ = 0;
  std::size_t walked_ = 0;
  bool inWalk_ = false;
  int depth_ = 0;
};

// The click was handled while the walk still had folders to take.
bool StoppedTheWalk(const StopTimes& t, std::size_t folders) {
  return t.handledInWalk && t.foldersWalked < folders && t.walkReturned != Clock::time_point{} &&
         t.filesPhase != Clock::time_point{} && t.interruption != Clock::time_point{};
}

int MeasureStops(const Arguments& args) {
  const std::size_t folders = CountFolders(args.folder);
  if (folders < 8) {
    std::fprintf(stderr, "window_run: %s has too few folders to stop a walk in\n",
                 args.folder.c_str());
    return 2;
  }
  // Well into the walk, and far enough from its end that the click is handled before it, but
  // for a small tree.
  const std::size_t first = std::min<std::size_t>(300, folders / 4);
  const std::size_t last = std::max(first, folders * 4 / 5);
  std::fprintf(stderr, "window_run: %zu folders; STOP posted after %zu to %zu of them\n", folders,
               first, last);
  std::mt19937 random(args.seed);
  std::uniform_int_distribution<std::size_t> stopPoint(first, last);

  ledgerly::PosixPlatform platform;
  ledgerly::QtClipboard clipboard;
  StopProbe form(platform, clipboard);
  form.show();
  AddFolder(form, BrowsedFolder(args.folder));
  // Connected after the window's own handler, so it runs once the stop was requested.
  QObject::connect(&form.Command2, &QPushButton::clicked, [&form] { form.StopHandled(); });
  const MessageDismisser dismisser([&form](const QString& text) {
    if (text == QString::fromUtf8(ledgerly::kMsgInterrupted.data(),
                                  static_cast<qsizetype>(ledgerly::kMsgInterrupted.size()))) {
      form.InterruptionShown();
    }
  });
  int status = 0;
  QTimer::singleShot(0, [&] {
    // A click handled only once the walk was over (possible when the rest of the walk takes
    // less than a pump interval) measures nothing: the run is made again with a new point.
    int missed = 0;
    for (int run = 0; run < args.stopRuns;) {
      form.Arm(stopPoint(random));
      form.Command1.click();
      const StopTimes& t = form.Times();
      if (!StoppedTheWalk(t, folders)) {
        if (++missed > args.stopRuns) {
          std::fprintf(stderr, "window_run: %d STOP clicks were handled after the walk\n", missed);
          status = 1;
          break;
        }
        continue;
      }
      ++run;
      std::printf("%.3f %.3f %.3f %.3f %zu\n", Milliseconds(t.walkReturned - t.posted),
                  Milliseconds(t.handled - t.posted), Milliseconds(t.filesPhase - t.posted),
                  Milliseconds(t.interruption - t.posted), t.foldersWalked);
      std::fflush(stdout);
    }
    if (missed > 0 && status == 0) {
      std::fprintf(stderr, "window_run: made again, the walk having ended before the click: %d\n",
                   missed);
    }
    QCoreApplication::quit();
  });
  QApplication::exec();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Arguments> args = ParseArguments(argc, argv);
  if (!args) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const QApplication app(argc, argv);
  return args->stopRuns > 0 ? MeasureStops(*args) : ListOnce(*args);
}
