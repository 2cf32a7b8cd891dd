// ledgerly-list on Windows: writes the listing of the named folders to standard output, byte
// for byte the text the window puts on the clipboard for the same list and options.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "cli/front_end.h"
#include "platform/win32/platform.h"
#include "platform/win32/text.h"

namespace {

// A folder as Add Folder stores it: absolute, ending in '\'.
std::string AsEntry(const std::string& folder) {
  const std::wstring given = ledgerly::win32::Wide(folder);
  std::wstring full(GetFullPathNameW(given.c_str(), 0, nullptr, nullptr), L'\0');
  const DWORD length =
      GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (length == 0 || length >= full.size()) {
    full = given;
  } else {
    full.resize(length);
  }
  if (full.empty() || full.back() != L'\\') full += L'\\';
  return ledgerly::win32::Utf8(full);
}

// Lists the folders the arguments name; gives the exit status.
int ListFolders(int argc, wchar_t** argv) {
  std::vector<std::string> texts;
  for (int i = 1; i < argc; ++i) texts.push_back(ledgerly::win32::Utf8(argv[i]));
  const std::vector<std::string_view> arguments(texts.begin(), texts.end());
  const ledgerly::cli::Command command = ledgerly::cli::ParseArguments(arguments);
  std::vector<std::string> entries;
  for (const std::string& folder : command.folders) entries.push_back(AsEntry(folder));
  ledgerly::Win32Platform platform;
  return ledgerly::cli::RunCommand(command, entries, platform);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // The listing's CR LF line breaks go out as they are, never doubled; its text is UTF-8, and a
  // console shows it (and the messages) as such.
  _setmode(_fileno(stdout), _O_BINARY);
  SetConsoleOutputCP(CP_UTF8);
  try {
    return ListFolders(argc, argv);
  } catch (...) {
    return ledgerly::cli::EscapedFailure(std::current_exception());
  }
}
