// Whose configuration counts, in whole runs of the real program as another
// user: root of a user namespace is that user, not root; a network wholly of
// the user's own admits by its own settings; a root-owned one by its groups.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#include "host/dos/dos_file.h"
#include "kit/other_user.h"
#include "kit/safe_folder.h"
#include "kit/temp_network.h"
#include "sys/access_check.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t unprivileged = 65534;  // nobody
const char* const program = ZEP_BIN_ZEPAPUP;
const std::string ignored = "supervisor and groups of the configuration ignored";
const std::string admitted = "Keyboard input ended in";  // the menu waited for a key

bool write_all(const char* path, const std::string& text) {
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return close(fd) == 0 && ok;
}

// Runs the program as nobody with ZEPNET naming `config` and no keys;
// `uid_map` non-empty: inside a user namespace of its own with that map.
run_result run_as_nobody(const std::string& config, const std::string& uid_map) {
    int err[2];
    run_result result;
    if (pipe(err) != 0) return result;
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(err[1], 2);
        close(err[0]);
        if (setgroups(0, nullptr) != 0 || setgid(unprivileged) != 0 || setuid(unprivileged) != 0)
            _exit(126);
        // The change of user made the process undumpable, which leaves its
        // /proc files to root.
        if (!uid_map.empty() && (prctl(PR_SET_DUMPABLE, 1) != 0 || unshare(CLONE_NEWUSER) != 0 ||
                                 !write_all("/proc/self/setgroups", "deny") ||
                                 !write_all("/proc/self/uid_map", uid_map) ||
                                 !write_all("/proc/self/gid_map", "0 65534 1\n")))
            _exit(125);
        setenv("ZEPNET", config.c_str(), 1);
        execl(program, program, "SYS:\\CAT", "SYS:\\CAT", "SYS:\\CAT", nullptr);
        _exit(127);
    }
    close(err[1]);
    char buf[512];
    for (ssize_t n; (n = read(err[0], buf, sizeof buf)) > 0;)
        result.err.append(buf, static_cast<std::size_t>(n));
    close(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

bool namespaces_allowed() {
    const pid_t pid = fork();
    if (pid == 0) _exit(setuid(unprivileged) == 0 && unshare(CLONE_NEWUSER) == 0 ? 0 : 1);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The files a network needs below `root`, and its configuration naming
// NOBODY the supervisor and a member of ADMIN.
std::string lay_out_network(const std::string& root) {
    write_host_file(root + "/sys/CAT/ZEPITEMS.ITM", "");
    write_host_file(root + "/sys/CAT/ALLITEMS.ZEP", "");
    fs::create_directories(root + "/sys/LOGIN/AUTOLOG");
    fs::create_directories(root + "/sys/SYSTEM/SEMAPHOR");
    for (const char* open_to_all : {"", "/sys", "/sys/CAT"})
        fs::permissions(root + open_to_all, fs::perms(0755));
    for (const char* writable : {"/sys/LOGIN/AUTOLOG", "/sys/SYSTEM/SEMAPHOR"})
        fs::permissions(root + writable, fs::perms(01777));
    // Semaphore files take their folder's group: the network's users share it.
    if (chown((root + "/sys/SYSTEM/SEMAPHOR").c_str(), static_cast<uid_t>(-1), unprivileged) != 0)
        return "";
    return "[[volume]]\nname = \"SYS\"\npath = \"" + root +
           "/sys\"\n[drives]\nF = 'SYS:\\'\n[workstation]\nconnection = 3\n"
           "[bindery]\nsupervisor = \"NOBODY\"\n[[group]]\nname = \"ADMIN\"\n"
           "members = [\"NOBODY\"]\n";
}

void give_all(const std::string& root, uid_t owner) {
    ASSERT_EQ(chown(root.c_str(), owner, owner), 0);
    for (const auto& entry : fs::recursive_directory_iterator(root))
        ASSERT_EQ(lchown(entry.path().c_str(), owner, owner), 0) << entry.path();
}

std::string log_of(const std::string& root) {
    const std::string log = root + "/sys/LOGIN/AUTOLOG/ZEPSEC.LOG";
    return host_file_exists(log) ? read_host_file(log) : "";
}

class trust_processes : public ::testing::Test {
  protected:
    void SetUp() override {
        if (getuid() != 0) GTEST_SKIP() << "runs as root, to act as another user";
        if (const std::string why = nobody_cannot_run(ZEP_BIN_ZEPAPUP); !why.empty())
            GTEST_SKIP() << why;
    }
};

// Root of a namespace the user made may not vouch for a file the user wrote,
// and the refusal is logged under the user's own name.
TEST_F(trust_processes, RootOfAUserNamespaceIsTheUser) {
    if (!namespaces_allowed()) GTEST_SKIP() << "user namespaces are not allowed";
    temp_network net;
    const std::string config = net.at("own/zepnet.toml");
    write_host_file(config, lay_out_network(net.root));
    give_all(net.at("own"), unprivileged);
    const run_result run = run_as_nobody(config, "0 65534 1\n");
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.err.find(ignored), std::string::npos) << run.err;
    EXPECT_TRUE(std::regex_search(log_of(net.root), std::regex(" NOBODY attempted unauthorized")))
        << log_of(net.root);
}

// A namespace that maps the ID standing for unmapped owners to the user sees
// root's files as that ID: they are not the user's for that.
TEST_F(trust_processes, UnmappedOwnersAreNobodysOwn) {
    if (!namespaces_allowed()) GTEST_SKIP() << "user namespaces are not allowed";
    safe_folder safe;
    if (!safe.usable) GTEST_SKIP() << "needs a build tree only root can change";
    const std::string text = lay_out_network(safe.at("net"));
    write_host_file(safe.at("own/zepnet.toml"), text);
    give_all(safe.at("own"), unprivileged);
    const run_result run = run_as_nobody(safe.at("own/zepnet.toml"), "65534 65534 1\n");
    EXPECT_NE(run.err.find(ignored), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(admitted), std::string::npos) << run.err;
}

// The configuration counts for an ordinary user either way: a network of
// the user's own, or a root-owned configuration in folders only root can
// change. In a user namespace root's folders on the way cannot be told from
// anyone else's, so nothing counts there.
TEST_F(trust_processes, OwnNetworkOrRootsConfigurationAdmits) {
    safe_folder safe;
    if (!safe.usable) GTEST_SKIP() << "needs a build tree only root can change";
    struct admit_case {
        const char* name;
        bool users_own;
        const char* uid_map;
        bool admits;
    };
    const admit_case cases[] = {
        {"the user's own network", true, "", true},
        {"root's configuration", false, "", true},
        {"the user's own network, in a user namespace", true, "0 65534 1\n", false},
    };
    for (const admit_case& c : cases) {
        SCOPED_TRACE(c.name);
        if (*c.uid_map && !namespaces_allowed()) continue;
        const std::string root = safe.at(c.users_own ? "mine" : "roots");
        write_host_file(root + "/zepnet.toml", lay_out_network(root));
        if (c.users_own) give_all(root, unprivileged);
        const run_result run = run_as_nobody(root + "/zepnet.toml", c.uid_map);
        EXPECT_EQ(run.err.find(ignored) == std::string::npos, c.admits) << run.err;
        EXPECT_EQ(run.err.find(admitted) != std::string::npos, c.admits) << run.err;
        EXPECT_EQ(log_of(root).empty(), c.admits) << log_of(root);
        fs::remove_all(root);
    }
}

// The security log as the README advises it: made beforehand, readable and
// writable by every user who may start the program. A refused user appends
// each entry and leaves it read only and hidden again (the attributes are
// read before they are changed, so a log others may only write keeps none).
TEST_F(trust_processes, AdvisedSecurityLogKeepsReadOnlyAndHidden) {
    temp_network net;
    write_host_file(net.at("own/zepnet.toml"), lay_out_network(net.root));
    fs::permissions(net.at("own"), fs::perms(0755));
    fs::permissions(net.at("own/zepnet.toml"), fs::perms(0644));
    fs::permissions(net.at("sys/LOGIN/AUTOLOG"), fs::perms(0755));
    const std::string log = net.at("sys/LOGIN/AUTOLOG/ZEPSEC.LOG");
    write_host_file(log, "");
    fs::permissions(log, fs::perms(0666));
    for (int refusal = 1; refusal <= 2; ++refusal) {
        SCOPED_TRACE(refusal);
        const run_result run = run_as_nobody(net.at("own/zepnet.toml"), "");
        EXPECT_NE(run.err.find(ignored), std::string::npos) << run.err;
        const std::string entries = log_of(net.root);
        EXPECT_EQ(std::count(entries.begin(), entries.end(), '\n'), 2 * refusal) << entries;
        std::uint8_t attributes = 0;
        ASSERT_EQ(host::get_file_attributes(sys::security_log_path, attributes), host::dos_ok);
        EXPECT_EQ(attributes & (host::attr_read_only | host::attr_hidden),
                  host::attr_read_only | host::attr_hidden);
    }
}

}  // namespace
