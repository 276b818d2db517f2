#pragma once
// The command line of zepadm: the subcommands, their options and what they
// print. Exit codes: 0 done (check: no fault), 1 refused or faults found,
// 2 a command line that names no subcommand or misses an argument.

namespace adm {

inline constexpr int exit_done = 0;
inline constexpr int exit_refused = 1;
inline constexpr int exit_usage = 2;

int run_command_line(int argc, char** argv);

}  // namespace adm
