#pragma once
// The program a tmux test runs in its pane, ended for certain at tear-down:
// closing the session only hangs it up, and a sanitizer build's exit-time
// leak check can hang in a sandbox that refuses it ptrace, leaving a
// process that spins for ever.

#include <string>

// Sends SIGKILL to the process whose ID `pid_file` holds, if it still runs.
void end_pane_program(const std::string& pid_file);
