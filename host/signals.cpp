#include "host/signals.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdint>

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

void on_divide(int) {
    // Synchronous: the faulting instruction would run again on return, so
    // the handler ends the program through the fatal-message path.
    if (divide_handler) divide_handler();
    _exit(3);
}

bool is_stack_overflow(const void* fault) {
    const auto at = reinterpret_cast<std::uintptr_t>(fault);
    if (stack_limit == 0 || at >= stack_top) return false;
    const std::uintptr_t depth = stack_top - at;
    return depth + stack_slack >= stack_limit && depth <= stack_limit + stack_slack;
}

void on_segv(int sig, siginfo_t* info, void*) {
    if (overflow_handler && is_stack_overflow(info->si_addr)) overflow_handler();
    // Any other fault ends the program as it would have without us.
    signal(sig, SIG_DFL);
    raise(sig);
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

void install(int sig, void (*fn)(int)) {
    struct sigaction sa {};
    sa.sa_handler = fn;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(sig, &sa, nullptr);
}

}  // namespace

void install_signal_handlers(void (*divide_error)(), void (*stack_overflow)()) {
    if (wake_pipe[0] < 0 && pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        wake_pipe[0] = wake_pipe[1] = -1;
    }
    divide_handler = divide_error;
    install(SIGINT, on_break);
    install(SIGTERM, on_terminate);
    install(SIGHUP, on_terminate);
    struct sigaction sa {};
    sa.sa_handler = on_divide;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_NODEFER;
    sigaction(SIGFPE, &sa, nullptr);

    const char top_marker = 0;
    record_stack(&top_marker);
    overflow_handler = stack_overflow;
    struct sigaction segv {};
    segv.sa_sigaction = on_segv;
    sigemptyset(&segv.sa_mask);
    segv.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigaction(SIGSEGV, &segv, nullptr);
}

bool take_break_signal() {
    return break_pending.exchange(false);
}

int termination_signal() {
    return termination.load();
}

int wakeup_fd() {
    return wake_pipe[0];
}

void drain_wakeup() {
    char buf[64];
    while (wake_pipe[0] >= 0 && read(wake_pipe[0], buf, sizeof buf) > 0) {
    }
}

void post_break() {
    on_break(SIGINT);
}

}  // namespace host
