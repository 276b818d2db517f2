/*
 * Checks against a real Samba server that zepatrib and Samba read and change the same stored DOS
 * attributes. The fixture picks a free port, writes a configuration around it, starts smbd and
 * waits until it accepts connections, trying again with another port if that fails. Each test then
 * sets attributes on one side and reads them on the other, through smbclient or through the tool's
 * listing. TearDown ends the server together with its helpers.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "kit/temp_network.h"

namespace fs = std::filesystem;

namespace {

using clock_type = std::chrono::steady_clock;
constexpr auto start_limit = std::chrono::seconds(20);
constexpr auto stop_limit = std::chrono::seconds(5);
// Text and not a number, because it is passed to the timeout program as an argument.
constexpr const char* client_limit_seconds = "20";
constexpr int start_attempts = 3;

// Looks in fixed folders and not in PATH, which often lacks the sbin folders for ordinary users.
// The first executable found wins, and an empty result means none.
std::string find_program(const char* name) {
    for (const char* dir : {"/usr/sbin", "/usr/bin", "/sbin", "/bin", "/usr/local/sbin"}) {
        const std::string path = std::string(dir) + "/" + name;
        if (access(path.c_str(), X_OK) == 0) return path;
    }
    return {};
}

// A loopback port nobody listens on now.
int free_port() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    int port = 0;
    // The port in addr is still 0, which lets the kernel choose a free one; getsockname then tells
    // which. A failure returns 0.
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) == 0)
        port = ntohs(addr.sin_port);
    // Closing gives the port back so that smbd can bind it.
    close(fd);
    return port;
}

// Any listener on the port counts, whether it is the started server or not.
bool accepts(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return ok;
}

// A real smbd sharing the folder SHARE of volume SYS on a loopback port, with
// its state in a folder of the test's own; it runs in its own process group,
// which the test ends.
struct samba_fixture : ::testing::Test {
    temp_network net;
    // These paths are built from net and from each other, so the order of the declarations
    // matters.
    std::string share = net.at("sys/SHARE");
    std::string state = net.at("samba");
    std::string conf = state + "/smb.conf";
    std::string smbclient;
    int port = 0;
    // Set once the server listens; -1 means that there is none to stop.
    pid_t smbd = -1;

    void SetUp() override {
        const std::string server = find_program("smbd");
        smbclient = find_program("smbclient");
        if (server.empty() || smbclient.empty())
            GTEST_SKIP() << "smbd or smbclient is not installed (Debian: samba, smbclient)";
        if (geteuid() != 0) GTEST_SKIP() << "smbd keeps DOS attributes only when run as root";
        fs::create_directories(share);
        for (const char* dir : {"private", "lock", "state", "cache", "pid", "ncalrpc"})
            fs::create_directories(state + "/" + dir);
        // Another program may take the port between its choice and smbd's
        // start: a server that ends at once gets another port.
        std::string why;
        // The loop ends with the first server that listens. After three failures why holds the
        // reason of the last one.
        for (int attempt = 0; attempt < start_attempts && smbd <= 0; ++attempt)
            start_server(server, why);
        ASSERT_GT(smbd, 0) << why;
    }

    // Starts smbd and waits until it listens; on failure `smbd` stays -1.
    void start_server(const std::string& server, std::string& why) {
        // The port is part of the configuration, so both are made anew for each attempt.
        port = free_port();
        write_config();
        const pid_t pid = fork();
        if (pid == 0) {
            // Parent and child both set the group, so it exists whichever runs first; otherwise a
            // signal to the group could come too early. The option --no-process-group keeps smbd
            // from leaving it.
            setpgid(0, 0);
            // Truncated at each start, so a failure message quotes the output of its own attempt
            // alone.
            const int log = open((state + "/smbd.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(log, 1);
            dup2(log, 2);
            execl(server.c_str(), "smbd", "--foreground", "--no-process-group", "--debug-stdout",
                  "-s", conf.c_str(), static_cast<char*>(nullptr));
            // Reached when execl fails. _exit skips the exit handlers and buffered output that the
            // child inherited from the test program.
            _exit(127);
        }
        if (pid < 0) {
            why = "fork failed";
            return;
        }
        setpgid(pid, pid);
        const auto deadline = clock_type::now() + start_limit;
        // Tries to connect every 50 ms until the server answers, has ended or has used up its 20
        // seconds.
        while (!accepts(port)) {
            int status = 0;
            const bool ended = waitpid(pid, &status, WNOHANG) == pid;
            if (ended || clock_type::now() >= deadline) {
                why = (ended ? "smbd ended: " : "smbd does not listen: ") +
                      read_host_file(state + "/smbd.out");
                // Needed even when the server has ended, since helpers may be left in its group.
                // Its process is reaped by then, so the waits in there return at once.
                stop_server(pid);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        smbd = pid;
    }

    // Ends the server's process group: politely, then for certain.
    static void stop_server(pid_t pid) {
        // The minus sign addresses the whole group, so pid must be a real child: with -1 the
        // signal would go to process 1.
        kill(-pid, SIGTERM);
        const auto deadline = clock_type::now() + stop_limit;
        int status = 0;
        // waitpid returns 0 while the server still runs, so the loop ends when it is reaped or
        // after five seconds.
        while (waitpid(pid, &status, WNOHANG) == 0 && clock_type::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Whatever of the group is left (helpers, a stuck server) goes now.
        kill(-pid, SIGKILL);
        // Reaps a server that needed the SIGKILL; if the loop has reaped it already, this fails at
        // once and does no harm.
        waitpid(pid, &status, 0);
    }

    void TearDown() override {
        if (smbd > 0) stop_server(smbd);
    }

    void write_config() {
        // The user running the test serves as guest account and as forced user, so a client
        // without a password can change the files the test wrote.
        const std::string user = getpwuid(geteuid())->pw_name;
        // All state folders lie in the test network, which keeps an installed Samba out of it. The
        // line store dos attributes makes smbd keep the letters in the extended attribute
        // user.DOSATTRIB, where zepatrib looks for them.
        write_host_file(conf,
                        "[global]\n"
                        "server role = standalone server\n"
                        "smb ports = " +
                            std::to_string(port) +
                            "\n"
                            "interfaces = 127.0.0.1\n"
                            "bind interfaces only = yes\n"
                            "disable netbios = yes\n"
                            "private dir = " +
                            state +
                            "/private\n"
                            "lock directory = " +
                            state +
                            "/lock\n"
                            "state directory = " +
                            state +
                            "/state\n"
                            "cache directory = " +
                            state +
                            "/cache\n"
                            "pid directory = " +
                            state +
                            "/pid\n"
                            "ncalrpc dir = " +
                            state +
                            "/ncalrpc\n"
                            "log file = " +
                            state +
                            "/log.%m\n"
                            "map to guest = Bad User\n"
                            "guest account = " +
                            user +
                            "\n"
                            "load printers = no\n"
                            "printcap name = /dev/null\n"
                            "disable spoolss = yes\n"
                            "store dos attributes = yes\n"
                            "[zep]\n"
                            "path = " +
                            share +
                            "\n"
                            "read only = no\n"
                            "guest ok = yes\n"
                            "force user = " +
                            user + "\n");
    }

    // smbclient's answer to `command`, as a guest, bounded in time.
    std::string client(const std::string& command) {
        // The timeout program ends a client that hangs and exits with 124, which fails the check
        // below instead of blocking the tests.
        run_result r =
            run_program_capture("/usr/bin/timeout",
                                {client_limit_seconds, smbclient, "-N", "-s", conf,
                                 "//127.0.0.1/zep", "-p", std::to_string(port), "-c", command},
                                net);
        EXPECT_EQ(r.exit_code, 0) << command << ": " << r.out << r.err;
        return r.out;
    }

    // Returns the line without its newline. The search begins with a newline, so the first line of
    // the text is not found; a last line without a newline is returned up to the end.
    static std::string line_starting(const std::string& text, const std::string& start) {
        const std::size_t at = text.find("\n" + start);
        if (at == std::string::npos) return {};
        return text.substr(at + 1, text.find('\n', at + 1) - at - 1);
    }

    // Runs without a current folder of its own choosing, so the tests give full paths on drive F.
    run_result zepatrib(std::vector<std::string> args) {
        return run_program_capture(ZEP_BIN_ZEPATRIB, std::move(args), net);
    }

    // The attribute letters of zepatrib's one listing line.
    static std::string letters(const run_result& r) {
        // Reads the same even columns as the tool's fixed layout, which holds for ASCII names
        // shorter than 40 characters.
        std::string out;
        for (std::size_t col = 40; col <= 52 && col < r.out.size(); col += 2)
            if (r.out[col] != ' ' && r.out[col] != '\n') out += r.out[col];
        return out;
    }
};

TEST_F(samba_fixture, AttributesSetByZepatribShowInSamba) {
    write_host_file(share + "/TOSMB.TXT", "to samba");
    // R, H, S and A add up to 0x27, which Samba prints in hex as 27. Taking away H and S (0x06)
    // leaves 21.
    run_result set = zepatrib({"F:\\SHARE\\TOSMB.TXT", "+rhsa"});
    ASSERT_EQ(set.exit_code, 0) << set.out;
    EXPECT_EQ(line_starting(client("allinfo TOSMB.TXT"), "attributes:"), "attributes: RHSA (27)");

    ASSERT_EQ(zepatrib({"F:\\SHARE\\TOSMB.TXT", "-hs"}).exit_code, 0);
    EXPECT_EQ(line_starting(client("allinfo TOSMB.TXT"), "attributes:"), "attributes: RA (21)");
}

TEST_F(samba_fixture, AttributesSetBySambaAreListedAndItsRecordIsKept) {
    write_host_file(share + "/FROMSMB.TXT", "from samba");
    // Both commands go in one session, so the answer also holds the creation time that is compared
    // after the change.
    const std::string before = client("setmode FROMSMB.TXT +rh; allinfo FROMSMB.TXT");
    ASSERT_EQ(line_starting(before, "attributes:"), "attributes: RH (3)") << before;

    run_result list = zepatrib({"F:\\SHARE\\FROMSMB.TXT"});
    EXPECT_EQ(list.exit_code, 0);
    EXPECT_EQ(letters(list), "RH") << list.out;

    // A change keeps the rest of Samba's record: its creation time.
    ASSERT_EQ(zepatrib({"F:\\SHARE\\FROMSMB.TXT", "+a-h"}).exit_code, 0);
    // The record had R and H (3); adding A and removing H gives 0x21.
    const std::string after = client("allinfo FROMSMB.TXT");
    EXPECT_EQ(line_starting(after, "attributes:"), "attributes: RA (21)") << after;
    // Two missing lines would both be empty and compare as equal, so the first must be shown to
    // exist.
    EXPECT_FALSE(line_starting(before, "create_time:").empty()) << before;
    EXPECT_EQ(line_starting(after, "create_time:"), line_starting(before, "create_time:"));
}

}  // namespace
