// The window under pressure: STOP pressed over and over, a long folder list, and the window
// closed in every phase of a run.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <algorithm>

#include "tests/support/temp_tree.h"
#include "tests/window/qt/window_support.h"
#include "window/qt/folder_list.h"

namespace ledgerly {
namespace {

using testing::ClipboardText;
using testing::ClipboardThief;
using testing::Comparable;
using testing::FirstHeader;
using testing::kDone;
using testing::kInterrupted;
using testing::ListingOf;
using testing::MessageBoxes;
using testing::OnEvent;
using testing::RunEventLoop;
using testing::TempTree;
using testing::Window;

// Clicks STOP `clicks` times whenever the window takes events and `when` holds.
class StopClicker {
 public:
  StopClicker(Form1& form, int clicks, std::function<bool()> when) {
    QObject::connect(&timer_, &QTimer::timeout, [this, &form, clicks, when = std::move(when)] {
      if (!when()) return;
      for (int i = 0; i < clicks; ++i) form.Command2.click();
      clicked_ += clicks;
    });
    timer_.start(0);
  }
  int clicked() const { return clicked_; }

 private:
  QTimer timer_;
  int clicked_ = 0;
};

std::function<bool()> FirstTimeOnly() {
  return [first = true]() mutable { return std::exchange(first, false); };
}

// Three entries: one with subfolders, one with a subfolder, and one whose only folder has files
// to put in order (the order pumps events, so STOP can come while that last folder is listed).
struct StopTree {
  TempTree tree;
  StopTree() {
    for (int i = 0; i < 5; ++i) tree.File("a/sub" + std::to_string(i) + "/f.txt", "f");
    tree.File("b/g.txt", "g");
    tree.File("b/sub/h.txt", "h");
    for (int i = 0; i < 40; ++i) tree.File("last/n" + std::to_string(100 + i), "n");
  }
  std::vector<std::string> Entries() const {
    return {tree.Entry() + "a/", tree.Entry() + "b/", tree.Entry() + "last/"};
  }
};

// What the clipboard holds when the entries marked are stopped and the others listed in full.
std::string ExpectedListing(const std::vector<std::string>& entries,
                            const std::vector<bool>& stopped) {
  std::string text;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string full = ListingOf({}, {entries[i]});
    text += stopped[i] ? FirstHeader(full) : full;
  }
  return Comparable(text);
}

TEST(Stop, PressedAgainAndAgainEndsEachEntryAtMostOnceAndReachesNoOtherEntry) {
  struct Case {
    const char* name;
    std::function<bool(const Form1&)> when;  // clicks whenever the window takes events
    int clicks;
    bool atEveryMessage;  // and 20 clicks while each message box is up
    std::vector<bool> stopped;
  };
  const Case cases[] = {
      {"at every chance, messages included",
       [](const Form1&) { return true; },
       3,
       true,
       {true, true, true}},
      {"a hundred at the first chance",
       [first = FirstTimeOnly()](const Form1&) { return first(); },
       100,
       false,
       {true, false, false}},
      {"at the first chance, then while the message says so",
       [first = FirstTimeOnly()](const Form1&) { return first(); },
       1,
       true,
       {true, false, false}},
      {"while the last folder of the last entry is listed",
       [](const Form1& f) { return f.Label1.text().endsWith(QStringLiteral("/last/")); },
       5,
       false,
       {false, false, false}},
  };
  const StopTree tree;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Window window;
    window.PumpEveryRequest();
    MessageBoxes boxes(window.form);
    int clickedAtMessages = 0;
    if (c.atEveryMessage) {
      boxes.before_dismiss = [&](const testing::SeenBox&) {
        for (int i = 0; i < 20; ++i) window.form.Command2.click();
        clickedAtMessages += 20;
      };
    }
    for (const std::string& entry : tree.Entries()) window.Add(entry);
    ASSERT_EQ(window.Shown(), tree.Entries());
    const StopClicker clicker(window.form, c.clicks, [&] { return c.when(window.form); });
    window.form.Command1.click();

    ASSERT_GT(clicker.clicked(), 0);
    ASSERT_EQ(clickedAtMessages > 0, c.atEveryMessage);
    std::vector<std::string> expected(std::count(c.stopped.begin(), c.stopped.end(), true),
                                      kInterrupted);
    expected.push_back(kDone);
    EXPECT_EQ(boxes.Texts(), expected);
    EXPECT_EQ(Comparable(ClipboardText()), ExpectedListing(tree.Entries(), c.stopped));
    EXPECT_FALSE(window.form.Running());
    EXPECT_TRUE(window.form.Frame3.isVisible());
  }
}

TEST(Stop, PressedAfterARunHasNoEffectOnTheNextRun) {
  const StopTree tree;
  Window window;
  window.PumpEveryRequest();
  MessageBoxes boxes(window.form);
  for (const std::string& entry : tree.Entries()) window.Add(entry);
  window.form.Command1.click();
  for (int i = 0; i < 20; ++i) window.form.Command2.click();
  window.form.Command1.click();

  EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{kDone, kDone}));
  EXPECT_EQ(Comparable(ClipboardText()), ExpectedListing(tree.Entries(), {false, false, false}));
}

TEST(Start, ListsAThousandEntriesInTheOrderShown) {
  constexpr int kEntries = 1000;
  TempTree tree;
  std::vector<std::string> added;
  for (int i = 0; i < kEntries; ++i) {
    // Upper and lower case mixed, so that the order shown is not the order of the bytes.
    std::string name = (i % 3 == 0 ? "E" : "e") + std::to_string(i);
    tree.File(name + "/f" + std::to_string(i) + ".txt", "x");
    added.push_back(tree.Path(name).string());
  }
  // Added in a scrambled order.
  for (int i = 0; i < kEntries; ++i) std::swap(added[i], added[(i * 7919) % kEntries]);
  Window window;
  MessageBoxes boxes(window.form);
  for (const std::string& folder : added) window.Add(folder);
  const std::vector<std::string> shown = window.Shown();
  ASSERT_EQ(shown.size(), static_cast<std::size_t>(kEntries));
  ASSERT_TRUE(std::is_sorted(shown.begin(), shown.end(), FolderOrderLess));
  ASSERT_FALSE(std::is_sorted(shown.begin(), shown.end()));
  window.form.Command1.click();

  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{kDone});
  const std::string text = ClipboardText();
  std::vector<std::string> listed;
  const std::string label = "Starting Path : ";
  for (std::size_t at = text.find(label); at != std::string::npos; at = text.find(label, at)) {
    at += label.size();
    listed.push_back(text.substr(at, text.find("\r\n", at) - at));
  }
  EXPECT_EQ(listed, shown);
  EXPECT_EQ(Comparable(text), Comparable(ListingOf({}, shown)));
}

TEST(Close, InEveryPhaseOfARunEndsTheRunAndTheProgramCleanly) {
  enum class Held { Nothing, Listing, TakenOver };
  struct Case {
    std::string when;  // a phase: the close is asked for once it shows; a message: while it is up
    int takenOver;     // how often the put is taken over by another party (-1: every time)
    std::string handledIn;
    std::vector<std::string> messages;
    Held held;
  };
  // Two moments that no phase text marks.
  const std::string afterLastFile = "after the last file";
  const std::string duringPut = "during the put";
  const Case cases[] = {
      {"Clipboad Cleared", 0, "Listing Folders", {}, Held::Nothing},
      {"Listing Folders", 0, "Listing Folders", {}, Held::Nothing},
      {"Listing Files", 0, "Listing Files", {}, Held::Nothing},
      // The run takes no events from its last file to the put; the close is taken in before it.
      {afterLastFile, 0, "Send Data to Clipboard", {}, Held::Nothing},
      {"Send Data to Clipboard", 0, "Send Data to Clipboard", {}, Held::Nothing},
      // Once the put is made the listing stays, or whatever took the clipboard over.
      {duringPut, 0, "Send Data to Clipboard", {}, Held::Listing},
      {duringPut, -1, "Send Data to Clipboard", {}, Held::TakenOver},
      {kDone, 0, "Send Data to Clipboard", {kDone}, Held::Listing},
      // The entry in progress stopped first.
      {kInterrupted, 0, "Listing Files", {kInterrupted}, Held::Nothing},
  };
  TempTree tree;
  for (int i = 0; i < 5; ++i) tree.File("a/sub" + std::to_string(i) + "/f.txt", "f");
  tree.File("b/g.txt", "g");
  const std::vector<std::string> entries = {tree.Entry() + "a/", tree.Entry() + "b/"};
  const std::string listing = Comparable(ListingOf({}, entries));
  ASSERT_NE(listing.find("g.txt"), std::string::npos);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when + ", taken over " + std::to_string(c.takenOver));
    const bool atMessage = c.when == kDone || c.when == kInterrupted;
    Window window;
    ASSERT_TRUE(window.WaitExposed());
    window.PumpEveryRequest();
    MessageBoxes boxes(window.form);
    for (const std::string& entry : entries) window.Add(entry);
    QGuiApplication::clipboard()->setText(QStringLiteral("earlier"));
    const ClipboardThief thief(c.takenOver);

    // Asked for once; handled when the window next takes events, as a click on the close box.
    bool asked = false;
    const auto ask = [&] {
      if (!std::exchange(asked, true)) QTimer::singleShot(0, &window.form, &QWidget::close);
    };
    const OnEvent atPhase(window.form.Label2, QEvent::Paint, [&] {
      if (!atMessage && window.form.Label2.text().toStdString() == c.when) ask();
    });
    // The files were looked up as their folders were read: the last entry's end comes right
    // after its last line.
    std::size_t ended = 0;
    window.platform.onEndEntry = [&] {
      if (c.when == afterLastFile && ++ended == entries.size()) ask();
    };
    const QMetaObject::Connection put =
        QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, [&] {
          if (c.when == duringPut && !ClipboardText().empty()) ask();
        });
    boxes.before_dismiss = [&](const testing::SeenBox& box) {
      if (atMessage && box.text.toStdString() == c.when) window.form.close();
    };
    std::vector<std::string> handledIn;
    const OnEvent atClose(window.form, QEvent::Close,
                          [&] { handledIn.push_back(window.form.Label2.text().toStdString()); });
    QTimer::singleShot(0, [&] {
      if (c.when == kInterrupted) QTimer::singleShot(0, &window.form.Command2, &QPushButton::click);
      window.form.Command1.click();
    });

    EXPECT_EQ(RunEventLoop(), 0);
    QObject::disconnect(put);
    ASSERT_FALSE(handledIn.empty());
    EXPECT_EQ(handledIn.front(), c.handledIn);
    EXPECT_EQ(boxes.Texts(), c.messages);
    const std::string held = Comparable(ClipboardText());
    switch (c.held) {
      case Held::Nothing:
        EXPECT_EQ(held, "");
        break;
      case Held::Listing:
        EXPECT_EQ(held, listing);
        break;
      case Held::TakenOver:
        EXPECT_EQ(held, ClipboardThief::kText);
        break;
    }
    EXPECT_FALSE(window.form.Running());
    EXPECT_FALSE(window.form.isVisible());
  }
}

}  // namespace
}  // namespace ledgerly
