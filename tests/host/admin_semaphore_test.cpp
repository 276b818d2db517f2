// The update utility's one copy on the network ("ZEPAPPL") lies in the
// folder ADMIN of the semaphore folder where the administrators made one:
// the network's other users can neither raise its value nor hold its unit.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "host/shell/shell.h"
#include "kit/semaphore_file.h"
#include "kit/temp_network.h"

namespace fs = std::filesystem;

namespace {

constexpr gid_t network_group = 4242;  // the network's users; no group of the system
constexpr gid_t admin_group = 4243;    // its administrators
constexpr uid_t other_user = 65534;

struct admin_semaphore_test : ::testing::Test {
    temp_network net;
    std::string folder() const { return net.at("sys/SYSTEM/SEMAPHOR"); }
    std::string admin_folder() const { return folder() + "/ADMIN"; }

    // The shared folder as the README's setup leaves it, reachable by all.
    void lay_out_shared_folder() {
        for (const char* reachable : {"", "sys", "sys/SYSTEM"}) {
            fs::create_directories(net.at(reachable));
            fs::permissions(net.at(reachable), fs::perms(0755));
        }
        fs::create_directories(folder());
        ASSERT_EQ(chown(folder().c_str(), 0, network_group), 0);
        ASSERT_EQ(chmod(folder().c_str(), 03770), 0);
    }
};

// In a child as `other_user` of `groups`: opens "ZEPAPPL" with 5 and takes a
// unit, the campaign's way in; tells on `ready` whether it got one, then
// holds it until killed.
pid_t spawn_network_user(const std::vector<gid_t>& groups, int ready) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    alarm(60);
    char got = 0;
    std::uint32_t h = 0;
    if (setgroups(groups.size(), groups.data()) == 0 && setgid(groups[0]) == 0 &&
        setuid(other_user) == 0 && host::semaphore_open("zepappl", 5, h) == host::shell_ok &&
        host::semaphore_wait(h, 0) == host::shell_ok)
        got = 1;
    if (write(ready, &got, 1) != 1) _exit(2);
    pause();
    _exit(0);
}

// Whether a network user of `groups` got a unit of "ZEPAPPL"; the child is
// left holding what it got in `child`.
bool network_user_holds(const std::vector<gid_t>& groups, pid_t& child) {
    int p[2];
    if (pipe(p) != 0) return false;
    child = spawn_network_user(groups, p[1]);
    char got = 0;
    if (read(p[0], &got, 1) != 1) ADD_FAILURE() << "the child did not report";
    close(p[0]);
    close(p[1]);
    return got == 1;
}

void end_child(pid_t child) {
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
}

// Whether this process, an administrator, is admitted as zepapup is.
bool admitted(std::uint32_t& h) {
    return host::semaphore_open("ZEPAPPL", 1, h) == host::shell_ok &&
           host::semaphore_wait(h, 0) == host::shell_ok;
}

TEST_F(admin_semaphore_test, OnlyAdministratorsReachTheirFolder) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as other users";
    lay_out_shared_folder();
    ASSERT_EQ(mkdir(admin_folder().c_str(), 0), 0);
    ASSERT_EQ(chown(admin_folder().c_str(), 0, admin_group), 0);
    ASSERT_EQ(chmod(admin_folder().c_str(), 03770), 0);

    // A network user who is no administrator gets no unit; an administrator
    // is admitted, and a second one (value 1) is not.
    pid_t student = -1;
    EXPECT_FALSE(network_user_holds({network_group}, student));
    end_child(student);
    std::uint32_t first = 0;
    ASSERT_TRUE(admitted(first));
    pid_t second_admin = -1;
    EXPECT_FALSE(network_user_holds({network_group, admin_group}, second_admin));
    end_child(second_admin);
    EXPECT_EQ(host::semaphore_close(first), host::shell_ok);

    struct stat st {};
    ASSERT_EQ(stat(semaphore_file(admin_folder(), "ZEPAPPL").c_str(), &st), 0);
    EXPECT_EQ(st.st_gid, admin_group);
    EXPECT_EQ(st.st_mode & 07777, 0660u);
    EXPECT_FALSE(fs::exists(semaphore_file(folder(), "ZEPAPPL")));
    // Every other semaphore stays in the shared folder.
    std::uint32_t other = 0;
    ASSERT_EQ(host::semaphore_open("F:\\LOGIN\\AUTOLOG\\AUTOLOG", 1, other), host::shell_ok);
    EXPECT_EQ(host::semaphore_close(other), host::shell_ok);
    EXPECT_TRUE(fs::exists(semaphore_file(folder(), "F:\\LOGIN\\AUTOLOG\\AUTOLOG")));
}

// Without the folder the semaphore stays shared, as the network's security
// notes say: a network user who opens it first with 5 and holds a unit lets
// an administrator in beside a second one (what the folder prevents).
TEST_F(admin_semaphore_test, WithoutTheFolderTheSemaphoreIsShared) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as other users";
    lay_out_shared_folder();
    pid_t student = -1;
    EXPECT_TRUE(network_user_holds({network_group}, student));
    std::uint32_t h = 0;
    EXPECT_TRUE(admitted(h));
    EXPECT_EQ(host::semaphore_close(h), host::shell_ok);
    end_child(student);
}

// A folder ADMIN that guards nothing refuses the semaphore instead of
// seeming to guard it; other semaphores are not affected.
TEST_F(admin_semaphore_test, AnAdminFolderThatGuardsNothingIsRefused) {
    struct folder_case {
        const char* what;
        mode_t mode;
        bool link;
    };
    const folder_case cases[] = {
        {"writable by others", 01777, false},
        {"a link to a folder", 0770, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(admin_folder());
        fs::create_directories(folder());
        if (c.link) {
            fs::create_directories(net.at("sys/ELSEWHERE"));
            fs::create_directory_symlink(net.at("sys/ELSEWHERE"), admin_folder());
        } else {
            ASSERT_EQ(mkdir(admin_folder().c_str(), 0700), 0);
            ASSERT_EQ(chmod(admin_folder().c_str(), c.mode), 0);
        }
        std::uint32_t h = 0;
        EXPECT_EQ(host::semaphore_open("ZEPAPPL", 1, h), host::shell_invalid);
        ASSERT_EQ(host::semaphore_open("OTHER", 1, h), host::shell_ok);
        EXPECT_EQ(host::semaphore_close(h), host::shell_ok);
    }
    // One of someone else's (not root, not this user).
    if (geteuid() != 0) return;
    fs::remove(admin_folder());
    ASSERT_EQ(mkdir(admin_folder().c_str(), 0770), 0);
    ASSERT_EQ(chown(admin_folder().c_str(), other_user, admin_group), 0);
    std::uint32_t h = 0;
    EXPECT_EQ(host::semaphore_open("ZEPAPPL", 1, h), host::shell_invalid);
}

}  // namespace
