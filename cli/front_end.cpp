#include "cli/front_end.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "cli/shell_quote.h"
#include "engine/escaped.h"
#include "engine/listing.h"
#include "engine/listing_text.h"
#include "engine/workers.h"

namespace ledgerly::cli {

namespace {

// Writes text to standard output at once; when that fails, names the system's reason on
// standard error.
bool WriteOut(std::string_view text) {
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0) {
    return true;
  }
  const int error = errno != 0 ? errno : EIO;
  std::cerr << "ledgerly-list: write error: " << std::strerror(error) << '\n';
  return false;
}

// Standard output stands in for the clipboard. The listing goes out as it is made, so that the
// run never holds all of it; once a write failed (and was named) nothing more is written.
class StdoutClipboard : public Clipboard {
 public:
  void Clear() override {}
  bool PutText(std::string text) override { return PutPiece(text); }
  bool TakesPieces() const override { return true; }
  bool PutPiece(std::string_view piece) override {
    if (failed_) return false;
    failed_ = !WriteOut(piece);
    return !failed_;
  }

 private:
  bool failed_ = false;
};

// Shows nothing: the run's closing messages speak of the clipboard, which is not there; the
// listing on standard output is the answer, and a failed write has been named where it happened.
class SilentHost : public RunHost {
 public:
  void ShowPhase(std::string_view) override {}
  void DispListFile(std::string_view) override {}
  void MessageDisp(std::string_view) override {}
  void PumpEvents() override {}
  bool TakesEvents() const override { return false; }
};

// A setting of the reader threads that is no count is told once, and the default holds.
void WarnOfThreadSetting() {
  const char* setting = std::getenv("LEDGERLY_THREADS");
  if (setting == nullptr || ThreadSetting(setting)) return;
  std::cerr << "ledgerly-list: ignoring LEDGERLY_THREADS=" + ShellQuoted(setting) +
                   ": not a whole number from 1 to 64\n";
}

int ListEntries(const std::vector<std::string>& entries, const ListingOptions& options,
                Platform& platform) {
  WarnOfThreadSetting();
  StdoutClipboard clipboard;
  SilentHost host;
  Listing listing(platform, clipboard, host, options);
  const bool put = listing.RunListing(entries);
  for (const UnreadFolder& unread : listing.UnreadFolders()) {
    if (unread.file.empty()) {
      WarnUnreadFolder(unread.folder, unread.error.message());
    } else {
      WarnUnreadFile(unread.file, unread.error.message());
    }
  }
  return put && listing.UnreadFolders().empty() ? 0 : 1;
}

}  // namespace

namespace {

void WarnUnread(std::string_view what, std::string_view path, std::string_view reason) {
  std::string line = "ledgerly-list: cannot read ";
  line += what;
  line += ' ';
  line += ShellQuoted(path);
  line += ": ";
  AppendListingText(line, reason);
  line += '\n';
  std::cerr << line;
}

}  // namespace

void WarnUnreadFolder(std::string_view folder, std::string_view reason) {
  WarnUnread("folder", folder, reason);
}

void WarnUnreadFile(std::string_view file, std::string_view reason) {
  WarnUnread("file", file, reason);
}

int EscapedFailure(const std::exception_ptr& failure) noexcept {
  // Memory may be short: nothing is built to say it.
  std::fputs("ledgerly-list: ", stderr);
  std::fputs(EscapedFailureWords(failure), stderr);
  std::fputs("\n", stderr);
  return 1;
}

int UsageError(std::string_view message) {
  std::cerr << "ledgerly-list: " << message << " (try --help)\n";
  return 2;
}

int RunCommand(const Command& command, const std::vector<std::string>& entries,
               Platform& platform) {
  switch (command.action) {
    case Command::Action::Help:
      return WriteOut(std::string(kUsage) + std::string(kHelp)) ? 0 : 1;
    case Command::Action::Version:
      return WriteOut(VersionText()) ? 0 : 1;
    case Command::Action::UsageError:
      return UsageError(command.error);
    case Command::Action::Run:
      break;
  }
  return ListEntries(entries, command.options, platform);
}

}  // namespace ledgerly::cli
