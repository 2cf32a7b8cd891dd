// The Windows clipboard as the place a finished listing goes.
#pragma once

#include <windows.h>

#include "engine/clipboard.h"

namespace ledgerly {

class Win32Clipboard : public Clipboard {
 public:
  // owner is the window that owns what is put; none for a program without one.
  explicit Win32Clipboard(HWND owner = nullptr) : owner_(owner) {}
  void Clear() override;
  // As UTF-16 plain text (CF_UNICODETEXT), line breaks as they are.
  bool PutText(std::string text) override;

 private:
  HWND owner_;
};

}  // namespace ledgerly
