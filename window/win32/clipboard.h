// The Windows clipboard as the place a finished listing goes.
#pragma once

#include <windows.h>

#include <cstddef>

#include "engine/clipboard.h"

namespace ledgerly {

class Win32Clipboard : public Clipboard {
 public:
  // A stop is looked at before each slice of about this many bytes of the listing.
  static constexpr std::size_t kSliceBytes = std::size_t{1} << 20;

  // owner is the window that owns what is put; none for a program without one.
  explicit Win32Clipboard(HWND owner = nullptr, std::size_t sliceBytes = kSliceBytes)
      : owner_(owner), sliceBytes_(sliceBytes) {}
  void Clear() override;
  // As UTF-16 plain text (CF_UNICODETEXT), line breaks as they are.
  bool PutText(std::string text) override;
  // The conversion to UTF-16, slice by slice, into the memory the clipboard is to own.
  std::unique_ptr<Prepared> Prepare(std::string text, std::stop_token stop) const override;
  bool Put(std::unique_ptr<Prepared> text) override;

 private:
  HWND owner_;
  std::size_t sliceBytes_;
};

}  // namespace ledgerly
