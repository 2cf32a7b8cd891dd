/*
 * Checks the folder list of the window: how entries are added, ordered, removed, dropped, drawn
 * and listed. DragOnto replays a drag step by step and keeps the answer to each, and Drop reduces
 * that to taken or not. For the drawing, DrawnEntries is set as the list's style and records what
 * it is asked to paint, so Draw can hand a test the text and rectangles of one entry. DarkTheme
 * changes the palette and style of the whole application for one test. The last test follows a
 * dropped folder through a run to the clipboard.
 */
#include <gtest/gtest.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHelpEvent>
#include <QImage>
#include <QMimeData>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QToolTip>
#include <QUrl>
#include <algorithm>
#include <memory>
#include <optional>

#include "tests/support/temp_tree.h"
#include "tests/window/qt/window_support.h"
#include "window/qt/dark_palette.h"

namespace ledgerly {
namespace {

using testing::ClipboardText;
using testing::Comparable;
using testing::kDone;
using testing::ListingOf;
using testing::MessageBoxes;
using testing::TempTree;
using testing::Window;

TEST(AddFolder, AsksTheBrowserAndEndsTheFolderWithTheSeparator) {
  struct Case {
    const char* chosen;
    std::vector<std::string> listed;
  };
  const Case cases[] = {
      {"/home/ann/data", {"/home/ann/data/"}},
      {"/home/ann/data/", {"/home/ann/data/"}},
      {"/", {"/"}},
      {"", {}},  // cancelled
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    Window window;
    QWidget* owner = nullptr;
    QString title;
    // Answers in place of a dialog and records what it was called with; the recorded owner and
    // title outlive the click that calls it.
    window.form.SetFolderBrowser([&](QWidget* o, const QString& t) {
      owner = o;
      title = t;
      return QString::fromUtf8(c.chosen);
    });
    window.form.Command4.click();
    EXPECT_EQ(owner, &window.form);
    EXPECT_EQ(title, QStringLiteral("フォルダを選択してください"));
    // The root is the case that shows that a separator is added only where it is lacking: "/" must
    // not become "//".
    EXPECT_EQ(window.Shown(), c.listed);
  }
}

TEST(FolderList, KeepsEntriesInAlphabeticalOrderWithDuplicates) {
  Window window;
  for (const char* folder :
       {"/x/b", "/x/B", "/x/a2", "/x/a", "/x/A", "/x/a b", "/x/a", "/x/a/c", "/x/_"})
    window.Add(folder);
  // Letters are compared without regard to case first, with the capital ahead where only the case
  // differs: A, a, then B, b. A folder's own subfolder "/x/a/c/" stays ahead of the sibling "/x/a
  // b/".
  EXPECT_EQ(window.Shown(), (std::vector<std::string>{"/x/_/", "/x/A/", "/x/a/", "/x/a/", "/x/a/c/",
                                                      "/x/a b/", "/x/a2/", "/x/B/", "/x/b/"}));
}

TEST(DeleteSelected, RemovesEveryTickedEntryNeighboursIncluded) {
  Window window;
  for (const char* folder : {"/a", "/b", "/c", "/d", "/e"}) window.Add(folder);
  // Ticks two neighbours and the last row, the places where removing rows while walking over them
  // goes wrong.
  for (int row : {1, 2, 4}) window.form.List1.item(row)->setCheckState(Qt::Checked);
  window.form.Command5.click();
  EXPECT_EQ(window.Shown(), (std::vector<std::string>{"/a/", "/d/"}));
  // No ticked entry is left, so a second click must remove nothing.
  window.form.Command5.click();
  EXPECT_EQ(window.Shown(), (std::vector<std::string>{"/a/", "/d/"}));
}

// What the list answered to a drag at each of its steps; nothing where it refused it.
struct DropAnswers {
  // Empty also for a step that was not sent: after a refused enter, move and drop stay empty.
  std::optional<Qt::DropAction> enter, move, drop;
};

// Drags mime onto the list as a file manager would, offering the actions given; the keys held
// choose the action proposed (Shift a move, Ctrl+Shift a link).
DropAnswers DragOnto(FolderList& list, std::unique_ptr<QMimeData> mime,
                     Qt::DropActions offered = Qt::CopyAction,
                     Qt::KeyboardModifiers keys = Qt::NoModifier) {
  QWidget* target = list.viewport();
  const QPointF at(10, 10);
  // The action is read only from an accepted event, because a refused one still carries an action
  // that means nothing here.
  const auto answer = [](const QDropEvent& event) {
    return event.isAccepted() ? std::optional(event.dropAction()) : std::nullopt;
  };
  DropAnswers answers;
  // The event derives the proposed action from the offered ones and the keys. It keeps only a
  // pointer to mime, which this function owns until the drag is over.
  QDragEnterEvent enter(at.toPoint(), offered, mime.get(), Qt::LeftButton, keys);
  QApplication::sendEvent(target, &enter);
  answers.enter = answer(enter);
  // A real drag would not go on to move or drop over a widget that refused the enter.
  if (!answers.enter) return answers;
  QDragMoveEvent move(at.toPoint(), offered, mime.get(), Qt::LeftButton, keys);
  QApplication::sendEvent(target, &move);
  answers.move = answer(move);
  QDropEvent drop(at, offered, mime.get(), Qt::LeftButton, keys);
  QApplication::sendEvent(target, &drop);
  answers.drop = answer(drop);
  return answers;
}

// True when the list took the drop.
bool Drop(FolderList& list, std::unique_ptr<QMimeData> mime) {
  // False whether the drag was refused at the enter or only at the drop.
  return DragOnto(list, std::move(mime)).drop.has_value();
}

TEST(FolderList, TakesDroppedFoldersAndIgnoresEverythingElse) {
  TempTree tree;
  const std::string folder = tree.Dir("dropped").string();
  const std::string file = tree.File("file.txt").string();
  Window window;

  auto urls = std::make_unique<QMimeData>();
  // The file comes first, so an entry that does not count must not end the search before the
  // folder is reached.
  urls->setUrls({QUrl::fromLocalFile(QString::fromStdString(file)),
                 QUrl::fromLocalFile(QString::fromStdString(folder)),
                 QUrl(QStringLiteral("https://example.org/folder/"))});
  EXPECT_TRUE(Drop(window.form.List1, std::move(urls)));
  EXPECT_EQ(window.Shown(), (std::vector<std::string>{folder + "/"}));

  auto only_file = std::make_unique<QMimeData>();
  only_file->setUrls({QUrl::fromLocalFile(QString::fromStdString(file))});
  EXPECT_FALSE(Drop(window.form.List1, std::move(only_file)));
  // Names the same folder as before, but only as text, so the refusal comes from the format and
  // not from the path.
  auto text = std::make_unique<QMimeData>();
  text->setText(QString::fromStdString(folder));
  EXPECT_FALSE(Drop(window.form.List1, std::move(text)));
  EXPECT_EQ(window.Shown(), (std::vector<std::string>{folder + "/"}));
}

TEST(FolderList, TakesDroppedFoldersInEveryFormatAFileManagerGives) {
  TempTree tree;
  const std::string folder = tree.Dir("ドロップ 1").string();
  const std::string other = tree.Dir("other").string();
  const std::string file = tree.File("file.txt").string();
  // As file managers write names in URLs: every byte outside the unreserved set encoded.
  const auto url = [](const std::string& path) {
    // '/' is exempted from the encoding so that the path keeps its separators, while the space in
    // "ドロップ 1" becomes %20 and each byte of the Japanese letters its own escape.
    return "file://" + QByteArray::fromStdString(path).toPercentEncoding("/").toStdString();
  };
  constexpr const char* kUriList = "text/uri-list";
  constexpr const char* kKde = "application/x-kde4-urilist";
  constexpr const char* kGnome = "x-special/gnome-copied-files";
  struct Case {
    const char* what;
    // The bytes are given raw for each format, since line ends, a leading "copy" or "cut" line and
    // a closing NUL are part of what is tested.
    std::vector<std::pair<const char*, std::string>> formats;
    std::vector<std::string> listed;
  };
  // The expected entries are in the list's order and not in the order dropped: "other" comes
  // before "ドロップ 1" although it is named second.
  const Case cases[] = {
      {"URL list, CR LF after each",
       {{kUriList, url(folder) + "\r\n" + url(other) + "\r\n"}},
       {other + "/", folder + "/"}},
      {"KDE's list alone", {{kKde, url(folder) + "\r\n"}}, {folder + "/"}},
      {"GNOME's copy", {{kGnome, "copy\n" + url(folder)}}, {folder + "/"}},
      {"GNOME's cut, a line break and a NUL at the end",
       {{kGnome, "cut\n" + url(folder) + "\n" + std::string(1, '\0')}},
       {folder + "/"}},
      {"every format, each naming the same folder: added once",
       {{kUriList, url(folder) + "\r\n"},
        {kKde, url(folder) + "\r\n"},
        {kGnome, "copy\n" + url(folder)}},
       {folder + "/"}},
      {"the URL list names no local folder, KDE's does",
       {{kUriList, "desktop:/ドロップ\r\n"}, {kKde, url(folder) + "\r\n"}},
       {folder + "/"}},
      {"GNOME's list with a file only", {{kGnome, "copy\n" + url(file)}}, {}},
      {"GNOME's list with no name", {{kGnome, "copy\n"}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Window window;
    auto mime = std::make_unique<QMimeData>();
    for (const auto& [format, bytes] : c.formats)
      mime->setData(QString::fromLatin1(format), QByteArray::fromStdString(bytes));
    // A drop that adds nothing must also be refused, so that the source does not take it as done.
    EXPECT_EQ(Drop(window.form.List1, std::move(mime)), !c.listed.empty());
    EXPECT_EQ(window.Shown(), c.listed);
  }
}

TEST(FolderList, TakesADropOnlyAsACopyOrALinkNeverAsAMove) {
  TempTree tree;
  const std::string folder = tree.Dir("dropped").string();
  constexpr Qt::DropActions kAll = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
  constexpr Qt::KeyboardModifiers kMove = Qt::ShiftModifier;
  constexpr Qt::KeyboardModifiers kLink = Qt::ControlModifier | Qt::ShiftModifier;
  struct Case {
    Qt::DropActions offered;
    Qt::KeyboardModifiers keys;
    // The action the list must answer with; empty where it must refuse the drag.
    std::optional<Qt::DropAction> answer;
  };
  // With Shift held a move is proposed, and the list answers copy where that is offered, else
  // link. A proposed link is kept as it is. Where a move is all that is offered, the drag is
  // refused, since accepting it could let the source remove the folder.
  const Case cases[] = {
      {kAll, kMove, Qt::CopyAction},
      {kAll, Qt::NoModifier, Qt::CopyAction},
      {kAll, kLink, Qt::LinkAction},
      {Qt::MoveAction | Qt::LinkAction, kMove, Qt::LinkAction},
      {Qt::CopyAction | Qt::MoveAction, kMove, Qt::CopyAction},
      {Qt::MoveAction, kMove, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("offered " + std::to_string(c.offered.toInt()) + ", keys " +
                 std::to_string(c.keys.toInt()));
    Window window;
    auto mime = std::make_unique<QMimeData>();
    mime->setUrls({QUrl::fromLocalFile(QString::fromStdString(folder))});
    const DropAnswers answers = DragOnto(window.form.List1, std::move(mime), c.offered, c.keys);
    EXPECT_EQ(answers.enter, c.answer);
    // After a refused enter there are no later answers to compare.
    if (c.answer) {
      EXPECT_EQ(answers.move, c.answer);
      EXPECT_EQ(answers.drop, c.answer);
    }
    EXPECT_EQ(window.Shown(),
              c.answer ? std::vector<std::string>{folder + "/"} : std::vector<std::string>{});
  }
}

// Records every folder-list entry as the style is asked to draw it.
class DrawnEntries : public QProxyStyle {
 public:
  // The text as handed to the style, with the rectangles for the row, its tick box and its text,
  // and the metrics of the font it is drawn in.
  struct Entry {
    QString text;
    QRect row, check, textArea;
    QFontMetricsF metrics;
  };
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    // The cast gives null for a null option or one of another type, so other controls drawn
    // through this style are passed on without being recorded.
    if (const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option);
        item != nullptr && element == CE_ItemViewItem) {
      // Qt's common style leaves this margin on both sides when it draws an item's text, so the
      // usable width is smaller than the text rectangle by twice the margin.
      const int margin = pixelMetric(PM_FocusFrameHMargin, nullptr, widget) + 1;
      drawn.push_back(
          {item->text, item->rect, subElementRect(SE_ItemViewItemCheckIndicator, item, widget),
           subElementRect(SE_ItemViewItemText, item, widget).adjusted(margin, 0, -margin, 0),
           QFontMetricsF(item->font)});
    }
    // The entry is still painted by the underlying style; recording changes nothing on the screen.
    QProxyStyle::drawControl(element, option, painter, widget);
  }
  // Mutable because drawControl is const in QStyle. It grows with each painted entry until Draw
  // clears it.
  mutable std::vector<Entry> drawn;
};

// Brings the entry into view and draws the list: the entry as the style was asked to draw it.
std::optional<DrawnEntries::Entry> Draw(FolderList& list, DrawnEntries& style,
                                        QListWidgetItem* entry) {
  // Scrolling comes first: entries out of view are not painted, and the row's rectangle depends on
  // the scroll position.
  list.scrollToItem(entry);
  style.drawn.clear();
  // Paints the viewport at once, so the records are complete when this returns; the image itself
  // is not needed.
  list.viewport()->grab();
  // The records carry no item, so the entry is found by its rectangle, which is unique among the
  // rows painted.
  const QRect row = list.visualItemRect(entry);
  for (const DrawnEntries::Entry& drawn : style.drawn)
    if (drawn.row == row) return drawn;
  return std::nullopt;
}

// What the tooltip over the entry shows when the mouse rests on it.
QString ToolTipOver(FolderList& list, QListWidgetItem* entry) {
  // Removes a tooltip left from an earlier entry, which could otherwise be taken for this one's.
  QToolTip::hideText();
  const QPoint at = list.visualItemRect(entry).center();
  // Sends the help event that Qt would send after the mouse has rested, so the test need not wait
  // for that delay.
  QHelpEvent rest(QEvent::ToolTip, at, list.viewport()->mapToGlobal(at));
  QApplication::sendEvent(list.viewport(), &rest);
  const QString shown = QToolTip::isVisible() ? QToolTip::text() : QString();
  QToolTip::hideText();
  return shown;
}

TEST(FolderList, DrawsEachEntrysTickBoxAndTheEndOfItsPathAndTooltipsTheWholePath) {
  const std::string parent = "/home/ann/projects/customers/2026/quarterly-reports/";
  struct Case {
    std::string folder;
    std::string end;  // what the drawn text ends with
    // Whether the drawn text must hold "..." because the whole path is too wide.
    bool cut;
  };
  // More entries than the list has rows for: its scroll bar takes part of its width.
  const Case cases[] = {
      {parent + "north", "/north/", true},
      {parent + "south", "/south/", true},
      {parent + "east-and-west", "and-west/", true},
      {"/x", "/x/", false},
      {parent + "a-name-too-long-for-the-whole-list-even-alone", "alone/", true},
  };
  Window window;
  ASSERT_TRUE(window.WaitExposed());
  FolderList& list = window.form.List1;
  DrawnEntries style;
  // The list does not take ownership of the style. It is a local object that goes before the
  // window does, so the list is given its default style back at the end.
  list.setStyle(&style);
  for (const Case& c : cases) window.Add(c.folder);
  // The cases rely on the narrower width: without the scroll bar the entries would not be tested
  // in the space that it leaves.
  ASSERT_TRUE(list.verticalScrollBar()->isVisible());

  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const QString whole = QString::fromStdString(c.folder + "/");
    // Finding the entry by its whole path also shows that the item's own text is not shortened;
    // only what reaches the style is.
    const QList<QListWidgetItem*> found = list.findItems(whole, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    QListWidgetItem* entry = found.front();
    const std::optional<DrawnEntries::Entry> drawn = Draw(list, style, entry);
    ASSERT_TRUE(drawn.has_value());
    const QRect row = list.visualItemRect(entry);
    const QString text = drawn->text;
    // The first two folders share a long parent and differ in the last component alone, so the end
    // is the part that must stay readable.
    EXPECT_TRUE(text.endsWith(QString::fromStdString(c.end))) << text.toStdString();
    EXPECT_EQ(text.contains(QStringLiteral("...")), c.cut) << text.toStdString();
    if (!c.cut) {
      EXPECT_EQ(text, whole);
    }
    // The text fits where the style draws it, measured as the style measures it, so that the
    // style cuts nothing more; the row and its tick box lie within the list's visible part.
    EXPECT_LE(drawn->metrics.horizontalAdvance(text), drawn->textArea.width());
    EXPECT_TRUE(list.viewport()->rect().contains(drawn->check)) << drawn->check.x();
    // The row starts at the left edge and is exactly as wide as the viewport, so no part of it
    // hides beyond the right edge or behind the scroll bar.
    EXPECT_EQ(row.left(), 0);
    EXPECT_EQ(row.width(), list.viewport()->width());
    // The whole path is a hover away.
    EXPECT_EQ(ToolTipOver(list, entry), whole);
  }
  // A maximum of 0 means that there is nothing to scroll sideways to.
  EXPECT_EQ(list.horizontalScrollBar()->maximum(), 0);
  list.setStyle(nullptr);
}

TEST(FolderList, TheStyleCutsNoEntryFurtherWhateverItsWidthToAFractionOfAPixel) {
  Window window;
  ASSERT_TRUE(window.WaitExposed());
  FolderList& list = window.form.List1;
  DrawnEntries style;
  list.setStyle(&style);
  // The last components grow a character at a time: their texts fill the row to every
  // fraction of a pixel; with few entries or many, the row is as wide as the list or narrower
  // by the scroll bar.
  const std::string parent = "/tmp/PRxm/Projects/ledgerly/archive/2023/quarterly-reports/";
  for (const int entries : {3, 40}) {
    SCOPED_TRACE(std::to_string(entries) + " entries");
    list.clear();
    // Adds names of 1 to 3 or 1 to 40 letters 'o'. Each step widens the path by one letter, which
    // need not be a whole number of pixels.
    for (int length = 1; length <= entries; ++length) window.Add(parent + std::string(length, 'o'));
    for (int row = 0; row < list.count(); ++row) {
      const std::optional<DrawnEntries::Entry> drawn = Draw(list, style, list.item(row));
      ASSERT_TRUE(drawn.has_value()) << row;
      // Both sides are compared without rounding the text's width: a text even a fraction of a
      // pixel too wide would be cut a second time by the style.
      EXPECT_LE(drawn->metrics.horizontalAdvance(drawn->text), drawn->textArea.width())
          << drawn->text.toStdString();
    }
  }
  list.setStyle(nullptr);
}

// Under a dark theme's palette and style while it lives.
class DarkTheme {
 public:
  // The initialisers run before the body, so they save the style's name and the palette before
  // either is replaced. The name is kept and not the pointer, because the application deletes its
  // old style when a new one is set.
  DarkTheme() : style_(QApplication::style()->name()), palette_(QApplication::palette()) {
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setPalette(DarkPalette());
  }
  ~DarkTheme() {
    // Both settings belong to the application, so without this later tests would run under the
    // dark theme.
    QApplication::setPalette(palette_);
    QApplication::setStyle(style_);
  }
  DarkTheme(const DarkTheme&) = delete;
  DarkTheme& operator=(const DarkTheme&) = delete;

 private:
  QString style_;
  QPalette palette_;
};

// The pixel at a point in widget coordinates of a grabbed widget, on a screen of any scale.
QRgb PixelAt(const QImage& image, int x, int y) {
  // A grabbed image has more pixels than the widget has units on a scaled screen: at a ratio of 2,
  // the point (10, 5) is the pixel (20, 10).
  const qreal ratio = image.devicePixelRatio();
  return image.pixel(static_cast<int>(x * ratio), static_cast<int>(y * ratio));
}

TEST(FolderList, EntriesStayDarkOnTheLightGreyUnderADarkTheme) {
  // Declared before the window, so the window is built under the dark theme and is gone before the
  // old one returns.
  const DarkTheme dark;
  Window window;
  ASSERT_TRUE(window.WaitExposed());
  window.Add("/home/ann/data");
  FolderList& list = window.form.List1;
  const QImage shown = list.viewport()->grab().toImage();
  // The caption's part of the row, right of the check box; the rest of the list is the grey.
  const QRect row = list.visualItemRect(list.item(0));
  // The box is taken to be about as wide as the row is high, with 4 more as a gap: in a row 20
  // high the caption's part starts 24 from the left. Dark pixels of the box thus do not count as
  // text.
  const QRect caption(row.left() + row.height() + 4, row.top(), row.width() / 2, row.height());
  int dark_pixels = 0;
  for (int y = caption.top(); y <= caption.bottom(); ++y) {
    for (int x = caption.left(); x <= caption.right(); ++x) {
      // Grey values run from 0 to 255, so below 96 is clearly dark; text in the light colour of a
      // dark theme would not count.
      if (qGray(PixelAt(shown, x, y)) < 96) ++dark_pixels;
    }
  }
  EXPECT_GT(dark_pixels, 20);
  // Near the bottom of the list, below the single entry, where just the background is painted.
  const QRgb empty = PixelAt(shown, list.viewport()->width() / 2, list.viewport()->height() - 2);
  EXPECT_EQ(QColor(empty), QColor(224, 224, 224));
}

TEST(FolderList, ShowsControlCharactersAsQuestionMarksAndKeepsTheBytes) {
  Window window;
  window.Add("/x/line\nbreak <b>bold</b>");
  EXPECT_EQ(window.form.List1.item(0)->text(), QStringLiteral("/x/line?break <b>bold</b>/"));
  // The caption is for display only; the stored path still has the line break, without which the
  // folder could not be found on disk.
  EXPECT_EQ(window.Shown(), (std::vector<std::string>{"/x/line\nbreak <b>bold</b>/"}));
}

TEST(FolderList, DroppedFolderWhoseNameIsNotUtf8KeepsItsBytesAndIsListedAsLedgerlyListDoes) {
  TempTree tree;
  // Neither byte is valid in UTF-8, so this name survives only if the list keeps the path as bytes
  // from the decoded URL onwards.
  const std::string folder = tree.Dir("bad\xff\xfe-name").string();
  tree.File("bad\xff\xfe-name/inside\xe9.txt", "x");
  Window window;
  MessageBoxes boxes(window.form);

  auto urls = std::make_unique<QMimeData>();
  // As a file manager sends it: the name's bytes percent-encoded in the URL.
  urls->setUrls({QUrl::fromEncoded(QByteArray("file://") +
                                   QByteArray(folder.data()).toPercentEncoding("/"))});
  ASSERT_TRUE(Drop(window.form.List1, std::move(urls)));
  ASSERT_EQ(window.Shown(), (std::vector<std::string>{folder + "/"}));

  window.form.Command1.click();
  // The box is checked right after the click, so the click returns only once the run is over.
  ASSERT_EQ(boxes.seen.size(), 1u);
  EXPECT_EQ(boxes.seen[0].text.toStdString(), kDone);
  // The clipboard takes UTF-8 text: the listing's bytes as they arrive there.
  const std::string listed = ListingOf({}, {folder + "/"});
  // The listing itself holds the raw byte; only on the clipboard does it turn into a replacement
  // character.
  EXPECT_NE(listed.find("inside\xe9.txt"), std::string::npos);
  EXPECT_EQ(Comparable(ClipboardText()),
            Comparable(QString::fromUtf8(listed.data(), static_cast<qsizetype>(listed.size()))
                           .toUtf8()
                           .toStdString()));
}

}  // namespace
}  // namespace ledgerly
