// The run with threads reading ahead of it: the same text as one thread gives, whatever the
// moment of a stop, and nothing read past a stop reaches the listing or the unread folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "engine/listing.h"
#include "engine/workers.h"
#include "platform/cpus.h"
#include "platform/fake/platform.h"
#include "tests/support/fake_host.h"
#include "tests/support/read_gate.h"

namespace ledgerly {
namespace {

// Far beyond the time any machine takes to end a reading of the fake tree.
constexpr std::chrono::minutes kReadingsEndWithin(1);

using testing::FakeClipboard;
using testing::FakeHost;

// The fake tree, telling the test how many folders the workers have read so far.
class CountingPlatform : public FakePlatform {
 public:
  ~CountingPlatform() override { WaitUntilUnused(); }
  using FakePlatform::ReadFolder;
  FolderReading ReadFolder(std::string_view folder, bool lookUpFiles,
                           const std::atomic<bool>& stop) override {
    FolderReading reading = FakePlatform::ReadFolder(folder, lookUpFiles, stop);
    {
      const std::lock_guard lock(mutex_);
      ++reads_;
    }
    read_.notify_all();
    return reading;
  }
  // False when fewer were read within a deadline far beyond any machine's pace.
  bool WaitForReads(int count) {
    std::unique_lock lock(mutex_);
    return read_.wait_for(lock, std::chrono::seconds(60), [&] { return reads_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable read_;
  int reads_ = 0;
};

ListingOptions AllOn() { return ListingOptions{}; }

struct RunResult {
  std::string text;
  std::vector<std::string> unread;
  std::vector<std::string> messages;
};

RunResult RunWith(Platform& fs, FakeHost& host, unsigned readers,
                  const std::vector<std::string>& entries,
                  const std::function<void(Listing&)>& arm = {}) {
  FakeClipboard clipboard;
  Listing listing(fs, clipboard, host, AllOn(), readers);
  if (arm) arm(listing);
  listing.RunListing(entries);
  RunResult result{clipboard.text, {}, host.messages};
  for (const UnreadFolder& folder : listing.UnreadFolders()) result.unread.push_back(folder.folder);
  return result;
}

// What run() gives, once it has ended within a deadline far beyond any machine's pace; a run
// that has not is hung, and the test program ends with the failure (the run still holds what
// the test made).
template <class Run>
std::invoke_result_t<Run> WithinDeadline(Run run) {
  std::packaged_task<std::invoke_result_t<Run>()> task(std::move(run));
  std::future<std::invoke_result_t<Run>> result = task.get_future();
  std::thread thread(std::move(task));
  if (result.wait_for(std::chrono::minutes(2)) != std::future_status::ready) {
    ADD_FAILURE() << "the run did not end within two minutes";
    std::fflush(stdout);
    std::_Exit(1);
  }
  thread.join();
  return result.get();
}

// A tree of a few levels with files everywhere and folders that cannot be read.
void MakeTree(FakePlatform& fs) {
  fs.SetVolumeLabel("C:\\", "DATA");
  for (int a = 0; a < 6; ++a) {
    const std::string top = "C:\\x\\d" + std::to_string(5 - a);
    fs.AddFile(top + "\\f" + std::to_string(a) + ".txt", 100 * a, {1'100'000'000 + a, 0});
    for (int b = 0; b < 3; ++b)
      fs.AddFile(top + "\\s" + std::to_string(b) + "\\g.txt", b, {1'200'000'000 + b, 0});
  }
  // Siblings running on past "d1" with a byte below the separator and one above it.
  fs.AddFile("C:\\x\\d1-\\e.txt", 3);
  fs.AddFile("C:\\x\\d1]\\s0\\e.txt", 4);
  fs.FailReading("C:\\x\\d2\\s1", 0, std::make_error_code(std::errc::permission_denied));
  fs.FailReading("C:\\x\\d4", 1, std::make_error_code(std::errc::io_error));
  fs.AddFile("C:\\y\\h.txt", 7);
}

TEST(Workers, AnyNumberOfReadersGivesTheSameTextAndUnreadFolders) {
  CountingPlatform fs;
  MakeTree(fs);
  FakeHost oneHost;
  const RunResult one = RunWith(fs, oneHost, 1, {"C:\\x\\", "C:\\y\\"});
  ASSERT_EQ(one.unread.size(), 2u);
  // Both hosts have the folders put in the order the walk noted; the one taking events sorts
  // them after that, yielding, the other does not.
  for (const bool takesEvents : {true, false}) {
    for (unsigned readers : {1u, 2u, 3u, 8u}) {
      SCOPED_TRACE(std::to_string(readers) +
                   " readers, host taking events: " + std::to_string(takesEvents));
      FakeHost host;
      host.takesEvents = takesEvents;
      const RunResult many = RunWith(fs, host, readers, {"C:\\x\\", "C:\\y\\"});
      EXPECT_EQ(many.text, one.text);
      EXPECT_EQ(many.unread, one.unread);
      EXPECT_EQ(many.messages, one.messages);
      EXPECT_EQ(fs.ReadsUnderWay(), 0);
    }
  }
}

// Folders whose blocks of lines are large fill the room of the blocks composed beside the run
// long before its count of folders: the composers wait until the run has taken some, and the
// run takes what there is rather than wait for a batch. Either missed wake-up hangs the run.
TEST(Workers, FoldersOfLargeBlocksAreListedWholeByAnyNumberOfReaders) {
  FakePlatform fs;
  fs.SetVolumeLabel("C:\\", "DATA");
  const std::string longName(400, 'n');
  for (int folder = 0; folder < 48; ++folder)
    for (int file = 0; file < 2000; ++file)
      fs.AddFile("C:\\x\\d" + std::to_string(folder) + "\\" + longName + std::to_string(file));
  FakeHost oneHost;
  const std::string one = RunWith(fs, oneHost, 1, {"C:\\x\\"}).text;
  // Far more than the 16 MiB the blocks beside the run may hold, in fewer than 64 folders.
  ASSERT_GT(one.size(), std::size_t{40} << 20);
  for (const bool takesEvents : {true, false}) {
    for (unsigned readers : {2u, 3u, 8u}) {
      SCOPED_TRACE(std::to_string(readers) +
                   " readers, host taking events: " + std::to_string(takesEvents));
      FakeHost host;
      host.takesEvents = takesEvents;
      const RunResult many =
          WithinDeadline([&] { return RunWith(fs, host, readers, {"C:\\x\\"}); });
      EXPECT_TRUE(many.text == one) << "the texts differ";
    }
  }
}

// Whatever yield the stop comes at (a walk step, an entry, a shift of the ordering, a folder of
// the file phase, a wait for a reader), the stopped entry keeps a beginning of its text and of
// its unread folders, and the next entry comes out whole.
TEST(Workers, StopAtAnyYieldWithReadersAheadKeepsABeginningOfTheText) {
  CountingPlatform fs;
  MakeTree(fs);
  FakeHost wholeHost;
  const RunResult whole = RunWith(fs, wholeHost, 1, {"C:\\x\\"});
  FakeHost secondHost;
  const std::string second = RunWith(fs, secondHost, 1, {"C:\\y\\"}).text;
  for (unsigned readers : {2u, 8u}) {
    // Every yield of the first entry, waits for readers included.
    FakeHost counting;
    RunWith(fs, counting, readers, {"C:\\x\\"});
    for (long at = 1; at <= counting.pumps; ++at) {
      SCOPED_TRACE(std::to_string(readers) + " readers, stop at yield " + std::to_string(at));
      FakeHost host;
      const RunResult stopped =
          RunWith(fs, host, readers, {"C:\\x\\", "C:\\y\\"}, [&](Listing& listing) {
            host.onPump = [&, listing = &listing](long n) {
              if (n == at) listing->RequestStop();
            };
          });
      ASSERT_TRUE(stopped.text.ends_with(second));
      const std::string first = stopped.text.substr(0, stopped.text.size() - second.size());
      EXPECT_TRUE(whole.text.starts_with(first));
      ASSERT_LE(stopped.unread.size(), whole.unread.size());
      EXPECT_TRUE(std::equal(stopped.unread.begin(), stopped.unread.end(), whole.unread.begin()));
      // Readings the stop left under way end by themselves.
      ASSERT_TRUE(fs.WaitUntilUnused(kReadingsEndWithin));
      EXPECT_EQ(fs.ReadsUnderWay(), 0);
    }
  }
}

TEST(Workers, WhatWasReadPastAStopIsDropped) {
  CountingPlatform fs;
  fs.SetVolumeLabel("C:\\", "DATA");
  for (int i = 0; i < 10; ++i) fs.AddFile("C:\\x\\d" + std::to_string(i) + "\\f.txt");
  fs.FailReading("C:\\x\\d7", 0, std::make_error_code(std::errc::permission_denied));
  FakeHost host;
  const RunResult stopped = RunWith(fs, host, 4, {"C:\\x\\"}, [&](Listing& listing) {
    host.onShow = [&, listing = &listing](const std::string&) {
      // The walk takes its second folder: every folder below the start has been asked for,
      // and the stop comes once the readers have read them all.
      if (host.shown.size() == 1) {
        ASSERT_TRUE(fs.WaitForReads(11));
        listing->RequestStop();
      }
    };
  });
  EXPECT_EQ(stopped.text.find("f.txt"), std::string::npos) << stopped.text;
  EXPECT_TRUE(stopped.unread.empty()) << "a folder read only ahead of the walk was told";
  EXPECT_EQ(stopped.messages.front(), kMsgInterrupted);
  // Readings the stop left under way end by themselves.
  ASSERT_TRUE(fs.WaitUntilUnused(kReadingsEndWithin));
  EXPECT_EQ(fs.ReadsUnderWay(), 0);
}

TEST(OrderedHandOver, GivesResultsInTheirOrderWhateverOrderTheyCameIn) {
  OrderedHandOver<int> handOver;
  std::vector<std::thread> producers;
  for (int i = 9; i >= 0; --i) producers.emplace_back([&handOver, i] { handOver.Put(i, i * i); });
  std::vector<int> taken;
  int pumps = 0;
  for (int i = 0; i < 10; ++i) {
    const std::optional<int> value = handOver.TakeNext([&] { ++pumps; }, [] { return false; });
    ASSERT_TRUE(value);
    taken.push_back(*value);
  }
  for (std::thread& producer : producers) producer.join();
  EXPECT_EQ(taken, (std::vector<int>{0, 1, 4, 9, 16, 25, 36, 49, 64, 81}));
}

TEST(OrderedHandOver, AfterACancelNothingIsWaitedForAndWhatComesIsDropped) {
  OrderedHandOver<int> handOver;
  handOver.Put(1, 1);
  handOver.Cancel();
  EXPECT_TRUE(handOver.Cancelled());
  handOver.Put(0, 0);
  bool stop = false;
  // Nothing can come any more: the wait ends at the first pump that asks for it.
  EXPECT_FALSE(handOver.TakeNext([&] { stop = true; }, [&] { return stop; }));
}

TEST(WorkerPool, WithoutThreadsRunsEachTaskOnTheSubmittingThread) {
  FakePlatform fs;
  WorkerPool pool(0, fs);
  EXPECT_TRUE(pool.RunsInline());
  std::thread::id ranOn;
  pool.Submit([&] { ranOn = std::this_thread::get_id(); });
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_FALSE(pool.Busy());
}

// A pool goes at once, whatever its threads are doing: a held task keeps its thread, and the
// platform in use, until it ends by itself; the tasks not started are dropped.
TEST(WorkerPool, GoesAtOnceLeavingAHeldTaskToEndByItself) {
  FakePlatform fs;
  testing::ReadGate gate;
  bool laterRan = false;
  {
    WorkerPool pool(1, fs);
    EXPECT_FALSE(pool.RunsInline());
    pool.Submit([&] { gate.Pass(); });
    pool.Submit([&] { laterRan = true; });
    ASSERT_TRUE(gate.WaitUntilHeld(1));
    EXPECT_TRUE(pool.Busy());
  }
  EXPECT_FALSE(fs.WaitUntilUnused(std::chrono::milliseconds(0)));
  gate.Release();
  ASSERT_TRUE(fs.WaitUntilUnused(kReadingsEndWithin));
  EXPECT_FALSE(laterRan);
}

TEST(FakePlatform, AReadingStopsBeforeTheNextEntryOnceAsked) {
  FakePlatform fs;
  fs.AddFile("C:\\x\\a.txt");
  fs.AddFile("C:\\x\\b.txt");
  const std::atomic<bool> stop = true;
  const FolderReading stopped = fs.ReadFolder("C:\\x\\", true, stop);
  EXPECT_EQ(stopped.error, std::make_error_code(std::errc::operation_canceled));
  EXPECT_TRUE(stopped.entries.empty());
  const FolderReading whole = fs.ReadFolder("C:\\x\\", true);
  EXPECT_FALSE(whole.error);
  EXPECT_EQ(whole.entries.size(), 2u);
}

TEST(ReaderThreadCount, TakesAWholeNumberFromOneTo64ElseOnePerAllowedCpuUpToEight) {
  const struct {
    const char* value;
    unsigned allowedCpus;
    unsigned expected;
  } cases[] = {{"1", 6, 1},     {"3", 1, 3},      {"64", 2, 64},   {"0", 6, 6},
               {"65", 6, 6},    {"2x", 6, 6},     {"", 6, 6},      {"-2", 6, 6},
               {" 2", 6, 6},    {nullptr, 6, 6},  {nullptr, 1, 1}, {nullptr, 2, 2},
               {nullptr, 8, 8}, {nullptr, 15, 8}, {nullptr, 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.value != nullptr ? c.value : "(not set)") << ", "
                                      << c.allowedCpus << " CPUs allowed");
    EXPECT_EQ(ReaderThreadCount(c.value, c.allowedCpus), c.expected);
  }
}

TEST(ReaderThreadCount, UnsetFollowsTheCpusTheProcessMayUse) {
  EXPECT_EQ(ReaderThreadCount(nullptr), std::clamp(AllowedCpuCount(), 1u, 8u));
  EXPECT_EQ(ReaderThreadCount("5"), 5u);
}

}  // namespace
}  // namespace ledgerly
