// ledgerly-list: writes the listing of the named folders to standard output, byte for byte the
// text the window puts on the clipboard for the same list and options.
#include <algorithm>
#include <clocale>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/front_end.h"
#include "platform/posix/platform.h"

namespace {

// A folder as Add Folder stores it: absolute, cleaned, ending in '/'. Nothing for a relative
// folder when the current folder cannot be told (it was removed): "./" would name no folder.
std::optional<std::string> AsEntry(const std::string& folder, std::string& failure) {
  std::string absolute = folder;
  if (absolute.front() != '/') {
    std::error_code error;
    const std::filesystem::path currentFolder = std::filesystem::current_path(error);
    if (error) {
      failure = "the current folder no longer exists (" + error.message() + ")";
      return std::nullopt;
    }
    absolute = (currentFolder / folder).string();
  }
  return ledgerly::cli::CleanEntry(absolute, '/');
}

// Lists the folders the arguments name; gives the exit status.
int ListFolders(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  const ledgerly::cli::Command command = ledgerly::cli::ParseArguments(arguments);
  std::vector<std::string> entries;
  int status = 0;
  if (command.action == ledgerly::cli::Command::Action::Run) {
    for (const std::string& folder : command.folders) {
      std::string failure;
      if (std::optional<std::string> entry = AsEntry(folder, failure)) {
        entries.push_back(std::move(*entry));
      } else {
        ledgerly::cli::WarnUnreadFolder(folder, failure);
        status = 1;
      }
    }
  }
  ledgerly::PosixPlatform platform;
  return std::max(status, ledgerly::cli::RunCommand(command, entries, platform));
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  try {
    return ListFolders(argc, argv);
  } catch (...) {
    return ledgerly::cli::EscapedFailure(std::current_exception());
  }
}
