/*
 * Runs the ledgerly-list program as a child process, for the most part on small temporary trees,
 * and checks its exit status, its listing and its warnings. The listing tests build a TempTree,
 * run the program through RunCommand and cut the output down with FileLines; Bare supplies options
 * that leave little but names to compare. The statuses expected are 0 for success, 1 when a folder
 * cannot be read or a write fails, and 2 for a usage error.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/run_command.h"
#include "tests/support/temp_tree.h"
#include "tests/support/unread_warnings.h"

namespace ledgerly {
namespace {

using testing::RunCommand;
using testing::TempTree;

// The program comes first, as argv needs it. The "Date and Time" line stays in the header even
// with these options, and FileLines relies on it.
const std::vector<std::string> kBare = {LEDGERLY_LIST_BIN, "--no-path", "--no-date", "--no-size",
                                        "--no-free"};

std::vector<std::string> Bare(std::initializer_list<std::string> more) {
  std::vector<std::string> argv = kBare;
  argv.insert(argv.end(), more);
  return argv;
}

// The file lines of a listing: everything after the header's empty line, per block.
std::vector<std::string> FileLines(const std::string& listing) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  // A header's first line turns this off and the next empty line turns it on. The listing opens
  // with an empty line at offset 0, which must not count, hence at > 0: "\r\nDate and Time :
  // x\r\n\r\nf\r\n" gives just "f".
  bool in_files = false;
  while (at < listing.size()) {
    std::size_t end = listing.find("\r\n", at);
    // A last line without a break is taken whole; at then lands past the end, which stops the
    // loop.
    if (end == std::string::npos) end = listing.size();
    const std::string line = listing.substr(at, end - at);
    if (line.starts_with("Date and Time : "))
      in_files = false;
    else if (line.empty() && !in_files && at > 0)
      in_files = true;
    else if (in_files && !line.empty())
      lines.push_back(line);
    at = end + 2;
  }
  return lines;
}

TEST(LedgerlyList, ListsEveryFileInOrderWithoutFollowingLinks) {
  TempTree tree;
  tree.File("b.txt");
  tree.File(".hidden");
  tree.File("a.b/inner");
  tree.File("sub/deeper/x");
  // This link leads back to the root, so following it would list the tree again inside itself.
  tree.Link("sub/loop", "..");
  // A link to nothing is still listed by name, and without a warning: standard error is expected
  // to be empty.
  tree.Link("dangling", "nowhere");
  const auto result = RunCommand(Bare({tree.Entry()}));
  EXPECT_EQ(result.status, 0);
  // A folder's own files come before those of its subfolders, so "sub/loop" stands ahead of
  // "sub/deeper/x". Links count as files here.
  EXPECT_EQ(FileLines(result.out),
            (std::vector<std::string>{".hidden", "b.txt", "dangling", "a.b/inner", "sub/loop",
                                      "sub/deeper/x"}));
  EXPECT_TRUE(result.out.starts_with("\r\nDate and Time : "));
  EXPECT_TRUE(result.out.ends_with("\r\n"));
  // Nothing went to a clipboard, so nothing says so.
  EXPECT_EQ(result.out.find("クリップ"), std::string::npos);
  EXPECT_EQ(result.err, "");
}

TEST(LedgerlyList, FoldersAreTakenAsAddFolderStoresThem) {
  TempTree tree;
  tree.File("one/f");
  tree.Dir("one/sub");
  tree.File("two/g");
  const std::string cli = LEDGERLY_LIST_BIN;
  // Relative, without a trailing '/' or with '.', '..' and repeated separators, in the order
  // given (not sorted); ".." stays for the system to resolve.
  const auto relative = RunCommand({"/bin/sh", "-c",
                                    "cd '" + tree.Root().string() + "' && exec '" + cli +
                                        "' --no-date --no-size --no-free ./two/. one//sub/../"});
  // Bare is not used in this test because its --no-path would drop the "Starting Path" lines that
  // are compared below.
  const auto absolute = RunCommand({cli, "--no-date", "--no-size", "--no-free",
                                    tree.Entry() + "two/", tree.Entry() + "one/sub/../"});
  ASSERT_EQ(relative.status, 0) << relative.err;
  EXPECT_EQ(FileLines(relative.out), (std::vector<std::string>{"g", "f"}));
  // Only the path lines are compared, since the rest of the header may differ between two runs.
  // Each search goes on from the end of the line just taken.
  const auto path_lines = [](const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; (at = text.find("Starting Path : ", at)) != std::string::npos;) {
      const std::size_t end = text.find("\r\n", at);
      lines.push_back(text.substr(at, end - at));
      at = end;
    }
    return lines;
  };
  // Checked first, so that two empty lists cannot pass as equal and front() has an element to
  // return.
  ASSERT_EQ(path_lines(absolute.out).size(), 2u);
  EXPECT_EQ(path_lines(relative.out), path_lines(absolute.out));
  EXPECT_EQ(path_lines(absolute.out).front(), "Starting Path : " + tree.Entry() + "two/");
}

// As for ls, "link/.." is the parent of the folder the link leads to, not the folder that
// holds the link.
TEST(LedgerlyList, DotDotAfterALinkIsTheParentOfWhereItLeads) {
  TempTree tree;
  tree.File("real/deep/target/t.txt");
  tree.File("real/deep/beside.txt");
  // This file gives a wrong reading away: if "top/link/.." were shortened to "top", it would be
  // listed. The right folder is real/deep, which holds beside.txt and target.
  tree.File("top/here.txt");
  tree.Link("top/link", "../real/deep/target");
  const auto result = RunCommand(
      {LEDGERLY_LIST_BIN, "--no-date", "--no-size", "--no-free", tree.Entry() + "top/link/.."});
  EXPECT_EQ(result.status, 0) << result.err;
  // The header keeps the ".." as given, with only the ending '/' added.
  EXPECT_NE(result.out.find("\r\nStarting Path : " + tree.Entry() + "top/link/../\r\n"),
            std::string::npos)
      << result.out;
  EXPECT_EQ(FileLines(result.out), (std::vector<std::string>{"beside.txt", "target/t.txt"}));
}

TEST(LedgerlyList, StartFolderThatIsALinkIsListedEvenBelowAnotherEntry) {
  TempTree tree;
  tree.File("real/inside.txt");
  tree.Link("top/link", "../real");
  const auto result = RunCommand(Bare({tree.Entry() + "top", tree.Entry() + "top/link"}));
  EXPECT_EQ(result.status, 0) << result.err;
  // In the first entry the link is a file; as an entry of its own it is followed.
  EXPECT_EQ(FileLines(result.out), (std::vector<std::string>{"link", "inside.txt"}));
}

TEST(LedgerlyList, UnreadableFolderKeepsItsBlockWarnsAndExitsOne) {
  TempTree tree;
  tree.File("f");
  // The missing folder comes first, so that the file listed from the second one shows that the run
  // went on after the failure.
  const auto result = RunCommand(Bare({tree.Entry() + "gone", tree.Entry()}));
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(testing::UnreadWarnings(result.err),
            std::vector<std::string>{
                testing::UnreadWarning(tree.Entry() + "gone/", "No such file or directory")})
      << result.err;
  // Two blocks: the missing folder's header only, then the readable one.
  EXPECT_EQ(FileLines(result.out), (std::vector<std::string>{"f"}));
  // If the first header were missing, first + 1 would wrap round to 0 and the second search would
  // fail as well, so the check below still catches it.
  const std::size_t first = result.out.find("Date and Time : ");
  EXPECT_NE(result.out.find("Date and Time : ", first + 1), std::string::npos);
}

TEST(LedgerlyList, WarningsQuoteNamesSoThatTheyPasteBackIntoAShell) {
  TempTree tree;
  const std::string root = tree.Entry();  // letters, digits, '-' and '/' only
  struct Case {
    std::string named;
    std::string quoted;
  };
  // Control bytes and bytes that are not UTF-8 go into $'...' as escapes, so \x1b becomes \033 and
  // \xff becomes \377. A lone apostrophe needs only double quotes, but with a '$' beside it those
  // would expand $HOME, so single quotes are used and the apostrophe is written '\''.
  const Case cases[] = {
      {"gone\n\x1b[31mred\x7f", "'" + root + "gone'$'\\n\\033''[31mred'$'\\177''/'"},
      {"it's", '"' + root + "it's/\""},
      {"it's $HOME", "'" + root + "it'\\''s $HOME/'"},
      {"bad\xff", "'" + root + "bad'$'\\377''/'"},
  };
  constexpr std::string_view kReason = ": No such file or directory";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    const std::string folder = root + c.named;
    const auto result = RunCommand(Bare({folder}));
    EXPECT_EQ(result.status, 1);
    const std::string prefix = "ledgerly-list: cannot read folder ";
    ASSERT_EQ(testing::UnreadWarnings(result.err),
              std::vector<std::string>{prefix + c.quoted + std::string(kReason)})
        << result.err;
    // A raw escape byte would let a folder's name recolour or otherwise drive the terminal that
    // shows the warning.
    EXPECT_EQ(result.err.find('\x1b'), std::string::npos);
    // The name as the warning gives it, pasted into a shell.
    const auto shell = RunCommand({"/bin/bash", "-c", "printf %s " + c.quoted});
    // The shell is bash because $'...' is not understood by every sh. The '/' is there because the
    // warning names the folder as an entry, which ends in one.
    EXPECT_EQ(shell.out, folder + "/") << shell.err;
  }
}

// In the shell command below, "sh" fills $0 and the folder to remove is $1; shift takes that
// folder off, so "$@" is exactly the ledgerly-list command. The exec makes the status that of the
// program.
TEST(LedgerlyList, RelativeFolderWithTheCurrentFolderGoneIsAnErrorAndTheRestIsListed) {
  TempTree tree;
  tree.File("kept/f");
  tree.Dir("cwd");
  // The shell stands in the folder it then removes, and runs ledgerly-list there.
  const auto result =
      RunCommand({"/bin/sh", "-c", "cd \"$1\" && rmdir \"$1\" && shift && exec \"$@\"", "sh",
                  tree.Path("cwd").string(), LEDGERLY_LIST_BIN, "--no-date", "--no-size", "sub",
                  tree.Entry() + "kept"});
  EXPECT_EQ(result.status, 1);
  // The folder is named as typed, "sub" without an ending '/', unlike the unreadable absolute
  // folders above.
  EXPECT_EQ(testing::UnreadWarnings(result.err),
            std::vector<std::string>{testing::UnreadWarning(
                "sub", "the current folder no longer exists (No such file or directory)")})
      << result.err;
  // No block may appear under a made-up "./" path for the folder that could not be placed.
  EXPECT_EQ(result.out.find("Starting Path : ./"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("Starting Path : " + tree.Entry() + "kept/"), std::string::npos);
  EXPECT_EQ(FileLines(result.out), (std::vector<std::string>{"f"}));
}

TEST(LedgerlyList, UsageErrorsExitTwoWithOneLineOnStandardError) {
  // No folder at all, an unknown option beside a folder, and an empty folder name.
  const std::vector<std::vector<std::string>> cases = {
      {LEDGERLY_LIST_BIN},
      {LEDGERLY_LIST_BIN, "--bogus", "/tmp"},
      {LEDGERLY_LIST_BIN, ""},
  };
  for (const auto& argv : cases) {
    const auto result = RunCommand(argv);
    EXPECT_EQ(result.status, 2) << argv.back();
    // Nothing may reach standard output, so a redirected listing is not left with an error text in
    // it.
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  }
}

TEST(LedgerlyList, HelpAndVersion) {
  const auto version = RunCommand({LEDGERLY_LIST_BIN, "--version"});
  EXPECT_EQ(version.status, 0);
  // The release number is spelt out, so a new release has to change this line as well.
  EXPECT_TRUE(version.out.starts_with("ledgerly-list 2.7\n")) << version.out;
  EXPECT_NE(version.out.find("\nCopyright (c) 2026 The Ledgerly developers\n"), std::string::npos);
  EXPECT_NE(version.out.find("MIT License"), std::string::npos);
  EXPECT_EQ(version.err, "");
  const auto help = RunCommand({LEDGERLY_LIST_BIN, "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  // Each option is looked for at the start of a line after two spaces, so a mention in running
  // text does not count. The space in "-- " keeps it from matching the longer options.
  for (const char* option :
       {"--txt", "--csv", "--no-path", "--no-date", "--no-size", "--no-byte", "--no-volume",
        "--no-free", "--help", "--version", "-- ", "LEDGERLY_THREADS"}) {
    EXPECT_NE(help.out.find(std::string("\n  ") + option), std::string::npos) << option;
  }
  // A terminal of 80 columns shows every line whole, with room for the cursor.
  for (const std::string& text : {help.out, version.out}) {
    std::size_t at = 0;
    // The width is counted in bytes without the line break. When the loop ends, at is just past
    // the last break, which equals the size only if the text ends in one.
    for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
      EXPECT_LE(end - at, 79u) << text.substr(at, end - at);
    }
    EXPECT_EQ(at, text.size()) << "the last line ends in a line break";
  }
}

// LEDGERLY_THREADS that holds no whole number from 1 to 64 is told once, and the listing is
// the one the default gives.
TEST(LedgerlyList, AThreadSettingThatIsNoCountIsToldOnceAndTheDefaultHolds) {
  TempTree tree;
  tree.File("a/one.txt");
  tree.File("b/two.txt");
  tree.File("top.txt");
  // env sets the variable for this one run, so the test's own environment stays as it was.
  const auto listWith = [&](const std::string& setting) {
    return RunCommand({"/usr/bin/env", "LEDGERLY_THREADS=" + setting, LEDGERLY_LIST_BIN,
                       "--no-date", "--no-size", "--no-free", tree.Entry()});
  };
  const auto expected = RunCommand(Bare({tree.Entry()}));
  ASSERT_EQ(expected.status, 0) << expected.err;
  // 0 and 65 lie just outside the range, 1 and 64 are its ends. A lenient number parser would take
  // " 4", "4 " or "+4", so these check that only bare digits pass; a variable that is set but
  // empty is told as well.
  const struct {
    const char* setting;
    const char* told;  // as the warning quotes it; null when the setting holds
  } cases[] = {
      {"0", "'0'"}, {"65", "'65'"}, {"abc", "'abc'"}, {" 4", "' 4'"},  {"4 ", "'4 '"},
      {"", "''"},   {"+4", "'+4'"}, {"1", nullptr},   {"64", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("LEDGERLY_THREADS=") + c.setting);
    const auto result = listWith(c.setting);
    EXPECT_EQ(result.status, 0);
    // The whole of standard error is compared, so a warning given twice would fail.
    EXPECT_EQ(result.err, c.told == nullptr
                              ? std::string()
                              : "ledgerly-list: ignoring LEDGERLY_THREADS=" + std::string(c.told) +
                                    ": not a whole number from 1 to 64\n");
    // The headers differ because listWith leaves out --no-path, so only the file lines are
    // compared.
    EXPECT_EQ(FileLines(result.out), FileLines(expected.out));
  }
}

TEST(LedgerlyList, AFailedWriteIsNamedAndExitsOne) {
  TempTree tree;
  tree.File("f");
  // More than a megabyte of lines: written out in pieces, the first of which fails.
  TempTree wide;
  // Names of 241 to 244 bytes stay below the usual limit of 255, and 5000 of them with their line
  // breaks come to about 1.2 million bytes.
  for (int file = 0; file < 5000; ++file) wide.File(std::string(240, 'n') + std::to_string(file));
  struct Case {
    const char* redirect;
    const char* reason;
  };
  // /dev/full opens normally and refuses each write, while >&- starts the program with standard
  // output closed.
  const Case outputs[] = {
      {">/dev/full", "No space left on device"},
      {">&-", "Bad file descriptor"},
  };
  for (const Case& output : outputs) {
    // A short listing, a long one, and the two texts that are printed without any listing.
    for (const std::string& arg :
         {tree.Entry(), wide.Entry(), std::string("--help"), std::string("--version")}) {
      SCOPED_TRACE(std::string(output.redirect) + " " + arg);
      // The reason in the C locale's words, whatever the user's locale is.
      const auto result = RunCommand({"/bin/sh", "-c",
                                      std::string("LC_ALL=C exec \"$0\" \"$1\" ") + output.redirect,
                                      LEDGERLY_LIST_BIN, arg});
      EXPECT_EQ(result.status, 1);
      // The match is exact, so the error must be told once even when the output takes several
      // writes.
      EXPECT_EQ(result.err, std::string("ledgerly-list: write error: ") + output.reason + "\n");
    }
  }
}

TEST(LedgerlyList, OddNamesStayOnTheirLineAndKeepTheirBytes) {
  TempTree tree;
  tree.File("new\nline");
  tree.File("bad\xff\xfe utf8");
  tree.File("日本語.txt");
  // Opening a pipe to read would wait for a writer, so the listing has to name it without opening
  // it.
  ASSERT_EQ(mkfifo(tree.Path("pipe").c_str(), 0600), 0);
  const auto result = RunCommand(Bare({tree.Entry()}));
  EXPECT_EQ(result.status, 0);
  // Only the line break is replaced, by '?'; the bytes that are not UTF-8 come through unchanged.
  // FileLines splits at "\r\n" alone, so a bare "\n" left in a name would show up here as a
  // mismatch.
  EXPECT_EQ(FileLines(result.out),
            (std::vector<std::string>{"bad\xff\xfe utf8", "new?line", "pipe", "日本語.txt"}));
}

}  // namespace
}  // namespace ledgerly
