/*
 * Runs blocking platform calls on other threads, so that the run's thread can keep taking in
 * events and can leave a call that does not answer. A pool's threads take tasks from one queue
 * under a mutex. A walk fills them with serving loops that put folder readings into numbered
 * slots, while single calls are submitted and awaited. State shared with a thread is jointly
 * owned, so it outlasts whoever leaves first.
 */
#include "engine/workers.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <new>
#include <string_view>
#include <system_error>

#include "platform/cpus.h"

namespace ledgerly {

namespace {

constexpr unsigned kDefaultMostThreads = 8;
constexpr unsigned kMostThreads = 64;

// Marks the calling thread a folder reader for the platform for as long as it lasts.
class ReaderScope {
 public:
  explicit ReaderScope(Platform& platform) : platform_(platform) { platform_.ReaderBegins(); }
  ~ReaderScope() { platform_.ReaderEnds(); }
  ReaderScope(const ReaderScope&) = delete;
  ReaderScope& operator=(const ReaderScope&) = delete;

 private:
  Platform& platform_;
};

}  // namespace

unsigned ReaderThreadCount() { return ReaderThreadCount(std::getenv("LEDGERLY_THREADS")); }

// The whole text must be a plain decimal number: "8" gives 8, while "", "8x", "+8", "0" and "65"
// give nothing.
std::optional<unsigned> ThreadSetting(std::string_view value) {
  unsigned count = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), count);
  if (error != std::errc() || end != value.data() + value.size() || count < 1 ||
      count > kMostThreads) {
    return std::nullopt;
  }
  return count;
}

unsigned ReaderThreadCount(const char* setting) {
  return ReaderThreadCount(setting, AllowedCpuCount());
}

// A valid setting wins even over the processor count, and an unusable one counts as unset. Without
// one, 16 processors give 8 threads and 0 give 1.
unsigned ReaderThreadCount(const char* setting, unsigned allowedCpus) {
  if (setting != nullptr) {
    if (const std::optional<unsigned> count = ThreadSetting(setting)) return *count;
  }
  return std::clamp(allowedCpus, 1u, kDefaultMostThreads);
}

WorkerPool::WorkerPool(unsigned threads, Platform& platform)
    : shared_(std::make_shared<Shared>(platform)) {
  // Out of threads or of memory for their stacks, the pool serves with those it has.
  try {
    // With the room taken first, storing a state cannot throw after its thread has started, so
    // threads_ and states_ stay paired by index, as the destructor needs.
    threads_.reserve(threads);
    states_.reserve(threads);
    for (unsigned i = 0; i < threads; ++i) {
      auto state = std::make_shared<ThreadState>();
      threads_.emplace_back(Serve, shared_, state);
      states_.push_back(std::move(state));
    }
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
}

WorkerPool::~WorkerPool() {
  std::vector<bool> inTask(threads_.size());
  {
    const std::lock_guard lock(shared_->mutex);
    shared_->ending = true;
    shared_->queue.clear();
    // Read under the same lock that sets ending: a thread idle now can take no further task, so
    // joining it below is short.
    for (std::size_t i = 0; i < states_.size(); ++i) inTask[i] = states_[i]->inTask;
  }
  shared_->work.notify_all();
  for (std::size_t i = 0; i < threads_.size(); ++i) {
    // The aliasing pointer points at ended but owns the whole ThreadState, so the flag outlives
    // this pool.
    if (inTask[i])
      LeftThreads::Leave(std::move(threads_[i]),
                         std::shared_ptr<const std::atomic<bool>>(states_[i], &states_[i]->ended));
    else
      threads_[i].join();  // it ends at once: it has no task, and will take none
  }
}

LeftThreads& LeftThreads::Instance() {
  static LeftThreads instance;
  return instance;
}

void LeftThreads::Leave(std::thread thread, std::shared_ptr<const std::atomic<bool>> ended) {
  LeftThreads& left = Instance();
  const std::lock_guard lock(left.mutex_);
  // Threads that have finished since are joined here; ended is set just before Serve returns, so
  // such a join hardly waits.
  std::erase_if(left.threads_, [](auto& entry) {
    if (!entry.second->load()) return false;
    entry.first.join();
    return true;
  });
  left.threads_.emplace_back(std::move(thread), std::move(ended));
}

LeftThreads::~LeftThreads() {
  for (auto& [thread, ended] : threads_) thread.join();
}

// Run inline, a task has ended before this returns. On a pool thread an exception escaping the
// task would terminate the program.
void WorkerPool::Submit(std::function<void()> task) {
  if (RunsInline()) {
    const Platform::Use use(shared_->platform);
    task();
    return;
  }
  {
    const std::lock_guard lock(shared_->mutex);
    shared_->queue.push_back(std::move(task));
  }
  shared_->work.notify_one();
}

bool WorkerPool::Busy() const {
  const std::lock_guard lock(shared_->mutex);
  return !shared_->queue.empty() || shared_->busy > 0;
}

void WorkerPool::Serve(const std::shared_ptr<Shared>& shared,
                       const std::shared_ptr<ThreadState>& state) {
  std::unique_lock lock(shared->mutex);
  for (;;) {
    shared->work.wait(lock, [&] { return shared->ending || !shared->queue.empty(); });
    if (shared->ending) {
      state->ended.store(true);
      return;
    }
    std::function<void()> task = std::move(shared->queue.front());
    shared->queue.pop_front();
    // Counted under the lock that took the task out, so Busy and the destructor cannot miss a task
    // between queue and thread.
    ++shared->busy;
    state->inTask = true;
    {
      // Taken while the pool still stands, and so the platform: no task begins once it is gone.
      const Platform::Use use(shared->platform);
      lock.unlock();
      task();
      // The task's captures go while the platform is still marked in use.
      task = nullptr;
    }
    lock.lock();
    --shared->busy;
    state->inTask = false;
  }
}

// Pumps the host's events until call has answered or giveUp_ holds, then gives the answer or
// standIn. What call throws comes out here.
template <class Result, class Call>
Result AwaitingPlatform::Await(Call call, Result standIn) {
  if (giveUp_()) return standIn;
  struct Shared {
    Mutex mutex;
    CondVar done;
    std::optional<Outcome<Result>> outcome;
  };
  // The task owns this too: a call given up may finish after this function has returned, and still
  // stores its outcome.
  auto shared = std::make_shared<Shared>();
  calls_->Submit([shared, call = std::move(call), &platform = platform_] {
    Outcome<Result> outcome = Outcome<Result>::Of([&] { return call(platform); });
    const std::lock_guard lock(shared->mutex);
    shared->outcome = std::move(outcome);
    shared->done.notify_all();
  });
  std::unique_lock lock(shared->mutex);
  if (WaitPumping(
          lock, shared->done, [&] { return shared->outcome.has_value(); },
          [&] { host_.PumpWhileWaiting(); }, giveUp_)) {
    return std::move(*shared->outcome).Get();
  }
  lock.unlock();
  // The thread stays with the call it holds.
  calls_ = std::make_unique<WorkerPool>(1, platform_);
  return standIn;
}

// The name is copied because a call given up can outlive the caller's text. The bool merely gives
// Await a result.
void AwaitingPlatform::BeginEntry(std::string_view startFolder) {
  Await(
      [start = std::string(startFolder)](Platform& platform) {
        platform.BeginEntry(start);
        return true;
      },
      false);
}

// The operation_canceled error tells a reading given up from an empty folder. The stop flag is not
// passed on; giveUp_ ends the waiting.
FolderReading AwaitingPlatform::ReadFolder(std::string_view folder, bool lookUpFiles,
                                           const std::atomic<bool>& /*stop*/) {
  FolderReading givenUp;
  givenUp.error = std::make_error_code(std::errc::operation_canceled);
  return Await([folder = std::string(folder), lookUpFiles](
                   Platform& platform) { return platform.ReadFolder(folder, lookUpFiles); },
               std::move(givenUp));
}

std::string AwaitingPlatform::VolumeRoot(std::string_view path) {
  return Await([path = std::string(path)](Platform& platform) { return platform.VolumeRoot(path); },
               std::string());
}

std::string AwaitingPlatform::VolumeLabel(std::string_view root) {
  return Await(
      [root = std::string(root)](Platform& platform) { return platform.VolumeLabel(root); },
      std::string());
}

std::optional<DiskSpace> AwaitingPlatform::DriveSpace(std::string_view path) {
  return Await([path = std::string(path)](Platform& platform) { return platform.DriveSpace(path); },
               std::optional<DiskSpace>());
}

// Each pool thread gets one serving loop, which holds it until Cancel. The loops share ownership
// of the queue and do not touch this object, so they may outlive it.
FolderReadAhead::FolderReadAhead(Platform& platform, WorkerPool& pool, bool lookUpFiles)
    : platform_(platform), pool_(pool), lookUpFiles_(lookUpFiles) {
  for (std::size_t i = 0; i < pool_.Threads(); ++i)
    pool_.Submit([queue = queue_, &platform, lookUpFiles] { Serve(queue, platform, lookUpFiles); });
}

void FolderReadAhead::Cancel() {
  std::deque<std::optional<Outcome<FolderReading>>> dropped;
  {
    const std::lock_guard lock(queue_->mutex);
    queue_->cancelled.store(true, std::memory_order_relaxed);
    queue_->requests.clear();
    queue_->CountRequests();
    // Swapped into a variable outside the locked block, the readings are freed after the lock is
    // released and hold up no reader.
    dropped.swap(queue_->readings);
    queue_->readyInTurn = 0;
  }
  queue_->work.notify_all();
}

void FolderReadAhead::Serve(const std::shared_ptr<Queue>& shared, Platform& platform,
                            bool lookUpFiles) {
  // Whatever the platform holds for this walk's readings goes as the thread leaves it.
  const ReaderScope reader(platform);
  Queue& queue = *shared;
  const auto stopped = [&] { return queue.cancelled.load(std::memory_order_relaxed); };
  std::vector<std::string> folders(kMostTaken);
  std::vector<Outcome<FolderReading>> outcomes(kMostTaken);
  std::unique_lock lock(queue.mutex);
  for (;;) {
    if (queue.requests.empty() && !stopped()) {
      ++queue.sleepingReaders;
      queue.work.wait(lock, [&] { return stopped() || !queue.requests.empty(); });
      --queue.sleepingReaders;
    }
    if (stopped()) return;
    // A few at once only when many wait: a folder slow to read holds up those taken with it.
    const std::size_t first = queue.nextRequest;
    const std::size_t count =
        std::clamp<std::size_t>(queue.requests.size() / kEnoughRequested, 1, kMostTaken);
    for (std::size_t i = 0; i < count; ++i) {
      folders[i] = std::move(queue.requests.front());
      queue.requests.pop_front();
    }
    queue.nextRequest += count;
    queue.CountRequests();
    lock.unlock();
    // A reading under way stops between files once the walk has ended.
    for (std::size_t i = 0; i < count; ++i)
      outcomes[i] = Outcome<FolderReading>::Of(
          [&] { return platform.ReadFolder(folders[i], lookUpFiles, queue.cancelled); });
    lock.lock();
    // Cancel has emptied readings, so the slots computed below would no longer exist.
    if (stopped()) {
      lock.unlock();
      return;  // the readings are dropped without the lock
    }
    // Slots count from queue.first: with first 10 and queue.first 8, the second reading of this
    // batch goes to slot 3.
    for (std::size_t i = 0; i < count; ++i)
      queue.readings[first + i - queue.first] = std::move(outcomes[i]);
    // Readings finish in any order, so this counts the unbroken run from the front: with slots 0,
    // 1 and 3 filled it stays at 2, and filling slot 2 takes it to 4.
    while (queue.readyInTurn < queue.readings.size() && queue.readings[queue.readyInTurn])
      ++queue.readyInTurn;
    // The waiting side is woken when as many readings as it wanted are ready in turn; clearing
    // wanted keeps later batches from waking it again.
    if (queue.wanted != 0 && queue.readyInTurn >= queue.wanted) {
      queue.wanted = 0;
      queue.ready.notify_one();
    }
  }
}

}  // namespace ledgerly
