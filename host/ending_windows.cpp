// The ways out that skip destructors, on Windows: Ctrl-C and Ctrl-Break (which Windows
// hands to a handler on a thread of its own), closing the console window, logging off,
// and a crash.
#include <signal.h>

#include "host/ending.h"
#include "host/ending_host.h"
#include "host/windows_host.h"

namespace host {

namespace {

// How Windows ends a program on Ctrl-C when the program has no say: STATUS_CONTROL_C_EXIT.
constexpr UINT kControlCExit = 0xC000013A;

// Ends the program as an interrupt from the keyboard does: the actions, then the interrupt
// exit code when one is set, else as Windows ends a program on Ctrl-C.
[[noreturn]] void end_by_interrupt() {
  run_ending_actions();
  const int code = interrupt_exit_code();
  // At once, from whichever thread: the main thread may hold locks of the C runtime that
  // an orderly exit would wait for.
  ::TerminateProcess(::GetCurrentProcess(), code >= 0 ? static_cast<UINT>(code) : kControlCExit);
  for (;;) ::Sleep(INFINITE);
}

BOOL WINAPI on_console_event(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      end_by_interrupt();
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      run_ending_actions();
      return FALSE;  // Windows' own handler ends the program
    default:
      return FALSE;
  }
}

LONG WINAPI on_crash(EXCEPTION_POINTERS*) {
  run_ending_actions();
  return EXCEPTION_CONTINUE_SEARCH;  // the crash goes on as it would have
}

void on_abort(int) { run_ending_actions(); }  // abort() ends the program when this returns

}  // namespace

void install_ending_handlers() {
  ::SetConsoleCtrlHandler(on_console_event, TRUE);
  ::SetUnhandledExceptionFilter(on_crash);
  ::signal(SIGABRT, on_abort);
}

// Windows has no SIGQUIT: Ctrl-\ ends the dialogue as Ctrl-C does.
void raise_quit() {}

// Ctrl-C and the console's other events come in a thread of their own on Windows.
void keep_signals_from_this_thread() {}

}  // namespace host
