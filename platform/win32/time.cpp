// Time stamps to local time with the offset in force at each instant, and the current date and
// time in the user's short forms.
#include "platform/win32/time.h"

#include <limits>

#include "platform/civil_time.h"
#include "platform/win32/platform.h"
#include "platform/win32/text.h"

namespace ledgerly {

namespace win32 {

namespace {

constexpr std::uint64_t kTicksPerSecond = 10'000'000;
// Seconds from 1601-01-01 to 1970-01-01.
constexpr std::int64_t kEpochDifference = 11'644'473'600;
// FileTimeToSystemTime takes FILETIMEs below 2^63 only.
constexpr std::int64_t kLastConvertible =
    static_cast<std::int64_t>(std::numeric_limits<std::int64_t>::max() / kTicksPerSecond) -
    kEpochDifference;

}  // namespace

UtcTime FromFileTime(const FILETIME& time) {
  const std::uint64_t ticks = (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
  return {static_cast<std::int64_t>(ticks / kTicksPerSecond) - kEpochDifference,
          static_cast<std::uint32_t>(ticks % kTicksPerSecond * 100)};
}

std::optional<FILETIME> ToFileTime(std::int64_t seconds) {
  if (seconds < -kEpochDifference || seconds > kLastConvertible) return std::nullopt;
  const std::uint64_t ticks =
      static_cast<std::uint64_t>(seconds + kEpochDifference) * kTicksPerSecond;
  return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

}  // namespace win32

namespace {

using ToLocalTimeEx = BOOL(WINAPI*)(const DYNAMIC_TIME_ZONE_INFORMATION*, const SYSTEMTIME*,
                                    SYSTEMTIME*);

// SystemTimeToTzSpecificLocalTimeEx, which follows each year's own rules where the system keeps
// them; nothing where the system lacks it (Windows before 7, Wine).
ToLocalTimeEx FindToLocalTimeEx() {
  static const ToLocalTimeEx function = [] {
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    const FARPROC found =
        kernel != nullptr ? GetProcAddress(kernel, "SystemTimeToTzSpecificLocalTimeEx") : nullptr;
    // Through the generic function type, which any function pointer may be cast from.
    return reinterpret_cast<ToLocalTimeEx>(reinterpret_cast<void (*)()>(found));
  }();
  return function;
}

std::optional<SYSTEMTIME> LocalAt(const FILETIME& utc) {
  SYSTEMTIME system;
  if (!FileTimeToSystemTime(&utc, &system)) return std::nullopt;
  SYSTEMTIME local;
  const ToLocalTimeEx toLocalEx = FindToLocalTimeEx();
  const BOOL converted = toLocalEx != nullptr
                             ? toLocalEx(nullptr, &system, &local)
                             : SystemTimeToTzSpecificLocalTime(nullptr, &system, &local);
  if (!converted) return std::nullopt;
  return local;
}

std::string DateText(const SYSTEMTIME& time) {
  wchar_t text[128];
  const int length = GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &time, nullptr, text,
                                     static_cast<int>(std::size(text)), nullptr);
  return length > 0 ? win32::Utf8(std::wstring_view(text, length - 1)) : std::string();
}

std::string TimeText(const SYSTEMTIME& time) {
  wchar_t text[128];
  const int length = GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &time, nullptr, text,
                                     static_cast<int>(std::size(text)));
  return length > 0 ? win32::Utf8(std::wstring_view(text, length - 1)) : std::string();
}

}  // namespace

LocalTime Win32Platform::ToLocalTime(UtcTime utc) {
  // Whole seconds only: the fraction is dropped before the conversion, never rounded.
  const std::optional<FILETIME> fileTime = win32::ToFileTime(utc.seconds);
  const std::optional<SYSTEMTIME> local =
      fileTime ? LocalAt(*fileTime) : std::optional<SYSTEMTIME>();
  // An instant the system cannot convert is shown as it is in UTC.
  if (!local) return CivilFromSeconds(utc.seconds);
  return {local->wYear, local->wMonth, local->wDay, local->wHour, local->wMinute, local->wSecond};
}

NowTexts Win32Platform::CurrentDateTimeTexts() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return {DateText(now), TimeText(now)};
}

}  // namespace ledgerly
