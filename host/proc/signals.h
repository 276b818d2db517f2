#pragma once
// POSIX signals as the programs see them: SIGINT stands for Ctrl-Break and
// only sets a flag; SIGTERM and SIGHUP ask for the program to end through its
// exit steps, and interrupt a blocking call instead of letting it restart;
// SIGFPE (integer division by zero) and a SIGSEGV that is a stack overflow
// call handlers that never return (the latter on a stack of its own). Once a
// terminal front end has prepared its reset, every other signal that ends a
// program gives the terminal back first and then ends it as it would have
// ended without us. Waits in the host layer poll
// wakeup_fd() so a signal ends them.

#include <string_view>

namespace host {

// Call from near the top of the main stack: the overflow check measures the
// stack from there.
void install_signal_handlers(void (*divide_error)(), void (*stack_overflow)());

// True once since the last call when Ctrl-Break (SIGINT) arrived.
bool take_break_signal();
// The number of the terminating signal received (SIGTERM, SIGHUP), else 0.
int termination_signal();
// True once SIGTERM or SIGHUP has arrived: a blocking wait (a lock retried
// after EINTR, a pause) gives up so the program can end through its exit
// steps.
bool termination_pending();
// Readable while a signal is pending; include it in poll() sets.
int wakeup_fd();
// Empties the wakeup pipe (after the flags were read).
void drain_wakeup();
// A change of the terminal's size (SIGWINCH) ends the waits, so the screen
// is drawn again for the new size.
void wake_on_resize();
// Sets the Ctrl-Break flag as SIGINT does (the terminal's Ctrl-Break key).
void post_break();

// The terminal front end leaves here what gives the terminal back: first,
// before it changes anything, the settings of `in_fd`; then, once it has the
// terminal, `bytes` to write to `out_fd` (leave the alternate screen, show
// the cursor, keypad and attributes off). At most 255 bytes are kept.
void keep_terminal_settings(int in_fd);
void prepare_terminal_reset(int out_fd, std::string_view bytes);
// The terminal was given back the ordinary way; nothing is left to reset.
void cancel_terminal_reset();
// Writes the prepared bytes and restores the settings, once. Uses only
// async-signal-safe calls (write, tcsetattr), so signal handlers and the
// fatal paths may call it whatever the program was doing.
void reset_terminal_now();

}  // namespace host
