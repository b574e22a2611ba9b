// The ways out that skip destructors, on Windows: Ctrl-C and Ctrl-Break (which Windows
// hands to a handler on a thread of its own), closing the console window, logging off,
// and a crash.
#include <signal.h>

#include <atomic>

#include "host/ending.h"
#include "host/windows_host.h"

namespace host {

namespace {

constexpr int kMaxActions = 8;
// How Windows ends a program on Ctrl-C when the program has no say: STATUS_CONTROL_C_EXIT.
constexpr UINT kControlCExit = 0xC000013A;

// Read by the handler thread, so every slot is an atomic that it finds either empty or
// holding a whole pointer.
std::atomic<EndingAction> g_actions[kMaxActions];
std::atomic<int> g_interrupt_exit_code{-1};
std::atomic<bool> g_running{false};
std::atomic<bool> g_installed{false};

void run_actions() {
  // A second event during the actions must not run them again half-way.
  if (g_running.exchange(true)) return;
  for (int i = kMaxActions - 1; i >= 0; --i) {
    if (const EndingAction action = g_actions[i].load()) action();
  }
}

BOOL WINAPI on_console_event(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      end_by_interrupt();
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      run_actions();
      return FALSE;  // Windows' own handler ends the program
    default:
      return FALSE;
  }
}

LONG WINAPI on_crash(EXCEPTION_POINTERS*) {
  run_actions();
  return EXCEPTION_CONTINUE_SEARCH;  // the crash goes on as it would have
}

void on_abort(int) { run_actions(); }  // abort() ends the program when this returns

void install_handlers() {
  if (g_installed.exchange(true)) return;
  ::SetConsoleCtrlHandler(on_console_event, TRUE);
  ::SetUnhandledExceptionFilter(on_crash);
  ::signal(SIGABRT, on_abort);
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
  ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(exit_code));
  for (;;) ::Sleep(INFINITE);
}

void end_by_interrupt() {
  run_actions();
  const int code = g_interrupt_exit_code.load();
  // At once, from whichever thread: the main thread may hold locks of the C runtime that
  // an orderly exit would wait for.
  ::TerminateProcess(::GetCurrentProcess(), code >= 0 ? static_cast<UINT>(code) : kControlCExit);
  for (;;) ::Sleep(INFINITE);
}

}  // namespace host
