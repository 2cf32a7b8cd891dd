// A window's run that runs out of memory, in a child process whose address space is limited:
// the run ends with the window's message that says so, nothing goes to the clipboard, and the
// window lists again afterwards.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "engine/texts.h"
#include "platform/fake/platform.h"
#include "tests/support/fake_host.h"
#include "window/shared/run_wiring.h"

namespace ledgerly {
namespace {

constexpr std::string_view kEndless = "C:\\endless\\";

// The fake's tree, with one folder that never ends, as a hostile file system may give it.
class EndlessPlatform : public FakePlatform {
 public:
  ~EndlessPlatform() override { WaitUntilUnused(); }
  using FakePlatform::ReadFolder;
  FolderReading ReadFolder(std::string_view folder, bool lookUpFiles,
                           const std::atomic<bool>& stop) override {
    if (folder != kEndless) return FakePlatform::ReadFolder(folder, lookUpFiles, stop);
    FolderReading reading;
    const std::string padding(200, 'n');
    for (unsigned long n = 0;; ++n) reading.Add(padding + std::to_string(n), false);
  }
};

// What the process's address space holds now, in bytes.
rlim_t AddressSpaceInUse() {
  std::ifstream statm("/proc/self/statm");
  rlim_t pages = 0;
  statm >> pages;
  return pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
}

// The two runs, in a process of their own whose address space may grow by only so much;
// gives what they showed.
std::string RunsShortOfMemory() {
  const rlim_t room = AddressSpaceInUse() + (rlim_t{256} << 20);
  const rlimit limit{room, room};
  if (setrlimit(RLIMIT_AS, &limit) != 0) return "setrlimit failed";
  EndlessPlatform platform;
  platform.AddFile("C:\\x\\a.txt");
  testing::FakeClipboard clipboard;
  testing::FakeHost host;
  RunWiring wiring;
  ListingOptions options;
  options.Date = options.Size = options.FreeSpace = options.Path = false;
  wiring.Run(platform, clipboard, host, options, {std::string(kEndless)});
  std::string shown = "puts " + std::to_string(clipboard.puts);
  for (const std::string& message : host.messages) shown += "; " + message;
  host.messages.clear();
  wiring.Run(platform, clipboard, host, options, {"C:\\x\\"});
  shown += " | puts " + std::to_string(clipboard.puts);
  for (const std::string& message : host.messages) shown += "; " + message;
  shown += clipboard.text.ends_with("\r\n\r\na.txt\r\n") ? "; listed" : "; not listed";
  return shown;
}

TEST(ShortOfMemory, TheWindowSaysSoAndListsAgain) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's shadow memory needs more room";
#endif
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipeFds[0]);
    const std::string shown = RunsShortOfMemory();
    const bool written =
        write(pipeFds[1], shown.data(), shown.size()) == static_cast<ssize_t>(shown.size());
    _exit(written ? 0 : 1);
  }
  close(pipeFds[1]);
  std::string shown;
  char chunk[4096];
  for (ssize_t n; (n = read(pipeFds[0], chunk, sizeof chunk)) > 0;) shown.append(chunk, n);
  close(pipeFds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(shown, "puts 0; " + std::string(kMsgOutOfMemory) + " | puts 1; " +
                       std::string(kMsgDone) + "; listed");
}

}  // namespace
}  // namespace ledgerly
