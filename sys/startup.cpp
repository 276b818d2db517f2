#include "sys/startup.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/config/config.h"
#include "host/proc/console.h"
#include "host/proc/signals.h"
#include "sys/exit_guard.h"

namespace sys {

namespace {
bool asks_for_key = true;
}  // namespace

namespace {

// The title of the running program, for its fatal messages.
const char* application_title = program_info{}.application_title;

constexpr std::size_t max_steps = 16;
constexpr std::size_t exit_queue_slots = 5;
constexpr std::uint8_t break_pressed = 0x80;
constexpr std::uint8_t break_off = 0x40;
constexpr int fatal_exit_code = 3;

struct step_stack {
    std::array<program_step, max_steps> steps{};
    std::size_t count = 0;

    void push(program_step step) {
        if (step && count < max_steps) steps[count++] = step;
    }
    // Last registered first; each step is taken off before it runs, so a
    // fatal message raised inside a step never runs that step again.
    void run_all() {
        while (count > 0) steps[--count]();
    }
};

step_stack startup_steps;
step_stack exit_steps;
std::array<const char*, exit_queue_slots> exit_queue{};
std::uint8_t break_flags = 0;
// Holds the configuration error so the queued message stays valid.
std::string config_error;

void on_divide_error() {
    fatal_exit("Integer divide by 0 in\n");
}
// The stack may have run out anywhere, inside the allocator or stdio as
// well, which may then hold a lock or half-updated data; so only
// async-signal-safe steps run here: the terminal reset prepared by the front
// end, the messages written straight to the error stream, the key wait and
// _exit. The exit steps do not run and buffered output is lost; the kernel
// gives back the files and locks.
[[noreturn]] void on_stack_overflow() {
    host::reset_terminal_now();
    queue_exit_message("\n");
    queue_exit_message("Stack overflow in\n");
    queue_exit_message(application_title);
    for (const char* text : exit_queue)
        if (text) host::console_write_now(text);
    host::console_write_now(asks_for_key ? "\nPress any key\n" : "\n");
    if (asks_for_key) host::console_wait_key();
    host::end_process_now(fatal_exit_code);
}

}  // namespace

void register_startup_step(program_step step) {
    startup_steps.push(step);
}
void register_exit_step(program_step step) {
    exit_steps.push(step);
}

void queue_exit_message(const char* text) {
    if (!text) return;
    for (auto& slot : exit_queue) {
        if (!slot) {
            slot = text;
            return;
        }
    }
}

void show_exit_messages() {
    bool printed = false;
    for (const char* text : exit_queue) {
        if (!text) continue;
        host::console_write(text);
        printed = true;
    }
    if (!printed) return;
    if (!asks_for_key) {
        host::console_write("\n");
        return;
    }
    host::console_write("\nPress any key\n");
    host::console_wait_key();
}

void program_exit(int code) {
    settle_exit_guards();
    exit_steps.run_all();
    host::release_terminal();
    show_exit_messages();
    host::stdout_flush();
    std::exit(code & 0xFF);
}

void fatal_exit(const char* message) {
    queue_exit_message("\n");
    queue_exit_message(message);
    queue_exit_message(application_title);
    program_exit(fatal_exit_code);
}

void termination_check() {
    if (int sig = host::termination_signal()) program_exit(128 + sig);
}

void break_check() {
    termination_check();
    if (host::take_break_signal()) break_flags |= break_pressed;
    if ((break_flags & break_off) == 0 && (break_flags & break_pressed) != 0) {
        break_flags &= static_cast<std::uint8_t>(~break_pressed);
        fatal_exit("Break in ");
    }
}

void ignore_break() {
    break_flags |= break_off;
}

void run_program(const program_info& info, main_routine routine, int argc, char** argv,
                 char** envp) {
    if (info.application_title) application_title = info.application_title;
    asks_for_key = info.asks_for_key;
    host::install_signal_handlers(on_divide_error, on_stack_overflow);
    if (!host::load_network_config(config_error)) {
        config_error += '\n';
        fatal_exit(config_error.c_str());
    }
    startup_steps.run_all();
    program_exit(routine(argc, argv, envp));
}

}  // namespace sys
