// The owner of a handle of the system, shared by the backend and the window.
#pragma once

#include <windows.h>

#include <memory>

namespace ledgerly::win32 {

struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
// A handle of the system, closed when it goes.
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

}  // namespace ledgerly::win32
