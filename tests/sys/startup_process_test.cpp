#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "kit/temp_network.h"

namespace {

// The sanitizer build notes a refused allocation on the error stream
// ("==PID==WARNING: ..."); such lines are not the program's own output.
std::string without_sanitizer_notes(const std::string& text) {
    std::string kept;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        if (text.compare(start, 2, "==") != 0) kept.append(text, start, end - start);
        start = end;
    }
    return kept;
}

struct exit_case {
    const char* what;
    int exit_code;
    const char* out;
    const char* err;
};

// Start-up steps run last registered first, then the main routine; the exit
// steps run last registered first, then the queued messages are shown.
TEST(Startup, ExitPathsOfTheProbe) {
    temp_network net;
    // The sanitizer's own fault handler would report the overflow first.
    setenv("ASAN_OPTIONS", "handle_segv=0:detect_stack_use_after_return=0", 1);
    const char* steps_out = "start step B\nstart step A\nexit step B\nexit step A\n";
    const exit_case cases[] = {
        {"normal", 0, steps_out, ""},
        {"divide", 3, steps_out, "\nInteger divide by 0 in\nProbe Title\nPress any key\n"},
        {"break", 3, steps_out, "\nBreak in Probe Title\nPress any key\n"},
        {"break-ignored", 0, "start step B\nstart step A\nafter break\nexit step B\nexit step A\n",
         ""},
        // The second message comes during the exit of the first: the first is
        // shown whole, the second without its title (the queue holds five).
        {"twice", 3, "start step B\nstart step A\nexit step B\nexit step A\n",
         "\nfirst\nProbe Title\nsecond\n\nPress any key\n"},
        {"queue", 4, steps_out, "1\n2\n3\n4\n5\n\nPress any key\n"},
        // The stack may run out inside the allocator or stdio: only
        // async-signal-safe steps run, so neither the exit steps nor the
        // buffered output, but the message.
        {"overflow", 3, "", "\nStack overflow in\nProbe Title\nPress any key\n"},
        // A SIGFPE that is no division ends the program as the signal does.
        {"fpe-sent", 128 + SIGFPE, "", ""},
        // Any other fault is not dressed up as an overflow.
        {"segv", 128 + SIGSEGV, "", ""},
    };
    for (const auto& c : cases) {
        run_result r = run_program_capture(ZEP_BIN_STARTUP_PROBE, {c.what}, net);
        EXPECT_EQ(r.exit_code, c.exit_code) << c.what;
        EXPECT_EQ(r.out, c.out) << c.what;
        EXPECT_EQ(without_sanitizer_notes(r.err), c.err) << c.what;
    }
    // Running the exit steps from the handler would wait for ever on a lock
    // held where the stack ran out; `timeout` ends that (exit 137).
    const run_result locked = run_program_capture(
        "/usr/bin/timeout", {"-s", "KILL", "10", ZEP_BIN_STARTUP_PROBE, "overflow-locked"}, net);
    EXPECT_EQ(locked.exit_code, 3);
    EXPECT_EQ(without_sanitizer_notes(locked.err),
              "\nStack overflow in\nProbe Title\nPress any key\n");
    unsetenv("ASAN_OPTIONS");
}

// SIGTERM and SIGHUP end the program through its exit steps, also when it
// waits in a blocking call; a probe that still runs after ten seconds fails.
TEST(Startup, TerminationSignalsEndThroughTheExitSteps) {
    temp_network net;
    for (const char* what : {"wait", "wait-blocked"}) {
        for (int sig : {SIGTERM, SIGHUP}) {
            int out[2];
            ASSERT_EQ(pipe(out), 0);
            pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                dup2(out[1], 1);
                close(out[0]);
                execl(ZEP_BIN_STARTUP_PROBE, ZEP_BIN_STARTUP_PROBE, what,
                      static_cast<char*>(nullptr));
                _exit(127);
            }
            close(out[1]);
            std::string text;
            char buf[256];
            // The signal may come just before the probe blocks, so it is
            // sent again every 100 ms until the probe ends.
            int waited_ms = 0;
            for (;;) {
                const bool ready = text.find("ready\n") != std::string::npos;
                if (ready) kill(pid, sig);
                pollfd output{out[0], POLLIN, 0};
                const int step_ms = ready ? 100 : 10'000;
                if (poll(&output, 1, step_ms) <= 0) {
                    waited_ms += step_ms;
                    if (waited_ms < 10'000) continue;
                    kill(pid, SIGKILL);
                    ADD_FAILURE() << what << " " << sig << ": still running";
                    break;
                }
                const ssize_t n = read(out[0], buf, sizeof buf);
                if (n <= 0) break;
                text.append(buf, static_cast<std::size_t>(n));
            }
            close(out[0]);
            int status = 0;
            waitpid(pid, &status, 0);
            ASSERT_TRUE(WIFEXITED(status)) << what << " " << sig;
            EXPECT_EQ(WEXITSTATUS(status), 128 + sig) << what;
            EXPECT_NE(text.find("exit step B\nexit step A\n"), std::string::npos) << text;
        }
    }
}

}  // namespace
