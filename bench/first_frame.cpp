// Time from exec to the first full frame of interactive programs, side by
// side in one run: each command starts on a fresh 80 x 25 pseudo-terminal,
// and its first frame is complete with the last byte it writes before it
// falls quiet to wait for a key. Prints the median of each command and its
// ratio to the first one.
//
//   first_frame RUNS QUIET_MS -- CMD1 ARGS... -- CMD2 ARGS... [-- ...]

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

double now_us() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

struct frame_run {
    double micros = -1;  // exec to the last byte of the first frame
    std::size_t bytes = 0;
};

// Runs `argv` on a new pseudo-terminal until it has been quiet for
// `quiet_ms`, then ends it.
frame_run run_once(const std::vector<char*>& argv, int quiet_ms) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int master = -1;
    const double start = now_us();
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) return {};
    if (pid == 0) {
        execvp(argv[0], argv.data());
        _exit(127);
    }
    frame_run run;
    double last = start;
    char buf[65536];
    for (;;) {
        pollfd fd{master, POLLIN, 0};
        if (poll(&fd, 1, quiet_ms) <= 0) break;
        const ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) break;
        last = now_us();
        run.bytes += static_cast<std::size_t>(n);
    }
    if (run.bytes > 0) run.micros = last - start;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(master);
    return run;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5 || std::strcmp(argv[3], "--") != 0) {
        std::fputs("usage: first_frame RUNS QUIET_MS -- CMD ARGS... [-- CMD ARGS...]\n", stderr);
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    const int quiet_ms = std::atoi(argv[2]);
    std::vector<std::vector<char*>> commands;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) {
            commands.emplace_back();
            continue;
        }
        commands.back().push_back(argv[i]);
    }
    for (auto& command : commands) command.push_back(nullptr);
    std::vector<std::vector<double>> times(commands.size());
    std::vector<std::size_t> bytes(commands.size());
    // Interleaved, so that a change in the machine's load touches all alike.
    for (int r = 0; r < runs; ++r) {
        for (std::size_t c = 0; c < commands.size(); ++c) {
            const frame_run run = run_once(commands[c], quiet_ms);
            if (run.micros < 0) {
                std::fprintf(stderr, "%s wrote nothing\n", commands[c][0]);
                return 1;
            }
            times[c].push_back(run.micros);
            bytes[c] = run.bytes;
        }
    }
    const double first = median(times[0]);
    for (std::size_t c = 0; c < commands.size(); ++c) {
        const double m = median(times[c]);
        std::printf("%-12s first frame %7.0f us (%5zu bytes), ratio to %s %.2f\n",
                    std::strrchr(commands[c][0], '/') ? std::strrchr(commands[c][0], '/') + 1
                                                      : commands[c][0],
                    m, bytes[c], commands[0][0], m / first);
    }
    return 0;
}
