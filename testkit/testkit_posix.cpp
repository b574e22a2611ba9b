// The parts of the test kit that need a POSIX host: temporary folders with modes for all,
// dropping to the user nobody, and running programs with fork and exec.
#include "testkit/faulty_file_system.h"
#include "testkit/testkit.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace testkit {
namespace fs = std::filesystem;

namespace {
constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

// Drops to nobody; returns false when that was refused.
bool become_nobody() {
  // Without root there is nothing to drop, so the process carries on as it is. Otherwise the order
  // matters: once the user id is changed, the process may no longer change its groups. Setting
  // real, effective and saved ids together leaves no way back to root.
  if (::getuid() != 0) return true;
  return ::setgroups(0, nullptr) == 0 && ::setresgid(kNogroup, kNogroup, kNogroup) == 0 &&
         ::setresuid(kNobody, kNobody, kNobody) == 0;
}

void set_nonblocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }
}  // namespace

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "vmtest.XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  // Open to all, so that a program run as nobody can read and create files in it.
  ::chmod(path_.c_str(), 0777);
}

TempDir::~TempDir() {
  std::error_code ec;
  // Read-only files and folders left by a test must not stop the clean-up.
  for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    // chmod follows symbolic links, so a link is skipped to keep the modes of files outside the
    // folder as they are.
    if (!it->is_symlink()) ::chmod(it->path().c_str(), 0777);
  }
  fs::remove_all(path_, ec);
}

std::string TempDir::operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

EnvironmentGuard::EnvironmentGuard(std::string name, const std::string& value) : name_(std::move(name)) {
  if (const char* before = std::getenv(name_.c_str())) before_ = before;
  ::setenv(name_.c_str(), value.c_str(), 1);
}

EnvironmentGuard::~EnvironmentGuard() {
  if (before_) {
    ::setenv(name_.c_str(), before_->c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

bool running_as_root() { return ::geteuid() == 0; }

// Dropping root cannot be undone, so it happens in a child and the test keeps its rights. The
// child leaves with _exit, which skips exit handlers and the flushing of buffers copied from the
// parent.
int run_unprivileged(int (*body)(void*), void* context) {
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (!become_nobody()) ::_exit(125);
    ::_exit(body(context));
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  // Adding 128 tells a signal from an ordinary exit code: SIGKILL (9) gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const RunOptions& options) {
  // Lives until the function returns, so the copied program stays in place for the whole run.
  std::optional<TempDir> copy_dir;
  std::string exe = program;
  if (options.unprivileged && running_as_root()) {
    // The build folder may lie where nobody cannot reach it; run a copy from /tmp.
    copy_dir.emplace();
    exe = *copy_dir / fs::path(program).filename().string();
    fs::copy_file(program, exe);
    ::chmod(exe.c_str(), 0755);
  }

  int in_pipe[2], out_pipe[2], err_pipe[2];
  if (::pipe(in_pipe) || ::pipe(out_pipe) || ::pipe(err_pipe)) throw std::runtime_error("pipe failed");
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::dup2(in_pipe[0], 0);
    ::dup2(out_pipe[1], 1);
    ::dup2(err_pipe[1], 2);
    // After dup2 these are spares. A write end of the input pipe left open here would keep the
    // program from seeing end of input.
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) ::close(fd);
    ::setsid();  // no controlling terminal: the program sees what a nightly job sees
    // Done before the drop to nobody, so root's rights still apply to entering the folder. A
    // relative program path is looked up from this folder, as execv comes later. Exit codes 125,
    // 126 and 127 mean a refused drop, a failed chdir and a failed exec.
    if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) ::_exit(126);
    // putenv keeps the pointer it is given, not a copy; the strings belong to `options` and last
    // until execv replaces the process.
    for (const std::string& kv : options.env) {
      if (kv.find('=') == std::string::npos) {
        ::unsetenv(kv.c_str());
      } else {
        ::putenv(const_cast<char*>(kv.c_str()));
      }
    }
    if (options.unprivileged && !become_nobody()) ::_exit(125);
    std::vector<char*> argv;
    argv.push_back(exe.data());
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::signal(SIGPIPE, SIG_DFL);
    ::execv(exe.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  // A blocking write of a large input could hang while the program itself blocks on a full output
  // pipe that nobody reads. SIGPIPE is ignored so that a program closing its input early causes a
  // write error and does not end the test.
  set_nonblocking(in_pipe[1]);
  ::signal(SIGPIPE, SIG_IGN);

  RunResult result;
  std::size_t fed = 0;
  int in_fd = in_pipe[1];
  if (options.stdin_data.empty()) {
    ::close(in_fd);
    in_fd = -1;
  }
  int out_fd = out_pipe[0], err_fd = err_pipe[0];
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeout_seconds);
  bool killed = false;
  // Runs until both outputs have ended, not until the program exits, so output still in the pipes
  // is collected.
  while (out_fd >= 0 || err_fd >= 0) {
    pollfd fds[3];
    nfds_t n = 0;
    if (out_fd >= 0) fds[n++] = {out_fd, POLLIN, 0};
    if (err_fd >= 0) fds[n++] = {err_fd, POLLIN, 0};
    if (in_fd >= 0) fds[n++] = {in_fd, POLLOUT, 0};
    // Worked out again on each turn, so the timeout covers the whole run and not one poll.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      ::kill(pid, SIGKILL);
      killed = true;
      break;
    }
    // After a timeout or an interrupted poll each revents is still 0, so the loop below does
    // nothing and the next turn checks the time.
    if (::poll(fds, n, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
    for (nfds_t i = 0; i < n; ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == in_fd) {
        // A pipe may take only part of the data; `fed` marks where the next write goes on. Closing
        // the pipe after the last byte gives the program its end of input.
        const ssize_t w = ::write(in_fd, options.stdin_data.data() + fed, options.stdin_data.size() - fed);
        if (w > 0) fed += static_cast<std::size_t>(w);
        if (w < 0 || fed == options.stdin_data.size()) {
          ::close(in_fd);
          in_fd = -1;
        }
        continue;
      }
      char buf[65536];
      const ssize_t r = ::read(fds[i].fd, buf, sizeof buf);
      std::string& sink = fds[i].fd == out_fd ? result.out : result.err;
      if (r > 0) {
        sink.append(buf, static_cast<std::size_t>(r));
      } else if (r == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        (fds[i].fd == out_fd ? out_fd : err_fd) = -1;
      }
    }
  }
  for (int fd : {in_fd, out_fd, err_fd}) {
    if (fd >= 0) ::close(fd);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  ::signal(SIGPIPE, SIG_DFL);
  if (WIFEXITED(status)) {
    result.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = killed ? SIGKILL : WTERMSIG(status);
  }
  if (killed) result.err += "\n[testkit: killed after the timeout]\n";
  return result;
}

}  // namespace testkit

// Programs started in the background.
namespace testkit {

// A program that cannot be executed is not reported here: the child exits with 127, which
// wait_program then returns.
Started start_program(const std::string& program, const std::vector<std::string>& args, const std::string& cwd) {
  int in_pipe[2];
  if (::pipe(in_pipe) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::dup2(in_pipe[0], 0);
    ::close(in_pipe[0]);
    ::close(in_pipe[1]);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::setsid();
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(126);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(in_pipe[0]);
  return {pid, in_pipe[1]};
}

void feed(const Started& started, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(started.input, bytes.data(), bytes.size());
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

int wait_program(Started& started) {
  // Closed first, since a program that reads to the end of its input would otherwise not finish.
  // The -1 keeps a second call from closing a descriptor that has been reused.
  if (started.input >= 0) ::close(started.input);
  started.input = -1;
  int status = 0;
  while (::waitpid(started.pid, &status, 0) < 0 && errno == EINTR) {}
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int wait_program(Started& started, int seconds) {
  if (started.input >= 0) ::close(started.input);
  started.input = -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  for (;;) {
    // Gives 0 while the program runs, so the loop looks about every 10 ms. The look comes before
    // the deadline test, so even with 0 seconds a program that has already ended gives its exit
    // code.
    const pid_t ended = ::waitpid(started.pid, &status, WNOHANG);
    if (ended == started.pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (ended < 0 && errno != EINTR) return -1;
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(started.pid, SIGKILL);
      while (::waitpid(started.pid, &status, 0) < 0 && errno == EINTR) {}
      return -1;
    }
    ::usleep(10000);
  }
}

}  // namespace testkit

namespace testkit {

int io_error() { return EIO; }

std::string io_error_reason() { return std::strerror(EIO); }

int waiting_for_lock(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return -1;
  std::ifstream locks("/proc/locks");
  if (!locks) return -1;
  // Colon and blank fence the number in: for inode 12 the text ":12 " does not match ":123 " or
  // ":312 ".
  std::string inode = ":";
  inode += std::to_string(st.st_ino);
  inode += ' ';
  int waiting = 0;
  for (std::string line; std::getline(locks, line);) {
    if (line.find("->") != std::string::npos && line.find(inode) != std::string::npos) ++waiting;
  }
  return waiting;
}

}  // namespace testkit
