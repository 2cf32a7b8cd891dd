// window_run: drives the real window on Qt's offscreen platform, as a user would, for the
// benchmark.
//
//   window_run [--print] [--times FILE] FOLDER
//     Adds FOLDER through Add Folder's browser, keeps the default options, presses Start and
//     clicks away the closing message. --print writes the text the run put on the clipboard to
//     standard output, unchanged. --times appends one line to FILE, in milliseconds from the
//     press of Start:
//       clipboard_holds_listing closing_message_up
//   window_run --gaps N FOLDER
//     N runs of FOLDER as above, one after the other in the same window (so that every run but
//     the first starts with the last one's listing on the clipboard), each with a 1 ms timer on
//     the window's thread from the press of Start until Start's click returns. Prints for each
//     run a line "run K", then one line per phase the window showed, in order (the first,
//     "Start", until the run shows its first phase), with the time the phase lasted, the
//     longest stretch between two ticks of the timer (a stretch in which the window processed
//     no events) and how many stretches passed 50 ms; a stretch belongs to the phase shown when
//     it began:
//       phase: time_ms longest_ms over_50ms
//   window_run --stop-latency N [--seed S] FOLDER
//     N runs of FOLDER, each stopped during its walk: a STOP click is posted to the event
//     queue after a random number of folders walked, and is handled when the run next pumps
//     events, as a user's click is. Prints one line per run, in milliseconds from the post,
//     but for options_back, in milliseconds from the dismissal of the closing message to the
//     options panel shown again:
//       walk_returned stop_handled files_phase_shown interruption_shown options_back
//       folders_walked
//     A run whose walk ended before the click was handled is made again. On standard error:
//     the folder count, the range of the random stop points, and how many runs were made again.
//   window_run --close-latency N [--seed S] FOLDER
//     N runs of FOLDER, each with a window of its own, closed during its walk: a close is posted
//     to the window, as the window system's close box posts it, after a random number of folders
//     walked (drawn as for --stop-latency), and is handled when the run next pumps events.
//     Prints one line per run, in milliseconds from the post:
//       hidden run_returned folders_walked
//     Fails when a run showed a message box or put its listing on the clipboard.
#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFile>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QWindow>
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

#include "bench/gap_record.h"
#include "engine/listing.h"
#include "platform/posix/platform.h"
#include "window/qt/clipboard.h"
#include "window/qt/form1.h"

namespace {

using ledgerly::Form1;
using Clock = std::chrono::steady_clock;

constexpr char kUsage[] =
    "usage: window_run [--print] [--times FILE] FOLDER\n"
    "       window_run --gaps N FOLDER\n"
    "       window_run --stop-latency N [--seed S] FOLDER\n"
    "       window_run --close-latency N [--seed S] FOLDER\n";

enum class Mode { kListOnce, kGaps, kStops, kCloses };

struct Arguments {
  std::string folder;
  bool print = false;
  std::string times;  // where --times appends its line; empty: nowhere
  Mode mode = Mode::kListOnce;
  int runs = 0;  // of --gaps, --stop-latency or --close-latency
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
    } else if ((arg == "--gaps" || arg == "--stop-latency" || arg == "--close-latency") &&
               hasValue && args.mode == Mode::kListOnce) {
      args.mode = arg == "--gaps"           ? Mode::kGaps
                  : arg == "--stop-latency" ? Mode::kStops
                                            : Mode::kCloses;
      args.runs = std::atoi(argv[++i]);
      if (args.runs <= 0) return std::nullopt;
    } else if (arg == "--seed" && hasValue) {
      args.seed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
    } else if (args.folder.empty() && !arg.starts_with("--")) {
      args.folder = arg;
    } else {
      return std::nullopt;
    }
  }
  if (args.folder.empty() || ((args.print || !args.times.empty()) && args.mode != Mode::kListOnce))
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

// Whether the clipboard holds a text (the clear before a run holds none), asked for as bytes:
// the clipboard holds the listing as UTF-8, and the text asked for would be converted whole.
bool ClipboardHoldsText() {
  const QMimeData* held = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
  return held != nullptr && !held->data(QStringLiteral("text/plain")).isEmpty();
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
  QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, [&times] {
    if (times.onClipboard == Clock::time_point{} && ClipboardHoldsText())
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

// The record of a run's stretches without event processing, ticked by a 1 ms timer on the
// window's thread.
class GapMeter {
 public:
  GapMeter() {
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { record_.Tick(); });
  }
  void Start() {
    record_.Start();
    timer_.start(1);
  }
  void Show(std::string_view phase) { record_.Show(phase); }
  void Stop() {
    record_.Stop();
    timer_.stop();
  }
  void Print() const { record_.Print(); }

 private:
  QTimer timer_;
  ledgerly::bench::GapRecord record_;
};

// The window, telling the meter each phase it shows.
class GapProbe : public Form1 {
 public:
  GapProbe(ledgerly::Platform& platform, ledgerly::Clipboard& clipboard, GapMeter& meter)
      : Form1(platform, clipboard), meter_(meter) {}

  void ShowPhase(std::string_view text) override {
    meter_.Show(text);
    Form1::ShowPhase(text);
  }

 private:
  GapMeter& meter_;
};

int MeasureGaps(const Arguments& args) {
  ledgerly::PosixPlatform platform;
  ledgerly::QtClipboard clipboard;
  GapMeter meter;
  GapProbe form(platform, clipboard, meter);
  form.show();
  AddFolder(form, BrowsedFolder(args.folder));
  const MessageDismisser dismisser(nullptr);
  int status = 0;
  QTimer::singleShot(0, [&] {
    for (int run = 1; run <= args.runs && status == 0; ++run) {
      meter.Start();
      form.Command1.click();
      meter.Stop();
      if (!ClipboardHoldsText()) {
        std::fputs("window_run: the run put no listing on the clipboard\n", stderr);
        status = 1;
      }
      std::printf("run %d\n", run);
      meter.Print();
    }
    QCoreApplication::quit();
  });
  QApplication::exec();
  return status;
}

// The folders below folder, as the walk finds them: links are not followed. A folder with two
// links has no subfolders (each would add one with its ".."), so it is not read: on a slow file
// system the count would otherwise wait for one slow reading per folder.
std::size_t CountFolders(const std::string& folder) {
  namespace fs = std::filesystem;
  std::size_t count = 0;
  std::error_code error;
  for (fs::recursive_directory_iterator
           it(folder, fs::directory_options::skip_permission_denied, error),
       end;
       it != end; it.increment(error)) {
    if (error) break;
    if (it->is_directory(error) && !it->is_symlink(error)) {
      ++count;
      if (it->hard_link_count(error) == 2) it.disable_recursion_pending();
    }
  }
  return count;
}

// Where each run's input is posted: after k folders walked, k drawn uniformly (seeded) from
// well into the walk to far enough from its end that the input is handled before it, but for
// a small tree.
class PostPoints {
 public:
  PostPoints(std::size_t folders, unsigned seed)
      : folders_(folders),
        first_(std::min<std::size_t>(300, folders / 4)),
        last_(std::max(first_, folders * 4 / 5)),
        random_(seed),
        draw_(first_, last_) {}

  // The folders below FOLDER, with the range on standard error; nothing when they are too few.
  static std::optional<PostPoints> For(const Arguments& args, const char* input) {
    const std::size_t folders = CountFolders(args.folder);
    if (folders < 8) {
      std::fprintf(stderr, "window_run: %s has too few folders to post a %s in its walk\n",
                   args.folder.c_str(), input);
      return std::nullopt;
    }
    PostPoints points(folders, args.seed);
    std::fprintf(stderr, "window_run: %zu folders; %s posted after %zu to %zu of them\n", folders,
                 input, points.first_, points.last_);
    return points;
  }

  std::size_t Draw() { return draw_(random_); }
  std::size_t Folders() const { return folders_; }

 private:
  std::size_t folders_;
  std::size_t first_;
  std::size_t last_;
  std::mt19937 random_;
  std::uniform_int_distribution<std::size_t> draw_;
};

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

// Posts a close to the window's native window, where the window system's close box sends it:
// it reaches the widget's closeEvent the same way, when the program next processes events.
void PostClose(QWidget& window) {
  QCoreApplication::postEvent(window.windowHandle(), std::make_unique<QCloseEvent>().release());
}

// The moments of one run that was stopped or closed, from the post of the input.
struct ProbeTimes {
  Clock::time_point posted;
  Clock::time_point handled;
  Clock::time_point walkReturned;
  Clock::time_point filesPhase;
  Clock::time_point interruption;
  Clock::time_point closingDismissed;
  Clock::time_point hidden;
  std::size_t foldersWalked = 0;  // folders the walk had taken from its queue at its return
  bool handledInWalk = false;
};

// The window, watched through its host operations. It posts an input (a STOP click, a close)
// once the walk has taken postAfter folders from its queue (one DispListFile each) and sees the
// walk return: after the pump request that handled the input, the walk makes no further
// request, so the next one comes from the ordering of the folders found, or, when nothing needs
// moving, the next thing seen is the phase "Listing Files". That is the return at the latest:
// it also counts the freeing of the walk's queue and the ordering's comparisons before its
// first shift.
class WalkProbe : public Form1 {
 public:
  using Form1::Form1;

  void Arm(std::size_t postAfter, std::function<void()> post) {
    times_ = ProbeTimes{};
    postAfter_ = postAfter;
    post_ = std::move(post);
    walked_ = 0;
    inWalk_ = false;
    depth_ = 0;
  }
  void Handled() {
    if (times_.posted == Clock::time_point{} || times_.handled != Clock::time_point{}) return;
    times_.handled = Clock::now();
    times_.handledInWalk = inWalk_;
  }
  void InterruptionShown() {
    if (times_.interruption == Clock::time_point{}) times_.interruption = Clock::now();
  }
  void ClosingMessageDismissed() { times_.closingDismissed = Clock::now(); }
  const ProbeTimes& Times() const { return times_; }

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
    if (inWalk_ && ++walked_ == postAfter_) {
      times_.posted = Clock::now();
      post_();
    }
    Form1::DispListFile(strTempText);
  }

  void PumpEvents() override {
    if (depth_ == 0) WalkReturned(Clock::now());
    ++depth_;
    Form1::PumpEvents();
    --depth_;
  }

 protected:
  void closeEvent(QCloseEvent* event) override {
    Form1::closeEvent(event);
    Handled();
  }
  void hideEvent(QHideEvent* event) override {
    if (times_.posted != Clock::time_point{} && times_.hidden == Clock::time_point{})
      times_.hidden = Clock::now();
    Form1::hideEvent(event);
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

  ProbeTimes times_;
  std::size_t postAfter_ = 0;
  std::function<void()> post_;
  std::size_t walked_ = 0;
  bool inWalk_ = false;
  int depth_ = 0;
};

// The input was handled while the walk still had folders to take.
bool HandledInWalk(const ProbeTimes& t, std::size_t folders) {
  return t.handledInWalk && t.foldersWalked < folders && t.walkReturned != Clock::time_point{};
}

enum class RunResult { kMeasured, kMissed, kFailed };

// Makes runs until `wanted` of them measured something. An input handled only once the walk
// was over (possible when the rest of the walk takes less than a pump interval) measures
// nothing: that run is made again with a new point, at most `wanted` times in all. The status.
int MakeRuns(int wanted, const char* input, const std::function<RunResult()>& run) {
  int missed = 0;
  for (int made = 0; made < wanted;) {
    switch (run()) {
      case RunResult::kMeasured:
        ++made;
        break;
      case RunResult::kFailed:
        return 1;
      case RunResult::kMissed:
        if (++missed > wanted) {
          std::fprintf(stderr, "window_run: %d %ss were handled after the walk\n", missed, input);
          return 1;
        }
        break;
    }
  }
  if (missed > 0) {
    std::fprintf(stderr, "window_run: made again, the walk having ended before the %s: %d\n", input,
                 missed);
  }
  return 0;
}

int MeasureStops(const Arguments& args) {
  std::optional<PostPoints> points = PostPoints::For(args, "STOP");
  if (!points) return 2;
  ledgerly::PosixPlatform platform;
  ledgerly::QtClipboard clipboard;
  WalkProbe form(platform, clipboard);
  form.show();
  AddFolder(form, BrowsedFolder(args.folder));
  // Connected after the window's own handler, so it runs once the stop was requested.
  QObject::connect(&form.Command2, &QPushButton::clicked, [&form] { form.Handled(); });
  const MessageDismisser dismisser([&form](const QString& text) {
    if (text == QString::fromUtf8(ledgerly::kMsgInterrupted.data(),
                                  static_cast<qsizetype>(ledgerly::kMsgInterrupted.size()))) {
      form.InterruptionShown();
    } else {
      // The closing message, the last: the run returns once it is dismissed.
      form.ClosingMessageDismissed();
    }
  });
  const auto stopOnce = [&] {
    form.Arm(points->Draw(), [&form] { PostClick(form.Command2); });
    form.Command1.click();
    const Clock::time_point optionsBack = Clock::now();
    const ProbeTimes& t = form.Times();
    if (!HandledInWalk(t, points->Folders()) || t.filesPhase == Clock::time_point{} ||
        t.interruption == Clock::time_point{}) {
      return RunResult::kMissed;
    }
    if (!form.Frame3.isVisible() || t.closingDismissed == Clock::time_point{}) {
      std::fprintf(stderr, "window_run: the options were not shown again after the run\n");
      return RunResult::kFailed;
    }
    std::printf("%.3f %.3f %.3f %.3f %.3f %zu\n", Milliseconds(t.walkReturned - t.posted),
                Milliseconds(t.handled - t.posted), Milliseconds(t.filesPhase - t.posted),
                Milliseconds(t.interruption - t.posted),
                Milliseconds(optionsBack - t.closingDismissed), t.foldersWalked);
    std::fflush(stdout);
    return RunResult::kMeasured;
  };
  int status = 0;
  QTimer::singleShot(0, [&] {
    status = MakeRuns(args.runs, "STOP click", stopOnce);
    QCoreApplication::quit();
  });
  QApplication::exec();
  return status;
}

// One run in a window of its own (a window once closed stays closing), closed during its walk.
// The window quits the application once a closed run has returned, so the run has an event loop
// of its own, which that quit ends; the next run starts a new one.
RunResult CloseOnce(ledgerly::Platform& platform, ledgerly::Clipboard& clipboard,
                    const QString& folder, PostPoints& points) {
  WalkProbe form(platform, clipboard);
  form.show();
  AddFolder(form, folder);
  int boxes = 0;
  const MessageDismisser dismisser([&boxes](const QString&) { ++boxes; });
  form.Arm(points.Draw(), [&form] { PostClose(form); });
  Clock::time_point returned;
  QTimer::singleShot(0, [&] {
    form.Command1.click();
    returned = Clock::now();
    QCoreApplication::quit();
  });
  QApplication::exec();
  const ProbeTimes& t = form.Times();
  if (!HandledInWalk(t, points.Folders())) return RunResult::kMissed;
  const char* failure = nullptr;
  if (t.hidden == Clock::time_point{})
    failure = "the window was still shown after the close";
  else if (boxes > 0)
    failure = "a message box was shown after the close";
  else if (ClipboardHoldsText())
    failure = "the clipboard holds a text after the close: the run was not abandoned";
  if (failure != nullptr) {
    std::fprintf(stderr, "window_run: %s\n", failure);
    return RunResult::kFailed;
  }
  std::printf("%.3f %.3f %zu\n", Milliseconds(t.hidden - t.posted),
              Milliseconds(returned - t.posted), t.foldersWalked);
  std::fflush(stdout);
  return RunResult::kMeasured;
}

int MeasureCloses(const Arguments& args) {
  std::optional<PostPoints> points = PostPoints::For(args, "close");
  if (!points) return 2;
  ledgerly::PosixPlatform platform;
  ledgerly::QtClipboard clipboard;
  const QString folder = BrowsedFolder(args.folder);
  return MakeRuns(args.runs, "close",
                  [&] { return CloseOnce(platform, clipboard, folder, *points); });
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
  switch (args->mode) {
    case Mode::kStops:
      return MeasureStops(*args);
    case Mode::kCloses:
      return MeasureCloses(*args);
    case Mode::kGaps:
      return MeasureGaps(*args);
    case Mode::kListOnce:
      break;
  }
  return ListOnce(*args);
}
