// The locks and condition variables of the engine and the backends, seen as platform/sync.h:
// the system's own slim lock and condition variable. mingw's std::mutex and
// std::condition_variable wait on semaphores, so that under Wine every wait and its time-out
// is a call to Wine's server, late by tens of milliseconds while busy readers keep the server
// busy; these wait in the process. The system's header stays out of the engine's files.
#pragma once

#include <chrono>
#include <mutex>

namespace ledgerly {

// A lock for std::lock_guard and std::unique_lock, taken exclusively.
class Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void lock();
  void unlock();
  bool try_lock();

 private:
  friend class CondVar;
  void* lock_ = nullptr;  // the SRWLOCK, SRWLOCK_INIT; nothing to let go
};

// Waits as std::condition_variable's with a predicate, woken spuriously at times like it: each
// wait holds only once the predicate does.
class CondVar {
 public:
  CondVar() = default;
  CondVar(const CondVar&) = delete;
  CondVar& operator=(const CondVar&) = delete;

  void notify_one();
  void notify_all();

  template <class Ready>
  void wait(std::unique_lock<Mutex>& lock, Ready ready) {
    while (!ready()) SleepForever(*lock.mutex());
  }
  // The predicate's value once it holds or the time has passed.
  template <class Rep, class Period, class Ready>
  bool wait_for(std::unique_lock<Mutex>& lock, const std::chrono::duration<Rep, Period>& within,
                Ready ready) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point now = Clock::now();
    if (within > Clock::time_point::max() - now) {
      wait(lock, ready);
      return true;
    }
    const Clock::time_point deadline = now + std::chrono::ceil<Clock::duration>(within);
    while (!ready()) {
      const Clock::duration left = deadline - Clock::now();
      if (left <= Clock::duration::zero()) return ready();
      SleepFor(*lock.mutex(), std::chrono::ceil<std::chrono::milliseconds>(left));
    }
    return true;
  }

 private:
  // Lets go of mutex, waits until woken (spuriously at times) or the time has passed, and
  // takes it again.
  void SleepFor(Mutex& mutex, std::chrono::milliseconds within);
  void SleepForever(Mutex& mutex);

  void* variable_ = nullptr;  // the CONDITION_VARIABLE, CONDITION_VARIABLE_INIT; nothing to let go
};

}  // namespace ledgerly
