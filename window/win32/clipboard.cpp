#include "window/win32/clipboard.h"

#include <cstring>
#include <memory>

#include "platform/win32/text.h"

namespace ledgerly {

namespace {

// Another program may hold the clipboard for a moment: so many tries, so far apart.
constexpr int kOpenTries = 50;
constexpr DWORD kOpenPauseMs = 20;

// The clipboard, open for as long as the object lives.
class OpenedClipboard {
 public:
  explicit OpenedClipboard(HWND owner) {
    for (int attempt = 0; attempt < kOpenTries && !open_; ++attempt) {
      if (attempt > 0) Sleep(kOpenPauseMs);
      open_ = OpenClipboard(owner) != 0;
    }
  }
  ~OpenedClipboard() {
    if (open_) CloseClipboard();
  }
  OpenedClipboard(const OpenedClipboard&) = delete;
  OpenedClipboard& operator=(const OpenedClipboard&) = delete;
  bool Open() const { return open_; }

 private:
  bool open_ = false;
};

struct GlobalFreer {
  void operator()(HGLOBAL memory) const { GlobalFree(memory); }
};
using UniqueGlobal = std::unique_ptr<void, GlobalFreer>;

// The text as the clipboard takes it: UTF-16, NUL-ended, in movable global memory.
UniqueGlobal UnicodeTextMemory(std::string_view text) {
  const std::wstring wide = win32::Wide(text);
  if (wide.empty() && !text.empty()) return nullptr;
  const std::size_t bytes = (wide.size() + 1) * sizeof(wchar_t);
  UniqueGlobal memory(GlobalAlloc(GMEM_MOVEABLE, bytes));
  if (!memory) return nullptr;
  void* const at = GlobalLock(memory.get());
  if (at == nullptr) return nullptr;
  std::memcpy(at, wide.c_str(), bytes);
  GlobalUnlock(memory.get());
  return memory;
}

}  // namespace

void Win32Clipboard::Clear() {
  const OpenedClipboard clipboard(owner_);
  if (clipboard.Open()) EmptyClipboard();
}

bool Win32Clipboard::PutText(std::string text) {
  UniqueGlobal memory = UnicodeTextMemory(text);
  // Copied: the listing's own memory goes back before the clipboard is held open.
  text = std::string();
  if (!memory) return false;
  const OpenedClipboard clipboard(owner_);
  if (!clipboard.Open() || !EmptyClipboard()) return false;
  if (SetClipboardData(CF_UNICODETEXT, memory.get()) == nullptr) return false;
  // The clipboard owns the memory now.
  static_cast<void>(memory.release());
  return true;
}

}  // namespace ledgerly
