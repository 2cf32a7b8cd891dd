// The dialogs the window opens, behind small interfaces so that tests can answer them.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace ledgerly::win32 {

class FolderBrowser {
 public:
  virtual ~FolderBrowser() = default;
  // A modal folder picker owned by owner, titled title; the chosen folder's path, or nothing
  // when the user cancelled.
  virtual std::optional<std::wstring> Browse(HWND owner, const std::wstring& title) = 0;
};

class MessageShower {
 public:
  virtual ~MessageShower() = default;
  // A modal information message owned by owner; returns once it is dismissed.
  virtual void Show(HWND owner, const std::wstring& text, const std::wstring& title) = 0;
};

// The system's folder picker: file-system folders only, starting at the desktop. Needs COM on
// the calling thread.
class SystemFolderBrowser : public FolderBrowser {
 public:
  std::optional<std::wstring> Browse(HWND owner, const std::wstring& title) override;
};

// The system's message box with the information icon.
class SystemMessageShower : public MessageShower {
 public:
  void Show(HWND owner, const std::wstring& text, const std::wstring& title) override;
};

}  // namespace ledgerly::win32
