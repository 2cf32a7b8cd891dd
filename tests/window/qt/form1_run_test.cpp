#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QMouseEvent>
#include <memory>

#include "engine/listing.h"
#include "tests/support/temp_tree.h"
#include "tests/window/qt/window_support.h"
#include "window/qt/compact_path.h"

namespace ledgerly {
namespace {

using testing::ClipboardText;
using testing::Comparable;
using testing::kDone;
using testing::kInterrupted;
using testing::ListingBlocks;
using testing::ListingOf;
using testing::MessageBoxes;
using testing::RunEventLoop;
using testing::TempTree;
using testing::Window;

// A small tree with the names that tend to go wrong: nesting, spaces, Japanese, quotes, a
// control character, a link, an empty folder.
void FillTree(TempTree& tree) {
  tree.File("x/top.txt", "hello");
  tree.File("x/a/b/deep.bin", std::string(5000, 'x'));
  tree.File("x/a2/日本語の名前.txt", "x");
  tree.File("x/B/space name.csv");
  tree.File("x/B/say \"hi\".txt", "hi");
  tree.File("x/B/tab\tname");
  tree.Dir("x/empty");
  tree.Link("x/a/link", "../top.txt");
  tree.File("Y/only.txt", "y");
}

// Two entries, the first with folders enough for a stop to land inside its walk; every pump
// request processes events, so that a queued click is handled at the run's first yield.
void AddTwoEntries(TempTree& tree, Window& window) {
  for (int i = 0; i < 5; ++i) tree.File("a/sub" + std::to_string(i) + "/f.txt");
  tree.File("b/g.txt");
  window.PumpEveryRequest();
  window.Add(tree.Path("a").string());
  window.Add(tree.Path("b").string());
}

TEST(Start, PutsOnTheClipboardWhatLedgerlyListWritesForTheShownOrder) {
  struct Case {
    const char* name;
    std::function<void(Form1&)> set;
    std::vector<std::string> switches;
  };
  const Case cases[] = {
      {"defaults", [](Form1&) {}, {}},
      {"csv",
       [](Form1& f) {
         f.OptionCSV.click();
         f.CheckDate.setChecked(false);
         f.CheckFree.setChecked(false);
       },
       {"--csv", "--no-date", "--no-free"}},
      {"switches off",
       [](Form1& f) {
         for (QCheckBox* box : {&f.CheckPath, &f.CheckSize, &f.CheckByte, &f.CheckVolume})
           box->setChecked(false);
       },
       {"--no-path", "--no-size", "--no-byte", "--no-volume"}},
  };
  TempTree tree;
  FillTree(tree);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Window window;
    MessageBoxes boxes(window.form);
    // Added in reverse: the list shows "x" before "Y", and Start must take that order.
    window.Add(tree.Path("Y").string());
    window.Add(tree.Path("x").string());
    const std::vector<std::string> shown = window.Shown();
    ASSERT_EQ(shown, (std::vector<std::string>{tree.Entry() + "x/", tree.Entry() + "Y/"}));
    c.set(window.form);
    window.form.Command1.click();
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{kDone});
    const std::string expected = ListingOf(c.switches, shown);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(Comparable(ClipboardText()), Comparable(expected));
  }
}

TEST(Start, WithAnEmptyListPutsAnEmptyTextAndStillTells) {
  Window window;
  MessageBoxes boxes(window.form);
  QGuiApplication::clipboard()->setText(QStringLiteral("earlier"));
  window.form.Command1.click();
  ASSERT_EQ(boxes.seen.size(), 1u);
  EXPECT_EQ(boxes.seen[0].title, QStringLiteral("Ledgerly"));
  EXPECT_EQ(boxes.seen[0].text.toStdString(), kDone);
  EXPECT_EQ(boxes.seen[0].icon, QMessageBox::Information);
  EXPECT_TRUE(boxes.seen[0].progressShown);
  EXPECT_EQ(ClipboardText(), "");
  EXPECT_TRUE(window.form.Frame3.isVisible());
  EXPECT_FALSE(window.form.Frame2.isVisible());
  EXPECT_EQ(window.form.Label1.text(), QString());
}

TEST(Start, LeavesTheLastPhaseAndTheLastFolderShortenedToFit) {
  TempTree tree;
  const std::string deep = "a-long-folder-name-for-the-label/" + std::string(8, 'n') + "/";
  std::string path = "top/";
  for (int i = 0; i < 6; ++i) path += deep;
  tree.File(path + "file.txt");
  tree.Dir("top/0-first");
  Window window;
  MessageBoxes boxes(window.form);
  window.Add(tree.Path("top").string());
  EXPECT_EQ(window.form.Label1.text(), QString());
  window.form.Command1.click();

  EXPECT_TRUE(boxes.seen.at(0).progressShown);
  EXPECT_TRUE(window.form.Frame3.isVisible());
  EXPECT_FALSE(window.form.Frame2.isVisible());
  const QLabel& phase = window.form.Label2;
  EXPECT_EQ(phase.text(), QStringLiteral("Send Data to Clipboard"));
  EXPECT_EQ(phase.size(), phase.sizeHint());
  // The deepest folder is the last one listed.
  const QString last = QString::fromStdString(tree.Entry() + path);
  const QLabel& folder = window.form.Label1;
  const int width = static_cast<int>(folder.width() * 0.9 + 0.5);
  EXPECT_EQ(folder.text(), CompactPath(last, width, 0, folder.fontMetrics()));
  EXPECT_TRUE(folder.text().contains(QStringLiteral("...")));
  EXPECT_TRUE(folder.text().endsWith(QStringLiteral("/nnnnnnnn/")));
  EXPECT_LE(folder.fontMetrics().horizontalAdvance(folder.text()), width);
}

TEST(Stop, EndsTheEntryInProgressAndTheNextEntryIsListedInFull) {
  TempTree tree;
  Window window;
  AddTwoEntries(tree, window);
  MessageBoxes boxes(window.form);
  // Handled at the run's first yield, inside the walk of the first entry.
  QTimer::singleShot(0, &window.form.Command2, &QPushButton::click);
  window.form.Command1.click();

  EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{kInterrupted, kDone}));
  const std::vector<std::string> blocks = ListingBlocks(ClipboardText());
  const std::vector<std::string> second = ListingBlocks(ListingOf({}, {tree.Entry() + "b/"}));
  ASSERT_EQ(blocks.size(), 2u);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(Comparable(blocks[1]), Comparable(second[0]));
  const std::string& first = blocks[0];
  EXPECT_EQ(first.find("f.txt"), std::string::npos);
  EXPECT_NE(first.find("Volume Name : "), std::string::npos);
  EXPECT_FALSE(first.ends_with("\r\n\r\n"));
}

// Queues a left click at the middle of the widget as the window system delivers one: to the
// window, which hands it to whatever control lies under it when it is processed.
void QueueClick(Form1& form, const QWidget& at) {
  QWindow* window = form.windowHandle();
  const QPointF local = at.mapTo(&form, at.rect().center());
  const QPointF global = form.mapToGlobal(local);
  for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    auto event = std::make_unique<QMouseEvent>(type, local, local, global, Qt::LeftButton, held,
                                               Qt::NoModifier);
    // Far apart in time, so that no two clicks make a double click.
    static ulong timestamp = 0;
    timestamp += 10'000;
    event->setTimestamp(timestamp);
    // The event queue takes the event over.
    QCoreApplication::postEvent(window, event.release());
  }
}

TEST(Stop, ClicksQueuedWhileTheProgressShowedNeverReachTheOptions) {
  TempTree tree;
  Window window;
  ASSERT_TRUE(window.WaitExposed());
  AddTwoEntries(tree, window);
  Form1& form = window.form;
  int quitClicks = 0;
  QObject::connect(&form.Command3, &QPushButton::clicked, [&] { ++quitClicks; });
  MessageBoxes boxes(form);
  // Clicks on STOP, which lies over Quit, and where Path lies, still waiting when the closing
  // message goes.
  boxes.before_dismiss = [&](const testing::SeenBox& box) {
    if (box.text.toStdString() != kDone) return;
    ASSERT_TRUE(form.Command2.geometry().intersects(form.Command3.geometry()));
    QueueClick(form, form.Command2);
    QueueClick(form, form.CheckPath);
  };
  QTimer::singleShot(0, &form.Command2, &QPushButton::click);
  form.Command1.click();
  QCoreApplication::processEvents();

  ASSERT_EQ(boxes.Texts(), (std::vector<std::string>{kInterrupted, kDone}));
  EXPECT_TRUE(form.Frame3.isVisible());
  EXPECT_EQ(quitClicks, 0);
  EXPECT_TRUE(form.CheckPath.isChecked());
  // Clicks that come once the options are back are the user's.
  QueueClick(form, form.CheckPath);
  QueueClick(form, form.CheckSize);
  QCoreApplication::processEvents();
  EXPECT_FALSE(form.CheckPath.isChecked());
  EXPECT_FALSE(form.CheckSize.isChecked());
}

TEST(Close, DuringARunEndsTheRunQuietlyAndThenTheProgram) {
  TempTree tree;
  Window window;
  AddTwoEntries(tree, window);
  MessageBoxes boxes(window.form);
  QGuiApplication::clipboard()->setText(QStringLiteral("earlier"));
  bool stillRunningAfterClose = false;
  bool shownAfterClose = true;
  QTimer::singleShot(0, [&] {
    QTimer::singleShot(0, [&] {
      window.form.close();
      stillRunningAfterClose = window.form.Running();
      // Gone at once, though the run may still wait for a reading to return.
      shownAfterClose = window.form.isVisible();
    });
    window.form.Command1.click();
  });

  EXPECT_EQ(RunEventLoop(), 0);
  EXPECT_TRUE(stillRunningAfterClose);
  EXPECT_FALSE(shownAfterClose);
  EXPECT_FALSE(window.form.Running());
  EXPECT_TRUE(boxes.seen.empty());
  EXPECT_EQ(ClipboardText(), "");
  EXPECT_FALSE(window.form.isVisible());
}

TEST(Start, ClosingMessageTellsHowManyFoldersCouldNotBeRead) {
  TempTree tree;
  tree.File("a/f.txt");
  Window window;
  window.Add(tree.Path("a").string());
  window.Add(tree.Path("gone").string());
  window.Add(tree.Path("a/f.txt").string());
  MessageBoxes boxes(window.form);
  window.form.Command1.click();
  EXPECT_EQ(boxes.Texts(),
            std::vector<std::string>{kDone + "\n読み取れなかったフォルダが 2 個あります。"});
}

TEST(Quit, EndsTheProgramFromIdleAsClosingTheWindowDoes) {
  const std::pair<const char*, std::function<void(Form1&)>> ways[] = {
      {"Quit", [](Form1& f) { f.Command3.click(); }},
      {"close box", [](Form1& f) { f.close(); }},
  };
  for (const auto& [name, act] : ways) {
    SCOPED_TRACE(name);
    Window window;
    QTimer::singleShot(0, [&] { act(window.form); });
    EXPECT_EQ(RunEventLoop(), 0);
    EXPECT_FALSE(window.form.isVisible());
  }
}

}  // namespace
}  // namespace ledgerly
