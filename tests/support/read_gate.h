// A gate that holds the readings that pass it until the test lets them go: for tests of what the
// program does while a disk holds a reading.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace ledgerly::testing {

// Holds the readings that pass it until released; a released gate stays open. A reading is
// let go by itself after the deadline, so that a test that never releases cannot hang, and
// always before the suite's own time limit ends the test's process: a process ended while its
// own FUSE file system holds one of its readings could never end.
class ReadGate {
 public:
  static constexpr std::chrono::minutes kDeadline{2};

  // Called by the reading, on whatever thread reads.
  void Pass() {
    Pass([] { return false; });
  }
  // The same, given up as soon as interrupted() holds (a FUSE request the kernel interrupts
  // because the process that made it is ending); false then.
  template <class Interrupted>
  bool Pass(Interrupted interrupted) {
    const auto until = std::chrono::steady_clock::now() + kDeadline;
    std::unique_lock lock(mutex_);
    ++waiting_;
    changed_.notify_all();
    bool passed = true;
    while (!released_) {
      if (std::chrono::steady_clock::now() >= until) {
        expired_ = true;
        break;
      }
      if (changed_.wait_for(lock, kLookEvery, [&] { return released_; })) break;
      if (interrupted()) {
        passed = false;
        break;
      }
    }
    --waiting_;
    return passed;
  }
  // How many readings are held now.
  int Waiting() {
    const std::lock_guard lock(mutex_);
    return waiting_;
  }
  // Waits until `count` readings are held at once; false when they were not within the
  // deadline.
  bool WaitUntilHeld(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kDeadline, [&] { return waiting_ >= count; });
  }
  void Release() {
    {
      const std::lock_guard lock(mutex_);
      released_ = true;
    }
    changed_.notify_all();
  }
  // A reading was let go by the deadline, not by the test.
  bool Expired() {
    const std::lock_guard lock(mutex_);
    return expired_;
  }

 private:
  // How often a held reading looks whether it was interrupted.
  static constexpr std::chrono::milliseconds kLookEvery{10};

  std::mutex mutex_;
  std::condition_variable changed_;
  int waiting_ = 0;
  bool released_ = false;
  bool expired_ = false;
};

// Releases the gate when it goes: declared after the platform a held reading uses, it lets the
// reading go before the platform waits for it.
class ReleaseAtEnd {
 public:
  explicit ReleaseAtEnd(ReadGate& gate) : gate_(gate) {}
  ~ReleaseAtEnd() { gate_.Release(); }
  ReleaseAtEnd(const ReleaseAtEnd&) = delete;
  ReleaseAtEnd& operator=(const ReleaseAtEnd&) = delete;

 private:
  ReadGate& gate_;
};

}  // namespace ledgerly::testing
