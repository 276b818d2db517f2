// The real program in processes: a self-written configuration that names
// its writer a supervisor and ADMIN member counts for nothing, 32 refusals
// at once give 32 whole log entries, two copies at once admit one.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <regex>
#include <thread>

#include "host/shell/shell.h"
#include "kit/other_user.h"
#include "kit/temp_network.h"
#include "sys/semaphore_guard.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t unprivileged = 65534;  // nobody
const char* const program = ZEP_BIN_ZEPAPUP;

struct child {
    pid_t pid = -1;
    int input = -1;  // the program's standard input
    int error = -1;  // its standard error
};

// Starts the program as `uid` with ZEPNET naming `config`; its standard
// input is a pipe the test writes keys into.
child start(const std::string& config, uid_t uid) {
    int in[2], err[2];
    child c;
    if (pipe(in) != 0 || pipe(err) != 0) return c;
    c.pid = fork();
    if (c.pid == 0) {
        dup2(in[0], 0);
        dup2(err[1], 2);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(in[1]);
        close(err[0]);
        if (uid != getuid() && (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0))
            _exit(126);
        setenv("ZEPNET", config.c_str(), 1);
        execl(program, program, "SYS:\\CAT", "SYS:\\CAT", "SYS:\\CAT", nullptr);
        _exit(127);
    }
    close(in[0]);
    close(err[1]);
    c.input = in[1];
    c.error = err[0];
    return c;
}

// Closes the input, then waits for the exit; gives the exit code and error text.
int finish(child& c, std::string& error_text) {
    close(c.input);
    char buf[512];
    for (ssize_t n; (n = read(c.error, buf, sizeof buf)) > 0;)
        error_text.append(buf, static_cast<std::size_t>(n));
    close(c.error);
    int status = 0;
    waitpid(c.pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class utility_processes : public ::testing::Test {
  protected:
    void SetUp() override {
        write_host_file(net.at("sys/CAT/ZEPITEMS.ITM"), "");
        write_host_file(net.at("sys/CAT/ALLITEMS.ZEP"), "");
        fs::create_directories(net.at("sys/SYSTEM/SEMAPHOR"));
        // Every user of the network may reach it, append to the log and
        // use the semaphores.
        for (const char* open_to_all : {"", "sys", "sys/CAT", "vol1", "floppy"})
            fs::permissions(net.at(open_to_all), fs::perms(0755));
        for (const char* writable : {"sys/LOGIN/AUTOLOG", "sys/SYSTEM/SEMAPHOR"})
            fs::permissions(net.at(writable), fs::perms(01777));
    }
    std::string log() const { return read_host_file(net.at("sys/LOGIN/AUTOLOG/ZEPSEC.LOG")); }
    static std::string entries(const std::string& login, int count) {
        std::string one =
            "On [0-9]{1,2}/[0-9]{1,2}/[0-9]{4} at [0-9]{2}:[0-9]{2}:[0-9]{2} " + login +
            " attempted unauthorized access to: \r\nInstall Program Updates Utility\r\n";
        std::string all;
        for (int i = 0; i < count; ++i) all += one;
        return all;
    }
    temp_network net;
};

TEST_F(utility_processes, SelfWrittenConfigurationCountsForNothing) {
    if (const std::string why = nobody_cannot_run(program); !why.empty()) GTEST_SKIP() << why;
    if (getuid() != 0 && getuid() == unprivileged) GTEST_SKIP() << "needs a user of its own";
    const uid_t user = getuid() == 0 ? unprivileged : getuid();
    const std::string login = getuid() == 0 ? "NOBODY" : "";
    if (login.empty()) GTEST_SKIP() << "runs as root, to act as another user";
    const std::string config = net.at("own/zepnet.toml");
    write_host_file(config, net.config_text(3, "[bindery]\nsupervisor = \"" + login +
                                                   "\"\n[[group]]\nname = \"ADMIN\"\n"
                                                   "members = [\"" +
                                                   login + "\"]\n"));
    ASSERT_EQ(chown(net.at("own").c_str(), user, user), 0);
    ASSERT_EQ(chown(config.c_str(), user, user), 0);
    // The semaphore folder's group is the group the network's users share.
    ASSERT_EQ(chown(net.at("sys/SYSTEM/SEMAPHOR").c_str(), static_cast<uid_t>(-1), user), 0);
    child c = start(config, user);
    std::string error_text;
    EXPECT_EQ(finish(c, error_text), 0);
    EXPECT_NE(error_text.find("supervisor and groups of the configuration ignored"),
              std::string::npos)
        << error_text;
    EXPECT_TRUE(std::regex_match(log(), std::regex(entries(login, 1)))) << log();
}

TEST_F(utility_processes, ThirtyTwoRefusalsAtOnce) {
    constexpr int users = 32;
    std::vector<child> children;
    for (int i = 0; i < users; ++i) children.push_back(start(net.config_path, getuid()));
    for (child& c : children) {
        std::string error_text;
        EXPECT_EQ(finish(c, error_text), 0) << error_text;
    }
    const auto me = host::current_user();
    ASSERT_TRUE(me);
    EXPECT_TRUE(std::regex_match(log(), std::regex(entries(me->name, users)))) << log();
}

TEST_F(utility_processes, TwoCopiesAtOnceAdmitOne) {
    const auto me = host::current_user();
    ASSERT_TRUE(me);
    net.reconfigure("[bindery]\nsupervisor = \"" + me->name + "\"\n");
    child first = start(net.config_path, getuid());
    child second = start(net.config_path, getuid());
    // Both wait for a key: one at the menu, holding "ZEPAPPL", the other at
    // its refusal, with the semaphore still open.
    sys::open_semaphore_guard probe;
    ASSERT_EQ(probe.open("ZEPAPPL", 1), host::shell_ok);
    int value = -1, open_count = 0;
    for (int tries = 0; tries < 100 && open_count < 3; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_EQ(probe.examine(value, open_count), host::shell_ok);
    }
    EXPECT_EQ(open_count, 3);
    EXPECT_EQ(value, 0);
    // Keys typed while the start-up boxes stand (50 ticks) would be thrown
    // away when the menu comes up.
    std::this_thread::sleep_for(std::chrono::milliseconds(3500));
    ASSERT_EQ(probe.examine(value, open_count), host::shell_ok);
    EXPECT_EQ(open_count, 3);
    EXPECT_EQ(value, 0);
    const char esc = 0x1B;
    for (child* c : {&first, &second}) ASSERT_EQ(write(c->input, &esc, 1), 1);
    // A lone Esc is told from the start of a key sequence by a pause.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    for (child* c : {&first, &second}) {
        std::string error_text;
        EXPECT_EQ(finish(*c, error_text), 0) << error_text;
    }
    ASSERT_EQ(probe.examine(value, open_count), host::shell_ok);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(open_count, 1);
}

// A semaphore the program cannot open is named, with the reason: "ZEPAPPL"
// ends the program with its fatal message (it used to end it silently with
// exit 0), and the security log's tells a refused user that the attempt was
// not logged.
TEST_F(utility_processes, UnopenableSemaphoresAreNamed) {
    const auto me = host::current_user();
    ASSERT_TRUE(me);
    const std::string folder = net.at("sys/SYSTEM/SEMAPHOR");
    // The semaphore's file as another user left it: of another user and
    // group where the test may give them, else with a second name.
    const auto plant_foreign = [&](std::string_view name) {
        std::string file = folder + "/";
        for (char c : name) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>(c));
            file += hex;
        }
        write_host_file(file, "1\n");
        if (getuid() == 0) {
            ASSERT_EQ(chown(file.c_str(), unprivileged, unprivileged), 0);
        } else {
            ASSERT_EQ(link(file.c_str(), (file + ".2").c_str()), 0);
        }
    };
    const struct {
        const char* name;
        bool admitted;
        std::function<void()> plant;
        const char* told;
        int exit_code;
    } cases[] = {
        {"a file as the semaphore folder", true,
         [&] {
             fs::remove_all(folder);
             write_host_file(folder, "");
         },
         "The semaphore ZEPAPPL cannot be opened: ", 3},
        {"another user's ZEPAPPL", true, [&] { plant_foreign("ZEPAPPL"); },
         "The semaphore ZEPAPPL cannot be opened: ", 3},
        {"another user's log semaphore", false,
         [&] { plant_foreign("SYS:\\LOGIN\\AUTOLOG\\ZEPSEC.LOG"); },
         "SYS:\\LOGIN\\AUTOLOG\\ZEPSEC.LOG could not be written (its semaphore ", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::permissions(folder, fs::perms(01777));
        net.reconfigure("[bindery]\nsupervisor = \"" + (c.admitted ? me->name : "SOMEONE-ELSE") +
                        "\"\n");
        c.plant();
        child run = start(net.config_path, getuid());
        std::string error_text;
        EXPECT_EQ(finish(run, error_text), c.exit_code) << error_text;
        const std::size_t told = error_text.find(c.told);
        ASSERT_NE(told, std::string::npos) << error_text;
        EXPECT_NE(error_text.find(folder, told), std::string::npos) << error_text;
        if (c.exit_code == 3) {
            EXPECT_NE(error_text.find("It is needed by Install Program Updates Utility"),
                      std::string::npos)
                << error_text;
        }
    }
}

}  // namespace
