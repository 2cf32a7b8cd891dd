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

}  // namespace

unsigned ReaderThreadCount() { return ReaderThreadCount(std::getenv("LEDGERLY_THREADS")); }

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

unsigned ReaderThreadCount(const char* setting, unsigned allowedCpus) {
  if (setting != nullptr) {
    if (const std::optional<unsigned> count = ThreadSetting(setting)) return *count;
  }
  return std::clamp(allowedCpus, 1u, kDefaultMostThreads);
}

WorkerPool::WorkerPool(unsigned threads) {
  threads_.reserve(threads);
  // Out of threads or of memory for their stacks, the pool serves with those it has.
  try {
    for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { Serve(); });
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
}

WorkerPool::~WorkerPool() {
  {
    const std::lock_guard lock(mutex_);
    ending_ = true;
    queue_.clear();
  }
  work_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void WorkerPool::Submit(std::function<void()> task) {
  {
    const std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
  }
  work_.notify_one();
}

void WorkerPool::WaitIdle(RunHost& host) {
  std::unique_lock lock(mutex_);
  WaitPumping(
      lock, idle_, [&] { return queue_.empty() && busy_ == 0; }, [&] { host.PumpWhileWaiting(); },
      [] { return false; });
}

void WorkerPool::Serve() {
  std::unique_lock lock(mutex_);
  for (;;) {
    work_.wait(lock, [&] { return ending_ || !queue_.empty(); });
    if (queue_.empty()) return;
    std::function<void()> task = std::move(queue_.front());
    queue_.pop_front();
    ++busy_;
    lock.unlock();
    task();
    // The task's captures go before the pool counts it as ended.
    task = nullptr;
    lock.lock();
    --busy_;
    if (busy_ == 0 && queue_.empty()) idle_.notify_all();
  }
}

template <class F>
auto AwaitingPlatform::Await(F work) -> decltype(work()) {
  using Result = decltype(work());
  if (pool_ == nullptr) return work();
  struct Shared {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<Outcome<Result>> outcome;
  };
  auto shared = std::make_shared<Shared>();
  pool_->Submit([shared, &work] {
    Outcome<Result> outcome = Outcome<Result>::Of(work);
    const std::lock_guard lock(shared->mutex);
    shared->outcome = std::move(outcome);
    shared->done.notify_all();
  });
  std::unique_lock lock(shared->mutex);
  // The call is always waited for: what it gives is needed, and it holds references to it.
  WaitPumping(
      lock, shared->done, [&] { return shared->outcome.has_value(); },
      [&] { host_.PumpWhileWaiting(); }, [] { return false; });
  return std::move(*shared->outcome).Get();
}

void AwaitingPlatform::BeginEntry(std::string_view startFolder) {
  Await([&] {
    platform_.BeginEntry(startFolder);
    return true;
  });
}

FolderReading AwaitingPlatform::ReadFolder(std::string_view folder, bool lookUpFiles) {
  return Await([&] { return platform_.ReadFolder(folder, lookUpFiles); });
}

std::string AwaitingPlatform::VolumeRoot(std::string_view path) {
  return Await([&] { return platform_.VolumeRoot(path); });
}

std::string AwaitingPlatform::VolumeLabel(std::string_view root) {
  return Await([&] { return platform_.VolumeLabel(root); });
}

std::optional<DiskSpace> AwaitingPlatform::DriveSpace(std::string_view path) {
  return Await([&] { return platform_.DriveSpace(path); });
}

void FolderReadAhead::Request(std::size_t index, std::string folder) {
  handOver_->Expect(index);
  pool_->Submit([handOver = handOver_, &platform = platform_, index, folder = std::move(folder),
                 lookUpFiles = lookUpFiles_] {
    // The stop flag, tested between folders: nothing more is read for a walk that ended.
    if (handOver->Cancelled()) return;
    handOver->Put(index, Outcome<FolderReading>::Of(
                             [&] { return platform.ReadFolder(folder, lookUpFiles); }));
  });
}

}  // namespace ledgerly
