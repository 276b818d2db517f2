// Wall time from spawn to exit of short commands, side by side in one run:
// the commands take turns, so a change in the machine's load touches all
// alike. Prints the median of each and its ratio to the first one.
//
//   exec_time RUNS -- CMD1 ARGS... -- CMD2 ARGS... [-- ...]

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

extern char** environ;

namespace {

double now_us() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

// Microseconds from spawn to exit, or -1 when the command failed.
double run_once(const std::vector<char*>& argv, posix_spawn_file_actions_t* quiet) {
    const double start = now_us();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], quiet, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    const double end = now_us();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? end - start : -1;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4 || std::strcmp(argv[2], "--") != 0) {
        std::fputs("usage: exec_time RUNS -- CMD ARGS... [-- CMD ARGS...]\n", stderr);
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    std::vector<std::vector<char*>> commands;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) {
            commands.emplace_back();
            continue;
        }
        commands.back().push_back(argv[i]);
    }
    for (auto& command : commands) command.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::vector<double>> times(commands.size());
    for (int r = 0; r < runs; ++r) {
        for (std::size_t c = 0; c < commands.size(); ++c) {
            const double t = run_once(commands[c], &quiet);
            if (t < 0) {
                std::fprintf(stderr, "%s failed\n", commands[c][0]);
                return 1;
            }
            times[c].push_back(t);
        }
    }
    const double first = median(times[0]);
    for (std::size_t c = 0; c < commands.size(); ++c) {
        const char* name = std::strrchr(commands[c][0], '/');
        const double m = median(times[c]);
        std::printf("%-12s %7.0f us, ratio to %s %.2f\n", name ? name + 1 : commands[c][0], m,
                    commands[0][0], m / first);
    }
    posix_spawn_file_actions_destroy(&quiet);
    return 0;
}
