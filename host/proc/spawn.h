#pragma once
// Other programs started without a shell: the arguments are passed as they
// are, so no text read from anywhere can become a command. And work given a
// time limit in a child process, for calls that a file server that does not
// answer can keep waiting for ever.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace host {

// Runs `argv` (argv[0] an absolute path), its input from /dev/null, and
// waits for it at most `limit`; one still running then is killed. Returns
// its exit code, or -1 when it could not be started, was killed or ended by
// a signal.
[[nodiscard]] int run_command(const std::vector<std::string>& argv,
                              std::chrono::milliseconds limit);

// Replaces this process by `argv` (argv[0] an absolute path). Returns only
// on failure, with the errno value.
[[nodiscard]] int exec_command(const std::vector<std::string>& argv);

// Runs `work` in a child process and waits for it at most `limit`. True when
// it ended in time; else the child is left to finish on its own (a process
// stuck in a file server's call cannot be stopped) and the caller goes on.
[[nodiscard]] bool run_bounded(const std::function<void()>& work, std::chrono::milliseconds limit);

}  // namespace host
