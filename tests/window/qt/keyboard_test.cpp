// The keyboard as a Windows dialog has it: where the focus starts, that it comes back after
// another window had it, and the keys that click a focused button or stop a run.
#include <gtest/gtest.h>

#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <memory>

#include "tests/support/temp_tree.h"
#include "tests/window/qt/window_support.h"

namespace ledgerly {
namespace {

using testing::kDone;
using testing::kInterrupted;
using testing::MessageBoxes;
using testing::RunEventLoop;
using testing::TempTree;
using testing::Window;

// Processes events until done() holds; false when it does not within seconds.
bool WaitUntil(const std::function<bool()>& done) {
  QElapsedTimer waited;
  waited.start();
  while (!done() && waited.elapsed() < 10'000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

bool WaitActive(QWidget& window) {
  return WaitUntil([&] { return QApplication::activeWindow() == &window; });
}

// Queues a key press and release as the window system delivers them: to the window, which
// hands them to its focused control.
void QueueKey(QWidget& window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
    // The event queue takes the event over.
    QCoreApplication::postEvent(window.windowHandle(),
                                std::make_unique<QKeyEvent>(type, key, modifiers).release());
  }
}

void PressKey(QWidget& window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QueueKey(window, key, modifiers);
  QCoreApplication::processEvents();
}

std::string FocusName() {
  const QWidget* focus = QApplication::focusWidget();
  return focus == nullptr ? "(none)" : focus->objectName().toStdString();
}

TEST(Focus, StartsOnTheFirstControlInTabOrder) {
  Window window;
  ASSERT_TRUE(WaitActive(window.form));
  EXPECT_EQ(FocusName(), "List1");
}

TEST(Focus, ComesBackToItsControlWhenTheWindowIsActivatedAgain) {
  Window window;
  ASSERT_TRUE(WaitActive(window.form));
  window.form.CheckDate.setFocus(Qt::TabFocusReason);
  QWidget other;
  other.setWindowTitle(QStringLiteral("another program"));
  QLineEdit box(&other);
  other.show();
  other.activateWindow();
  ASSERT_TRUE(WaitActive(other));
  EXPECT_EQ(QApplication::focusWidget(), &box);

  window.form.activateWindow();
  ASSERT_TRUE(WaitActive(window.form));
  EXPECT_EQ(FocusName(), "CheckDate");
}

TEST(Focus, ComesBackToAddFolderWhenTheBrowserCloses) {
  Window window;
  ASSERT_TRUE(WaitActive(window.form));
  // A modal dialog that takes the focus into its own box, as the folder browser does, and is
  // accepted once it has it.
  bool focusInBrowser = false;
  window.form.SetFolderBrowser([&](QWidget* owner, const QString& title) {
    QDialog browser(owner);
    browser.setWindowTitle(title);
    QLineEdit name(&browser);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (QApplication::focusWidget() != &name) return;
      focusInBrowser = true;
      browser.accept();
    });
    poll.start(10);
    browser.exec();
    return QStringLiteral("/home/ann/data");
  });
  window.form.Command4.setFocus(Qt::TabFocusReason);
  PressKey(window.form, Qt::Key_Return);

  EXPECT_TRUE(focusInBrowser);
  EXPECT_EQ(window.Shown(), std::vector<std::string>{"/home/ann/data/"});
  ASSERT_TRUE(WaitActive(window.form));
  EXPECT_EQ(FocusName(), "Command4");
}

TEST(Keys, ReturnOrEnterOnAFocusedButtonClicksIt) {
  struct Case {
    const char* button;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  };
  const Case cases[] = {
      {"Command4", Qt::Key_Return, Qt::NoModifier},  // Add Folder
      {"Command4", Qt::Key_Enter, Qt::KeypadModifier},
      {"Command5", Qt::Key_Return, Qt::NoModifier},  // Delete Selected
      {"Command1", Qt::Key_Return, Qt::NoModifier},  // Start
      {"Command1", Qt::Key_Enter, Qt::KeypadModifier},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.button) + (c.key == Qt::Key_Enter ? " Enter" : " Return"));
    Window window;
    ASSERT_TRUE(WaitActive(window.form));
    MessageBoxes boxes(window.form);
    auto* button = window.form.findChild<QPushButton*>(QString::fromLatin1(c.button));
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    window.form.SetFolderBrowser([](QWidget*, const QString&) { return QString(); });
    button->setFocus(Qt::TabFocusReason);
    PressKey(window.form, c.key, c.modifiers);
    EXPECT_EQ(clicks, 1);
  }
}

TEST(Keys, ShiftReturnOnAButtonDoesNotClickIt) {
  Window window;
  ASSERT_TRUE(WaitActive(window.form));
  int clicks = 0;
  QObject::connect(&window.form.Command4, &QPushButton::clicked, [&] { ++clicks; });
  window.form.Command4.setFocus(Qt::TabFocusReason);
  PressKey(window.form, Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_EQ(clicks, 0);
}

TEST(Keys, ReturnOnAFocusedQuitEndsTheProgram) {
  Window window;
  ASSERT_TRUE(WaitActive(window.form));
  window.form.Command3.setFocus(Qt::TabFocusReason);
  QTimer::singleShot(0, [&] { QueueKey(window.form, Qt::Key_Return); });
  EXPECT_EQ(RunEventLoop(), 0);
}

TEST(Keys, DuringARunTheFocusIsOnStopAndReturnOrEscStopsTheEntry) {
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
    SCOPED_TRACE(key == Qt::Key_Return ? "Return" : "Esc");
    TempTree tree;
    for (int i = 0; i < 5; ++i) tree.File("a/sub" + std::to_string(i) + "/f.txt");
    tree.File("b/g.txt");
    Window window;
    ASSERT_TRUE(WaitActive(window.form));
    window.PumpEveryRequest();
    window.Add(tree.Path("a").string());
    window.Add(tree.Path("b").string());
    MessageBoxes boxes(window.form);
    std::string focusWhileRunning;
    // The key comes at the run's first yields, inside the walk of the first entry.
    QObject::connect(&window.form.Command1, &QPushButton::pressed, [&] {
      QTimer::singleShot(0, [&] {
        focusWhileRunning = FocusName();
        QueueKey(window.form, key);
      });
    });
    window.form.Command1.setFocus(Qt::TabFocusReason);
    PressKey(window.form, Qt::Key_Return);

    EXPECT_EQ(focusWhileRunning, "Command2");
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{kInterrupted, kDone}));
    EXPECT_TRUE(window.form.Frame3.isVisible());
    EXPECT_EQ(FocusName(), "Command1");
  }
}

TEST(Keys, EscWhileIdleLeavesTheWindowAsItIs) {
  Window window;
  ASSERT_TRUE(WaitActive(window.form));
  window.Add("/home/ann/data");
  PressKey(window.form, Qt::Key_Escape);
  EXPECT_TRUE(window.form.isVisible());
  EXPECT_EQ(window.Shown(), std::vector<std::string>{"/home/ann/data/"});
}

}  // namespace
}  // namespace ledgerly
