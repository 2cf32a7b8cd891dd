// measure: runs one command with its output thrown away and prints, on standard output,
//   wall_ns cpu_ns peak_rss_bytes exit_code
// The peak is the largest resident size of the command or of any process it waited for. It is
// taken here, in a small process, because a child's peak counts the memory of whoever forked
// it until its exec: measured straight from the harness it would be the harness's own size.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

long long Nanoseconds(const timespec& t) { return t.tv_sec * 1'000'000'000LL + t.tv_nsec; }
long long Nanoseconds(const timeval& t) { return t.tv_sec * 1'000'000'000LL + t.tv_usec * 1000LL; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: measure COMMAND [ARG]...\n", stderr);
    return 2;
  }
  timespec started{};
  clock_gettime(CLOCK_MONOTONIC, &started);
  const pid_t child = fork();
  if (child < 0) {
    std::perror("measure: fork");
    return 2;
  }
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0 || dup2(null, STDOUT_FILENO) < 0 || dup2(null, STDERR_FILENO) < 0) _exit(126);
    execvp(argv[1], argv + 1);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  while (wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::perror("measure: wait4");
      return 2;
    }
  }
  timespec ended{};
  clock_gettime(CLOCK_MONOTONIC, &ended);
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::printf("%lld %lld %lld %d\n", Nanoseconds(ended) - Nanoseconds(started),
              Nanoseconds(usage.ru_utime) + Nanoseconds(usage.ru_stime),
              static_cast<long long>(usage.ru_maxrss) * 1024, code);
  return 0;
}
