/*
 * Checks how the window's folder list gains, orders, shows and loses entries. Folders arrive
 * through Window::Add, through the folder browser behind Command4, or through a drag that Drop
 * replays, and window.Shown() then gives the stored paths to compare. The last test carries a
 * dropped folder on through a run started with Command1 and compares the clipboard with what
 * ListingOf gives for the same folder.
 */
#include <gtest/gtest.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <memory>

#include "tests/support/temp_tree.h"
#include "tests/window/window_support.h"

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
    // Stays null until the browser is called, so the owner check below also proves that the click
    // asked it, even in the cancelled case.
    QWidget* owner = nullptr;
    QString title;
    window.form.SetFolderBrowser([&](QWidget* o, const QString& t) {
      owner = o;
      title = t;
      return QString::fromUtf8(c.chosen);
    });
    window.form.Command4.click();
    EXPECT_EQ(owner, &window.form);
    EXPECT_EQ(title, QStringLiteral("フォルダを選択してください"));
    // "/home/ann/data" gains a '/', a path that already ends in one gets no second, and an empty
    // answer adds nothing.
    EXPECT_EQ(window.Shown(), c.listed);
  }
}

TEST(FolderList, KeepsEntriesInAlphabeticalOrderWithDuplicates) {
  Window window;
  for (const char* folder :
       {"/x/b", "/x/B", "/x/a2", "/x/a", "/x/A", "/x/a b", "/x/a", "/x/a/c", "/x/_"})
    window.Add(folder);
  // This is not byte order: '_' (95) comes before 'A' (65), and "/x/a/c/" comes before "/x/a b/"
  // although a space (32) is below '/' (47). "/x/a" was added twice and stays twice.
  EXPECT_EQ(window.Shown(), (std::vector<std::string>{"/x/_/", "/x/A/", "/x/a/", "/x/a/", "/x/a/c/",
                                                      "/x/a b/", "/x/a2/", "/x/B/", "/x/b/"}));
}

TEST(DeleteSelected, RemovesEveryTickedEntryNeighboursIncluded) {
  Window window;
  for (const char* folder : {"/a", "/b", "/c", "/d", "/e"}) window.Add(folder);
  // Rows 1, 2 and 4 are /b, /c and /e. The first two are neighbours, so a removal that shifts the
  // rows under a running index would skip /c.
  for (int row : {1, 2, 4}) window.form.List1.item(row)->setCheckState(Qt::Checked);
  window.form.Command5.click();
  EXPECT_EQ(window.Shown(), (std::vector<std::string>{"/a/", "/d/"}));
  window.form.Command5.click();
  EXPECT_EQ(window.Shown(), (std::vector<std::string>{"/a/", "/d/"}));
}

// Drags mime onto the list as a file manager would; true when the list took the drop.
bool Drop(FolderList& list, std::unique_ptr<QMimeData> mime) {
  // The events go to the viewport, the widget on which a Qt scroll area receives its drags. They
  // only borrow mime, which must therefore live until the last one is handled.
  QWidget* target = list.viewport();
  const QPointF at(10, 10);
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  // Qt sends moves and a drop only after an accepted enter, so a refused enter ends the drag here.
  if (!enter.isAccepted()) return false;
  QDragMoveEvent move(at.toPoint(), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &move);
  QDropEvent drop(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  return drop.isAccepted();
}

TEST(FolderList, TakesDroppedFoldersAndIgnoresEverythingElse) {
  TempTree tree;
  const std::string folder = tree.Dir("dropped").string();
  const std::string file = tree.File("file.txt").string();
  Window window;

  auto urls = std::make_unique<QMimeData>();
  // One drag mixes a file, a folder and a web address: it is accepted for the folder's sake, and
  // the other two leave no entry.
  urls->setUrls({QUrl::fromLocalFile(QString::fromStdString(file)),
                 QUrl::fromLocalFile(QString::fromStdString(folder)),
                 QUrl(QStringLiteral("https://example.org/folder/"))});
  EXPECT_TRUE(Drop(window.form.List1, std::move(urls)));
  EXPECT_EQ(window.Shown(), (std::vector<std::string>{folder + "/"}));

  auto only_file = std::make_unique<QMimeData>();
  only_file->setUrls({QUrl::fromLocalFile(QString::fromStdString(file))});
  EXPECT_FALSE(Drop(window.form.List1, std::move(only_file)));
  // The text is the path of an existing folder, but it is offered as plain text and not as a URL,
  // so it must be refused.
  auto text = std::make_unique<QMimeData>();
  text->setText(QString::fromStdString(folder));
  EXPECT_FALSE(Drop(window.form.List1, std::move(text)));
  EXPECT_EQ(window.Shown(), (std::vector<std::string>{folder + "/"}));
}

TEST(FolderList, ShowsControlCharactersAsQuestionMarksAndKeepsTheBytes) {
  Window window;
  window.Add("/x/line\nbreak <b>bold</b>");
  // Only the line break is replaced in the caption; the angle brackets stay literal characters.
  EXPECT_EQ(window.form.List1.item(0)->text(), QStringLiteral("/x/line?break <b>bold</b>/"));
  EXPECT_EQ(window.Shown(), (std::vector<std::string>{"/x/line\nbreak <b>bold</b>/"}));
}

TEST(FolderList, DroppedFolderWhoseNameIsNotUtf8KeepsItsBytesAndIsListedAsLedgerlyListDoes) {
  TempTree tree;
  // 0xff and 0xfe never occur in UTF-8, so a path that went through QString as UTF-8 would lose
  // them.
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
  ASSERT_EQ(boxes.seen.size(), 1u);
  EXPECT_EQ(boxes.seen[0].text.toStdString(), kDone);
  // The clipboard takes UTF-8 text: the listing's bytes as they arrive there.
  const std::string listed = ListingOf({}, {folder + "/"});
  EXPECT_NE(listed.find("inside\xe9.txt"), std::string::npos);
  // Decoding and encoding again puts a replacement character where a byte such as 0xe9 is not
  // valid UTF-8, which the clipboard's text has gone through too.
  EXPECT_EQ(Comparable(ClipboardText()),
            Comparable(QString::fromUtf8(listed.data(), static_cast<qsizetype>(listed.size()))
                           .toUtf8()
                           .toStdString()));
}

}  // namespace
}  // namespace ledgerly
