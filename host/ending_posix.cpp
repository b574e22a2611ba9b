#include "host/ending.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>

#include "host/ending_host.h"
#include "host/posix_host.h"

namespace host {

namespace {

// The signals that end a program from outside and that a program handles itself.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
// Every other signal whose default action ends the program: a timeout (SIGALRM), a CPU
// limit under cron (SIGXCPU), a profiler's or a script's signals. Each must still take
// the half-written output with it, but only where it is at its default: a handler put
// there by someone else (a profiler's SIGPROF, a fuzzer's SIGALRM) stays theirs. SIGPIPE
// and SIGXFSZ are ignored by the programs (a failed write says more); SIGKILL cannot be
// caught.
constexpr int kDefaultEndingSignals[] = {SIGALRM, SIGUSR1, SIGUSR2, SIGPIPE, SIGXCPU, SIGXFSZ,
                                         SIGVTALRM, SIGPROF, SIGPOLL, SIGSYS,  SIGTRAP,
#ifdef SIGPWR
                                         SIGPWR,
#endif
#ifdef SIGSTKFLT
                                         SIGSTKFLT,
#endif
};
// Faults of the program itself; after the actions the signal's default action gives the
// core dump.
constexpr int kCrashSignals[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};

// Every other ending signal is held back while the handler runs (see `install`): a
// second signal, such as the one that timeout(1) and service managers send to the whole
// process group right after the one to the program, must not end it half-way through the
// actions, before the new file is removed.
void on_ending_signal(int signal_number) {
  run_ending_actions();
  const int code = interrupt_exit_code();
  if (signal_number == SIGINT && code >= 0) ::_exit(code);
  // Then the signal's own way, so a parent's wait sees the signal (and a crash dumps its
  // core): its default action, delivered as soon as it is let through.
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  ::sigaction(signal_number, &default_action, nullptr);
  ::raise(signal_number);
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, signal_number);
  ::sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
  ::_exit(128 + signal_number);  // a signal whose default action is to go on: none here
}

// Takes `signal_number` over, unless it is ignored, or (`only_default`) has a handler;
// true when it did.
bool install(int signal_number, bool only_default, const sigset_t& held) {
  struct sigaction previous {};
  if (::sigaction(signal_number, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) return false;
  if (only_default && ((previous.sa_flags & SA_SIGINFO) != 0 || previous.sa_handler != SIG_DFL)) return false;
  struct sigaction action {};
  action.sa_handler = on_ending_signal;
  action.sa_mask = held;
  action.sa_flags = 0;
  return ::sigaction(signal_number, &action, nullptr) == 0;
}

// Once the handlers are installed, the signals that end the program are those taken over:
// one left to a handler of someone else's (a fuzzer's SIGALRM, a profiler's SIGPROF) or
// ignored ends nothing, and is not held back as if it would.
sigset_t g_taken;
std::atomic<bool> g_taken_known{false};

template <class Each>
void for_each_default_ending_signal(Each each) {
  for (const int s : kDefaultEndingSignals) each(s);
  // The real-time signals end a program by default too, where the host has them (Linux
  // and most others; they are an option of POSIX).
#ifdef SIGRTMIN
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) each(s);
#endif
}

}  // namespace

void install_ending_handlers() {
  sigset_t held = posix::ending_signals();
  for (const int s : kCrashSignals) sigaddset(&held, s);
  sigset_t taken;
  sigemptyset(&taken);
  for (const int s : kEndingSignals) {
    if (install(s, false, held)) sigaddset(&taken, s);
  }
  for (const int s : kCrashSignals) install(s, false, held);
  for_each_default_ending_signal([&](int s) {
    if (install(s, true, held)) sigaddset(&taken, s);
  });
  g_taken = taken;
  g_taken_known.store(true);
}

namespace posix {

sigset_t ending_signals() {
  if (g_taken_known.load()) return g_taken;
  sigset_t set;
  sigemptyset(&set);
  for (const int s : kEndingSignals) sigaddset(&set, s);
  for_each_default_ending_signal([&set](int s) { sigaddset(&set, s); });
  return set;
}

}  // namespace posix

void raise_quit() { ::raise(SIGQUIT); }

void keep_signals_from_this_thread() {
  sigset_t outside;
  ::sigfillset(&outside);
  for (const int crash : kCrashSignals) ::sigdelset(&outside, crash);
  ::pthread_sigmask(SIG_BLOCK, &outside, nullptr);
}

}  // namespace host
