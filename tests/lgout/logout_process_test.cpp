#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "kit/temp_network.h"

namespace {

constexpr const char* logged = "sys/LOGIN/AUTOLOG/LOGGED";

std::string records(int count, char fill) {
    return std::string(count * 16, fill);
}

struct logout_case {
    const char* name;
    std::vector<std::string> args;
    int connection;  // 0: none configured
    int records_before;
    // Expected file: `expected_size` bytes of 0xAA with record `cleared` zeroed
    // (0: none).
    int cleared;
    // The file's length afterwards, in records; read only when `cleared` is not 0.
    int expected_records;
};

TEST(Logout, ClearsOnlyItsOwnRecord) {
    const logout_case cases[] = {
        {"upper case", {"LOGOUT"}, 3, 5, 3, 5},
        {"lower case", {"logout"}, 3, 5, 3, 5},
        {"mixed case, extra arguments ignored", {"LogOut", "x"}, 1, 5, 1, 5},
        {"connection 1 is bytes 0-15", {"LOGOUT"}, 1, 2, 1, 2},
        {"past the end makes the file longer", {"LOGOUT"}, 8, 2, 8, 8},
        {"text after the six letters", {"LOGOUTX"}, 3, 5, 0, 5},
        {"other first argument", {"IN", "LOGOUT"}, 3, 5, 0, 5},
        {"no argument", {}, 3, 5, 0, 5},
        {"no connection number", {"LOGOUT"}, 0, 5, 0, 5},
    };
    for (const auto& c : cases) {
        temp_network net("", c.connection);
        write_host_file(net.at(logged), records(c.records_before, '\xAA'));
        run_result r = run_program_capture(ZEP_BIN_ZEPLGOUT, c.args, net);
        EXPECT_EQ(r.exit_code, 0) << c.name;
        EXPECT_EQ(r.out + r.err, "") << c.name;
        std::string expected = records(c.records_before, '\xAA');
        if (c.cleared > 0) {
            // Connection 8 with two records before: the file grows from 32 to 128 bytes, and the
            // gap from 32 to 111 must read as zeros too.
            expected.resize(c.expected_records * 16, '\0');
            expected.replace((c.cleared - 1) * 16, 16, std::string(16, '\0'));
        }
        EXPECT_EQ(read_host_file(net.at(logged)), expected) << c.name;
    }
}

// The network has already made the AUTOLOG folder, so only the file itself is lacking.
TEST(Logout, MissingStateFileIsNotCreated) {
    temp_network net;
    run_result r = run_program_capture(ZEP_BIN_ZEPLGOUT, {"LOGOUT"}, net);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_FALSE(host_file_exists(net.at(logged)));
}

TEST(Logout, PlantedLinkAsStateFileIsNotWritten) {
    temp_network net;
    const std::string victim = net.at("sys/LOGIN/AUTOLOG/ROSTER.DAT");
    write_host_file(victim, records(5, '\xAA'));
    // The link sits where the state file belongs; following it would zero bytes 32-47 of the
    // roster.
    ASSERT_EQ(symlink(victim.c_str(), net.at(logged).c_str()), 0);
    run_result r = run_program_capture(ZEP_BIN_ZEPLGOUT, {"LOGOUT"}, net);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(read_host_file(victim), records(5, '\xAA'));
}

TEST(Logout, MalformedConfigurationIsAFatalMessage) {
    temp_network net;
    write_host_file(net.config_path, "[workstation]\nconnection = \n");
    run_result r = run_program_capture(ZEP_BIN_ZEPLGOUT, {"LOGOUT"}, net);
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_NE(r.err.find(net.config_path + ":2"), std::string::npos) << r.err;
    // Nobody waits at a logout script: no key is asked for.
    EXPECT_TRUE(r.err.ends_with("This Program\n")) << r.err;
    EXPECT_EQ(r.err.find("Press any key"), std::string::npos) << r.err;
}

// Every workstation logging out at once: each process writes only its own
// record; records of connections that did not log out stay as they were.
TEST(Logout, ManyWorkstationsAtOnce) {
    temp_network net;
    const int stations = 255;
    write_host_file(net.at(logged), records(stations, '\xAA'));
    std::vector<pid_t> children;
    for (int n = 1; n <= stations; ++n) {
        // Every third connection stays logged in: 170 processes run and 85 records must keep their
        // 0xAA.
        if (n % 3 == 0) continue;
        // The connection number comes from the configuration, so each process needs a file of its
        // own.
        std::string config = net.at("zepnet-" + std::to_string(n) + ".toml");
        write_host_file(config, net.config_text(n));
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            setenv("ZEPNET", config.c_str(), 1);
            execl(ZEP_BIN_ZEPLGOUT, ZEP_BIN_ZEPLGOUT, "LOGOUT", static_cast<char*>(nullptr));
            _exit(127);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const std::string after = read_host_file(net.at(logged));
    // The length is checked first because substr throws when its start lies beyond the end.
    ASSERT_EQ(after.size(), std::size_t(stations * 16));
    for (int n = 1; n <= stations; ++n) {
        const char want = n % 3 == 0 ? '\xAA' : '\0';
        EXPECT_EQ(after.substr((n - 1) * 16, 16), std::string(16, want)) << "connection " << n;
    }
}

// A lock of another workstation on bytes of the state file, as the kernel
// hands it to an NFS server.
bool lock_bytes(int fd, off_t start, off_t length) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    // This lock belongs to the open file, not the process: the helpers may open and close the same
    // path without dropping it, as would happen with a classic fcntl lock. F_OFD_SETLK fails at
    // once on a conflict instead of waiting.
    return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

pid_t start_logout(const temp_network& net) {
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("ZEPNET", net.config_path.c_str(), 1);
        execl(ZEP_BIN_ZEPLGOUT, ZEP_BIN_ZEPLGOUT, "LOGOUT", static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// Whether the child ended within `patience`, and how.
bool ended_within(pid_t pid, std::chrono::milliseconds patience, int& status) {
    const auto until = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < until) {
        // Success also reaps the child, so its ID must not be waited for again; `status` is set
        // only then.
        if (waitpid(pid, &status, WNOHANG) == pid) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// The record is written while a lock on it alone is held (which makes an NFS
// client send those 16 bytes alone): a lock on the record holds the write
// back until it goes; locks on the neighbouring records do not.
TEST(Logout, WritesItsRecordUnderALockOfThatRecordOnly) {
    temp_network net;  // connection 3: bytes 32-47
    write_host_file(net.at(logged), records(5, '\xAA'));
    // The forked child shares this open file. Without O_CLOEXEC its copy would outlive exec and
    // keep the locks held after close(fd) here.
    const int fd = open(net.at(logged).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // Locks records 2 and 4, bytes 16-31 and 48-63, on either side of the record at 32-47.
    ASSERT_TRUE(lock_bytes(fd, 16, 16));
    ASSERT_TRUE(lock_bytes(fd, 48, 16));
    int status = 0;
    pid_t pid = start_logout(net);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(ended_within(pid, std::chrono::seconds(20), status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::string expected = records(5, '\xAA');
    expected.replace(32, 16, std::string(16, '\0'));
    EXPECT_EQ(read_host_file(net.at(logged)), expected);

    // Rewriting truncates the same file rather than replacing it, so `fd` and its two locks still
    // apply.
    write_host_file(net.at(logged), records(5, '\xAA'));
    // One byte inside 32-47 is enough to conflict with a lock on the whole record.
    ASSERT_TRUE(lock_bytes(fd, 40, 1));
    pid = start_logout(net);
    ASSERT_GT(pid, 0);
    // Still running after 300 ms means that the program waits for the lock rather than giving up.
    EXPECT_FALSE(ended_within(pid, std::chrono::milliseconds(300), status));
    EXPECT_EQ(read_host_file(net.at(logged)), records(5, '\xAA'));
    close(fd);  // gives the locks back
    ASSERT_TRUE(ended_within(pid, std::chrono::seconds(20), status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(read_host_file(net.at(logged)), expected);
}

}  // namespace
