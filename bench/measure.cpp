// Runs a command several times and prints its median wall time and its peak resident
// memory:
//   measure [--pty] [--runs N] -- <command> [args...]
// With --pty the command's standard output and error are an 80 x 25 pseudo-terminal whose
// output is read and thrown away, as a terminal emulator would draw it.
#include <fcntl.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Sample {
  double seconds = 0;
  long max_rss_kib = 0;
  int status = 0;
};

Sample run_once(char** command, bool on_pty) {
  const auto start = std::chrono::steady_clock::now();
  int master = -1;
  pid_t pid;
  if (on_pty) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    pid = ::forkpty(&master, nullptr, nullptr, &size);
  } else {
    pid = ::fork();
  }
  if (pid < 0) {
    std::perror("fork");
    std::exit(1);
  }
  if (pid == 0) {
    if (on_pty) {
      ::setenv("TERM", "xterm-256color", 1);
    } else {
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
    }
    ::execvp(command[0], command);
    std::perror("exec");
    ::_exit(127);
  }
  if (on_pty) {
    char buf[65536];
    while (::read(master, buf, sizeof buf) > 0) {
    }
    ::close(master);
  }
  Sample s;
  rusage usage{};
  ::wait4(pid, &s.status, 0, &usage);
  s.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  s.max_rss_kib = usage.ru_maxrss;
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  bool on_pty = false;
  int runs = 5;
  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (std::strcmp(argv[i], "--pty") == 0) on_pty = true;
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) runs = std::atoi(argv[++i]);
  }
  if (i + 1 >= argc) {
    std::fprintf(stderr, "usage: measure [--pty] [--runs N] -- <command> [args...]\n");
    return 2;
  }
  std::vector<double> times;
  long peak = 0;
  for (int r = 0; r < runs; ++r) {
    const Sample s = run_once(argv + i + 1, on_pty);
    if (!WIFEXITED(s.status) || WEXITSTATUS(s.status) != 0) {
      std::fprintf(stderr, "measure: the command failed (status %d)\n", s.status);
      return 1;
    }
    times.push_back(s.seconds);
    peak = std::max(peak, s.max_rss_kib);
  }
  std::sort(times.begin(), times.end());
  std::printf("%.4f %ld\n", times[times.size() / 2], peak);
  return 0;
}
