// ledgerly-list: writes the listing of the named folders to standard output, byte for byte the
// text the window puts on the clipboard for the same list and options.
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/listing.h"
#include "engine/version.h"
#include "platform/posix_platform.h"

namespace {

using ledgerly::Layout;
using ledgerly::ListingOptions;

constexpr std::string_view kUsage = "Usage: ledgerly-list [OPTION]... FOLDER...\n";
constexpr std::string_view kHelp =
    "Write the names of all files under each FOLDER, subfolders included, to standard output,\n"
    "one block per FOLDER in the order given, exactly as the Ledgerly window puts them on the\n"
    "clipboard. Line breaks are CR LF.\n"
    "\n"
    "Layout:\n"
    "  --txt         one line per file with its path relative to FOLDER (the default)\n"
    "  --csv         comma-separated fields in double quotes: full folder, name, extension\n"
    "Switches (all on by default, as in the window):\n"
    "  --no-path     leave out the \"Starting Path\" header line\n"
    "  --no-date     leave out each file's creation time\n"
    "  --no-size     leave out each file's size\n"
    "  --no-byte     show sizes scaled with a unit (KB, MB, GB) instead of in bytes\n"
    "  --no-volume   leave out the volume label of each CSV line\n"
    "  --no-free     leave out the free and total disk space header lines\n"
    "\n"
    "  --help        show this help and exit\n"
    "  --version     show the version and exit\n"
    "\n"
    "Exit status: 0 when every folder was listed, 1 when a folder could not be read (its block\n"
    "is written all the same), 2 on a usage error.\n";

// Standard output stands in for the clipboard; messages go to standard error.
class StdoutClipboard : public ledgerly::Clipboard {
 public:
  void Clear() override {}
  bool PutText(std::string text) override {
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
           std::fflush(stdout) == 0;
  }
};

class StderrHost : public ledgerly::RunHost {
 public:
  void ShowPhase(std::string_view) override {}
  void DispListFile(std::string_view) override {}
  void MessageDisp(std::string_view Msg) override {
    // A message of two lines reads as one line here.
    std::cerr << "ledgerly-list: ";
    for (std::size_t at; (at = Msg.find(ledgerly::kCrLf)) != std::string_view::npos;) {
      std::cerr << Msg.substr(0, at) << ' ';
      Msg.remove_prefix(at + ledgerly::kCrLf.size());
    }
    std::cerr << Msg << '\n';
  }
  void PumpEvents() override {}
};

int UsageError(std::string_view message) {
  std::cerr << "ledgerly-list: " << message << " (try --help)\n";
  return 2;
}

// A folder as Add Folder stores it: absolute, ending in '/'.
std::string AsEntry(const std::string& folder) {
  std::string entry = folder;
  if (entry.front() != '/') {
    std::error_code error;
    const std::filesystem::path cwd = std::filesystem::current_path(error);
    entry = (cwd / folder).string();
  }
  if (entry.back() != '/') entry += '/';
  return entry;
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  ListingOptions options;
  std::vector<std::string> entries;
  bool options_done = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!options_done && arg.starts_with("-") && arg.size() > 1) {
      if (arg == "--")
        options_done = true;
      else if (arg == "--help")
        return std::cout << kUsage << kHelp, 0;
      else if (arg == "--version")
        return std::cout << "ledgerly-list " LEDGERLY_VERSION "\n", 0;
      else if (arg == "--txt")
        options.layout = Layout::TXT;
      else if (arg == "--csv")
        options.layout = Layout::CSV;
      else if (arg == "--no-path")
        options.Path = false;
      else if (arg == "--no-date")
        options.Date = false;
      else if (arg == "--no-size")
        options.Size = false;
      else if (arg == "--no-byte")
        options.Byte = false;
      else if (arg == "--no-volume")
        options.Volume = false;
      else if (arg == "--no-free")
        options.FreeSpace = false;
      else
        return UsageError("unknown option '" + std::string(arg) + "'");
    } else if (arg.empty()) {
      return UsageError("an empty FOLDER");
    } else {
      entries.push_back(AsEntry(std::string(arg)));
    }
  }
  if (entries.empty()) return UsageError("no FOLDER given");

  ledgerly::PosixPlatform platform;
  int status = 0;
  for (const std::string& entry : entries) {
    if (!platform.FindFirst(entry)) {
      std::cerr << "ledgerly-list: cannot read folder '" << entry << "'\n";
      status = 1;
    }
  }
  StdoutClipboard clipboard;
  StderrHost host;
  ledgerly::Listing listing(platform, clipboard, host, options);
  if (!listing.RunListing(entries)) return 1;
  return status;
}
