#include "cli/front_end.h"

#include <cstdio>
#include <iostream>

#include "engine/listing_text.h"

namespace ledgerly::cli {

namespace {

// Standard output stands in for the clipboard; messages go to standard error.
class StdoutClipboard : public Clipboard {
 public:
  void Clear() override {}
  bool PutText(std::string text) override {
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
           std::fflush(stdout) == 0;
  }
};

class StderrHost : public RunHost {
 public:
  void ShowPhase(std::string_view) override {}
  void DispListFile(std::string_view) override {}
  void MessageDisp(std::string_view Msg) override {
    // A message of two lines reads as one line here.
    std::cerr << "ledgerly-list: ";
    for (std::size_t at; (at = Msg.find(kCrLf)) != std::string_view::npos;) {
      std::cerr << Msg.substr(0, at) << ' ';
      Msg.remove_prefix(at + kCrLf.size());
    }
    std::cerr << Msg << '\n';
  }
  void PumpEvents() override {}
};

int ListEntries(const std::vector<std::string>& entries, const ListingOptions& options,
                Platform& platform) {
  StdoutClipboard clipboard;
  StderrHost host;
  Listing listing(platform, clipboard, host, options);
  const bool put = listing.RunListing(entries);
  for (const UnreadFolder& unread : listing.UnreadFolders())
    WarnUnreadFolder(unread.folder, unread.reason);
  return put && listing.UnreadFolders().empty() ? 0 : 1;
}

}  // namespace

void WarnUnreadFolder(std::string_view folder, std::string_view reason) {
  std::string line = "ledgerly-list: cannot read folder '";
  AppendListingText(line, folder);
  line += "': ";
  AppendListingText(line, reason);
  line += '\n';
  std::cerr << line;
}

int UsageError(std::string_view message) {
  std::cerr << "ledgerly-list: " << message << " (try --help)\n";
  return 2;
}

int RunCommand(const Command& command, const std::vector<std::string>& entries,
               Platform& platform) {
  switch (command.action) {
    case Command::Action::Help:
      std::cout << kUsage << kHelp;
      return 0;
    case Command::Action::Version:
      std::cout << VersionText();
      return 0;
    case Command::Action::UsageError:
      return UsageError(command.error);
    case Command::Action::Run:
      break;
  }
  return ListEntries(entries, command.options, platform);
}

}  // namespace ledgerly::cli
