#include "window/form1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFont>
#include <QMessageBox>
#include <QScreen>
#include <QWindow>
#include <cmath>
#include <exception>

#include "window/compact_path.h"
#include "window/twips.h"

namespace ledgerly {

namespace {

constexpr int kClientWidth = 7500;
constexpr int kOuterHeight = 1740;
constexpr int kPanelTop = 36;
const QColor kListBackground(224, 224, 224);

// Processing events costs far more than a pump request; 15 ms keeps the window as lively as
// the screen while the run spends its time on the files.
constexpr int kPumpStride = 64;
constexpr std::chrono::milliseconds kPumpInterval(15);

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString DefaultFolderBrowser(QWidget* owner, const QString& title) {
  return QFileDialog::getExistingDirectory(owner, title, QDir::homePath(),
                                           QFileDialog::ShowDirsOnly);
}

// The layout was drawn for this proportional Japanese face. It is missing on most systems:
// the list keeps its name first while another proportional Japanese face stands in for it.
QFont GothicFont(qreal points, bool bold) {
  QFont font;
  font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"),
                    QStringLiteral("Noto Sans CJK JP")});
  font.setPointSizeF(points);
  font.setBold(bold);
  return font;
}

void Place(QWidget& widget, const char* name, int left, int top, int width, int height) {
  widget.setObjectName(QString::fromLatin1(name));
  widget.setGeometry(PxRect(left, top, width, height));
}

void PlaceLabel(QLabel& label, const char* name, Qt::Alignment alignment, int left, int top,
                int width, int height) {
  Place(label, name, left, top, width, height);
  label.setAlignment(alignment);
  // Folder names are shown as they are, never read as markup.
  label.setTextFormat(Qt::PlainText);
}

void PlacePanel(QFrame& panel, const char* name) {
  Place(panel, name, 90, kPanelTop, 7290, 1005);
  panel.setFrameShape(QFrame::NoFrame);
}

// Makes a run reachable from the window's handlers for as long as it is on the stack.
class CurrentRun {
 public:
  CurrentRun(Listing*& slot, Listing& run) : slot_(slot) { slot_ = &run; }
  ~CurrentRun() { slot_ = nullptr; }
  CurrentRun(const CurrentRun&) = delete;
  CurrentRun& operator=(const CurrentRun&) = delete;

 private:
  Listing*& slot_;
};

// Swallows the user's input to one window for as long as it lives.
class InputSwallower : public QObject {
 public:
  explicit InputSwallower(QWidget& window) : window_(window) {
    QCoreApplication::instance()->installEventFilter(this);
  }
  ~InputSwallower() override { QCoreApplication::instance()->removeEventFilter(this); }
  InputSwallower(const InputSwallower&) = delete;
  InputSwallower& operator=(const InputSwallower&) = delete;

  bool eventFilter(QObject* receiver, QEvent* event) override {
    return IsInput(event->type()) && BelongsToWindow(receiver);
  }

 private:
  static bool IsInput(QEvent::Type type) {
    switch (type) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::Shortcut:
      case QEvent::Wheel:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
        return true;
      default:
        return false;
    }
  }
  bool BelongsToWindow(QObject* receiver) const {
    if (receiver == static_cast<QObject*>(window_.windowHandle())) return true;
    const auto* widget = qobject_cast<QWidget*>(receiver);
    return widget != nullptr && widget->window() == &window_;
  }

  QWidget& window_;
};

// A label sized to its text keeps its left edge and takes its caption's width.
void SetCaptionSized(QLabel& label, const QString& caption) {
  label.setText(caption);
  label.resize(label.sizeHint());
}

}  // namespace

Form1::Form1(Platform& platform, Clipboard& clipboard, QWidget* parent)
    : QWidget(parent),
      platform_(platform),
      clipboard_(clipboard),
      browser_(DefaultFolderBrowser),
      pump_(kPumpStride, kPumpInterval) {
  SetUpControls();
  SetTabOrder();
  WireHandlers();
  Form_Load();
}

void Form1::SetUpControls() {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QString::fromUtf8(kWindowTitle));
  setFont(GothicFont(9, false));
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);

  PlaceLabel(Label3, "Label3", Qt::AlignCenter, 1035, 1125, 4200, 180);
  SetCaptionSized(Label3, QString::fromUtf8(kNotice));
  PlacePanel(Frame2, "Frame2");
  Place(Command2, "Command2", 5940, 180, 975, 312);
  Command2.setText(QStringLiteral("STOP"));
  PlaceLabel(Label2, "Label2", Qt::AlignCenter, 2160, 210, 1470, 210);
  Label2.setFont(GothicFont(10.5, true));
  SetCaptionSized(Label2, FromUtf8(kPhaseFolders));
  PlaceLabel(Label1, "Label1", Qt::AlignCenter, 105, 525, 7020, 240);

  PlacePanel(Frame3, "Frame3");
  Place(List1, "List1", 135, 60, 1815, 900);
  // The background is fixed, so the text colour is too: a dark theme's light text would all
  // but vanish on the grey.
  QPalette palette = List1.palette();
  palette.setColor(QPalette::Base, kListBackground);
  palette.setColor(QPalette::Text, Qt::black);
  List1.setPalette(palette);
  Place(Command4, "Command4", 2010, 90, 1560, 330);
  Command4.setText(QStringLiteral("Add Folder"));
  Place(Command5, "Command5", 2010, 495, 990, 450);
  Command5.setText(QStringLiteral("Delete Selected"));
  Place(Command1, "Command1", 3720, 69, 2385, 372);
  Command1.setText(QStringLiteral("Start"));
  Place(Command3, "Command3", 6180, 99, 1005, 312);
  Command3.setText(QStringLiteral("Quit"));
  Place(Picture1, "Picture1", 270, 1770, 825, 780);
  Picture1.hide();

  struct Option {
    QAbstractButton& button;
    const char* name;
    const char* caption;
    int left, top, width, height;
    bool checked;
  };
  const Option options[] = {
      {CheckSize, "CheckSize", "Size", 4230, 480, 615, 225, true},
      {CheckPath, "CheckPath", "Path", 3180, 480, 645, 225, true},
      {CheckDate, "CheckDate", "Date", 4230, 750, 735, 225, true},
      {CheckByte, "CheckByte", "Byte", 5070, 750, 675, 225, true},
      {OptionTXT, "OptionTXT", "TXT", 5550, 502, 765, 180, true},
      {OptionCSV, "OptionCSV", "CSV", 6300, 502, 765, 180, false},
      {CheckFree, "CheckFree", "Free Space", 5850, 765, 1275, 195, true},
      {CheckVolume, "CheckVolume", "Volume", 3180, 750, 945, 225, true},
  };
  for (const Option& option : options) {
    option.button.setStyle(&style_);
    Place(option.button, option.name, option.left, option.top, option.width, option.height);
    option.button.setText(QString::fromLatin1(option.caption));
    option.button.setChecked(option.checked);
  }
}

void Form1::SetTabOrder() {
  QWidget* const order[] = {&Command2,  &List1,     &Command4,  &Command5,   &CheckSize,
                            &Command1,  &Command3,  &CheckPath, &CheckDate,  &CheckByte,
                            &OptionTXT, &OptionCSV, &CheckFree, &CheckVolume};
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
}

void Form1::WireHandlers() {
  connect(&Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
  connect(&Command2, &QPushButton::clicked, this, &Form1::Command2_Click);
  connect(&Command3, &QPushButton::clicked, this, &Form1::Command3_Click);
  connect(&Command4, &QPushButton::clicked, this, &Form1::Command4_Click);
  connect(&Command5, &QPushButton::clicked, this, &Form1::Command5_Click);
  connect(&List1, &FolderList::folderDropped, this,
          [this](const QByteArray& path) { AddListEntry(path.toStdString()); });
}

void Form1::Form_Load() {
  ShowPanel(Frame3, Frame2);
  Frame2.move(Frame2.x(), Px(kPanelTop));
  Frame3.move(Frame3.x(), Px(kPanelTop));
  setFixedSize(Px(kClientWidth), Px(kOuterHeight));
  CenterOnScreen();
}

// The outer height counts the frame, which is known only once a window manager has framed the
// window; without one the frame is empty. The notice line stays visible either way.
void Form1::FitOuterHeight() {
  const int frame = frameGeometry().height() - height();
  const int client = std::max(Px(kOuterHeight) - frame, Label3.geometry().bottom() + 1);
  if (client != height()) setFixedHeight(client);
}

void Form1::CenterOnScreen() {
  const QScreen* shown_on = screen();
  if (shown_on == nullptr) return;
  QRect frame = frameGeometry();
  frame.moveCenter(shown_on->availableGeometry().center());
  move(frame.topLeft());
}

void Form1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  FitOuterHeight();
}

void Form1::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  FitOuterHeight();
}

void Form1::SetPumpPolicy(int stride, std::chrono::milliseconds interval) {
  pump_ = EventPump(stride, interval);
}

void Form1::ShowPanel(QFrame& shown, QFrame& hidden) {
  shown.show();
  hidden.hide();
}

ListingOptions Form1::OptionsFromControls() const {
  ListingOptions options;
  options.Path = CheckPath.isChecked();
  options.Date = CheckDate.isChecked();
  options.Size = CheckSize.isChecked();
  options.Byte = CheckByte.isChecked();
  options.Volume = CheckVolume.isChecked();
  options.FreeSpace = CheckFree.isChecked();
  options.layout = OptionCSV.isChecked() ? Layout::CSV : Layout::TXT;
  return options;
}

void Form1::Command1_Click() {
  if (Running()) return;
  const ListingOptions options = OptionsFromControls();
  ShowPanel(Frame2, Frame3);
  RunListingFromWindow(options);
  FlushListFile();
  DiscardQueuedInput();
  ShowPanel(Frame3, Frame2);
  if (closeRequested_) QCoreApplication::quit();
}

// The run lives on this stack frame; a close while it runs only asks it to end, and the
// program quits once it has returned.
void Form1::RunListingFromWindow(const ListingOptions& options) {
  bool failed = false;
  try {
    Listing listing(platform_, clipboard_, *this, options);
    const CurrentRun current(run_, listing);
    listing.RunListing(List1.Entries());
  } catch (const std::exception&) {
    // Out of memory on a huge tree: the listing is gone, and so is the memory it held.
    failed = true;
  }
  if (failed) MessageDisp(kMsgClipboardFailed);
}

// Input still queued when a run ends was meant for the progress panel: STOP lies where Quit
// does, and clicks queued for STOP must not end the program once the options are back.
void Form1::DiscardQueuedInput() {
  const InputSwallower swallower(*this);
  QCoreApplication::processEvents();
}

void Form1::Command2_Click() {
  if (run_ != nullptr) run_->RequestStop();
}

void Form1::Command3_Click() { QCoreApplication::quit(); }

void Form1::Command4_Click() { GetPathName(); }

void Form1::Command5_Click() { List1.RemoveTicked(); }

void Form1::GetPathName() {
  const QString folder = browser_(this, QString::fromUtf8(kBrowserTitle));
  if (!folder.isEmpty()) AddListEntry(QFile::encodeName(folder).toStdString());
}

void Form1::AddListEntry(std::string entry) {
  if (entry.empty()) return;
  if (entry.back() != platform_.Separator()) entry += platform_.Separator();
  List1.AddSorted(entry);
}

void Form1::closeEvent(QCloseEvent* event) {
  if (run_ == nullptr) {
    event->accept();
    return;
  }
  event->ignore();
  closeRequested_ = true;
  run_->Abandon();
}

void Form1::ShowPhase(std::string_view text) {
  SetCaptionSized(Label2, FromUtf8(text));
  Label2.repaint();
  // The put comes next, and the run may have taken no events for long (the last folder's
  // files): a close that came meanwhile is taken in now, so that nothing is put.
  if (text == kPhaseSend)
    PumpNow();
  else
    FlushListFile();
}

void Form1::DispListFile(std::string_view strTempText) {
  listFile_.assign(strTempText);
  listFileStale_ = true;
  pump_.CheckSoon();
}

void Form1::FlushListFile() {
  if (!listFileStale_) return;
  listFileStale_ = false;
  Picture1.setFont(Label1.font());
  const int width = static_cast<int>(std::nearbyint(Label1.width() * 0.9));
  const int height = Picture1.fontMetrics().height();
  Label1.setText(CompactPath(DisplayText(listFile_), width, height, Picture1.fontMetrics(),
                             QChar::fromLatin1(platform_.Separator())));
}

void Form1::MessageDisp(std::string_view Msg) {
  // A close that came during the put (which takes in no user input) or while the run took no
  // events is taken in now: behind a modal box it would be refused. Once the window is closing
  // nobody waits for a message.
  PumpNow();
  if (closeRequested_) return;
  QString text = FromUtf8(Msg);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QMessageBox box(QMessageBox::Information, QString::fromUtf8(kMessageTitle), text, QMessageBox::Ok,
                  this);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

void Form1::PumpEvents() {
  if (pump_.Due()) PumpNow();
}

// Between these requests the run waits on the disk, so the stride's count says nothing about
// how long events have waited: the clock decides.
void Form1::PumpWhileWaiting() {
  pump_.CheckSoon();
  PumpEvents();
}

void Form1::PumpNow() {
  FlushListFile();
  QCoreApplication::processEvents();
  pump_.Done();
}

}  // namespace ledgerly
