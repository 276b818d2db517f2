#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "login_fixture.h"
#include "sys/autolog_files.h"

namespace fs = std::filesystem;

namespace {

// zeplogin --watch as a child process, ended by SIGTERM.
class watcher {
  public:
    explicit watcher(const login_network& net) {
        pid_ = fork();
        if (pid_ == 0) {
            setenv("ZEPNET", net.net->config_path.c_str(), 1);
            execl(ZEP_BIN_ZEPLOGIN, ZEP_BIN_ZEPLOGIN, "--watch", static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~watcher() {
        if (pid_ > 0) static_cast<void>(stop());
    }
    watcher(const watcher&) = delete;
    watcher& operator=(const watcher&) = delete;
    // Its exit code after SIGTERM.
    int stop() {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

  private:
    pid_t pid_ = -1;
};

bool within_seconds(int seconds, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return done();
}

TEST(ZeploginWatch, HandsANewRequestOverOnlyWhileNobodyIsLoggedIn) {
    if (const std::string fault = login_fixture_fault(); !fault.empty()) GTEST_SKIP() << fault;
    login_network probe("");
    const std::string fake = probe.net->at("fake-systemctl");
    const std::string calls = probe.net->at("systemctl-calls");
    write_host_file(fake, "#!/bin/sh\necho \"$@\" >> " + calls + "\n");
    chmod(fake.c_str(), 0755);
    login_network net(
        "adapter = \"agetty\"\nlookup_wait = 0\npoll = 1\nseat = \"zepltest\"\n"
        "systemctl = \"" +
        fake + "\"\n");
    // Nobody logged in here, no request yet.
    write_host_file(net.logged_path(), std::string(fixture_stations * 16, '\0'));
    write_host_file(net.request_path(), std::string(sys::request_file_size(fixture_stations), ' '));
    watcher watch(net);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_FALSE(fs::exists(calls));

    net.request({{"ZEPLKIM", fixture_connection}});
    EXPECT_TRUE(within_seconds(10, [&] { return host_file_exists(calls); }));
    EXPECT_EQ(read_host_file(calls), "restart getty@tty1.service\n");
    EXPECT_EQ(read_host_file(net.run_folder + "/handover"), "login=zeplkim\nsession=1\nslot=3\n");
    EXPECT_EQ(read_host_file(net.request_path()).substr(sys::request_slot_offset(3), 54),
              std::string(54, ' '));

    // The student is logged in: a new request waits.
    ASSERT_EQ(
        net.run({"--pam"}, {{"PAM_TYPE", "open_session"}, {"PAM_USER", student_account}}).exit_code,
        0);
    net.request({{"ZEPLKIM", fixture_connection}});
    std::this_thread::sleep_for(std::chrono::seconds(3));
    EXPECT_EQ(read_host_file(calls), "restart getty@tty1.service\n");
    EXPECT_FALSE(fs::exists(net.run_folder + "/handover"));

    // Logged out: the waiting request is handed over.
    ASSERT_EQ(net.run({"--pam"}, {{"PAM_TYPE", "close_session"}, {"PAM_USER", student_account}})
                  .exit_code,
              0);
    EXPECT_TRUE(within_seconds(10, [&] { return host_file_exists(net.run_folder + "/handover"); }));
    EXPECT_TRUE(within_seconds(5, [&] {
        return read_host_file(calls) == "restart getty@tty1.service\nrestart getty@tty1.service\n";
    }));
    EXPECT_EQ(watch.stop(), 128 + SIGTERM);
}

}  // namespace
