#include "window/win32/clipboard.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <stop_token>
#include <system_error>
#include <utility>

#include "window/shared/text_slices.h"

namespace ledgerly {

namespace {

using win32::UniqueGlobal;

constexpr wchar_t kOwnerClass[] = L"LedgerlyClipboardOwner";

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

// Global memory locked for as long as the object lives.
class LockedGlobal {
 public:
  explicit LockedGlobal(HGLOBAL memory)
      : memory_(memory), at_(static_cast<wchar_t*>(GlobalLock(memory))) {}
  ~LockedGlobal() {
    if (at_ != nullptr) GlobalUnlock(memory_);
  }
  LockedGlobal(const LockedGlobal&) = delete;
  LockedGlobal& operator=(const LockedGlobal&) = delete;
  wchar_t* get() const { return at_; }

 private:
  HGLOBAL memory_;
  wchar_t* at_;
};

// The text as the clipboard takes it: UTF-16, NUL-ended, in movable global memory. Converted
// in slices of about sliceBytes, straight into that memory; nothing once stop is requested, or
// when the text cannot be converted.
UniqueGlobal UnicodeTextMemory(std::string_view text, std::size_t sliceBytes,
                               const std::stop_token& stop) {
  // UTF-8 never takes fewer bytes than UTF-16 takes units.
  UniqueGlobal memory(GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t)));
  if (!memory) return nullptr;
  std::size_t units = 0;
  {
    const LockedGlobal at(memory.get());
    if (at.get() == nullptr) return nullptr;
    for (std::size_t begin = 0; begin < text.size();) {
      if (stop.stop_requested()) return nullptr;
      const std::size_t end = SliceEnd(text, begin, sliceBytes, text.size());
      if (end - begin > INT_MAX) return nullptr;
      const int converted = MultiByteToWideChar(
          CP_UTF8, 0, text.data() + begin, static_cast<int>(end - begin), at.get() + units,
          static_cast<int>(std::min<std::size_t>(text.size() - units, INT_MAX)));
      if (converted <= 0) return nullptr;
      units += static_cast<std::size_t>(converted);
      begin = end;
    }
    at.get()[units] = L'\0';
  }
  // Down to what it holds; a block that cannot shrink is kept as it is.
  if (const HGLOBAL fitted = GlobalReAlloc(memory.get(), (units + 1) * sizeof(wchar_t), 0)) {
    static_cast<void>(memory.release());
    memory.reset(fitted);
  }
  return memory;
}

// Under Wine, freeing a block of hundreds of megabytes holds the process heap's lock while its
// pages go back (80 ms for 700 MiB), and every allocation of the window's thread waits for it.
// The block's pages are discarded first, a slice at a time, which leaves the free nothing to
// give back; discarded pages stay committed, so the heap finds the block as it left it. Between
// slices the thread pauses: otherwise it takes the lock of the process's memory map again at once,
// and the window's thread, waiting for that lock, starves as long.
constexpr std::size_t kDiscardSliceBytes = std::size_t{4} << 20;
constexpr DWORD kDiscardPauseMs = 1;

std::uintptr_t PageSize() {
  SYSTEM_INFO system{};
  GetSystemInfo(&system);
  return system.dwPageSize;
}

// A stop gives the rest back at once: the program is ending, and nothing waits for the window.
void DiscardPagesInSlices(HGLOBAL memory, const std::stop_token& stop) {
  const std::size_t size = GlobalSize(memory);
  const LockedGlobal at(memory);
  if (at.get() == nullptr) return;
  const std::uintptr_t page = PageSize();
  const auto start = reinterpret_cast<std::uintptr_t>(at.get());
  std::uintptr_t begin = (start + page - 1) / page * page;
  const std::uintptr_t end = (start + size) / page * page;
  while (begin < end && !stop.stop_requested()) {
    const std::size_t slice = std::min<std::uintptr_t>(kDiscardSliceBytes, end - begin);
    VirtualAlloc(reinterpret_cast<void*>(begin), slice, MEM_RESET, PAGE_READWRITE);
    begin += slice;
    Sleep(kDiscardPauseMs);
  }
}

// The listing as the clipboard takes it.
class UnicodeListing : public Clipboard::Prepared {
 public:
  explicit UnicodeListing(UniqueGlobal memory) : memory_(std::move(memory)) {}
  UniqueGlobal Take() { return std::move(memory_); }

 private:
  UniqueGlobal memory_;
};

// A top-level window, never shown: a hidden window hears of the session's end, which a
// message-only one would not.
HWND MakeOwnerWindow(WNDPROC proc, void* clipboard) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW owner{};
  owner.cbSize = sizeof owner;
  owner.lpfnWndProc = proc;
  owner.hInstance = instance;
  owner.lpszClassName = kOwnerClass;
  RegisterClassExW(&owner);  // fails harmlessly when already registered
  return CreateWindowExW(WS_EX_TOOLWINDOW, kOwnerClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                         instance, clipboard);
}

}  // namespace

Win32Clipboard::Win32Clipboard(std::size_t sliceBytes)
    : sliceBytes_(sliceBytes), owner_(MakeOwnerWindow(OwnerProc, this)) {}

Win32Clipboard::~Win32Clipboard() {
  HandOverHeld();
  if (owner_) SetWindowLongPtrW(owner_.get(), GWLP_USERDATA, 0);
}

LRESULT CALLBACK Win32Clipboard::OwnerProc(HWND window, UINT message, WPARAM wparam,
                                           LPARAM lparam) {
  if (message == WM_NCCREATE) {
    SetWindowLongPtrW(
        window, GWLP_USERDATA,
        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams));
  }
  auto* clipboard = reinterpret_cast<Win32Clipboard*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (clipboard == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  // Nothing may unwind through the system's frames.
  try {
    return clipboard->OnOwnerMessage(window, message, wparam, lparam);
  } catch (...) {
    return 0;
  }
}

LRESULT Win32Clipboard::OnOwnerMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_RENDERFORMAT:
      if (wparam == CF_UNICODETEXT) RenderHeld();
      return 0;
    case WM_RENDERALLFORMATS:
      HandOverHeld();
      return 0;
    case WM_DESTROYCLIPBOARD:
      ReleaseHeld();
      return 0;
    case WM_ENDSESSION:
      // The process may be ended as soon as this returns.
      if (wparam) HandOverHeld();
      return 0;
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

void Win32Clipboard::RenderHeld() {
  if (held_ && SetClipboardData(CF_UNICODETEXT, held_.get()) != nullptr)
    static_cast<void>(held_.release());
}

void Win32Clipboard::HandOverHeld() {
  if (!held_) return;
  const OpenedClipboard clipboard(owner_.get());
  // Another program's text since then stays.
  if (clipboard.Open() && GetClipboardOwner() == owner_.get()) RenderHeld();
}

void Win32Clipboard::ReleaseHeld() {
  if (!held_) return;
  UniqueGlobal released = std::move(held_);
  // A block of hundreds of megabytes takes the system a while to take back. A release still
  // under way is waited for by the next one's thread, never by this one.
  try {
    releasing_ = std::jthread([memory = std::move(released), earlier = std::move(releasing_)](
                                  const std::stop_token& stop) mutable {
      // The program is ending: the earlier release need not pause either.
      const std::stop_callback hurry(stop, [&earlier] { earlier.request_stop(); });
      if (earlier.joinable()) earlier.join();
      DiscardPagesInSlices(memory.get(), stop);
      memory.reset();
    });
  } catch (const std::system_error&) {
    // No thread to be had: it went back here.
  }
}

void Win32Clipboard::Clear() {
  const OpenedClipboard clipboard(owner_.get());
  if (clipboard.Open()) EmptyClipboard();
}
bool Win32Clipboard::PutText(std::string text) {
  return Put(Prepare(std::move(text), std::stop_token()));
}

// The listing's own memory goes back here too, on the preparing thread, once it is converted.
std::unique_ptr<Clipboard::Prepared> Win32Clipboard::Prepare(std::string text,
                                                             std::stop_token stop) const {
  UniqueGlobal memory = UnicodeTextMemory(text, sliceBytes_, stop);
  if (!memory) return nullptr;
  return std::make_unique<UnicodeListing>(std::move(memory));
}

bool Win32Clipboard::Put(std::unique_ptr<Prepared> text) {
  if (text == nullptr) return false;
  UniqueGlobal memory = static_cast<UnicodeListing&>(*text).Take();
  const OpenedClipboard clipboard(owner_.get());
  // The listing held before, if any, is let go here.
  if (!clipboard.Open() || !EmptyClipboard()) return false;
  if (!owner_) {
    if (SetClipboardData(CF_UNICODETEXT, memory.get()) == nullptr) return false;
    // The clipboard owns the memory now.
    static_cast<void>(memory.release());
    return true;
  }
  SetClipboardData(CF_UNICODETEXT, nullptr);
  // The promise's result is told by the format's presence, not by the null it returns.
  if (!IsClipboardFormatAvailable(CF_UNICODETEXT)) return false;
  held_ = std::move(memory);
  return true;
}

}  // namespace ledgerly
