#include "host/proc/console.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>

#include "host/proc/signals.h"

namespace host {
namespace {

void (*terminal_release)() = nullptr;
// Text for the error stream written while a screen front end held the
// terminal: it would land inside the screen and go with it.
std::string held_back;

void write_error_stream(std::string_view text) {
    std::fflush(stdout);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

}  // namespace

void set_terminal_release(void (*release)()) {
    terminal_release = release;
}

void release_terminal() {
    if (auto fn = terminal_release) {
        terminal_release = nullptr;
        fn();
    }
    if (!held_back.empty()) write_error_stream(std::exchange(held_back, {}));
}

void console_write(std::string_view text) {
    if (terminal_release) {
        held_back += text;
        return;
    }
    write_error_stream(text);
}

void stdout_write(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
}

void stdout_flush() {
    std::fflush(stdout);
}

void console_wait_key() {
    // tcgetattr fails on anything but a terminal.
    termios saved{};
    if (tcgetattr(STDIN_FILENO, &saved) != 0) return;
    termios raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    // Keys typed ahead must not answer the prompt.
    tcflush(STDIN_FILENO, TCIFLUSH);
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wakeup_fd(), POLLIN, 0}};
    const nfds_t count = wakeup_fd() >= 0 ? 2 : 1;
    while (poll(fds, count, -1) > 0) {
        if (fds[0].revents) {
            // One key may be a whole escape sequence: take what has arrived.
            char buf[32];
            [[maybe_unused]] ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
            break;
        }
        if (termination_pending()) break;
        drain_wakeup();
    }
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

void console_write_now(std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = write(STDERR_FILENO, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

void end_process_now(int code) {
    _exit(code & 0xFF);
}

}  // namespace host
