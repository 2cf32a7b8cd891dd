// Time stamps as the Win32 backend reads and converts them.
#pragma once

#include <windows.h>

#include <optional>

#include "platform/platform.h"

namespace ledgerly::win32 {

// A FILETIME (100-nanosecond units since 1601-01-01, UTC) as an instant.
UtcTime FromFileTime(const FILETIME& time);

// The whole seconds of an instant as a FILETIME; nothing outside what the system converts
// (before 1601, or past the year 30827).
std::optional<FILETIME> ToFileTime(std::int64_t seconds);

}  // namespace ledgerly::win32
