// ledgerly-list: writes the listing of the named folders to standard output, byte for byte the
// text the window puts on the clipboard for the same list and options.
#include <clocale>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "cli/front_end.h"
#include "platform/posix_platform.h"

namespace {

// A folder as Add Folder stores it: absolute, cleaned, ending in '/'.
std::string AsEntry(const std::string& folder) {
  std::string absolute = folder;
  if (absolute.front() != '/') {
    std::error_code error;
    const std::filesystem::path cwd = std::filesystem::current_path(error);
    absolute = (cwd / folder).string();
  }
  return ledgerly::cli::CleanEntry(absolute, '/');
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const ledgerly::cli::Command command = ledgerly::cli::ParseArguments(args);
  std::vector<std::string> entries;
  for (const std::string& folder : command.folders) entries.push_back(AsEntry(folder));
  ledgerly::PosixPlatform platform;
  return ledgerly::cli::RunCommand(command, entries, platform);
}
