#include "host/ending.h"

#include <signal.h>
#include <unistd.h>

#include "host/ending_host.h"

namespace host {

namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kCrashSignals[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};

void on_ending_signal(int signal_number) {
  run_ending_actions();
  const int code = interrupt_exit_code();
  if (signal_number == SIGINT && code >= 0) ::_exit(code);
  // Installed with SA_RESETHAND | SA_NODEFER: this ends the program the signal's own way.
  ::raise(signal_number);
}

void on_crash_signal(int signal_number) {
  run_ending_actions();
  // Back to the default action (SA_RESETHAND): the program dies of the signal, with its
  // core dump, whether the signal came from a fault or from outside.
  ::raise(signal_number);
}

void install(int signal_number, void (*handler)(int)) {
  struct sigaction previous {};
  if (::sigaction(signal_number, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = static_cast<int>(SA_RESETHAND | SA_NODEFER);
  ::sigaction(signal_number, &action, nullptr);
}

}  // namespace

void install_ending_handlers() {
  for (const int s : kEndingSignals) install(s, on_ending_signal);
  for (const int s : kCrashSignals) install(s, on_crash_signal);
}

void raise_quit() { ::raise(SIGQUIT); }

}  // namespace host
