#pragma once
// Program start-up and exit: the one entry of every program, the exit steps
// other modules register, the exit message queue, fatal messages with the
// program's title and "Press any key", and the polled Ctrl-Break check.

#include <cstddef>

namespace sys {

// The program's title, appended to every fatal message.
struct program_info {
    const char* application_title = "This Program";
    // False for a program nobody watches (one a logout script runs): its
    // fatal messages end without "Press any key" and wait for no key.
    bool asks_for_key = true;
};

using main_routine = int (*)(int argc, char** argv, char** envp);
using program_step = void (*)();

// Runs the start-up steps, the main routine and the program exit; returns
// never (the process ends with the main routine's result, low 8 bits).
[[noreturn]] void run_program(const program_info& info, main_routine routine, int argc, char** argv,
                              char** envp);

// Steps run at start-up (last registered first) and at exit (last registered
// first). Modules register them before run_program, from the program's main.
void register_startup_step(program_step step);
void register_exit_step(program_step step);

// Queues a line break, the message and the title, then exits with code 3.
[[noreturn]] void fatal_exit(const char* message);
// Runs the exit steps, shows the queue and ends with `code`.
[[noreturn]] void program_exit(int code);

// The five-slot queue printed at the very end; a sixth string is dropped.
void queue_exit_message(const char* text);
void show_exit_messages();

// Ctrl-Break polling: ends the program with "Break in " when Ctrl-Break was
// pressed and checks are on. Also ends the program, through the exit steps,
// once SIGTERM or SIGHUP has arrived.
void break_check();
void ignore_break();
// Ends the program through the exit steps (exit code 128 + the signal) once
// SIGTERM or SIGHUP has arrived; a no-op otherwise. break_check calls it too,
// so programs that never poll Ctrl-Break call this in their loops.
void termination_check();

}  // namespace sys
