#pragma once
// POSIX signals as the programs see them: SIGINT stands for Ctrl-Break and
// only sets a flag; SIGTERM and SIGHUP ask for the program to end through its
// exit steps; SIGFPE (integer division by zero) and a SIGSEGV that is a
// stack overflow call handlers that never return (the latter on a stack of
// its own). Waits in the host layer poll wakeup_fd() so a signal ends them.

namespace host {

// Call from near the top of the main stack: the overflow check measures the
// stack from there.
void install_signal_handlers(void (*divide_error)(), void (*stack_overflow)());

// True once since the last call when Ctrl-Break (SIGINT) arrived.
bool take_break_signal();
// The number of the terminating signal received (SIGTERM, SIGHUP), else 0.
int termination_signal();
// Readable while a signal is pending; include it in poll() sets.
int wakeup_fd();
// Empties the wakeup pipe (after the flags were read).
void drain_wakeup();
// Sets the Ctrl-Break flag as SIGINT does (the terminal's Ctrl-Break key).
void post_break();

}  // namespace host
