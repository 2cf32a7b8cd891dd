#include "window/win32/compact_path.h"

namespace ledgerly::win32 {

namespace {

// The rewriting may lengthen the text by up to four characters.
constexpr std::size_t kRewriteRoom = 4;

constexpr wchar_t kEllipsis[] = L"...";

int WidthOf(const std::wstring& text, HDC surface) {
  SIZE size{};
  GetTextExtentPoint32W(surface, text.c_str(), static_cast<int>(text.size()), &size);
  return size.cx;
}

bool SplitsSurrogatePair(const std::wstring& text, std::size_t at) {
  return at > 0 && at < text.size() && IS_LOW_SURROGATE(text[at]) &&
         IS_HIGH_SURROGATE(text[at - 1]);
}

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

std::wstring CompactPathKeepingEnd(const std::wstring& text, int width, int height, HDC surface) {
  std::wstring compacted = CompactPath(text, width, height, surface);
  if (WidthOf(compacted, surface) <= width) return compacted;
  if (WidthOf(kEllipsis, surface) > width) return {};
  // The longest end of the text that fits after "...", found by halving.
  std::size_t low = 0;
  std::size_t high = text.size();
  while (low < high) {
    const std::size_t middle = low + (high - low + 1) / 2;
    const std::size_t from = text.size() - middle;
    if (!SplitsSurrogatePair(text, from) &&
        WidthOf(kEllipsis + text.substr(from), surface) <= width)
      low = middle;
    else
      high = middle - 1;
  }
  return kEllipsis + text.substr(text.size() - low);
}

}  // namespace ledgerly::win32
