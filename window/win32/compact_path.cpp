#include "window/win32/compact_path.h"

namespace ledgerly::win32 {

namespace {

// The rewriting may lengthen the text by up to four characters.
constexpr std::size_t kRewriteRoom = 4;

}  // namespace

std::wstring CompactPath(const std::wstring& text, int width, int height, HDC surface) {
  // The system keeps what follows the last separator, which for a folder ending in one is
  // nothing: the separator is set aside, so that the folder's own name is what stays.
  const bool endsInSeparator = text.size() > 1 && text.back() == L'\\';
  std::wstring buffer = endsInSeparator ? text.substr(0, text.size() - 1) : text;
  const std::size_t length = buffer.size();
  if (endsInSeparator) {
    SIZE separator{};
    GetTextExtentPoint32W(surface, L"\\", 1, &separator);
    width -= separator.cx;
  }
  RECT rectangle{0, 0, width, height};
  buffer.resize(length + kRewriteRoom + 1, L'\0');
  DrawTextW(surface, buffer.data(), static_cast<int>(length), &rectangle,
            DT_SINGLELINE | DT_PATH_ELLIPSIS | DT_MODIFYSTRING | DT_NOPREFIX);
  buffer.resize(buffer.find(L'\0'));
  if (endsInSeparator) buffer += L'\\';
  return buffer;
}

}  // namespace ledgerly::win32
