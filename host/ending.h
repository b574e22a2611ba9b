// The ways out of a program that skip its destructors: a signal that ends it, a crash, and
// an interrupt that ends it with an exit code of its own. What must still happen then
// (putting the terminal back, removing a half-written output) is registered here.
#pragma once

namespace host {

/// Something to do on a way out that skips destructors. It runs inside a signal handler,
/// so it may only do what is async-signal-safe (write, unlink, tcsetattr, ...).
using EndingAction = void (*)();

/// Registers `action`, once; the actions registered last run first. From the first
/// registration on, every signal whose default action ends the program (SIGINT, SIGTERM,
/// SIGHUP, SIGQUIT, SIGALRM, SIGXCPU, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, the real-time
/// signals, ...) runs the actions and then ends the program the signal's own way (SIGINT
/// with the interrupt exit code when one is set), and SIGABRT, SIGSEGV, SIGBUS, SIGFPE and
/// SIGILL run them before the signal's own action, so a core dump still happens. A signal
/// that was ignored stays ignored; so does a handler of someone else's (a profiler's, a
/// fuzzer's) on any but SIGINT, SIGTERM, SIGHUP, SIGQUIT and the crashes. On Windows:
/// Ctrl-C, Ctrl-Break, closing the console, logging off, shutting down, and a crash.
void add_ending_action(EndingAction action);

/// Unregisters `action`; the signals keep their handlers, which then have less to do.
void remove_ending_action(EndingAction action);

/// Makes an interrupt from the keyboard (SIGINT, Ctrl-C) end the program with `code` after
/// the actions, instead of the signal's default action; a negative code gives the signal
/// its own way back. Installs the handlers as `add_ending_action` does.
void set_interrupt_exit_code(int code);

/// The code set by `set_interrupt_exit_code`, negative when none is.
int interrupt_exit_code();

/// Keeps the signals that come from outside away from the calling thread, a helper
/// thread's first step: they reach the main thread, whose handlers and held-back signals
/// (a copy that must not be cut off half-way) expect them there. A crash of the helper
/// itself still runs the actions.
void keep_signals_from_this_thread();

/// Ends the program as SIGQUIT does (the actions, then the signal's own action and its core
/// dump) where the host has that signal and it is not ignored; returns otherwise.
void raise_quit();

}  // namespace host
