/*
 * Texts are converted in two calls, one that measures and one that fills a string of just that
 * size. The path functions build on this: they widen a path and put the long form's prefix on
 * where it is needed, or take it off again. System error messages arrive as UTF-16 and leave as
 * UTF-8, and the error category takes its words from the same function.
 */
#include "platform/win32/text.h"

#include <climits>

namespace ledgerly::win32 {

namespace {

constexpr std::wstring_view kLongPrefix = L"\\\\?\\";
constexpr std::wstring_view kShareStart = L"\\\\";
// What follows the long form's prefix for a share.
constexpr std::wstring_view kLongShare = L"UNC\\";

// Only '\' counts as the separator: "C:x" and "C:/x" are both refused.
bool IsDriveAbsolute(std::wstring_view path) {
  return path.size() >= 3 && path[1] == L':' && path[2] == L'\\';
}

std::wstring InLongForm(std::wstring wide) {
  // This test comes first because the prefix itself starts like a share: "\\?\C:\x" would
  // otherwise become "\\?\UNC\?\C:\x".
  if (wide.starts_with(kLongPrefix)) return wide;
  if (IsDriveAbsolute(wide)) return std::wstring(kLongPrefix) + wide;
  if (wide.starts_with(kShareStart)) {
    return std::wstring(kLongPrefix) + std::wstring(kLongShare) + wide.substr(kShareStart.size());
  }
  return wide;
}

}  // namespace

std::wstring Wide(std::string_view utf8) {
  // Beyond what one call takes, the text is not converted at all rather than cut.
  if (utf8.empty() || utf8.size() > INT_MAX) return {};
  const int size = static_cast<int>(utf8.size());
  // With the size given, no ending null is counted or written, so the length fits the string
  // exactly.
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
  return wide;
}

void Utf8Into(std::wstring_view wide, std::string& out) {
  out.clear();
  // A UTF-16 unit takes at most three bytes of UTF-8, so the length below stays within int; a
  // longer text gives an empty string.
  if (wide.empty() || wide.size() > INT_MAX / 3) return;
  const int size = static_cast<int>(wide.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  out.resize(static_cast<std::size_t>(length));
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, out.data(), length, nullptr, nullptr);
}

std::string Utf8(std::wstring_view wide) {
  std::string utf8;
  Utf8Into(wide, utf8);
  return utf8;
}

std::wstring LongFormPath(std::string_view path) { return InLongForm(Wide(path)); }

std::wstring SystemPath(std::string_view path) {
  std::wstring wide = Wide(path);
  // MAX_PATH (260) counts the ending null, so 259 characters stay as they are and 260 take the
  // long form.
  return wide.size() < MAX_PATH ? wide : InLongForm(std::move(wide));
}

std::wstring UsualPath(std::wstring_view path) {
  if (!path.starts_with(kLongPrefix)) return std::wstring(path);
  path.remove_prefix(kLongPrefix.size());
  if (path.starts_with(kLongShare)) {
    return std::wstring(kShareStart) + std::wstring(path.substr(kLongShare.size()));
  }
  return std::wstring(path);
}

std::string SystemMessage(DWORD error) {
  wchar_t text[512];
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                error, 0, text, static_cast<DWORD>(std::size(text)), nullptr);
  // A failed call leaves length at 0, which skips the loop and gives the number instead.
  while (length > 0 &&
         (text[length - 1] == L'\n' || text[length - 1] == L'\r' || text[length - 1] == L' ')) {
    --length;
  }
  if (length == 0) return "error " + std::to_string(error);
  return Utf8(std::wstring_view(text, length));
}

namespace {

class SystemErrorCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "win32"; }
  std::string message(int code) const override { return SystemMessage(static_cast<DWORD>(code)); }
  // Compared with the generic conditions as the runtime's own system category compares them.
  std::error_condition default_error_condition(int code) const noexcept override {
    return std::system_category().default_error_condition(code);
  }
};

}  // namespace

const std::error_category& SystemCategory() {
  // Categories are equal only as the same object, so the codes made here must all refer to this
  // one.
  static const SystemErrorCategory category;
  return category;
}

}  // namespace ledgerly::win32
