#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <tuple>

#include "engine/listing.h"
#include "platform/fake/platform.h"
#include "tests/support/fake_host.h"

namespace ledgerly {
namespace {

// Far beyond the time any machine takes to end a reading of the fake tree.
constexpr std::chrono::minutes kReadingsEndWithin(1);

using testing::FakeClipboard;
using testing::FakeHost;

// The layout stays at its default. With every switch off a file line is just the relative path,
// which keeps the expected texts short.
ListingOptions AllOff() {
  ListingOptions options;
  options.Path = options.Date = options.Size = options.Byte = options.Volume = options.FreeSpace =
      false;
  return options;
}

// The frame of one block with every option off: what comes before the first file line.
std::string Head(const std::string& volume = "DATA") {
  // Each file line starts with its own break and a finished entry adds a closing one. So an entry
  // without files is Head() + "\r\n", while one ended by a stop lacks that last break.
  return "\r\nDate and Time : 2026/12/22 10:20:30\r\nVolume Name : " + volume + "\r\n";
}

class ListingRunTest : public ::testing::Test {
 protected:
  ListingRunTest() { fs.SetVolumeLabel("C:\\", "DATA"); }

  bool Run(const std::vector<std::string>& entries, const ListingOptions& options = AllOff()) {
    Listing listing(fs, clipboard, host, options);
    listing_ = &listing;
    const bool put = listing.RunListing(entries);
    listing_ = nullptr;
    return put;
  }
  // Presses STOP from inside the run, as the window's handler would.
  void Stop() { listing_->RequestStop(); }
  // Closes the window from inside the run.
  void Abandon() { listing_->Abandon(); }
  // The text composed so far, while the run goes on.
  const ListingBuffer& Composed() const { return listing_->Buffer(); }

  FakePlatform fs;
  FakeClipboard clipboard;
  FakeHost host;

 private:
  Listing* listing_ = nullptr;
};

// Even with no entries the clipboard is cleared once and then given an empty text, and the closing
// message is the same as for a full list.
TEST_F(ListingRunTest, EmptyListPutsEmptyTextAndStillTellsTheUser) {
  EXPECT_TRUE(Run({}));
  EXPECT_EQ(clipboard.clears, 1);
  EXPECT_EQ(clipboard.puts, 1);
  EXPECT_EQ(clipboard.text, "");
  EXPECT_EQ(host.phases, (std::vector<std::string>{"Clipboad Cleared", "Send Data to Clipboard"}));
  EXPECT_EQ(host.messages,
            (std::vector<std::string>{"ファイル名のリストを\r\nクリップ・ボードに転送しました。"}));
}

TEST_F(ListingRunTest, BlockTexts) {
  fs.AddFolder("C:\\empty");
  fs.AddFile("C:\\x\\top.txt");
  fs.AddFile("C:\\x\\a\\b\\deep.txt");
  fs.AddFile("C:\\x\\a\\mid.txt");
  fs.AddFile("C:\\y\\only");
  fs.SetVolumeLabel("D:\\", "");
  const struct {
    const char* name;
    std::vector<std::string> entries;
    std::string expected;
  } cases[] = {
      {"no files anywhere", {"C:\\empty\\"}, Head() + "\r\n"},
      {"missing folder", {"C:\\gone\\"}, Head() + "\r\n"},
      {"drive without label", {"D:\\none\\"}, Head("") + "\r\n"},
      {"files at three depths",
       {"C:\\x\\"},
       Head() + "\r\ntop.txt\r\na\\mid.txt\r\na\\b\\deep.txt\r\n"},
      {"two entries, each its own block",
       {"C:\\y\\", "C:\\empty\\"},
       Head() + "\r\nonly\r\n" + Head() + "\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Run(c.entries));
    EXPECT_EQ(clipboard.text, c.expected);
    EXPECT_EQ(fs.ReadsUnderWay(), 0);
  }
}

// Capitals (A is 65) come before the underscore (95) and small letters (a is 97). The digit 2 is
// 50 and the backslash 92, so a2 comes before a\b. Names are added out of order, so the result
// cannot come from the order of adding. The walk shows folders as well, hence the look at just the
// last five.
TEST_F(ListingRunTest, FoldersAndFilesAreListedInCharacterCodeOrder) {
  for (const char* folder : {"a2", "a\\b", "B", "a"})
    fs.AddFile(std::string("C:\\x\\") + folder + "\\f");
  for (const char* file : {"b", "_", "A", "a.txt"}) fs.AddFile(std::string("C:\\x\\") + file);
  ASSERT_TRUE(Run({"C:\\x\\"}));
  EXPECT_EQ(clipboard.text,
            Head() + "\r\nA\r\n_\r\na.txt\r\nb\r\nB\\f\r\na\\f\r\na2\\f\r\na\\b\\f\r\n");
  // The file phase shows each folder with its separator, in the same order.
  EXPECT_EQ(std::vector<std::string>(host.shown.end() - 5, host.shown.end()),
            (std::vector<std::string>{"C:\\x\\", "C:\\x\\B\\", "C:\\x\\a\\", "C:\\x\\a2\\",
                                      "C:\\x\\a\\b\\"}));
}

// The same entry given twice is listed twice. Clearing and sending frame the whole run, while the
// two listing phases repeat for each entry.
TEST_F(ListingRunTest, PhasesComeInOrderForEachEntry) {
  fs.AddFile("C:\\x\\f");
  ASSERT_TRUE(Run({"C:\\x\\", "C:\\x\\"}));
  EXPECT_EQ(host.phases, (std::vector<std::string>{"Clipboad Cleared", "Listing Folders",
                                                   "Listing Files", "Listing Folders",
                                                   "Listing Files", "Send Data to Clipboard"}));
}

TEST_F(ListingRunTest, WalkShowsEachSearchedFolderButTheLast) {
  fs.AddFolder("C:\\x\\a\\c");
  fs.AddFolder("C:\\x\\b");
  Listing listing(fs, clipboard, host, AllOff());
  const WalkResult walked = listing.CollectFolders("C:\\x");
  std::vector<std::string> folders;
  for (const WalkedFolder& folder : walked.folders) folders.push_back(folder.path);
  // Breadth first, in the order found; slot 0 stays for the caller.
  EXPECT_EQ(folders, (std::vector<std::string>{"", "C:\\x\\a", "C:\\x\\b", "C:\\x\\a\\c"}));
  EXPECT_EQ(host.shown, (std::vector<std::string>{"C:\\x\\", "C:\\x\\a\\", "C:\\x\\b\\"}));
  EXPECT_EQ(fs.ReadsUnderWay(), 0);
}

// A raw line break in a name would split its line in two and upset the one line per file. Each
// such character becomes one question mark, and 0x7f counts as a control character too.
TEST_F(ListingRunTest, ControlCharactersInNamesAndLabelsAreWrittenAsQuestionMarks) {
  fs.SetVolumeLabel("E:\\", "MY\tDISK");
  fs.AddFile("E:\\x\\line\nbreak\r");
  fs.AddFile("E:\\x\\del\x7f\\f");
  ASSERT_TRUE(Run({"E:\\x\\"}));
  EXPECT_EQ(clipboard.text, Head("MY?DISK") + "\r\nline?break?\r\ndel?\\f\r\n");
}

TEST_F(ListingRunTest, StopDuringTheWalkEndsThatEntryOnly) {
  for (const char* folder : {"a", "b", "c", "d"})
    fs.AddFile(std::string("C:\\x\\") + folder + "\\f");
  fs.AddFile("C:\\y\\g");
  // Press STOP while the walk of the first entry searches its second folder.
  host.onShow = [&](const std::string& text) {
    if (text == "C:\\x\\") Stop();
  };
  // The stop does not fail the run: the text is still put, and the closing message follows the one
  // about the interruption.
  ASSERT_TRUE(Run({"C:\\x\\", "C:\\y\\"}));
  // The header is still written, then the entry ends without its closing line break.
  EXPECT_EQ(clipboard.text, Head() + Head() + "\r\ng\r\n");
  EXPECT_EQ(host.messages,
            (std::vector<std::string>{"処理を中断しました。",
                                      "ファイル名のリストを\r\nクリップ・ボードに転送しました。"}));
}

TEST_F(ListingRunTest, StopDuringTheWalkTellsTheUserWithoutOrderingFirst) {
  // Found in reverse order, these folders would take many shifts to order.
  for (const char* folder : {"f", "e", "d", "c", "b", "a"})
    fs.AddFolder(std::string("C:\\x\\") + folder + "\\sub");
  long pumpsAtStop = 0;
  host.onShow = [&](const std::string&) {
    // Zero means not stopped yet, so the stop and the count are taken once, provided the host has
    // pumped before the first folder is shown.
    if (pumpsAtStop == 0) {
      Stop();
      pumpsAtStop = host.pumps;
    }
  };
  ASSERT_TRUE(Run({"C:\\x\\"}));
  // The only yield left is the file phase's check, which ends the entry.
  EXPECT_EQ(host.pumps - pumpsAtStop, 1);
  // The closing message comes after this one, so the first message is the one to check.
  EXPECT_EQ(host.messages.front(), "処理を中断しました。");
}

TEST_F(ListingRunTest, StopBetweenFoldersOfTheFilePhaseKeepsTheFolderInProgress) {
  fs.AddFile("C:\\x\\f");
  fs.AddFile("C:\\x\\a\\g");
  fs.AddFile("C:\\x\\b\\h");
  host.onShow = [&](const std::string& text) {
    // The walk shows this same folder earlier, so the phase is checked too; otherwise the stop
    // would fall in the walk and no file would be listed.
    if (text == "C:\\x\\a\\" && host.phases.back() == "Listing Files") Stop();
  };
  ASSERT_TRUE(Run({"C:\\x\\"}));
  // The folder being listed is finished, so a\g is there. The stop takes effect before b, which
  // leaves out b\h and the closing break.
  EXPECT_EQ(clipboard.text, Head() + "\r\nf\r\na\\g");
  EXPECT_EQ(host.messages.front(), "処理を中断しました。");
}

// The stop is looked at between folders, and here a is the last one, so no check follows. The
// entry ends normally with its closing break, and no interruption is reported.
TEST_F(ListingRunTest, StopWhileTheLastFolderIsListedHasNoEffect) {
  fs.AddFile("C:\\x\\f");
  fs.AddFile("C:\\x\\a\\g");
  host.onShow = [&](const std::string& text) {
    if (text == "C:\\x\\a\\" && host.phases.back() == "Listing Files") Stop();
  };
  ASSERT_TRUE(Run({"C:\\x\\"}));
  EXPECT_EQ(clipboard.text, Head() + "\r\nf\r\na\\g\r\n");
  EXPECT_EQ(host.messages,
            (std::vector<std::string>{"ファイル名のリストを\r\nクリップ・ボードに転送しました。"}));
}

TEST_F(ListingRunTest, StopAtAnyYieldNeverLosesTheRunAndEveryReadingEnds) {
  fs.AddFile("C:\\x\\f");
  fs.AddFile("C:\\x\\a\\g");
  fs.AddFile("C:\\x\\a\\b\\h");
  fs.AddFile("C:\\y\\i");
  Run({"C:\\x\\"});
  const long yields = host.pumps;  // every yield of the first entry
  const std::string whole = clipboard.text;
  const std::string second = Head() + "\r\ni\r\n";
  for (long at = 1; at <= yields; ++at) {
    SCOPED_TRACE(at);
    host = FakeHost();
    host.onPump = [&](long n) {
      if (n == at) Stop();
    };
    ASSERT_TRUE(Run({"C:\\x\\", "C:\\y\\"}));
    // The stopped entry keeps what it had written; the second entry always comes out whole.
    ASSERT_TRUE(clipboard.text.ends_with(second));
    EXPECT_TRUE(whole.starts_with(clipboard.text.substr(0, clipboard.text.size() - second.size())));
    EXPECT_EQ(host.messages.back(), "ファイル名のリストを\r\nクリップ・ボードに転送しました。");
    // Readings the stop left under way end by themselves.
    ASSERT_TRUE(fs.WaitUntilUnused(kReadingsEndWithin));
    EXPECT_EQ(fs.ReadsUnderWay(), 0);
  }
}

TEST_F(ListingRunTest, StopWhileAFoldersLinesAreComposedLetsTheFolderFinish) {
  std::string lines;
  for (int i = 10; i < 40; ++i) {
    fs.AddFile("C:\\x\\a\\f" + std::to_string(i));
    lines += "\r\na\\f" + std::to_string(i);
  }
  fs.AddFile("C:\\x\\b\\g");
  // At the yield after the folder's first line.
  bool stopped = false;
  host.onPump = [&](long) {
    if (!stopped && Composed().ends_with("a\\f10")) {
      stopped = true;
      Stop();
    }
  };
  ASSERT_TRUE(Run({"C:\\x\\"}));
  ASSERT_TRUE(stopped);
  EXPECT_EQ(clipboard.text, Head() + lines);
  EXPECT_EQ(host.messages.front(), "処理を中断しました。");
}

TEST_F(ListingRunTest, ACloseWhileAFoldersLinesAreComposedEndsTheRunAtOnce) {
  for (int i = 10; i < 40; ++i) fs.AddFile("C:\\x\\a\\f" + std::to_string(i));
  fs.AddFile("C:\\x\\b\\g");
  fs.AddFile("C:\\y\\h");
  long pumpsAtClose = 0;
  std::string composedAtLastYield;
  host.onPump = [&](long n) {
    if (pumpsAtClose == 0 && Composed().ends_with("a\\f10")) {
      pumpsAtClose = n;
      Abandon();
    }
    if (pumpsAtClose != 0) composedAtLastYield = Composed();
  };
  EXPECT_FALSE(Run({"C:\\x\\", "C:\\y\\"}));
  ASSERT_NE(pumpsAtClose, 0);
  // The folder's next line is never composed: the only yield left is the file phase's check
  // before the next folder.
  EXPECT_EQ(host.pumps - pumpsAtClose, 1);
  EXPECT_TRUE(composedAtLastYield.ends_with("a\\f10"));
  EXPECT_EQ(clipboard.puts, 0);
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(ListingRunTest, AbandonedRunPutsNothingAndSaysNothing) {
  fs.AddFile("C:\\x\\a\\f");
  fs.AddFile("C:\\y\\g");
  Listing listing(fs, clipboard, host, AllOff());
  // The first folder shown abandons the run, so the second entry never starts; that is why the
  // folder phase is counted once below.
  host.onShow = [&](const std::string&) { listing.Abandon(); };
  EXPECT_FALSE(listing.RunListing({"C:\\x\\", "C:\\y\\"}));
  EXPECT_EQ(clipboard.puts, 0);
  EXPECT_TRUE(host.messages.empty());
  EXPECT_EQ(std::count(host.phases.begin(), host.phases.end(), "Listing Folders"), 1);
}

// An empty list is enough, since the put happens for it too. The failure message takes the place
// of the usual one, and the run returns false.
TEST_F(ListingRunTest, FailedClipboardPutIsReportedAsAFailure) {
  clipboard.failPut = true;
  EXPECT_FALSE(Run({}));
  EXPECT_EQ(host.messages, (std::vector<std::string>{"クリップ・ボードに転送できませんでした。"}));
}

// 80 folders of 200 files of long names: some 4 MB of lines, each folder's a twentieth of a
// piece.
void AddFoldersOfLongNames(FakePlatform& fs) {
  for (int folder = 0; folder < 80; ++folder)
    for (int file = 0; file < 200; ++file)
      fs.AddFile("C:\\x\\d" + std::to_string(folder) + "\\" + std::string(240, 'n') +
                 std::to_string(file));
}

TEST_F(ListingRunTest, AClipboardThatTakesPiecesGetsTheTextAsItIsMadeNeverWhole) {
  AddFoldersOfLongNames(fs);
  for (const unsigned readers : {1u, 4u}) {
    for (const bool takesEvents : {true, false}) {
      SCOPED_TRACE(std::to_string(readers) + " readers, events " + std::to_string(takesEvents));
      FakeHost plainHost;
      plainHost.takesEvents = takesEvents;
      FakeClipboard whole;
      ASSERT_TRUE(Listing(fs, whole, plainHost, AllOff(), readers).RunListing({"C:\\x\\"}));
      FakeHost piecesHost;
      piecesHost.takesEvents = takesEvents;
      FakeClipboard pieced;
      pieced.takesPieces = true;
      ASSERT_TRUE(Listing(fs, pieced, piecesHost, AllOff(), readers).RunListing({"C:\\x\\"}));
      std::string joined;
      for (const std::string& piece : pieced.pieces) {
        EXPECT_LT(piece.size(), whole.text.size() / 3);
        joined += piece;
      }
      EXPECT_LT(pieced.text.size(), whole.text.size() / 3);
      EXPECT_EQ(joined + pieced.text, whole.text);
      EXPECT_EQ(pieced.puts, 1);
      EXPECT_EQ(piecesHost.messages, plainHost.messages);
    }
  }
}

TEST_F(ListingRunTest, APieceRefusedEndsTheRunWithoutAWordAndPutsNothingMore) {
  AddFoldersOfLongNames(fs);
  fs.AddFile("C:\\y\\g");
  for (const unsigned readers : {1u, 4u}) {
    SCOPED_TRACE(std::to_string(readers) + " readers");
    FakeHost pieceHost;
    FakeClipboard refusing;
    refusing.takesPieces = true;
    refusing.refusedFrom = 1;
    Listing listing(fs, refusing, pieceHost, AllOff(), readers);
    EXPECT_FALSE(listing.RunListing({"C:\\x\\", "C:\\y\\"}));
    EXPECT_EQ(refusing.pieces.size(), 1u);
    EXPECT_EQ(refusing.refusals, 1);
    EXPECT_EQ(refusing.puts, 0);
    EXPECT_TRUE(pieceHost.messages.empty());
    EXPECT_EQ(std::count(pieceHost.phases.begin(), pieceHost.phases.end(), "Listing Folders"), 1);
  }
}

TEST_F(ListingRunTest, FoldersReadOnlyInPartKeepWhatWasReadAndAreToldOnceEach) {
  fs.AddFile("C:\\x\\top.txt");
  fs.AddFile("C:\\x\\part\\one.txt");
  fs.AddFile("C:\\x\\part\\two.txt");
  fs.AddFile("C:\\x\\part\\inner\\hidden.txt");
  fs.AddFile("C:\\x\\closed\\never.txt");
  fs.AddFile("C:\\file.txt");
  // one.txt is read, then the read fails.
  const std::error_code readFault = std::make_error_code(std::errc::io_error);
  const std::error_code denied = std::make_error_code(std::errc::permission_denied);
  const std::error_code missing = std::make_error_code(std::errc::no_such_file_or_directory);
  fs.FailReading("C:\\x\\part", 1, readFault);
  fs.FailReading("C:\\x\\closed", 0, denied);

  Listing listing(fs, clipboard, host, AllOff());
  ASSERT_TRUE(listing.RunListing({"C:\\x\\", "C:\\file.txt\\", "C:\\gone\\"}));
  // The listing text is what could be read, in the usual shape.
  EXPECT_EQ(clipboard.text,
            Head() + "\r\ntop.txt\r\npart\\one.txt\r\n" + Head() + "\r\n" + Head() + "\r\n");
  std::vector<std::pair<std::string, std::error_code>> unread;
  for (const UnreadFolder& folder : listing.UnreadFolders())
    unread.emplace_back(folder.folder, folder.error);
  // Each carries the platform's code as it was; a file given as a start folder is named as its
  // header line shows it, with the separator the entry added.
  EXPECT_EQ(unread,
            (std::vector<std::pair<std::string, std::error_code>>{{"C:\\x\\part\\", readFault},
                                                                  {"C:\\x\\closed\\", denied},
                                                                  {"C:\\file.txt\\", missing},
                                                                  {"C:\\gone\\", missing}}));
  EXPECT_EQ(host.messages,
            (std::vector<std::string>{"ファイル名のリストを\r\nクリップ・ボードに転送しました。\r\n"
                                      "読み取れなかったフォルダが 4 個あります。"}));
  EXPECT_EQ(fs.ReadsUnderWay(), 0);
}

// A file that cannot be looked up keeps its line with blank parts; its folder was read only in
// part, told once for each such file and counted once in the closing message. A file that went
// away before its lookup is no failure.
TEST_F(ListingRunTest, FilesThatCannotBeLookedUpAreToldAndTheirFolderCountedOnce) {
  const std::error_code readFault = std::make_error_code(std::errc::io_error);
  const std::error_code denied = std::make_error_code(std::errc::permission_denied);
  fs.AddFile("C:\\x\\a.txt", 5, {1122480288, 0});
  fs.AddUnreadableFile("C:\\x\\bad1", readFault);
  fs.AddUnreadableFile("C:\\x\\bad2", readFault);
  fs.AddVanishingFile("C:\\x\\gone");
  fs.AddUnreadableFile("C:\\x\\sub\\bad3", denied);
  ListingOptions options = AllOff();
  options.Date = options.Size = options.Byte = true;
  Listing listing(fs, clipboard, host, options);
  ASSERT_TRUE(listing.RunListing({"C:\\x\\"}));
  const std::string blank(19 + 12, ' ');
  EXPECT_EQ(clipboard.text, Head() + "\r\n2005/07/27 16:04:48           5 : a.txt\r\n" + blank +
                                " : bad1\r\n" + blank + " : bad2\r\n" + blank + " : gone\r\n" +
                                blank + " : sub\\bad3\r\n");
  std::vector<std::tuple<std::string, std::error_code, std::string>> unread;
  for (const UnreadFolder& folder : listing.UnreadFolders())
    unread.emplace_back(folder.folder, folder.error, folder.file);
  EXPECT_EQ(unread, (std::vector<std::tuple<std::string, std::error_code, std::string>>{
                        {"C:\\x\\", readFault, "C:\\x\\bad1"},
                        {"C:\\x\\", readFault, "C:\\x\\bad2"},
                        {"C:\\x\\sub\\", denied, "C:\\x\\sub\\bad3"}}));
  EXPECT_EQ(listing.UnreadFolderCount(), 2u);
  EXPECT_EQ(host.messages,
            (std::vector<std::string>{"ファイル名のリストを\r\nクリップ・ボードに転送しました。\r\n"
                                      "読み取れなかったフォルダが 2 個あります。"}));
}

// With a count of zero the message stays exactly as it is, with no extra break. Otherwise the
// count follows on a line of its own, after the failure message as well as after the usual one.
TEST_F(ListingRunTest, ClosingMessageCountsUnreadFoldersOnlyWhenThereAreAny) {
  const struct {
    std::string_view message;
    std::size_t unread;
    std::string expected;
  } cases[] = {
      {kMsgDone, 0, "ファイル名のリストを\r\nクリップ・ボードに転送しました。"},
      {kMsgDone, 1,
       "ファイル名のリストを\r\nクリップ・ボードに転送しました。\r\n読み取れなかったフォルダが 1 "
       "個あります。"},
      {kMsgClipboardFailed, 12,
       "クリップ・ボードに転送できませんでした。\r\n読み取れなかったフォルダが 12 個あります。"},
  };
  for (const auto& c : cases) EXPECT_EQ(ClosingMessage(c.message, c.unread), c.expected);
}

}  // namespace
}  // namespace ledgerly
