#pragma once
// Shell helpers of the tmux tests, and the program a tmux test runs in its
// pane ended for certain at tear-down: closing the session only hangs it up,
// and a sanitizer build's exit-time leak check can hang in a sandbox that
// refuses it ptrace, leaving a process that spins for ever.

#include <string>

// What a shell command prints on standard output.
std::string run_output(const std::string& command);
// `s` as one word for the shell, in single quotes.
std::string shell_quoted(const std::string& s);

// Sends SIGKILL to the process whose ID `pid_file` holds, if it still runs.
void end_pane_program(const std::string& pid_file);
