#include "host/pc/terminal_bytes.h"

#include <langinfo.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <ctime>

#include "host/pc/pc.h"
#include "host/pc/terminal_keys.h"
#include "host/proc/signals.h"

namespace host {
namespace {

constexpr long ms_per_day = 86'400'000;
// A lone Esc is the Esc key once nothing has followed it for this long;
// sequences of a terminal arrive in one burst, well within it.
constexpr long escape_wait_ms = 25;
constexpr long long ms_per_tick = 55;

long long now_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

// BIOS ticks of the local time: the day count times the ticks of a day plus
// the ticks since local midnight.
std::uint64_t local_clock_ticks() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm local{};
    localtime_r(&ts.tv_sec, &local);
    const long long local_seconds = static_cast<long long>(ts.tv_sec) + local.tm_gmtoff;
    const auto day = static_cast<std::uint64_t>(local_seconds / 86'400);
    const long long ms_of_day = (local_seconds % 86'400) * 1000 + ts.tv_nsec / 1'000'000;
    const auto ticks = static_cast<std::uint64_t>(ms_of_day) * bios_ticks_per_day /
                       static_cast<std::uint64_t>(ms_per_day);
    return day * bios_ticks_per_day + ticks;
}

long ms_until_tick(std::uint32_t ticks) {
    const std::uint64_t now = local_clock_ticks();
    const std::uint64_t target = now + (ticks ? ticks : 1);
    const auto ms =
        static_cast<long long>(target * static_cast<std::uint64_t>(ms_per_day) /
                               bios_ticks_per_day) -
        static_cast<long long>(now * static_cast<std::uint64_t>(ms_per_day) / bios_ticks_per_day);
    return static_cast<long>(ms > 0 ? ms : 1);
}

}  // namespace

bool locale_is_utf8() {
    const char* codeset = nl_langinfo(CODESET);
    return codeset && std::strcmp(codeset, "UTF-8") == 0;
}

bool take_locale() {
    std::setlocale(LC_CTYPE, "");
    return locale_is_utf8();
}

std::uint64_t byte_backend::clock_ticks() {
    return local_clock_ticks();
}

void byte_backend::show_screen() {
    if (now_ms() - last_shown_ms_ < ms_per_tick) return;
    present_screen();
}

void byte_backend::present_screen() {
    last_shown_ms_ = now_ms();
    draw();
}

void byte_backend::take_input() {
    read_available();
    decode_pending();
}

void byte_backend::idle(std::uint32_t ticks) {
    present_screen();
    long timeout = ms_until_tick(ticks);
    if (!pending_.empty()) timeout = std::min(timeout, escape_wait_ms);
    pollfd fds[2] = {{in_fd_, POLLIN, 0}, {wakeup_fd(), POLLIN, 0}};
    const nfds_t count = (wakeup_fd() >= 0 ? 2 : 1);
    if (ended_) fds[0].fd = -1;
    if (poll(fds, count, static_cast<int>(timeout)) > 0 && count == 2 && fds[1].revents) {
        drain_wakeup();
    }
    // Bytes that arrived are taken now, so the next wait does not wake
    // for them again.
    take_input();
}

bool stderr_is_terminal(int out_fd) {
    struct stat err {
    }, out{};
    if (!isatty(STDERR_FILENO) || fstat(STDERR_FILENO, &err) != 0 || fstat(out_fd, &out) != 0)
        return false;
    return err.st_rdev == out.st_rdev;
}

void byte_backend::console_write(std::string_view text) {
    if (!console_on_screen()) {
        [[maybe_unused]] ssize_t n = write(STDERR_FILENO, text.data(), text.size());
        return;
    }
    for (char c : text) {
        if (c == '\n') bios_teletype('\r');
        bios_teletype(static_cast<std::uint8_t>(c));
    }
    draw();
}

void byte_backend::read_available() {
    if (ended_) return;
    for (;;) {
        pollfd fd{in_fd_, POLLIN, 0};
        if (poll(&fd, 1, 0) <= 0) return;
        char buf[256];
        const ssize_t n = read(in_fd_, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ended_ = true;
            return;
        }
        pending_.append(buf, static_cast<std::size_t>(n));
        last_byte_ms_ = now_ms();
        if (static_cast<std::size_t>(n) < sizeof buf) return;
    }
}

void byte_backend::decode_pending() {
    while (!pending_.empty()) {
        const bool more = !ended_ && now_ms() - last_byte_ms_ < escape_wait_ms;
        const decoded_key k = decode_key(pending_, more, utf8_);
        if (k.used == 0) return;  // wait for the rest of the sequence
        pending_.erase(0, k.used);
        // A key typed where its screen cannot be seen is dropped whole.
        if (!k.known || !keys_act()) continue;
        if (k.ctrl_break) post_break();
        // A full buffer drops the key, as the BIOS does.
        keyboard_type(k.word);
    }
}

}  // namespace host
