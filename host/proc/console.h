#pragma once
// The console after the program's own screen has gone: the text of the exit
// messages and the final "Press any key" wait.

#include <string_view>

namespace host {

// The screen front end registers how to give the terminal back; the program
// exit calls release_terminal() before it prints its messages. Idempotent.
void set_terminal_release(void (*release)());
void release_terminal();

// Writes text to the standard error stream (LF as the line end). While a
// screen front end holds the terminal the text is kept, and written just
// after release_terminal() has given the terminal back.
void console_write(std::string_view text);
// Buffered standard output for line-oriented programs, and its flush.
void stdout_write(std::string_view text);
void stdout_flush();

// Discards keys typed ahead, then waits for one key. Without a terminal on
// standard input it returns at once, and a termination signal ends the
// wait. Uses only async-signal-safe calls (tcgetattr, tcsetattr, tcflush,
// poll, read), so the fatal paths of signal handlers may call it.
void console_wait_key();

// For the fatal paths of signal handlers, where stdio may be part-way
// through a call: writes text straight to the standard error stream, and
// ends the process at once with `code` (no exit steps, nothing flushed).
void console_write_now(std::string_view text);
[[noreturn]] void end_process_now(int code);

}  // namespace host
