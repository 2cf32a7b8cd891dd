// The entry in progress, as a backend opened it when the entry began; the folders below its
// start are reached from it.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/sync.h"

namespace ledgerly {

// An entry's beginning may return long after the run gave up waiting for it (its start folder
// on a disk that did not answer) and went on to later entries. What it opened then never takes
// the place of a later entry's, nor comes back once its entry has ended.
template <class Entry>
class EntrySlot {
 public:
  using Shared = std::shared_ptr<Entry>;

  // Taken as an entry begins, before anything is opened for it.
  std::uint64_t Claim() {
    const std::lock_guard lock(mutex_);
    return ++claimed_;
  }
  void Install(std::uint64_t ticket, Shared entry) {
    const std::lock_guard lock(mutex_);
    if (ticket <= settled_) return;
    settled_ = ticket;
    entry_ = std::move(entry);
  }
  // The entry ended: no beginning claimed so far can install anything again.
  void Clear() {
    const std::lock_guard lock(mutex_);
    settled_ = claimed_;
    entry_.reset();
  }
  Shared Current() const {
    const std::lock_guard lock(mutex_);
    return entry_;
  }
  // Gives use the entry in progress (nullptr when none) while no end can let it go: for a
  // thread that must never be the one to let an entry go, and so holds none.
  template <class Use>
  decltype(auto) WithCurrent(Use use) const {
    const std::lock_guard lock(mutex_);
    return use(entry_.get());
  }

 private:
  mutable Mutex mutex_;
  std::uint64_t claimed_ = 0;
  // The latest ticket that installed, or that an end closed.
  std::uint64_t settled_ = 0;
  Shared entry_;
};

}  // namespace ledgerly
