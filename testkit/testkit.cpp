#include "testkit/testkit.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testkit {
namespace fs = std::filesystem;

namespace {
constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

std::string junk(std::size_t n, unsigned seed) {
  std::string out(n, '\0');
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<char>((seed + i * 37u) & 0xFF);
  return out;
}

// A length-prefixed field of `size` bytes holding `text`, junk behind the text.
std::string field(std::string_view text, std::size_t size) {
  if (text.size() + 1 > size) throw std::invalid_argument("text too long for its field");
  std::string out = junk(size, 0x6A);
  out[0] = static_cast<char>(text.size());
  out.replace(1, text.size(), text);
  return out;
}

void put_u32(std::string& rec, std::size_t at, std::uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i) rec[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Drops to nobody; returns false when that was refused.
bool become_nobody() {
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
    if (!it->is_symlink()) ::chmod(it->path().c_str(), 0777);
  }
  fs::remove_all(path_, ec);
}

std::string TempDir::operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

void write_file(const std::string& path, std::string_view bytes) {
  const fs::path p(path);
  if (p.has_parent_path()) fs::create_directories(p.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

std::string area_record(std::string_view area_name, std::string_view dir_name) {
  std::string rec = field(area_name, 41);
  rec += field(dir_name, 196);
  return rec;
}

std::string file_record(std::string_view file_name, std::string_view description, std::uint32_t size,
                        std::uint32_t extended_index) {
  if (size > 65535u * 128u + 127u) throw std::invalid_argument("size beyond what a record holds");
  std::string rec = field(file_name, 13) + field(description, 65);
  rec += static_cast<char>(size % 128);                       // 78 last_block_bytes
  rec += static_cast<char>((size / 128) & 0xFF);              // 79 block_count
  rec += static_cast<char>((size / 128) >> 8);
  rec += junk(50, 0x91);                                      // 81-130 not read
  rec += std::string(4, '\0');                                // 131 extended_index
  put_u32(rec, 131, extended_index);
  rec += junk(11, 0xC3);                                      // 135-145 not read
  return rec;
}

std::string extended_record(const std::vector<std::string>& lines) {
  std::string rec;
  for (std::size_t i = 0; i < 4; ++i) rec += field(i < lines.size() ? lines[i] : std::string(), 51);
  return rec;
}

void write_bbs(const std::string& folder, std::string_view description) {
  struct Area {
    std::string dir_name, name;
    bool empty_dir = false;
    std::string dir_bytes;
  };
  std::vector<Area> areas;
  std::vector<std::vector<std::string>> extended;  // one entry per extended record
  std::vector<std::string> pending_lines;
  std::string pending_name, pending_desc;
  std::uint32_t pending_size = 0;
  bool has_pending = false;

  auto flush_file = [&] {
    if (!has_pending) return;
    std::uint32_t index = 0xFFFFFFFF;
    if (!pending_lines.empty()) {
      index = static_cast<std::uint32_t>(extended.size());
      extended.push_back(pending_lines);
    }
    areas.back().dir_bytes += file_record(pending_name, pending_desc, pending_size, index);
    has_pending = false;
    pending_lines.clear();
  };
  auto rest_after = [](const std::string& line, std::size_t words) {
    std::size_t at = 0;
    for (std::size_t w = 0; w < words; ++w) {
      at = line.find(' ', at);
      if (at == std::string::npos) return std::string();
      while (at < line.size() && line[at] == ' ') ++at;
    }
    return line.substr(at);
  };

  std::istringstream in{std::string(description)};
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string verb, first;
    words >> verb >> first;
    if (verb == "area" || verb == "empty-area") {
      flush_file();
      Area area{first, rest_after(line, 2), verb == "empty-area", {}};
      // Record 0 is the BBS's own header record, which neither program lists.
      if (!area.empty_dir) area.dir_bytes = junk(146, 0x20);
      areas.push_back(std::move(area));
    } else if (verb == "file") {
      if (areas.empty() || areas.back().empty_dir) throw std::invalid_argument("file outside an area: " + line);
      flush_file();
      std::string size;
      words >> size;
      pending_name = first;
      pending_size = static_cast<std::uint32_t>(std::stoul(size));
      pending_desc = rest_after(line, 3);
      has_pending = true;
    } else if (verb == "ext") {
      if (!has_pending) throw std::invalid_argument("ext without a file: " + line);
      pending_lines.push_back(rest_after(line, 1));
    } else {
      throw std::invalid_argument("unknown statement: " + line);
    }
  }
  flush_file();

  std::string fbases, ext;
  for (const Area& a : areas) {
    fbases += area_record(a.name, a.dir_name);
    write_file(folder + "/" + a.dir_name + ".DIR", a.dir_bytes);
  }
  for (const auto& lines : extended) ext += extended_record(lines);
  write_file(folder + "/FBASES.DAT", fbases);
  write_file(folder + "/EXTENDED.DAT", ext);
}

bool running_as_root() { return ::geteuid() == 0; }

int run_unprivileged(int (*body)(void*), void* context) {
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (!become_nobody()) ::_exit(125);
    ::_exit(body(context));
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const RunOptions& options) {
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
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) ::close(fd);
    ::setsid();  // no controlling terminal: the program sees what a nightly job sees
    if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) ::_exit(126);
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
  while (out_fd >= 0 || err_fd >= 0) {
    pollfd fds[3];
    nfds_t n = 0;
    if (out_fd >= 0) fds[n++] = {out_fd, POLLIN, 0};
    if (err_fd >= 0) fds[n++] = {err_fd, POLLIN, 0};
    if (in_fd >= 0) fds[n++] = {in_fd, POLLOUT, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      ::kill(pid, SIGKILL);
      killed = true;
      break;
    }
    if (::poll(fds, n, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
    for (nfds_t i = 0; i < n; ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == in_fd) {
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
  if (started.input >= 0) ::close(started.input);
  started.input = -1;
  int status = 0;
  while (::waitpid(started.pid, &status, 0) < 0 && errno == EINTR) {}
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace testkit
