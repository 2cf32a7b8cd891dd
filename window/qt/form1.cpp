#include "window/qt/form1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFont>
#include <QKeyEvent>
#include <QMessageBox>
#include <QScreen>
#include <QWindow>
#include <cmath>

#include "window/qt/compact_path.h"
#include "window/qt/folder_browser.h"
#include "window/qt/gothic_font.h"
#include "window/shared/folder_order.h"

namespace ledgerly {

namespace {

const QColor kListBackground(kListGrey, kListGrey, kListGrey);

// Window measures are kept in twips, the unit the layout was drawn in, and turned into Qt's
// device-independent pixels (96 per inch) where Qt needs them; Qt scales for high-dpi screens.
int Pixels(int twips) { return TwipsToPixels(twips, kStandardDpi); }

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Names the control, puts it where the layout table has it and hides it when the table says
// it starts hidden.
const ControlLayout& Place(QWidget& widget, const char* name) {
  const ControlLayout& layout = ControlNamed(name);
  widget.setObjectName(QString::fromLatin1(name));
  widget.setGeometry(Pixels(layout.left), Pixels(layout.top), Pixels(layout.width),
                     Pixels(layout.height));
  if (layout.hidden) widget.hide();
  return layout;
}

// Sets a label's caption; a label the table sizes to its text keeps its left edge and takes its
// caption's width. A label with a name of its own tells a screen reader its caption as its
// description.
void SetCaption(QLabel& label, const ControlLayout& layout, const QString& caption) {
  label.setText(caption);
  if (!label.accessibleName().isEmpty()) label.setAccessibleDescription(caption);
  if (layout.sizedToText) label.resize(label.sizeHint());
}

// A button, check box or option button with the table's caption and initial state.
void PlaceButton(QAbstractButton& button, const char* name) {
  const ControlLayout& layout = Place(button, name);
  button.setText(QString::fromUtf8(layout.caption));
  if (layout.kind == ControlKind::CheckBox || layout.kind == ControlKind::OptionButton)
    button.setChecked(layout.checked);
}

// A label with the table's caption (the notice where the table has none).
void PlaceLabel(QLabel& label, const char* name) {
  const ControlLayout& layout = Place(label, name);
  label.setAlignment(Qt::AlignCenter);
  // Folder names are shown as they are, never read as markup.
  label.setTextFormat(Qt::PlainText);
  SetCaption(label, layout,
             QString::fromUtf8(layout.caption == nullptr ? kNotice : layout.caption));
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

}  // namespace

Form1::Form1(Platform& platform, Clipboard& clipboard, QWidget* parent)
    : QWidget(parent),
      WindowHost(static_cast<WindowToolkit&>(*this)),
      platform_(platform),
      clipboard_(clipboard),
      browser_(BrowseForFolder) {
  SetUpControls();
  SetUpHelp();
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
  PlacePanel(Frame2, "Frame2");
  PlaceButton(Command2, "Command2");
  // The phase's face before its caption, which may size the label.
  Label2.setFont(GothicFont(10.5, true));
  PlaceLabel(Label2, "Label2");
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

// Tooltips and accessible names, from the texts both windows share; a label's description
// follows its caption from here on.
void Form1::SetUpHelp() {
  for (const ControlHelp& help : ControlHelpTable()) {
    QWidget* const control = findChild<QWidget*>(QString::fromLatin1(help.name));
    if (help.toolTip != nullptr) control->setToolTip(QString::fromUtf8(help.toolTip));
    if (help.accessibleName != nullptr)
      control->setAccessibleName(QString::fromUtf8(help.accessibleName));
    if (auto* label = qobject_cast<QLabel*>(control))
      label->setAccessibleDescription(label->text());
  }
}

// Tab goes through the controls the user works with in the table's tab order.
void Form1::SetTabOrder() {
  std::vector<const ControlLayout*> order;
  for (const ControlLayout& layout : ControlTable())
    if (TakesFocus(layout.kind)) order.push_back(&layout);
  std::stable_sort(order.begin(), order.end(), [](const ControlLayout* a, const ControlLayout* b) {
    return a->tabOrder < b->tabOrder;
  });
  QWidget* previous = nullptr;
  for (const ControlLayout* layout : order) {
    QWidget* const widget = findChild<QWidget*>(QString::fromLatin1(layout->name));
    if (previous != nullptr) setTabOrder(previous, widget);
    previous = widget;
  }
}

QWidget* Form1::FirstInTabOrder() {
  for (const ControlLayout& layout : ControlTable()) {
    if (!TakesFocus(layout.kind)) continue;
    QWidget* const widget = findChild<QWidget*>(QString::fromLatin1(layout.name));
    if (widget->isVisibleTo(this) && widget->isEnabled()) return widget;
  }
  return nullptr;
}

void Form1::WireHandlers() {
  for (QPushButton* button :
       {&Command1, &Command2, &Command3, &Command4, static_cast<QPushButton*>(&Command5)})
    button->installEventFilter(&enterClicks_);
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
  Frame2.move(Frame2.x(), Pixels(kPanelTopTwips));
  Frame3.move(Frame3.x(), Pixels(kPanelTopTwips));
  setFixedSize(Pixels(kClientWidthTwips), Pixels(kOuterHeightTwips));
  CenterOnScreen();
  // As a dialog starts: the focus on the first control in tab order, taken up when the window
  // is first activated.
  if (QWidget* first = FirstInTabOrder()) first->setFocus(Qt::OtherFocusReason);
}

// The outer height counts the frame, which is known only once a window manager has framed the
// window; without one the frame is empty. The notice line stays visible either way.
void Form1::FitOuterHeight() {
  const int frame = frameGeometry().height() - height();
  const int client = std::max(Pixels(kOuterHeightTwips) - frame, Label3.geometry().bottom() + 1);
  if (client != height()) setFixedHeight(client);
}

void Form1::CenterOnScreen() {
  const QScreen* shownOn = screen();
  if (shownOn == nullptr) return;
  QRect frame = frameGeometry();
  frame.moveCenter(shownOn->availableGeometry().center());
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
  Command2.setFocus(Qt::OtherFocusReason);
  if (!StartRun(platform_, clipboard_, options, List1.Entries())) return;
  ShowPanel(Frame3, Frame2);
  Command1.setFocus(Qt::OtherFocusReason);
}

// Input still queued when a run ends was meant for the progress panel: STOP lies where Quit
// does, and clicks queued for STOP must not end the program once the options are back.
void Form1::DiscardQueuedInput() {
  const InputSwallower swallower(*this);
  QCoreApplication::processEvents();
}

void Form1::Command2_Click() { StopRun(); }

void Form1::Command3_Click() { QCoreApplication::quit(); }

void Form1::Command4_Click() { GetPathName(); }

void Form1::Command5_Click() { List1.RemoveTicked(); }

void Form1::GetPathName() {
  QWidget* const focused = focusWidget();
  const QString folder = browser_(this, QString::fromUtf8(kBrowserTitle));
  TakeBackFocus(focused);
  if (!folder.isEmpty()) AddListEntry(QFile::encodeName(folder).toStdString());
}

// A dialog of the window has closed: the window is active again and the focus where it was,
// also where no window manager hands the activation back.
void Form1::TakeBackFocus(QWidget* focused) {
  if (!isVisible()) return;
  activateWindow();
  if (focused != nullptr && focused->isVisible()) focused->setFocus(Qt::OtherFocusReason);
}

void Form1::AddListEntry(std::string entry) {
  if (entry.empty()) return;
  List1.AddSorted(FolderListEntry(std::move(entry), platform_.Separator()));
}

// Esc during a run stops the entry in progress, as STOP does; while idle there is nothing to
// cancel.
void Form1::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && Running()) {
    StopRun();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

// During a run the close ends it, the window hidden at once, and the program quits once the
// run has returned.
void Form1::closeEvent(QCloseEvent* event) {
  if (CloseBox())
    event->accept();
  else
    event->ignore();
}

void Form1::SetPhaseCaption(std::string_view text) {
  SetCaption(Label2, ControlNamed("Label2"), FromUtf8(text));
  Label2.repaint();
}

void Form1::DrawFolder(const std::string& folder) {
  Picture1.setFont(Label1.font());
  const int width = static_cast<int>(std::nearbyint(Label1.width() * 0.9));
  const int height = Picture1.fontMetrics().height();
  SetCaption(Label1, ControlNamed("Label1"),
             CompactPath(DisplayText(folder), width, height, Picture1.fontMetrics(),
                         QChar::fromLatin1(platform_.Separator())));
}

bool Form1::RunPendingEvents() {
  QCoreApplication::processEvents();
  return true;
}

void Form1::ShowMessage(std::string_view text) {
  QString shown = FromUtf8(text);
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QMessageBox box(QMessageBox::Information, QString::fromUtf8(kMessageTitle), shown,
                  QMessageBox::Ok, this);
  box.setTextFormat(Qt::PlainText);
  QWidget* const focused = focusWidget();
  box.exec();
  TakeBackFocus(focused);
}

// The run that was closed has returned: the program ends.
void Form1::CloseWindow() { QCoreApplication::quit(); }

}  // namespace ledgerly
