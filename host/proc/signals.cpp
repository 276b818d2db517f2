#include "host/proc/signals.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <utility>

namespace host {
namespace {

std::atomic<bool> break_pending{false};
std::atomic<int> termination{0};
int wake_pipe[2] = {-1, -1};
void (*divide_handler)() = nullptr;
void (*overflow_handler)() = nullptr;

// The stack overflow check: a fault about one stack limit below the top of
// the main stack is the stack running out. The slack covers the program's
// arguments and environment above the recorded top and the guard gap below.
constexpr std::uintptr_t stack_slack = 1u << 20;
std::uintptr_t stack_top = 0;
std::uintptr_t stack_limit = 0;  // 0: unlimited, no check
// Where the overflow handler runs, since the program's own stack is spent.
constexpr std::size_t handler_stack_size = 256 * 1024;
alignas(16) char handler_stack[handler_stack_size];

// What gives the terminal back, prepared while the program is well, for use
// where nothing but async-signal-safe calls may run.
struct terminal_reset {
    std::array<char, 256> bytes{};
    std::size_t length = 0;
    int out_fd = -1;
    int in_fd = -1;
    termios settings{};
    bool have_settings = false;
};
terminal_reset reset;
std::atomic<bool> reset_armed{false};

// Signals whose default action ends the program, beside those handled on
// their own (SIGINT, SIGTERM, SIGHUP, SIGFPE, SIGSEGV); the real-time
// signals are added at installation.
constexpr int ending_signals[] = {SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,  SIGUSR1,
                                  SIGUSR2, SIGPIPE, SIGALRM, SIGSTKFLT, SIGXCPU, SIGVTALRM,
                                  SIGPROF, SIGPOLL, SIGPWR,  SIGSYS};

void wake() {
    const char byte = 1;
    // A full pipe already wakes every poller; the result is not needed.
    [[maybe_unused]] ssize_t n = write(wake_pipe[1], &byte, 1);
}

void on_break(int) {
    break_pending.store(true);
    wake();
}

void on_terminate(int sig) {
    termination.store(sig);
    wake();
}

// Ends the process by `sig` with its default action, so the parent sees the
// status it would have seen without our handler (a core dump included).
// sigaction, sigprocmask, raise and _exit are async-signal-safe.
[[noreturn]] void end_by_signal(int sig) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(sig, &fallback, nullptr);
    sigset_t only{};
    sigemptyset(&only);
    sigaddset(&only, sig);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(sig);
    _exit(128 + sig);
}

void on_ending_signal(int sig) {
    reset_terminal_now();
    end_by_signal(sig);
}

void on_divide(int sig, siginfo_t* info, void*) {
    // SIGFPE sent by kill() or raised by floating point is no division.
    if (!divide_handler || (info->si_code != FPE_INTDIV && info->si_code != FPE_INTOVF))
        on_ending_signal(sig);
    // An integer division by zero traps at the dividing instruction of the
    // program's own code: the C library, its allocator and stdio, and
    // ncurses divide only by constants and by sizes they have checked,
    // never by zero, so none of them is part-way through a call (the
    // programs have one thread) and none holds a lock or half-updated data.
    // Each step of the fatal path (the program's exit steps, endwin, stdio
    // writes, the key wait, exit()) so runs as if the program had called it
    // where it divided. The handler never returns: the division would only
    // run again.
    divide_handler();
    _exit(3);
}

bool is_stack_overflow(const void* fault) {
    const auto at = reinterpret_cast<std::uintptr_t>(fault);
    if (stack_limit == 0 || at >= stack_top) return false;
    const std::uintptr_t depth = stack_top - at;
    return depth + stack_slack >= stack_limit && depth <= stack_limit + stack_slack;
}

void on_segv(int sig, siginfo_t* info, void*) {
    // si_code > 0: the kernel reports a fault, so si_addr is its address.
    if (overflow_handler && info->si_code > 0 && is_stack_overflow(info->si_addr))
        overflow_handler();
    // Any other fault ends the program as it would have without us.
    on_ending_signal(sig);
}

void record_stack(const void* top) {
    stack_top = reinterpret_cast<std::uintptr_t>(top);
    rlimit limit{};
    if (getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        stack_limit = static_cast<std::uintptr_t>(limit.rlim_cur);
    stack_t alternate{};
    alternate.ss_sp = handler_stack;
    alternate.ss_size = handler_stack_size;
    sigaltstack(&alternate, nullptr);
}

void install(int sig, void (*fn)(int), int flags) {
    struct sigaction sa {};
    sa.sa_handler = fn;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = flags;
    sigaction(sig, &sa, nullptr);
}

void install_fault(int sig, void (*fn)(int, siginfo_t*, void*), int flags) {
    struct sigaction sa {};
    sa.sa_sigaction = fn;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_SIGINFO | flags;
    sigaction(sig, &sa, nullptr);
}

// A signal ignored when the program was started (nohup, a shell's trap)
// stays ignored.
void install_ending(int sig) {
    struct sigaction sa {
    }, before{};
    sa.sa_handler = on_ending_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_ONSTACK;
    if (sigaction(sig, &sa, &before) == 0 && before.sa_handler == SIG_IGN)
        sigaction(sig, &before, nullptr);
}

}  // namespace

void install_signal_handlers(void (*divide_error)(), void (*stack_overflow)()) {
    if (wake_pipe[0] < 0 && pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        wake_pipe[0] = wake_pipe[1] = -1;
    }
    divide_handler = divide_error;
    install(SIGINT, on_break, SA_RESTART);
    // No SA_RESTART: a call blocked in the kernel returns EINTR, and the
    // caller sees termination_pending().
    install(SIGTERM, on_terminate, 0);
    install(SIGHUP, on_terminate, 0);
    install_fault(SIGFPE, on_divide, SA_NODEFER);

    const char top_marker = 0;
    record_stack(&top_marker);
    overflow_handler = stack_overflow;
    install_fault(SIGSEGV, on_segv, SA_ONSTACK | SA_NODEFER);
    // A file-size limit fails the write with EFBIG, as a full disk fails it
    // with ENOSPC, instead of ending the program half-way through a file.
    install(SIGXFSZ, SIG_IGN, 0);
}

bool take_break_signal() {
    return break_pending.exchange(false);
}

int termination_signal() {
    return termination.load();
}

bool termination_pending() {
    return termination.load() != 0;
}

int wakeup_fd() {
    return wake_pipe[0];
}

void drain_wakeup() {
    char buf[64];
    while (wake_pipe[0] >= 0 && read(wake_pipe[0], buf, sizeof buf) > 0) {
    }
}

void wake_on_resize() {
    install(
        SIGWINCH, [](int) { wake(); }, SA_RESTART);
}

void post_break() {
    on_break(SIGINT);
}

void keep_terminal_settings(int in_fd) {
    reset_armed.store(false);
    reset.in_fd = in_fd;
    reset.have_settings = tcgetattr(in_fd, &reset.settings) == 0;
}

void prepare_terminal_reset(int out_fd, std::string_view bytes) {
    // The other ending signals are caught only to give the terminal back
    // first; until there is a terminal to give back their default action
    // ends the program just as the handler would.
    static bool ending_caught = false;
    if (!std::exchange(ending_caught, true)) {
        for (int sig : ending_signals) install_ending(sig);
        for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) install_ending(sig);
    }
    reset_armed.store(false);
    reset.length = std::min(bytes.size(), reset.bytes.size());
    std::memcpy(reset.bytes.data(), bytes.data(), reset.length);
    reset.out_fd = out_fd;
    reset_armed.store(true);
}

void cancel_terminal_reset() {
    reset_armed.store(false);
}

void reset_terminal_now() {
    if (!reset_armed.exchange(false)) return;
    for (std::size_t done = 0; done < reset.length;) {
        const ssize_t n = write(reset.out_fd, reset.bytes.data() + done, reset.length - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    if (reset.have_settings) tcsetattr(reset.in_fd, TCSADRAIN, &reset.settings);
}

}  // namespace host
