#include "platform/sync.h"

#include <windows.h>

#include <algorithm>

namespace ledgerly {

namespace {

// Both are one pointer, null when unused, and are used in place.
static_assert(sizeof(SRWLOCK) == sizeof(void*) && alignof(SRWLOCK) == alignof(void*));
static_assert(sizeof(CONDITION_VARIABLE) == sizeof(void*) &&
              alignof(CONDITION_VARIABLE) == alignof(void*));

PSRWLOCK SystemLock(void*& slot) { return reinterpret_cast<PSRWLOCK>(&slot); }
PCONDITION_VARIABLE SystemVariable(void*& slot) {
  return reinterpret_cast<PCONDITION_VARIABLE>(&slot);
}

// The longest finite wait the system takes, in milliseconds: one less is INFINITE.
constexpr DWORD kLongestWait = INFINITE - 1;

}  // namespace

void Mutex::lock() { AcquireSRWLockExclusive(SystemLock(lock_)); }

void Mutex::unlock() { ReleaseSRWLockExclusive(SystemLock(lock_)); }

bool Mutex::try_lock() { return TryAcquireSRWLockExclusive(SystemLock(lock_)) != FALSE; }

void CondVar::notify_one() { WakeConditionVariable(SystemVariable(variable_)); }

void CondVar::notify_all() { WakeAllConditionVariable(SystemVariable(variable_)); }

void CondVar::SleepFor(Mutex& mutex, std::chrono::milliseconds within) {
  const auto milliseconds = static_cast<DWORD>(
      std::clamp<std::chrono::milliseconds::rep>(within.count(), 0, kLongestWait));
  // FALSE with ERROR_TIMEOUT once the time has passed: the caller looks at its deadline.
  SleepConditionVariableSRW(SystemVariable(variable_), SystemLock(mutex.lock_), milliseconds, 0);
}

void CondVar::SleepForever(Mutex& mutex) {
  SleepConditionVariableSRW(SystemVariable(variable_), SystemLock(mutex.lock_), INFINITE, 0);
}

}  // namespace ledgerly
