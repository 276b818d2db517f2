#include "host/proc/spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace host {

namespace {

constexpr std::chrono::milliseconds wait_step{20};

std::vector<char*> argument_list(const std::vector<std::string>& argv) {
    std::vector<char*> list;
    for (const std::string& argument : argv) list.push_back(const_cast<char*>(argument.c_str()));
    list.push_back(nullptr);
    return list;
}

void pause_step() {
    timespec step{0, std::chrono::duration_cast<std::chrono::nanoseconds>(wait_step).count()};
    while (nanosleep(&step, &step) != 0 && errno == EINTR) {
    }
}

// Waits for `child` at most `limit`: its wait status, or nothing in time.
bool wait_bounded(pid_t child, std::chrono::milliseconds limit, int& status) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) return true;
        if (done < 0 && errno != EINTR) return false;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        pause_step();
    }
}

}  // namespace

int run_command(const std::vector<std::string>& argv, std::chrono::milliseconds limit) {
    if (argv.empty() || argv[0].empty() || argv[0][0] != '/') return -1;
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return -1;
    // Refused only for want of memory; the command then reads this
    // process's input instead of none.
    static_cast<void>(posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0));
    std::vector<char*> list = argument_list(argv);
    pid_t child = 0;
    const int rc = posix_spawn(&child, list[0], &actions, nullptr, list.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    if (!wait_bounded(child, limit, status)) {
        // The child is this process's own and not yet reaped: neither call
        // can be refused.
        static_cast<void>(kill(child, SIGKILL));
        static_cast<void>(waitpid(child, &status, 0));
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int exec_command(const std::vector<std::string>& argv) {
    if (argv.empty() || argv[0].empty() || argv[0][0] != '/') return ENOENT;
    std::vector<char*> list = argument_list(argv);
    execv(list[0], list.data());
    return errno;
}

bool run_bounded(const std::function<void()>& work, std::chrono::milliseconds limit) {
    const pid_t child = fork();
    if (child < 0) {
        // No child to bound it in: the work is done here, unbounded, rather
        // than not at all.
        work();
        return true;
    }
    if (child == 0) {
        work();
        _exit(0);
    }
    int status = 0;
    return wait_bounded(child, limit, status);
}

}  // namespace host
