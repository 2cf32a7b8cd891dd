// The locks and condition variables of the engine and the backends, seen as platform/sync.h:
// the standard library's, which wait in the process here.
#pragma once

#include <condition_variable>
#include <mutex>

namespace ledgerly {

using Mutex = std::mutex;
using CondVar = std::condition_variable;

}  // namespace ledgerly
