#include "host/ending.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace host {

namespace {

constexpr int kMaxActions = 8;

// Read by the handlers, so every slot is an atomic that a signal at any instant finds
// either empty or holding a whole pointer.
std::atomic<EndingAction> g_actions[kMaxActions];
std::atomic<int> g_interrupt_exit_code{-1};
std::atomic<bool> g_running{false};
bool g_installed = false;

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kCrashSignals[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};

void run_actions() {
  // A second signal during the actions must not run them again half-way.
  if (g_running.exchange(true)) return;
  for (int i = kMaxActions - 1; i >= 0; --i) {
    if (const EndingAction action = g_actions[i].load()) action();
  }
}

void on_ending_signal(int signal_number) {
  run_actions();
  const int code = g_interrupt_exit_code.load();
  if (signal_number == SIGINT && code >= 0) ::_exit(code);
  // Installed with SA_RESETHAND | SA_NODEFER: this ends the program the signal's own way.
  ::raise(signal_number);
}

void on_crash_signal(int signal_number) {
  run_actions();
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

void install_handlers() {
  if (g_installed) return;
  g_installed = true;
  for (const int s : kEndingSignals) install(s, on_ending_signal);
  for (const int s : kCrashSignals) install(s, on_crash_signal);
}

}  // namespace

void add_ending_action(EndingAction action) {
  install_handlers();
  for (auto& slot : g_actions) {
    if (slot.load() == action) return;
  }
  for (auto& slot : g_actions) {
    EndingAction empty = nullptr;
    if (slot.compare_exchange_strong(empty, action)) return;
  }
}

void remove_ending_action(EndingAction action) {
  for (auto& slot : g_actions) {
    EndingAction expected = action;
    slot.compare_exchange_strong(expected, nullptr);
  }
}

void set_interrupt_exit_code(int code) {
  g_interrupt_exit_code.store(code);
  install_handlers();
}

int interrupt_exit_code() { return g_interrupt_exit_code.load(); }

void end_with_exit_code(int exit_code) {
  run_actions();
  ::_exit(exit_code);
}

void end_by_interrupt() {
  run_actions();
  const int code = g_interrupt_exit_code.load();
  if (code >= 0) ::_exit(code);
  ::signal(SIGINT, SIG_DFL);
  ::raise(SIGINT);
  ::_exit(128 + SIGINT);
}

}  // namespace host
