// Work that would hold the window's thread for long, done on a thread of its own while the
// run's host keeps taking in events.
#pragma once

#include <mutex>
#include <optional>
#include <stop_token>
#include <system_error>
#include <thread>
#include <type_traits>

#include "engine/run_host.h"
#include "engine/workers.h"
#include "platform/sync.h"

namespace ledgerly {

// Runs work(stop) on a thread of its own, pumping the host's events meanwhile, and gives what
// it returned; nothing once giveUp() held first, after asking work to stop (it looks at its
// stop token when it can) and waiting for it to end. What work throws is thrown again here.
// Without a thread to be had, work runs on the calling thread.
template <class Work, class GiveUp>
auto RunAside(Work& work, RunHost& host, GiveUp giveUp)
    -> std::optional<std::invoke_result_t<Work&, std::stop_token>> {
  using Result = std::invoke_result_t<Work&, std::stop_token>;
  struct Shared {
    Mutex mutex;
    CondVar done;
    std::optional<Outcome<Result>> outcome;
  } shared;
  std::optional<std::jthread> aside;
  try {
    aside.emplace([&work, &shared](std::stop_token stop) {
      Outcome<Result> outcome = Outcome<Result>::Of([&] { return work(stop); });
      const std::lock_guard lock(shared.mutex);
      shared.outcome = std::move(outcome);
      shared.done.notify_all();
    });
  } catch (const std::system_error&) {
    return work(std::stop_token());
  }
  std::unique_lock lock(shared.mutex);
  const bool ended = WaitPumping(
      lock, shared.done, [&] { return shared.outcome.has_value(); },
      [&] { host.PumpWhileWaiting(); }, giveUp);
  lock.unlock();
  if (!ended) aside->request_stop();
  aside->join();
  if (!ended) return std::nullopt;
  return std::move(*shared.outcome).Get();
}

}  // namespace ledgerly
