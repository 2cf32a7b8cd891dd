// The system's lock and condition variable as the engine waits on them. A wait that was meant to
// be woken and is not hangs the test until CTest's time-out fails it: no durations are compared.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/sync.h"

namespace ledgerly {
namespace {

// Far beyond any test's time-out: a wait of this length ends only by its predicate.
constexpr std::chrono::hours kForever(24);

TEST(Win32CondVar, TimedWaitGivesThePredicatesValueAtItsDeadline) {
  struct Case {
    const char* name;
    std::chrono::milliseconds within;
    int falseAnswers;  // the predicate holds from its call after these on
    bool expected;
  };
  const Case cases[] = {
      {"never holds, no time", std::chrono::milliseconds(0), 1000, false},
      {"never holds, a short time", std::chrono::milliseconds(20), 1 << 30, false},
      {"already passed", std::chrono::milliseconds(-5), 1000, false},
      {"holds as the time is up", std::chrono::milliseconds(0), 1, true},
      {"holds at once", kForever, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mutex mutex;
    CondVar variable;
    std::unique_lock lock(mutex);
    int calls = 0;
    EXPECT_EQ(variable.wait_for(lock, c.within, [&] { return calls++ >= c.falseAnswers; }),
              c.expected);
    EXPECT_TRUE(lock.owns_lock());
  }
}

TEST(Win32CondVar, WaitWithAPredicateThatHoldsReturnsWithoutANotify) {
  Mutex mutex;
  CondVar variable;
  std::unique_lock lock(mutex);
  variable.wait(lock, [] { return true; });
  EXPECT_TRUE(variable.wait_for(lock, kForever, [] { return true; }));
  EXPECT_TRUE(
      variable.wait_for(lock, std::chrono::steady_clock::duration::max(), [] { return true; }));
}

TEST(Win32CondVar, ANotifyFromAnotherThreadWakesEveryWaiter) {
  for (const bool all : {false, true}) {
    SCOPED_TRACE(all ? "notify_all" : "notify_one each");
    constexpr int kWaiters = 4;
    Mutex mutex;
    CondVar variable;
    bool set = false;
    int waiting = 0;
    int woken = 0;
    std::vector<std::thread> waiters;
    for (int i = 0; i < kWaiters; ++i) {
      waiters.emplace_back([&, i] {
        std::unique_lock lock(mutex);
        ++waiting;
        // Half of them untimed, half timed: both sleep until woken.
        if (i % 2 == 0) {
          variable.wait(lock, [&] { return set; });
          ++woken;
        } else if (variable.wait_for(lock, kForever, [&] { return set; })) {
          ++woken;
        }
      });
    }
    {
      // A waiter lets the lock go only inside its wait: once all have counted themselves in,
      // all sleep there (or wake to find what is set by then).
      std::unique_lock lock(mutex);
      while (waiting < kWaiters) {
        lock.unlock();
        std::this_thread::yield();
        lock.lock();
      }
      set = true;
    }
    if (all) {
      variable.notify_all();
    } else {
      for (int i = 0; i < kWaiters; ++i) variable.notify_one();
    }
    for (std::thread& waiter : waiters) waiter.join();
    EXPECT_EQ(woken, kWaiters);
  }
}

TEST(Win32Mutex, TryLockFailsWhileAnotherThreadHoldsIt) {
  Mutex mutex;
  bool taken = true;
  {
    const std::lock_guard lock(mutex);
    std::thread([&] { taken = mutex.try_lock(); }).join();
  }
  EXPECT_FALSE(taken);
  std::thread([&] {
    taken = mutex.try_lock();
    if (taken) mutex.unlock();
  }).join();
  EXPECT_TRUE(taken);
}

}  // namespace
}  // namespace ledgerly
