// The Windows clipboard as the place a finished listing goes.
#pragma once

#include <windows.h>

#include <cstddef>
#include <thread>

#include "engine/clipboard.h"
#include "window/win32/handles.h"

namespace ledgerly {

// A put listing is handed to the system only when a program asks for it (delayed rendering):
// the system copies the whole text when it is handed over, hundreds of megabytes on a large
// tree, and the thread that hands it over waits meanwhile. What is still held when the clipboard
// goes, the session ends or the system asks for it is handed over then, so that the listing
// outlives the program. Made, used and destroyed on the thread whose messages are processed
// (the window's): the system asks through a hidden window of that thread.
class Win32Clipboard : public Clipboard {
 public:
  // A stop is looked at before each slice of about this many bytes of the listing.
  static constexpr std::size_t kSliceBytes = std::size_t{1} << 20;

  explicit Win32Clipboard(std::size_t sliceBytes = kSliceBytes);
  ~Win32Clipboard() override;
  Win32Clipboard(const Win32Clipboard&) = delete;
  Win32Clipboard& operator=(const Win32Clipboard&) = delete;

  void Clear() override;
  // As UTF-16 plain text (CF_UNICODETEXT), line breaks as they are.
  bool PutText(std::string text) override;
  // The conversion to UTF-16, slice by slice, into the memory the clipboard is to own.
  std::unique_ptr<Prepared> Prepare(std::string text, std::stop_token stop) const override;
  bool Put(std::unique_ptr<Prepared> text) override;

  // Hands the listing still held to the system, if this program still owns the clipboard.
  void HandOverHeld();
  // The hidden window that owns what is put; null when the system refused it, and then each
  // listing is handed over as it is put.
  HWND Owner() const { return owner_.get(); }

 private:
  static LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT OnOwnerMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  // Into the clipboard some program has open: the listing held, which the system owns after.
  void RenderHeld();
  // The clipboard was emptied: the listing held goes back on a thread of its own.
  void ReleaseHeld();

  std::size_t sliceBytes_;
  win32::UniqueGlobal held_;   // the listing put and not yet handed over
  std::jthread releasing_;     // gives the last listing let go back to the system, slice by slice
  win32::UniqueWindow owner_;  // last: gone first, while everything it uses is still there
};

}  // namespace ledgerly
