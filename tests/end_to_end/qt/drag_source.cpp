// drag_source: a window that, pressed, drags a folder to wherever the pointer goes, as a file
// manager does, offering the actions named and proposing a move when it offers one (as a file
// manager does within one disk). It writes to standard output "dragging" once the drag is
// under way, "action NAME" each time the target changes its answer, and "result NAME" with the
// action of the drop, then ends. NAME is copy, move, link or ignore.
//
//   drag_source FOLDER ACTION...      (ACTION: copy, move or link)
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <cstdio>
#include <memory>
#include <string_view>

namespace {

constexpr std::pair<std::string_view, Qt::DropAction> kActions[] = {
    {"copy", Qt::CopyAction}, {"move", Qt::MoveAction}, {"link", Qt::LinkAction}};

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

class Source : public QWidget {
 public:
  Source(QString folder, Qt::DropActions offered) : folder_(std::move(folder)), offered_(offered) {
    setWindowTitle(QStringLiteral("drag source"));
    setGeometry(0, 0, 200, 100);
  }

 protected:
  void mousePressEvent(QMouseEvent*) override {
    auto drag = std::make_unique<QDrag>(this);
    auto mime = std::make_unique<QMimeData>();
    mime->setUrls({QUrl::fromLocalFile(folder_)});
    drag->setMimeData(mime.release());  // the drag takes it over
    QObject::connect(drag.get(), &QDrag::actionChanged,
                     [](Qt::DropAction action) { Say("action", action); });
    // Runs inside the drag's own loop, so the drag is under way by then.
    QTimer::singleShot(0, [] {
      std::printf("dragging\n");
      std::fflush(stdout);
    });
    const Qt::DropAction proposed =
        offered_.testFlag(Qt::MoveAction) ? Qt::MoveAction : Qt::IgnoreAction;
    Say("result", drag->exec(offered_, proposed));
    QCoreApplication::quit();
  }

 private:
  QString folder_;
  Qt::DropActions offered_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: drag_source FOLDER ACTION...\n");
    return 2;
  }
  Qt::DropActions offered;
  for (int i = 2; i < argc; ++i) {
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
  Source source(QString::fromLocal8Bit(argv[1]), offered);
  source.show();
  return QApplication::exec();
}
