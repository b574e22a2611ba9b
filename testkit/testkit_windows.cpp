// The parts of the test kit that need a Windows host: temporary folders under the user's
// Temp folder and running programs with CreateProcessW and pipes.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <map>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "host/windows_host.h"
#include "testkit/faulty_file_system.h"
#include "testkit/testkit.h"

namespace testkit {
namespace fs = std::filesystem;

namespace {

// One argument as the C runtime of the child splits its command line again.
void append_quoted(std::wstring& line, const std::wstring& arg) {
  if (!line.empty()) line.push_back(L' ');
  // An empty argument needs quotes too, or it would vanish from the command line. Backslashes are
  // ordinary characters unless a quote follows, so C:\dir goes in unchanged.
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += arg;
    return;
  }
  line.push_back(L'"');
  // Backslashes are held back until the next character is known, because how many to write depends
  // on it.
  std::size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Before a quote, n backslashes become 2n + 1: the pairs read as n backslashes and the odd one
    // escapes the quote. The argument a\"b becomes "a\\\"b".
    if (c == L'"') line.append(backslashes * 2 + 1, L'\\');
    else line.append(backslashes, L'\\');
    backslashes = 0;
    line.push_back(c);
  }
  line.append(backslashes * 2, L'\\');
  line.push_back(L'"');
}

// The environment of this process with `changes` (NAME=value to set, NAME to unset), as
// the block CreateProcessW takes.
std::wstring environment_with(const std::vector<std::string>& changes) {
  std::vector<std::wstring> vars;
  if (wchar_t* block = ::GetEnvironmentStringsW()) {
    // The block is a run of NUL-terminated strings that ends with an empty one.
    for (const wchar_t* p = block; *p != L'\0'; p += wcslen(p) + 1) vars.emplace_back(p);
    ::FreeEnvironmentStringsW(block);
  }
  const auto name_of = [](const std::wstring& var) {
    const std::size_t eq = var.find(L'=', 1);  // "=C:=C:\..." entries start with '='
    return var.substr(0, eq);
  };
  // Windows ignores case in variable names, so a change to PATH also replaces Path.
  const auto same_name = [](const std::wstring& a, const std::wstring& b) {
    return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
  };
  for (const std::string& change : changes) {
    const std::wstring w = host::windows::wide_from_utf8(change);
    const std::wstring name = w.substr(0, w.find(L'='));
    // The old entry goes in either case: setting then adds the new text without leaving a
    // duplicate, and unsetting is done. A later change to the same name wins.
    std::erase_if(vars, [&](const std::wstring& v) { return same_name(name_of(v), name); });
    if (w.find(L'=') != std::wstring::npos) vars.push_back(w);
  }
  std::wstring block;
  for (const std::wstring& v : vars) block += v + L'\0';
  block.push_back(L'\0');
  return block;
}

// Reads until the last write handle of the pipe is closed, when ReadFile fails. If this process
// kept a write handle of its own, the loop would not end.
std::string drain(HANDLE h) {
  std::string out;
  char buffer[65536];
  DWORD got = 0;
  while (::ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0) out.append(buffer, got);
  return out;
}

}  // namespace

TempDir::TempDir() {
  wchar_t temp[MAX_PATH + 1];
  const DWORD n = ::GetTempPathW(MAX_PATH + 1, temp);
  if (n == 0 || n > MAX_PATH) throw std::runtime_error("no temporary folder");
  // Process id and counter make the name. A folder left by an earlier process with the same id
  // gives ERROR_ALREADY_EXISTS, and the next number is tried; other errors end the search at once.
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const std::wstring name = std::wstring(temp) + L"vmtest." + std::to_wstring(::GetCurrentProcessId()) + L"." +
                              std::to_wstring(++counter);
    if (::CreateDirectoryW(name.c_str(), nullptr)) {
      path_ = host::windows::utf8_from_wide(name);
      return;
    }
    if (::GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir() {
  std::error_code ec;
  // Read-only files left by a test must not stop the clean-up.
  for (auto it = fs::recursive_directory_iterator(fs::u8path(path_), ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    ::SetFileAttributesW(it->path().c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  fs::remove_all(fs::u8path(path_), ec);
}

std::string TempDir::operator/(std::string_view name) const { return path_ + "\\" + std::string(name); }

EnvironmentGuard::EnvironmentGuard(std::string name, const std::string& value) : name_(std::move(name)) {
  if (const char* before = std::getenv(name_.c_str())) before_ = before;
  ::_putenv_s(name_.c_str(), value.c_str());
}

// An empty value removes the variable, as the C runtime of Windows has it.
EnvironmentGuard::~EnvironmentGuard() { ::_putenv_s(name_.c_str(), before_ ? before_->c_str() : ""); }

bool exists(const std::string& path) { return ::GetFileAttributesW(host::windows::wide_from_utf8(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

// Windows has no user to drop to from here; a test that needs one is a POSIX test.
bool running_as_root() { return false; }

// Runs in this process, with no child: whatever `body` changes or ends, it changes or ends for the
// test too.
int run_unprivileged(int (*body)(void*), void* context) { return body(context); }

RunResult run_program(const std::string& program, const std::vector<std::string>& args, const RunOptions& options) {
  std::wstring exe = host::windows::wide_from_utf8(program);
  std::replace(exe.begin(), exe.end(), L'/', L'\\');
  std::wstring command_line;
  append_quoted(command_line, exe);
  for (const std::string& a : args) append_quoted(command_line, host::windows::wide_from_utf8(a));

  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE in_read, in_write, out_read, out_write, err_read, err_write;
  if (!::CreatePipe(&in_read, &in_write, &inherit, 0) || !::CreatePipe(&out_read, &out_write, &inherit, 0) ||
      !::CreatePipe(&err_read, &err_write, &inherit, 0)) {
    throw std::runtime_error("CreatePipe failed");
  }
  // The pipes were made inheritable for the child's ends; this takes our ends out again. A child
  // holding its own copy of in_write would not see end of input.
  for (HANDLE ours : {in_write, out_read, err_read}) ::SetHandleInformation(ours, HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in_read;
  startup.hStdOutput = out_write;
  startup.hStdError = err_write;
  std::wstring environment = environment_with(options.env);
  const std::wstring cwd = host::windows::wide_from_utf8(options.cwd);
  PROCESS_INFORMATION process{};
  // No console: the program sees what a nightly job sees.
  const BOOL started = ::CreateProcessW(exe.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                                        DETACHED_PROCESS | CREATE_UNICODE_ENVIRONMENT, environment.data(),
                                        cwd.empty() ? nullptr : cwd.c_str(), &startup, &process);
  // The child has its own copies. Kept open here, out_write and err_write would stop the readers
  // from reaching the end.
  for (HANDLE theirs : {in_read, out_write, err_write}) ::CloseHandle(theirs);
  RunResult result;
  // Returned as 127 with a note in `err`, before any thread is started that would need joining.
  if (!started) {
    for (HANDLE ours : {in_write, out_read, err_read}) ::CloseHandle(ours);
    result.exit_code = 127;
    result.err = "[testkit: cannot start " + program + "]\n";
    return result;
  }
  ::CloseHandle(process.hThread);

  // Pipes hold a limited amount, so feeding and reading both outputs must go on at the same time;
  // one after the other, program and test could block on each other. The threads use locals by
  // reference and are joined before those go away.
  std::thread feeder([&] {
    std::string_view rest = options.stdin_data;
    while (!rest.empty()) {
      DWORD done = 0;
      if (!::WriteFile(in_write, rest.data(), static_cast<DWORD>(rest.size()), &done, nullptr) || done == 0) break;
      rest.remove_prefix(done);
    }
    ::CloseHandle(in_write);
  });
  std::thread err_reader([&] { result.err = drain(err_read); });
  std::string out;
  std::thread out_reader([&] { out = drain(out_read); });

  bool killed = false;
  // TerminateProcess only starts the ending, so a second wait follows before the exit code is read
  // and the pipes are expected to close.
  if (::WaitForSingleObject(process.hProcess, static_cast<DWORD>(options.timeout_seconds) * 1000) != WAIT_OBJECT_0) {
    ::TerminateProcess(process.hProcess, 137);
    ::WaitForSingleObject(process.hProcess, INFINITE);
    killed = true;
  }
  // The strings are complete only after these joins, and the read handles must stay open until
  // then.
  feeder.join();
  out_reader.join();
  err_reader.join();
  for (HANDLE ours : {out_read, err_read}) ::CloseHandle(ours);
  result.out = std::move(out);
  DWORD code = 0;
  ::GetExitCodeProcess(process.hProcess, &code);
  ::CloseHandle(process.hProcess);
  // exit_code stays -1 and signal is 9, the same result as the POSIX run_program gives after
  // SIGKILL.
  if (killed) {
    result.signal = 9;
    result.err += "\n[testkit: killed after the timeout]\n";
  } else {
    result.exit_code = static_cast<int>(code);
  }
  return result;
}

// Programs started in the background: the process handle is kept by its id until the wait,
// so the id cannot be taken by another process meanwhile.
namespace {
std::map<int, HANDLE>& started_processes() {
  static std::map<int, HANDLE> processes;
  return processes;
}
}  // namespace

Started start_program(const std::string& program, const std::vector<std::string>& args, const std::string& cwd) {
  std::wstring exe = host::windows::wide_from_utf8(program);
  std::replace(exe.begin(), exe.end(), L'/', L'\\');
  std::wstring command_line;
  append_quoted(command_line, exe);
  for (const std::string& a : args) append_quoted(command_line, host::windows::wide_from_utf8(a));
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE in_read, in_write;
  if (!::CreatePipe(&in_read, &in_write, &inherit, 0)) throw std::runtime_error("CreatePipe failed");
  ::SetHandleInformation(in_write, HANDLE_FLAG_INHERIT, 0);
  // One inheritable handle serves as both outputs, so what the program prints is discarded.
  const HANDLE nul = ::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                                   nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in_read;
  startup.hStdOutput = nul;
  startup.hStdError = nul;
  const std::wstring folder = host::windows::wide_from_utf8(cwd);
  PROCESS_INFORMATION process{};
  // The null environment gives the child this process's own, so variables set by an
  // EnvironmentGuard reach it.
  const BOOL started = ::CreateProcessW(exe.c_str(), command_line.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS,
                                        nullptr, folder.empty() ? nullptr : folder.c_str(), &startup, &process);
  ::CloseHandle(in_read);
  ::CloseHandle(nul);
  if (!started) {
    ::CloseHandle(in_write);
    throw std::runtime_error("cannot start " + program);
  }
  ::CloseHandle(process.hThread);
  const int pid = static_cast<int>(process.dwProcessId);
  // The map now owns the process handle; wait_program closes it and removes the entry.
  started_processes()[pid] = process.hProcess;
  // The descriptor takes over in_write, so it is closed with _close and the handle is not closed
  // separately.
  return {pid, ::_open_osfhandle(reinterpret_cast<intptr_t>(in_write), _O_BINARY)};
}

void feed(const Started& started, std::string_view bytes) {
  const HANDLE h = reinterpret_cast<HANDLE>(::_get_osfhandle(started.input));
  while (!bytes.empty()) {
    DWORD done = 0;
    if (!::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) || done == 0) return;
    bytes.remove_prefix(done);
  }
}

int wait_program(Started& started) {
  // Closing the input first lets a program that reads to its end finish, as the wait below has no
  // time limit.
  if (started.input >= 0) ::_close(started.input);
  started.input = -1;
  const auto found = started_processes().find(started.pid);
  // No entry means an unknown id or a program already waited for.
  if (found == started_processes().end()) return -1;
  ::WaitForSingleObject(found->second, INFINITE);
  DWORD code = 0;
  ::GetExitCodeProcess(found->second, &code);
  ::CloseHandle(found->second);
  started_processes().erase(found);
  return static_cast<int>(code);
}

int wait_program(Started& started, int seconds) {
  if (started.input >= 0) ::_close(started.input);
  started.input = -1;
  const auto found = started_processes().find(started.pid);
  if (found == started_processes().end()) return -1;
  if (::WaitForSingleObject(found->second, static_cast<DWORD>(seconds) * 1000) != WAIT_OBJECT_0) {
    ::TerminateProcess(found->second, 1);
    ::WaitForSingleObject(found->second, INFINITE);
    ::CloseHandle(found->second);
    started_processes().erase(found);
    return -1;
  }
  // The process has ended, so this wait returns at once; started.input is already -1 and is not
  // closed twice.
  return wait_program(started);
}

}  // namespace testkit

namespace testkit {

int io_error() { return ERROR_GEN_FAILURE; }

// Windows' own reasons follow the machine's language; the programs tell the DOS number's.
std::string io_error_reason() { return "input/output error"; }

// Windows lists no lock's waiters.
int waiting_for_lock(const std::string&) { return -1; }

}  // namespace testkit
