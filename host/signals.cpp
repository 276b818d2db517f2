#include "host/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>

namespace host {
namespace {

std::atomic<bool> break_pending{false};
std::atomic<int> termination{0};
int wake_pipe[2] = {-1, -1};
void (*divide_handler)() = nullptr;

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

void install(int sig, void (*fn)(int)) {
    struct sigaction sa {};
    sa.sa_handler = fn;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(sig, &sa, nullptr);
}

}  // namespace

void install_signal_handlers(void (*divide_error)()) {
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
}

bool take_break_signal() { return break_pending.exchange(false); }

int termination_signal() { return termination.load(); }

int wakeup_fd() { return wake_pipe[0]; }

void drain_wakeup() {
    char buf[64];
    while (wake_pipe[0] >= 0 && read(wake_pipe[0], buf, sizeof buf) > 0) {
    }
}

void post_break() { on_break(SIGINT); }

}  // namespace host
