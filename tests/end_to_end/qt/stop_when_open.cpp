// stop_when_open: stops a process (SIGSTOP) at a moment it holds a descriptor of a path or of
// something below it, so that a test can act while the process is in the middle of that work.
// It looks every millisecond: a shell loop that forks for each look can miss a short run on a
// loaded machine every time, its looks falling into step with the runs.
//
//   stop_when_open PID PATH SECONDS
//     0: the process is stopped and holds such a descriptor; 1: SECONDS passed, or the process
//     ended, without one seen; 2: wrong arguments.
#include <dirent.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};
using UniqueDir = std::unique_ptr<DIR, DirCloser>;

bool Below(std::string_view target, std::string_view path) {
  return target == path ||
         (target.starts_with(path) && target.size() > path.size() && target[path.size()] == '/');
}

bool HoldsDescriptorBelow(const std::string& proc, std::string_view path) {
  const std::string fds = proc + "/fd";
  const UniqueDir dir(opendir(fds.c_str()));
  if (!dir) return false;
  char target[4096];
  while (const dirent* entry = readdir(dir.get())) {
    if (entry->d_name[0] == '.') continue;
    const std::string link = fds + "/" + entry->d_name;
    const ssize_t length = readlink(link.c_str(), target, sizeof target);
    if (length > 0 && Below(std::string_view(target, static_cast<std::size_t>(length)), path))
      return true;
  }
  return false;
}

// The state letter of a thread, from its stat line: the field after the parenthesised name.
char ThreadState(const std::string& stat) {
  std::ifstream in(stat);
  std::string line;
  std::getline(in, line);
  const std::size_t close = line.rfind(')');
  return close == std::string::npos || close + 2 >= line.size() ? '?' : line[close + 2];
}

// Whether every thread of the process has stopped, so that its descriptors stay as they are.
bool AllThreadsStopped(const std::string& proc) {
  const std::string tasks = proc + "/task";
  const UniqueDir dir(opendir(tasks.c_str()));
  if (!dir) return false;
  while (const dirent* entry = readdir(dir.get())) {
    if (entry->d_name[0] == '.') continue;
    if (ThreadState(tasks + "/" + entry->d_name + "/stat") != 'T') return false;
  }
  return true;
}

bool Alive(pid_t pid) { return kill(pid, 0) == 0; }

// Stops the process and waits until it has; false when it ended meanwhile.
bool StopWhole(pid_t pid, const std::string& proc) {
  if (kill(pid, SIGSTOP) != 0) return false;
  while (!AllThreadsStopped(proc)) {
    if (!Alive(pid)) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  pid_t pid = 0;
  int seconds = 0;
  if (argc != 4 ||
      std::from_chars(argv[1], argv[1] + std::string_view(argv[1]).size(), pid).ec != std::errc() ||
      std::from_chars(argv[3], argv[3] + std::string_view(argv[3]).size(), seconds).ec !=
          std::errc() ||
      pid <= 0) {
    std::fprintf(stderr, "usage: stop_when_open PID PATH SECONDS\n");
    return 2;
  }
  const std::string proc = "/proc/" + std::to_string(pid);
  const std::string_view path = argv[2];
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(seconds);
  while (Clock::now() < deadline && Alive(pid)) {
    if (HoldsDescriptorBelow(proc, path)) {
      if (StopWhole(pid, proc) && HoldsDescriptorBelow(proc, path)) return 0;
      kill(pid, SIGCONT);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return 1;
}
