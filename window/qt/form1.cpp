#include "window/qt/form1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFont>
#include <QMessageBox>
#include <QScreen>
#include <QWindow>
#include <cmath>

#include "window/qt/compact_path.h"
#include "window/qt/folder_browser.h"
#include "window/qt/gothic_font.h"
#include "window/qt/twips.h"
#include "window/shared/folder_order.h"

namespace ledgerly {

namespace {

constexpr int kClientWidth = kClientWidthTwips;
constexpr int kOuterHeight = kOuterHeightTwips;
constexpr int kPanelTop = kPanelTopTwips;
const QColor kListBackground(kListGrey, kListGrey, kListGrey);

// Processing events costs far more than a pump request; 15 ms keeps the window as lively as
// the screen while the run spends its time on the files.
constexpr int kPumpStride = 64;
constexpr std::chrono::milliseconds kPumpInterval(15);

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Names the control and puts it where the layout table has it.
const ControlLayout& Place(QWidget& widget, const char* name) {
  const ControlLayout& layout = ControlNamed(name);
  widget.setObjectName(QString::fromLatin1(name));
  widget.setGeometry(PxRect(layout.left, layout.top, layout.width, layout.height));
  return layout;
}

// A button, check box or option button with the table's caption and initial state.
void PlaceButton(QAbstractButton& button, const char* name) {
  const ControlLayout& layout = Place(button, name);
  button.setText(QString::fromUtf8(layout.caption));
  if (layout.kind == ControlKind::CheckBox || layout.kind == ControlKind::OptionButton)
    button.setChecked(layout.checked);
}

void PlaceLabel(QLabel& label, const char* name) {
  Place(label, name);
  label.setAlignment(Qt::AlignCenter);
  // Folder names are shown as they are, never read as markup.
  label.setTextFormat(Qt::PlainText);
}

void PlacePanel(QFrame& panel, const char* name) {
  Place(panel, name);
  panel.setFrameShape(QFrame::NoFrame);
}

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
      browser_(BrowseForFolder),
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

  PlaceLabel(Label3, "Label3");
  SetCaptionSized(Label3, QString::fromUtf8(kNotice));
  PlacePanel(Frame2, "Frame2");
  PlaceButton(Command2, "Command2");
  PlaceLabel(Label2, "Label2");
  Label2.setFont(GothicFont(10.5, true));
  SetCaptionSized(Label2, FromUtf8(kPhaseFolders));
  PlaceLabel(Label1, "Label1");

  PlacePanel(Frame3, "Frame3");
  Place(List1, "List1");
  // The background is fixed, so the text colour is too: a dark theme's light text would all
  // but vanish on the grey.
  QPalette palette = List1.palette();
  palette.setColor(QPalette::Base, kListBackground);
  palette.setColor(QPalette::Text, Qt::black);
  List1.setPalette(palette);
  PlaceButton(Command4, "Command4");
  PlaceButton(Command5, "Command5");
  PlaceButton(Command1, "Command1");
  PlaceButton(Command3, "Command3");
  Place(Picture1, "Picture1");
  Picture1.hide();

  const std::pair<QAbstractButton*, const char*> options[] = {
      {&CheckSize, "CheckSize"}, {&CheckPath, "CheckPath"},     {&CheckDate, "CheckDate"},
      {&CheckByte, "CheckByte"}, {&OptionTXT, "OptionTXT"},     {&OptionCSV, "OptionCSV"},
      {&CheckFree, "CheckFree"}, {&CheckVolume, "CheckVolume"},
  };
  for (const auto& [button, name] : options) {
    button->setStyle(&style_);
    PlaceButton(*button, name);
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
  return ledgerly::OptionsFromControls([this](std::string_view name) {
    const auto* button = findChild<const QAbstractButton*>(QString::fromLatin1(name));
    return button != nullptr && button->isChecked();
  });
}

void Form1::Command1_Click() {
  if (Running()) return;
  const ListingOptions options = OptionsFromControls();
  ShowPanel(Frame2, Frame3);
  wiring_.Run(platform_, clipboard_, *this, options, List1.Entries());
  FlushListFile();
  DiscardQueuedInput();
  ShowPanel(Frame3, Frame2);
  if (wiring_.CloseRequested()) QCoreApplication::quit();
}

// Input still queued when a run ends was meant for the progress panel: STOP lies where Quit
// does, and clicks queued for STOP must not end the program once the options are back.
void Form1::DiscardQueuedInput() {
  const InputSwallower swallower(*this);
  QCoreApplication::processEvents();
}

void Form1::Command2_Click() { wiring_.Stop(); }

void Form1::Command3_Click() { QCoreApplication::quit(); }

void Form1::Command4_Click() { GetPathName(); }

void Form1::Command5_Click() { List1.RemoveTicked(); }

void Form1::GetPathName() {
  const QString folder = browser_(this, QString::fromUtf8(kBrowserTitle));
  if (!folder.isEmpty()) AddListEntry(QFile::encodeName(folder).toStdString());
}

void Form1::AddListEntry(std::string entry) {
  if (entry.empty()) return;
  List1.AddSorted(FolderEntry(std::move(entry), platform_.Separator()));
}

void Form1::closeEvent(QCloseEvent* event) {
  if (wiring_.Close()) {
    event->accept();
    return;
  }
  // During a run the close ends it, and the program quits once the run has returned, which
  // may wait for a slow disk to answer a reading already under way: the window goes at once.
  event->ignore();
  hide();
}

void Form1::ShowPhase(std::string_view text) {
  SetCaptionSized(Label2, FromUtf8(text));
  Label2.repaint();
  if (TakesInEventsFirst(text))
    PumpNow();
  else
    FlushListFile();
}

void Form1::DispListFile(std::string_view strTempText) { listFile_.Report(strTempText, pump_); }

void Form1::FlushListFile() { ShowListFile(listFile_.Take()); }

void Form1::ShowListFile(const std::string* folder) {
  if (folder == nullptr) return;
  Picture1.setFont(Label1.font());
  const int width = static_cast<int>(std::nearbyint(Label1.width() * 0.9));
  const int height = Picture1.fontMetrics().height();
  Label1.setText(CompactPath(DisplayText(*folder), width, height, Picture1.fontMetrics(),
                             QChar::fromLatin1(platform_.Separator())));
}

void Form1::MessageDisp(std::string_view Msg) {
  // The message is about the folder last reported: it is shown, however recently the label was.
  FlushListFile();
  // A close that came during the put (which takes in no user input) or while the run took no
  // events is taken in now: behind a modal box it would be refused. Once the window is closing
  // nobody waits for a message.
  PumpNow();
  if (wiring_.CloseRequested()) return;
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
  ShowListFile(listFile_.TakeDue(pump_));
  QCoreApplication::processEvents();
  pump_.Done();
}

}  // namespace ledgerly
