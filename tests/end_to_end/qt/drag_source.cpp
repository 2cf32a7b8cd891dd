// drag_source: a Qt program that, pressed, drags a folder to wherever the pointer goes, as a
// Qt file manager does, naming it in the format given and offering the actions named,
// proposing a move when it offers one (as a file manager does within one disk). It writes to
// standard output "dragging" once the drag is under way, "action NAME" each time the target
// changes its answer and "result NAME" with the action of the drop, and ends once the target
// is done with the drag's data (Qt lets a drag go when the target says it has finished). NAME
// is copy, move, link or ignore.
//
//   drag_source FOLDER FORMAT ACTION...
//
// FORMAT: urls (text/uri-list as Qt writes it, with Mozilla's list and the text beside it),
// kde (KDE's application/x-kde4-urilist alone) or gnome (GNOME's x-special/gnome-copied-files
// alone). ACTION: copy, move or link.
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string_view>

namespace {

constexpr std::pair<std::string_view, Qt::DropAction> kActions[] = {
    {"copy", Qt::CopyAction}, {"move", Qt::MoveAction}, {"link", Qt::LinkAction}};
constexpr std::string_view kFormats[] = {"urls", "kde", "gnome"};

std::string_view NameOf(Qt::DropAction action) {
  for (const auto& [name, value] : kActions) {
    if (value == action) return name;
  }
  return "ignore";
}

void Say(std::string_view what, Qt::DropAction action) {
  std::printf("%.*s %.*s\n", static_cast<int>(what.size()), what.data(),
              static_cast<int>(NameOf(action).size()), NameOf(action).data());
  std::fflush(stdout);
}

// The folder named as the format's writers name it.
std::unique_ptr<QMimeData> Naming(const QString& folder, std::string_view format) {
  auto mime = std::make_unique<QMimeData>();
  const QUrl url = QUrl::fromLocalFile(folder);
  if (format == "urls")
    mime->setUrls({url});
  else if (format == "kde")
    mime->setData(QStringLiteral("application/x-kde4-urilist"), url.toEncoded() + "\r\n");
  else
    mime->setData(QStringLiteral("x-special/gnome-copied-files"), "copy\n" + url.toEncoded());
  return mime;
}

class Source : public QWidget {
 public:
  Source(QString folder, std::string_view format, Qt::DropActions offered)
      : folder_(std::move(folder)), format_(format), offered_(offered) {
    setWindowTitle(QStringLiteral("drag source"));
    setGeometry(0, 0, 200, 100);
  }

 protected:
  void mousePressEvent(QMouseEvent*) override {
    if (dragged_) return;
    dragged_ = true;
    // Qt owns the drag once it runs: it keeps it, and with it the data, until the target has
    // taken what it wants, after exec has returned.
    QDrag* const drag = std::make_unique<QDrag>(this).release();
    drag->setMimeData(Naming(folder_, format_).release());  // the drag takes it over
    QObject::connect(drag, &QDrag::actionChanged,
                     [](Qt::DropAction action) { Say("action", action); });
    QObject::connect(drag, &QObject::destroyed, [] { QCoreApplication::quit(); });
    // Runs inside the drag's own loop, so the drag is under way by then.
    QTimer::singleShot(0, [] {
      std::printf("dragging\n");
      std::fflush(stdout);
    });
    const Qt::DropAction proposed =
        offered_.testFlag(Qt::MoveAction) ? Qt::MoveAction : Qt::IgnoreAction;
    const Qt::DropAction result = drag->exec(offered_, proposed);
    Say("result", result);
    // A drop nobody took leaves no target to finish it.
    if (result == Qt::IgnoreAction) QCoreApplication::quit();
  }

 private:
  QString folder_;
  std::string_view format_;
  Qt::DropActions offered_;
  bool dragged_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 4 ||
      std::find(std::begin(kFormats), std::end(kFormats), argv[2]) == std::end(kFormats)) {
    std::fprintf(stderr, "usage: drag_source FOLDER urls|kde|gnome ACTION...\n");
    return 2;
  }
  Qt::DropActions offered;
  for (int i = 3; i < argc; ++i) {
    bool known = false;
    for (const auto& [name, value] : kActions) {
      if (name != argv[i]) continue;
      offered |= value;
      known = true;
    }
    if (!known) {
      std::fprintf(stderr, "drag_source: unknown action '%s'\n", argv[i]);
      return 2;
    }
  }
  Source source(QString::fromLocal8Bit(argv[1]), argv[2], offered);
  source.show();
  return QApplication::exec();
}
