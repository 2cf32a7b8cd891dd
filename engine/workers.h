// The threads that read the file system for a run, and how the run's own thread waits for
// them: never blocked, it pumps the host's events while a result is still to come.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "engine/run_host.h"
#include "platform/platform.h"
#include "platform/sync.h"

namespace ledgerly {

// How long the run's thread waits for a worker before it pumps events again.
inline constexpr std::chrono::milliseconds kWaitSlice(10);

// How many threads read for a run: LEDGERLY_THREADS when it holds a whole number from 1 to 64,
// else one per CPU the process may use (platform/cpus.h), at most 8. They read beside the
// run's own thread, which never reads itself.
unsigned ReaderThreadCount();
// The same for a given value of the variable; nullptr when it is not set.
unsigned ReaderThreadCount(const char* setting);
// The same with that many CPUs allowed.
unsigned ReaderThreadCount(const char* setting, unsigned allowedCpus);
// The count a value of LEDGERLY_THREADS sets; nothing when it is no whole number from 1 to 64
// ("0", "65", "abc", " 4"), and the default holds.
std::optional<unsigned> ThreadSetting(std::string_view value);

// Waits under lock until ready() holds, calling pump() without the lock each time a slice
// passes without it, and giving up (false) as soon as giveUp() holds.
template <class Ready, class Pump, class GiveUp>
bool WaitPumping(std::unique_lock<Mutex>& lock, CondVar& changed, Ready ready, Pump pump,
                 GiveUp giveUp) {
  for (;;) {
    if (ready()) return true;
    if (giveUp()) return false;
    if (changed.wait_for(lock, kWaitSlice, ready)) return true;
    lock.unlock();
    pump();
    lock.lock();
  }
}

// A set of threads taking tasks first in, first out, each task run with the platform marked in
// use. A pool that goes joins its idle threads and waits for no task: a thread that a disk holds
// inside a call ends by itself once the call returns, and is joined then, or at the latest as
// the program ends normally (see LeftThreads). Tasks must not throw. A thread that has read
// folders for a walk may keep means of its own from the platform (Platform::ReaderBegins): a
// task reaches what another thread opened through the platform only.
class WorkerPool {
 public:
  // As many threads as the system gives, up to `threads`; with none, Submit runs each task on
  // the submitting thread, so that a run still lists when no thread can be had.
  WorkerPool(unsigned threads, Platform& platform);
  // Drops the tasks not started; those under way end by themselves, their threads left.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void Submit(std::function<void()> task);
  // A task is queued or under way.
  bool Busy() const;
  // No thread could be had: tasks run as they are submitted.
  bool RunsInline() const { return threads_.empty(); }
  std::size_t Threads() const { return threads_.size(); }

 private:
  // What the threads share with the pool, kept by them for as long as they run.
  struct Shared {
    explicit Shared(Platform& platform) : platform(platform) {}
    Platform& platform;
    mutable Mutex mutex;
    CondVar work;
    std::deque<std::function<void()>> queue;
    std::size_t busy = 0;
    bool ending = false;
  };
  // One thread's state.
  struct ThreadState {
    bool inTask = false;              // under the pool's lock
    std::atomic<bool> ended = false;  // set as the thread ends
  };
  static void Serve(const std::shared_ptr<Shared>& shared,
                    const std::shared_ptr<ThreadState>& state);

  std::shared_ptr<Shared> shared_;
  std::vector<std::thread> threads_;
  std::vector<std::shared_ptr<ThreadState>> states_;
};

// The threads that pools left inside a task, each ending by itself. One is joined once it has
// ended, when another is left; the rest when the program ends normally, a thread's end never
// racing with the program's. A program that ends with std::_Exit (the windows) waits for none,
// and one that ends normally leaves none held by a disk. A child forked while one is left must
// end with _exit, as children do.
class LeftThreads {
 public:
  static void Leave(std::thread thread, std::shared_ptr<const std::atomic<bool>> ended);

 private:
  LeftThreads() = default;
  ~LeftThreads();
  static LeftThreads& Instance();

  Mutex mutex_;
  std::vector<std::pair<std::thread, std::shared_ptr<const std::atomic<bool>>>> threads_;
};

// Results handed from the workers to the run's thread in the order the run takes them (0, 1,
// 2, ...), whatever order the workers finish them in. Once cancelled, what the workers put is
// dropped and they are told not to start more.
template <class T>
class OrderedHandOver {
 public:
  // Makes room for the result of index, so that its Put takes no memory: a worker that ran out
  // of memory putting its result would end the program.
  void Expect(std::size_t index) {
    const std::lock_guard lock(mutex_);
    Reserve(index);
  }
  void Put(std::size_t index, T value) {
    const std::lock_guard lock(mutex_);
    if (!Reserve(index)) return;
    slots_[index - first_] = std::move(value);
    ready_.notify_all();
  }
  // The result of the next index in turn; nothing when giveUp() held before it came.
  template <class Pump, class GiveUp>
  std::optional<T> TakeNext(Pump pump, GiveUp giveUp) {
    std::unique_lock lock(mutex_);
    const auto came = [&] { return !slots_.empty() && slots_.front().has_value(); };
    if (!WaitPumping(lock, ready_, came, pump, giveUp)) return std::nullopt;
    std::optional<T> value = std::move(slots_.front());
    slots_.pop_front();
    ++first_;
    return value;
  }
  void Cancel() {
    const std::lock_guard lock(mutex_);
    cancelled_.store(true, std::memory_order_relaxed);
    slots_.clear();
  }
  // The flag the workers test before each task, and their readings between files.
  const std::atomic<bool>& CancelledFlag() const { return cancelled_; }
  bool Cancelled() const { return cancelled_.load(std::memory_order_relaxed); }

 private:
  // Makes sure there is a slot for index; false when its result is not wanted.
  bool Reserve(std::size_t index) {
    if (cancelled_.load(std::memory_order_relaxed) || index < first_) return false;
    if (slots_.size() <= index - first_) slots_.resize(index - first_ + 1);
    return true;
  }

  Mutex mutex_;
  CondVar ready_;
  std::deque<std::optional<T>> slots_;  // slot 0 holds index first_
  std::size_t first_ = 0;
  std::atomic<bool> cancelled_ = false;
};

// What a worker gives back: the value, or what was thrown on the way, thrown again on the
// run's thread.
template <class T>
struct Outcome {
  std::optional<T> value;
  std::exception_ptr error;

  template <class F>
  static Outcome Of(F&& work) {
    Outcome outcome;
    try {
      outcome.value.emplace(work());
    } catch (...) {
      outcome.error = std::current_exception();
    }
    return outcome;
  }
  T Get() && {
    if (error) std::rethrow_exception(error);
    return std::move(*value);
  }
};

// The platform as the run's thread sees it: every call that can wait on a disk is made on a
// thread of its own while the run pumps the host's events. A call is given up once giveUp()
// holds (a close, or a stop a while ago), the run going on with a stand-in (an empty label, no
// space, an entry not begun); the call ends by itself and what it gives is dropped, and the
// calls after it get a fresh thread rather than wait behind it.
class AwaitingPlatform : public Platform {
 public:
  AwaitingPlatform(Platform& platform, RunHost& host, std::function<bool()> giveUp)
      : platform_(platform),
        host_(host),
        giveUp_(std::move(giveUp)),
        calls_(std::make_unique<WorkerPool>(1, platform)) {}

  char Separator() const override { return platform_.Separator(); }
  void BeginEntry(std::string_view startFolder) override;
  void EndEntry() override { platform_.EndEntry(); }
  // The calling thread's own: nothing to wait for.
  void ReaderBegins() override { platform_.ReaderBegins(); }
  void ReaderEnds() override { platform_.ReaderEnds(); }
  using Platform::ReadFolder;
  FolderReading ReadFolder(std::string_view folder, bool lookUpFiles,
                           const std::atomic<bool>& stop) override;
  std::string VolumeRoot(std::string_view path) override;
  std::string VolumeLabel(std::string_view root) override;
  std::optional<DiskSpace> DriveSpace(std::string_view path) override;
  LocalTime ToLocalTime(UtcTime utc) override { return platform_.ToLocalTime(utc); }
  NowTexts CurrentDateTimeTexts() override { return platform_.CurrentDateTimeTexts(); }
  void Prefill(char* data, std::size_t size) override { platform_.Prefill(data, size); }

 private:
  // Makes call(platform) on the calls' thread and waits for it, pumping events; standIn when it
  // was given up. The call owns what it needs, since it may outlive the wait.
  template <class Result, class Call>
  Result Await(Call call, Result standIn);

  Platform& platform_;
  RunHost& host_;
  std::function<bool()> giveUp_;
  std::unique_ptr<WorkerPool> calls_;
};

// The readings of the folders a walk finds, made by the workers ahead of the walk within a
// bounded window, and handed to the walk in the order it found the folders. Each worker takes
// requests and gives readings back in a loop of its own, so that a folder costs its reader a
// lock taken twice and no wake-up: a worker sleeps only when no request is left, the walk only
// when the next reading in turn is still to come, and then until a batch has come. What is
// read past a cancel (a stop, or the walk's end) is dropped.
class FolderReadAhead {
 public:
  // How many folders may be requested beyond the one the walk takes next: wide enough that a
  // folder of many files, read by one worker, leaves the others folders to read.
  static constexpr std::size_t kWindow = 4096;
  // The most readings a waiting walk lets come before it is woken.
  static constexpr std::size_t kMostBatch = 128;
  // While this many requests wait for a reader, the few folders found meanwhile wait to be
  // requested with more: the queue's lock is taken once for them all. A reader takes several
  // requests at once only while more than this wait.
  static constexpr std::size_t kEnoughRequested = 256;
  static constexpr std::size_t kFewestAsked = 32;
  // The most requests a reader takes at once, when there are many to take.
  static constexpr std::size_t kMostTaken = 4;

  FolderReadAhead(Platform& platform, WorkerPool& pool, bool lookUpFiles);
  // What was read ahead is dropped.
  ~FolderReadAhead() { Cancel(); }
  FolderReadAhead(const FolderReadAhead&) = delete;
  FolderReadAhead& operator=(const FolderReadAhead&) = delete;

  // The reading of the next folder in turn. The walk has found `found` folders so far;
  // pathOf(index) gives the path of the one of that index, ending in the separator. Nothing once
  // giveUp() holds.
  template <class PathOf, class GiveUp>
  std::optional<FolderReading> Next(std::size_t found, PathOf pathOf, RunHost& host, GiveUp giveUp);
  // Asks the workers for the folders found so far, as far as the window reaches.
  template <class PathOf>
  void Ask(std::size_t found, PathOf pathOf) {
    if (pool_.RunsInline()) return;
    const std::size_t last = std::min(found, taken_ + kWindow + 1);
    if (requested_ >= last) return;
    if (last - requested_ < kFewestAsked &&
        queue_->requestsLeft.load(std::memory_order_relaxed) >= kEnoughRequested)
      return;
    const std::lock_guard lock(queue_->mutex);
    for (; requested_ < last; ++requested_) queue_->requests.emplace_back(pathOf(requested_));
    queue_->CountRequests();
    queue_->readings.resize(requested_ - queue_->first);
    queue_->WakeReaders();
  }
  void Cancel();

 private:
  // What the walk shares with its readers, kept by them for as long as they run: a reading a
  // stop leaves under way ends by itself, after the walk.
  struct Queue {
    Mutex mutex;
    CondVar work;                      // a reader waits for a request
    CondVar ready;                     // the walk waits for its readings
    std::deque<std::string> requests;  // the folders no reader took yet, in their order
    // Their count, set under the lock, looked at without it.
    std::atomic<std::size_t> requestsLeft = 0;
    std::size_t nextRequest = 0;  // the index of requests.front()
    // The readings from index first on, each slot made before its folder was requested, so
    // that a reader's result takes no memory: running out of it there would end the program.
    std::deque<std::optional<Outcome<FolderReading>>> readings;
    std::size_t first = 0;
    std::size_t readyInTurn = 0;  // how many readings from first on have come, in a row
    std::size_t wanted = 0;       // the walk sleeps until readyInTurn reaches it; 0: it does not
    unsigned sleepingReaders = 0;
    std::atomic<bool> cancelled = false;

    void CountRequests() { requestsLeft.store(requests.size(), std::memory_order_relaxed); }
    void WakeReaders() {
      if (sleepingReaders == 0 || requests.empty()) return;
      if (requests.size() >= sleepingReaders)
        work.notify_all();
      else
        for (std::size_t i = 0; i < requests.size(); ++i) work.notify_one();
    }
  };
  static void Serve(const std::shared_ptr<Queue>& queue, Platform& platform, bool lookUpFiles);
  // Waits until the next reading in turn has come, and a batch with it; false once giveUp()
  // held first.
  template <class GiveUp>
  bool WaitForReadings(std::unique_lock<Mutex>& lock, RunHost& host, GiveUp giveUp);

  Platform& platform_;
  WorkerPool& pool_;
  const bool lookUpFiles_;
  std::shared_ptr<Queue> queue_ = std::make_shared<Queue>();
  std::size_t requested_ = 0;
  std::size_t taken_ = 0;
  // Readings in turn taken from the queue at once, the walk's own until it takes them in.
  std::deque<Outcome<FolderReading>> inTurn_;
};

template <class GiveUp>
bool FolderReadAhead::WaitForReadings(std::unique_lock<Mutex>& lock, RunHost& host, GiveUp giveUp) {
  Queue& queue = *queue_;
  // Woken for every reading, the walk would cost each folder two switches of thread; woken
  // for a batch, it still leaves the readers work while it takes the batch in.
  const std::size_t outstanding = requested_ - taken_ - inTurn_.size();
  const std::size_t batch = std::clamp<std::size_t>(outstanding / 8, 1, kMostBatch);
  const auto came = [&] { return queue.readyInTurn >= batch; };
  const auto nextCame = [&] { return queue.readyInTurn > 0; };
  for (;;) {
    if (came()) return true;
    if (giveUp()) return false;
    queue.wanted = batch;
    if (!host.TakesEvents()) {
      queue.ready.wait(lock, came);
      return true;
    }
    const bool all = queue.ready.wait_for(lock, kWaitSlice, came);
    queue.wanted = 0;
    // A host that takes in events is not kept from its next reading for the batch's sake.
    if (all || nextCame()) return true;
    lock.unlock();
    host.PumpWhileWaiting();
    lock.lock();
  }
}

template <class PathOf, class GiveUp>
std::optional<FolderReading> FolderReadAhead::Next(std::size_t found, PathOf pathOf, RunHost& host,
                                                   GiveUp giveUp) {
  if (giveUp()) return std::nullopt;
  // No thread to read ahead: the walk reads itself.
  if (pool_.RunsInline()) return platform_.ReadFolder(pathOf(taken_++), lookUpFiles_);
  Ask(found, pathOf);
  if (inTurn_.empty()) {
    std::unique_lock lock(queue_->mutex);
    if (queue_->readyInTurn == 0 && !WaitForReadings(lock, host, giveUp)) return std::nullopt;
    // Every reading in turn at once: the lock the readers share is taken once for them all.
    Queue& queue = *queue_;
    for (; queue.readyInTurn > 0; --queue.readyInTurn, ++queue.first) {
      inTurn_.push_back(std::move(*queue.readings.front()));
      queue.readings.pop_front();
    }
  }
  Outcome<FolderReading> outcome = std::move(inTurn_.front());
  inTurn_.pop_front();
  ++taken_;
  return std::move(outcome).Get();
}

}  // namespace ledgerly
