// A tiny program over the start-up module, for tests that need real
// processes: the first argument picks what it does.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <mutex>

#include "sys/startup.h"

using namespace sys;

namespace {

void print_a() {
    std::fputs("exit step A\n", stdout);
}
void print_b() {
    std::fputs("exit step B\n", stdout);
}
void start_a() {
    std::fputs("start step A\n", stdout);
}
void start_b() {
    std::fputs("start step B\n", stdout);
}
// Stands for a lock of the allocator or stdio that the stack ran out under.
std::mutex held_lock;
void take_held_lock() {
    const std::lock_guard<std::mutex> guard(held_lock);
    std::fputs("exit step took the lock\n", stdout);
}
void second_fatal() {
    fatal_exit("second\n");
}

// The sanitizer would report these faults itself; the tests want the traps.
__attribute__((no_sanitize_undefined)) int divide(int a, int b) {
    return a / b;
}
__attribute__((no_sanitize_undefined)) int load(const volatile int* at) {
    return *at;
}

// Recurses until the stack runs out long before `limit`; the frame's array
// keeps the compiler from turning it into a loop.
int recurse(int depth, int limit) {
    if (depth >= limit) return 0;
    volatile char frame[512];
    frame[depth % sizeof frame] = static_cast<char>(depth);
    return recurse(depth + 1, limit) + frame[0];
}

int probe_main(int argc, char** argv, char**) {
    const char* what = argc > 1 ? argv[1] : "";
    if (!std::strcmp(what, "divide")) {
        volatile int zero = 0;
        return divide(1, zero);
    }
    if (!std::strcmp(what, "break") || !std::strcmp(what, "break-ignored")) {
        if (what[5] == '-') ignore_break();
        std::raise(SIGINT);
        break_check();
        std::fputs("after break\n", stdout);
        return 0;
    }
    if (!std::strcmp(what, "overflow")) return recurse(0, std::numeric_limits<int>::max());
    if (!std::strcmp(what, "overflow-locked")) {
        register_exit_step(take_held_lock);
        const std::lock_guard<std::mutex> guard(held_lock);
        return recurse(0, std::numeric_limits<int>::max());
    }
    if (!std::strcmp(what, "fpe-sent")) return std::raise(SIGFPE);
    if (!std::strcmp(what, "segv")) return load(nullptr);
    if (!std::strcmp(what, "twice")) {
        register_exit_step(second_fatal);
        fatal_exit("first\n");
    }
    if (!std::strcmp(what, "queue")) {
        for (const char* text : {"1\n", "2\n", "3\n", "4\n", "5\n", "6\n"})
            queue_exit_message(text);
        return 4;
    }
    if (!std::strcmp(what, "wait")) {
        std::fputs("ready\n", stdout);
        std::fflush(stdout);
        for (;;) {
            break_check();
            usleep(1000);
        }
    }
    if (!std::strcmp(what, "wait-blocked")) {
        // A read that never gets data: only a signal that interrupts it,
        // instead of letting it restart, gets the program to its check.
        int never[2];
        if (pipe(never) != 0) return 1;
        std::fputs("ready\n", stdout);
        std::fflush(stdout);
        for (;;) {
            char byte = 0;
            static_cast<void>(read(never[0], &byte, 1));  // ends only by a signal
            termination_check();
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv, char** envp) {
    register_startup_step(start_a);
    register_startup_step(start_b);
    register_exit_step(print_a);
    register_exit_step(print_b);
    run_program(program_info{"Probe Title"}, probe_main, argc, argv, envp);
}
