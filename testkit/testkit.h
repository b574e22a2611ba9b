// What the tests share: temporary folders, whole-file reads and writes, BBS record
// encoders, and running a built program the way a sysop or a nightly job would.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>


namespace testkit {

/// Makes `folder` the current folder while it lives, and then the one before.
class CurrentFolder {
 public:
  explicit CurrentFolder(const std::string& folder);
  ~CurrentFolder();
  CurrentFolder(const CurrentFolder&) = delete;
  CurrentFolder& operator=(const CurrentFolder&) = delete;

 private:
  std::string before_;
};

/// Gives the environment variable `name` the value `value` while it lives, and then its
/// value before (or none).
class EnvironmentGuard {
 public:
  EnvironmentGuard(std::string name, const std::string& value);
  ~EnvironmentGuard();
  EnvironmentGuard(const EnvironmentGuard&) = delete;
  EnvironmentGuard& operator=(const EnvironmentGuard&) = delete;

 private:
  std::string name_;
  std::optional<std::string> before_;
};

/// A fresh folder under /tmp that everyone may read and enter (so a program run as an
/// unprivileged user can reach it), removed with all it holds when it goes out of scope.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  /// path() + "/" + name
  std::string operator/(std::string_view name) const;

 private:
  std::string path_;
};

/// Writes `bytes` to `path`, creating the folders on the way. Paths are UTF-8 (a test's
/// name of a file with letters outside ASCII), also on Windows.
void write_file(const std::string& path, std::string_view bytes);
/// The whole file, or std::nullopt when it cannot be read.
std::optional<std::string> read_file(const std::string& path);
bool exists(const std::string& path);
/// The names in `folder`, sorted: what a run leaves behind.
std::vector<std::string> names_in(const std::string& folder);

/// The names of the new files that the programs write beside an output named
/// `name_start...` while they run (".<name_start>...partial") in `folder`, in byte order:
/// one left behind after a run is a stray file.
std::vector<std::string> new_files(const std::string& folder, std::string_view name_start);

// Record encoders: one valid record of each kind, with junk in every byte that the programs
// must not read, so a decoder that looks at them shows it.
std::string area_record(std::string_view area_name, std::string_view dir_name);
std::string file_record(std::string_view file_name, std::string_view description, std::uint32_t size,
                        std::uint32_t extended_index = 0xFFFFFFFF);
std::string extended_record(const std::vector<std::string>& lines);

/// The data files of the sample BBS in examples/BBS/DATA, which examples/sample_bbs.txt
/// describes.
inline constexpr std::string_view kSampleDataFiles[] = {"FBASES.DAT", "EXTENDED.DAT", "GAMES.DIR", "UTILS.DIR",
                                                        "NEWUP.DIR"};

/// A BBS data folder built from a readable description, one statement per line:
///   area <DIRNAME> <area name...>       a new area record and its .DIR file
///   empty-area <DIRNAME> <area name...> an area whose .DIR file has no record at all
///   file <NAME> <size> <description...> a file of the last area
///   ext <text...>                       an extended description line of the last file
/// Lines starting with '#' and blank lines are ignored. The files are written upper case:
/// FBASES.DAT, EXTENDED.DAT and one <DIRNAME>.DIR per area whose record 0 is the BBS's
/// own header record.
void write_bbs(const std::string& folder, std::string_view description);

struct RunResult {
  int exit_code = -1;    // exit status, or -1 when the program was killed by a signal
  int signal = 0;        // the signal that ended it, else 0
  std::string out;       // everything written to standard output
  std::string err;       // everything written to standard error
};

struct RunOptions {
  std::string cwd;                      // empty: the test's own
  std::string stdin_data;               // fed to standard input, then end of input
  std::vector<std::string> env;         // NAME=value to set, a bare NAME to unset
  bool unprivileged = false;            // run as "nobody" when the test runs as root
  int timeout_seconds = 60;             // killed after this long
};

/// Runs `program` with `args` and waits for it. When `unprivileged` is set and the test runs
/// as root, the program is copied into a temporary folder and run as the user nobody, so
/// permission bits bind it the way they bind a sysop.
RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const RunOptions& options = {});

/// True when the test process is root, so permission tests must drop privileges.
bool running_as_root();

/// Runs `body` in a child process as the user nobody (when root) and returns its exit code.
int run_unprivileged(int (*body)(void*), void* context);

}  // namespace testkit

namespace testkit {

/// A program started in the background, for tests that act on it while it runs: its
/// standard input stays open for `feed` until `close_input`, its output goes to /dev/null.
struct Started {
  int pid = -1;
  int input = -1;
};
Started start_program(const std::string& program, const std::vector<std::string>& args, const std::string& cwd);
void feed(const Started& started, std::string_view bytes);
/// Waits for the program's end: its exit code, or 128 + the signal that ended it.
int wait_program(Started& started);
/// The same for at most `seconds`; a program still running then is killed, and -1.
int wait_program(Started& started, int seconds);

/// How many wait for a lock on the file at `path`, as the kernel lists its waiters
/// (/proc/locks, "->"): a run seen waiting, not merely not done yet. -1 where it cannot
/// be told.
int waiting_for_lock(const std::string& path);
/// Looks every 10 ms, for at most `timeout_ms`, until at least `at_least` wait for the lock
/// on `path`: the count last seen.
int wait_for_lock_waiters(const std::string& path, int at_least, int timeout_ms);

}  // namespace testkit
