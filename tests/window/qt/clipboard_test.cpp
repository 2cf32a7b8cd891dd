/*
 * Checks that QtClipboard reports success only when the system clipboard really holds the text.
 * Text goes in by PutText, or by Prepare on another thread followed by Put; ClipboardText or the
 * held QMimeData then tells what arrived. A ClipboardThief plays another party that takes the
 * clipboard over, first against the class alone and then against a whole run of the window.
 */
#include "window/qt/clipboard.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>

#include "tests/support/temp_tree.h"
#include "tests/window/qt/window_support.h"

namespace ledgerly {
namespace {

using testing::ClipboardText;
using testing::ClipboardThief;
using testing::MessageBoxes;
using testing::TempTree;
using testing::Window;

TEST(QtClipboard, PutTextIsTrueOnlyWhenTheClipboardEndsUpHoldingTheText) {
  struct Case {
    const char* name;
    int takenOver;  // times another party takes the clipboard over; -1: every time
    bool put;
    std::string held;
  };
  const Case cases[] = {
      {"left alone", 0, true, "listing"},
      {"taken over once", 1, true, "listing"},
      {"taken over every time", -1, false, ClipboardThief::kText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QtClipboard clipboard;
    clipboard.Clear();
    // Lives until the end of the iteration, so it is there during the put and the check. After one
    // takeover PutText must still end with its own text in place, so a single attempt is not
    // enough.
    const ClipboardThief thief(c.takenOver);
    EXPECT_EQ(clipboard.PutText("listing"), c.put);
    EXPECT_EQ(ClipboardText(), c.held);
  }
}

TEST(QtClipboard, ATextPreparedOnAThreadOfItsOwnIsPutAsPutTextPutsIt) {
  std::string listing = "\r\nVolume Name : DATA\r\n\r\n";
  // Each line takes 27 to 31 bytes in UTF-8, which makes the listing more than 600,000 bytes long.
  for (int i = 0; i < 20000; ++i) listing += "データ\\日本語 " + std::to_string(i) + ".txt\r\n";
  QtClipboard clipboard;
  clipboard.Clear();
  std::unique_ptr<Clipboard::Prepared> prepared;
  // The join makes the result visible here before it is used; Put then runs on the test's own
  // thread.
  std::thread([&] { prepared = clipboard.Prepare(listing, std::stop_token()); }).join();
  ASSERT_TRUE(clipboard.Put(std::move(prepared)));
  EXPECT_EQ(ClipboardText(), listing);

  std::stop_source stop;
  // Stopped before Prepare starts, so the outcome does not depend on timing: there is no prepared
  // text, Put refuses the null pointer, and the earlier listing stays on the clipboard.
  stop.request_stop();
  std::thread([&] { prepared = clipboard.Prepare(listing, stop.get_token()); }).join();
  EXPECT_EQ(prepared, nullptr);
  EXPECT_FALSE(clipboard.Put(std::move(prepared)));
  EXPECT_EQ(ClipboardText(), listing);
}

// The bytes a client asking for UTF-8 gets are the text's own UTF-8: the listing's bytes as they
// were, or where they were not UTF-8, the text's; and the text asked for is the listing's,
// converted from those bytes (a mark that only follows the first is the text's own).
TEST(QtClipboard, ClientsAskingForBytesGetTheTextsUtf8) {
  // Covers valid text, a character cut after two of its three bytes, a byte that is never UTF-8,
  // one and two leading byte order marks, a mark together with a broken byte, and no text.
  const std::string cases[] = {"\r\nデータ\\日本語.txt\r\n",
                               "\r\nbroken \xE3\x81\r\n\xFF\r\n",
                               "\xEF\xBB\xBFmarked\r\n",
                               "\xEF\xBB\xBF\xEF\xBB\xBFmarked twice\r\n",
                               "\xEF\xBB\xBFmarked, then \xC3\r\n",
                               ""};
  for (const std::string& listing : cases) {
    // Prints the bytes escaped, since some cases are not valid UTF-8.
    SCOPED_TRACE(::testing::PrintToString(listing));
    QtClipboard clipboard;
    ASSERT_TRUE(clipboard.PutText(listing));
    const QMimeData* held = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->data(QStringLiteral("text/plain")), held->text().toUtf8());
    EXPECT_EQ(held->text(),
              QString::fromUtf8(listing.data(), static_cast<qsizetype>(listing.size())));
  }
}

TEST(Start, WhenTheClipboardDoesNotTakeTheTextSaysSoAndNotThatItWasSent) {
  TempTree tree;
  tree.File("x/a.txt", "a");
  Window window;
  MessageBoxes boxes(window.form);
  window.Add(tree.Path("x").string());
  // Stays through the click, so the run cannot leave its listing on the clipboard and has to
  // report that.
  const ClipboardThief thief;
  window.form.Command1.click();

  ASSERT_EQ(boxes.seen.size(), 1u);
  EXPECT_EQ(boxes.seen[0].title.toStdString(), "Ledgerly");
  EXPECT_EQ(boxes.seen[0].text.toStdString(), "クリップ・ボードに転送できませんでした。");
  EXPECT_EQ(boxes.seen[0].icon, QMessageBox::Information);
  EXPECT_TRUE(boxes.seen[0].progressShown);
  EXPECT_EQ(ClipboardText(), ClipboardThief::kText);
  EXPECT_TRUE(window.form.Frame3.isVisible());
  EXPECT_FALSE(window.form.Running());
}

}  // namespace
}  // namespace ledgerly
