#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "host/config/config.h"
#include "host/proc/signals.h"
#include "host/shell/shell.h"
#include "kit/semaphore_file.h"
#include "kit/temp_network.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint16_t longest = 0xFFFF;
// Any child still running after this long is stuck: SIGALRM ends it.
constexpr unsigned watchdog_seconds = 60;

struct semaphore_test : ::testing::Test {
    temp_network net;
    std::string folder() const { return net.at("sys/SYSTEM/SEMAPHOR"); }
};

// Runs `body` in a child process; its result is the child's exit code.
template <typename Body>
pid_t spawn(Body body) {
    const pid_t pid = fork();
    if (pid == 0) {
        alarm(watchdog_seconds);
        _exit(body());
    }
    return pid;
}

int exit_code(pid_t pid, rusage* usage = nullptr) {
    int status = 0;
    rusage ignored{};
    wait4(pid, &status, 0, usage ? usage : &ignored);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A child that takes one unit of `name`, reports on `ready` and then sleeps
// until it is killed.
pid_t spawn_holder(const char* name, int ready) {
    return spawn([=] {
        std::uint32_t h = 0;
        if (host::semaphore_open(name, 1, h) != host::shell_ok ||
            host::semaphore_wait(h, 0) != host::shell_ok)
            return 1;
        const char byte = 1;
        if (write(ready, &byte, 1) != 1) return 2;
        pause();
        return 0;
    });
}

struct holder {
    pid_t pid = -1;
    explicit holder(const char* name) {
        int p[2];
        if (pipe(p) != 0) return;
        pid = spawn_holder(name, p[1]);
        char byte = 0;
        if (read(p[0], &byte, 1) != 1) ADD_FAILURE() << "holder did not start";
        close(p[0]);
        close(p[1]);
    }
    void kill_now() {
        if (pid <= 0) return;
        kill(pid, SIGKILL);
        exit_code(pid);
        pid = -1;
    }
    ~holder() { kill_now(); }
};

TEST_F(semaphore_test, NoUpdateLostAcrossProcesses) {
    constexpr int processes = 4;
    constexpr int rounds = 200;
    const std::string counter = net.at("sys/COUNTER");
    write_host_file(counter, "0");
    std::vector<pid_t> pids;
    for (int p = 0; p < processes; ++p) {
        pids.push_back(spawn([&] {
            std::uint32_t h = 0;
            if (host::semaphore_open("COUNTER", 1, h) != host::shell_ok) return 1;
            for (int i = 0; i < rounds; ++i) {
                if (host::semaphore_wait(h, longest) != host::shell_ok) return 2;
                const int value = std::stoi(read_host_file(counter));
                std::this_thread::yield();
                write_host_file(counter, std::to_string(value + 1));
                if (host::semaphore_signal(h) != host::shell_ok) return 3;
            }
            return static_cast<int>(host::semaphore_close(h));
        }));
    }
    for (pid_t pid : pids) EXPECT_EQ(exit_code(pid), 0);
    EXPECT_EQ(read_host_file(counter), std::to_string(processes * rounds));
}

TEST_F(semaphore_test, KilledHolderFreesItsUnit) {
    holder other("ZEPAPPL");
    std::uint32_t h = 0;
    ASSERT_EQ(host::semaphore_open("ZEPAPPL", 1, h), host::shell_ok);
    int value = 0, opens = 0;
    ASSERT_EQ(host::semaphore_examine(h, value, opens), host::shell_ok);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(opens, 2);
    EXPECT_EQ(host::semaphore_wait(h, 0), host::shell_timeout);

    other.kill_now();
    ASSERT_EQ(host::semaphore_examine(h, value, opens), host::shell_ok);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(host::semaphore_wait(h, 0), host::shell_ok);
    EXPECT_EQ(host::semaphore_close(h), host::shell_ok);
}

// Closes, behind the semaphores' backs, the descriptor of this process that
// is open on a file of `folder`, as a file server that restarted forgets
// the open and its locks: the next lock call on it fails (EBADF).
bool forget_open(const std::string& folder) {
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        const fs::path target = fs::read_symlink(entry.path(), ec);
        if (!ec && target.parent_path() == fs::path(folder)) {
            return close(std::stoi(entry.path().filename().string())) == 0;
        }
    }
    return false;
}

TEST_F(semaphore_test, ALostOpenIsMadeAgainAndAUnitItHeldReportedLost) {
    struct lost_case {
        const char* what;
        bool held;            // the handle held the unit when its open was lost
        bool taken_by_other;  // another workstation took the unit meanwhile
        bool examine;         // the first call after the loss is an examine
        int value, opens;     // what that examine sees
    };
    const lost_case cases[] = {
        {"held, nobody took it meanwhile", true, false, false, 0, 0},
        {"held, taken by another meanwhile", true, true, false, 0, 0},
        {"held, examined", true, true, true, 0, 2},
        {"not held, then waited for", false, false, false, 0, 0},
        {"not held, examined", false, false, true, 1, 1},
    };
    for (const lost_case& c : cases) {
        SCOPED_TRACE(c.what);
        std::uint32_t h = 0;
        ASSERT_EQ(host::semaphore_open("LOST", 1, h), host::shell_ok);
        if (c.held) {
            ASSERT_EQ(host::semaphore_wait(h, 0), host::shell_ok);
        }
        ASSERT_TRUE(forget_open(folder()));
        std::optional<holder> other;
        if (c.taken_by_other) other.emplace("LOST");
        int value = -1, opens = -1;
        if (c.examine) {
            ASSERT_EQ(host::semaphore_examine(h, value, opens), host::shell_ok);
            EXPECT_EQ(value, c.value);
            EXPECT_EQ(opens, c.opens);
        }
        if (c.held) {
            EXPECT_EQ(host::semaphore_signal(h), host::shell_invalid);
        } else {
            EXPECT_EQ(host::semaphore_wait(h, 18), host::shell_ok);
            EXPECT_EQ(host::semaphore_signal(h), host::shell_ok);
        }
        // The handle works on: a free unit is taken and given back.
        other.reset();
        EXPECT_EQ(host::semaphore_wait(h, 18), host::shell_ok);
        ASSERT_EQ(host::semaphore_examine(h, value, opens), host::shell_ok);
        EXPECT_EQ(value, 0);
        EXPECT_EQ(opens, 1);
        EXPECT_EQ(host::semaphore_signal(h), host::shell_ok);
        EXPECT_EQ(host::semaphore_close(h), host::shell_ok);
    }
}

TEST_F(semaphore_test, TimedWaitGivesUpNoSoonerThanItsTimeOut) {
    holder other("HELD");
    std::uint32_t h = 0;
    ASSERT_EQ(host::semaphore_open("HELD", 1, h), host::shell_ok);
    constexpr std::uint16_t ticks = 5;  // about 275 ms
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(host::semaphore_wait(h, ticks), host::shell_timeout);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(270));
    EXPECT_EQ(host::semaphore_close(h), host::shell_ok);
}

TEST_F(semaphore_test, BlockedWaiterSleepsAndWakesWhenTheHolderDies) {
    holder other("SLEEPY");
    const pid_t waiter = spawn([] {
        std::uint32_t h = 0;
        if (host::semaphore_open("SLEEPY", 1, h) != host::shell_ok) return 1;
        return host::semaphore_wait(h, longest) == host::shell_ok ? 0 : 2;
    });
    std::this_thread::sleep_for(std::chrono::seconds(1));
    other.kill_now();
    rusage usage{};
    ASSERT_EQ(exit_code(waiter, &usage), 0);
    const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    // About one second of waiting: a spinning waiter would use all of it.
    EXPECT_LT(cpu, 0.1) << "CPU seconds used while waiting";
}

TEST_F(semaphore_test, TerminationSignalEndsAWait) {
    holder other("STUCK");
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    const pid_t waiter = spawn([&] {
        host::install_signal_handlers(nullptr, nullptr);
        std::uint32_t h = 0;
        if (host::semaphore_open("STUCK", 1, h) != host::shell_ok) return 1;
        const char byte = 1;
        if (write(p[1], &byte, 1) != 1) return 2;
        return host::semaphore_wait(h, longest) == host::shell_timeout ? 0 : 3;
    });
    char byte = 0;
    ASSERT_EQ(read(p[0], &byte, 1), 1);
    kill(waiter, SIGTERM);
    EXPECT_EQ(exit_code(waiter), 0);
    close(p[0]);
    close(p[1]);
}

TEST_F(semaphore_test, ValueAndOpenCount) {
    std::uint32_t a = 0, b = 0;
    ASSERT_EQ(host::semaphore_open("READCOUNT2", 3, a), host::shell_ok);
    ASSERT_EQ(host::semaphore_wait(a, 0), host::shell_ok);
    // A later open keeps the value the first one set.
    ASSERT_EQ(host::semaphore_open("READCOUNT2", 100, b), host::shell_ok);
    EXPECT_NE(a, b);
    ASSERT_EQ(host::semaphore_wait(b, 0), host::shell_ok);

    struct expected {
        int value, opens;
    };
    auto check = [](std::uint32_t h, expected want, const char* when) {
        int value = -1, opens = -1;
        ASSERT_EQ(host::semaphore_examine(h, value, opens), host::shell_ok) << when;
        EXPECT_EQ(value, want.value) << when;
        EXPECT_EQ(opens, want.opens) << when;
    };
    check(a, {1, 2}, "two units held, seen by a");
    check(b, {1, 2}, "two units held, seen by b");
    ASSERT_EQ(host::semaphore_wait(a, 0), host::shell_ok);
    check(b, {0, 2}, "all units held");
    EXPECT_EQ(host::semaphore_wait(b, 0), host::shell_timeout);
    ASSERT_EQ(host::semaphore_signal(a), host::shell_ok);
    check(b, {1, 2}, "after a signal");
    ASSERT_EQ(host::semaphore_close(a), host::shell_ok);
    check(b, {2, 1}, "after a closed holding one unit");
    ASSERT_EQ(host::semaphore_close(b), host::shell_ok);

    // With every handle closed, the next open is the first again.
    ASSERT_EQ(host::semaphore_open("READCOUNT2", 5, a), host::shell_ok);
    check(a, {5, 1}, "reopened");
    EXPECT_EQ(host::semaphore_close(a), host::shell_ok);
}

// A later open keeps the stored value whichever open byte the earlier opens
// hold, and only the first open sets it: an open that missed the others
// would rewrite the value under units already taken.
TEST_F(semaphore_test, LaterOpenKeepsTheValueWhateverSlotTheOthersHold) {
    constexpr off_t open_base = 0x1000, last_open_slot = 0xFFFF;
    struct slot_case {
        const char* what;
        std::vector<off_t> slots;  // open slots locked by other descriptions
        int value;                 // seen by a later open asking for 9
    };
    const slot_case cases[] = {
        {"no other open", {}, 9},
        {"first slot", {0}, 4},
        {"middle slot", {0x8000}, 4},
        {"last slot", {last_open_slot}, 4},
        {"several slots", {1, 0x7FFF, last_open_slot}, 4},
    };
    const std::string file = folder() + "/4B454550";  // KEEP in hexadecimal
    for (const slot_case& c : cases) {
        std::uint32_t first = 0;
        ASSERT_EQ(host::semaphore_open("KEEP", 4, first), host::shell_ok) << c.what;
        ASSERT_EQ(host::semaphore_close(first), host::shell_ok) << c.what;
        std::vector<int> others;
        for (off_t slot : c.slots) {
            const int fd = open(file.c_str(), O_RDWR | O_CLOEXEC);
            ASSERT_GE(fd, 0) << c.what;
            others.push_back(fd);
            struct flock lock {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            lock.l_start = open_base + slot;
            lock.l_len = 1;
            ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &lock), 0) << c.what << " at " << slot;
        }
        std::uint32_t later = 0;
        ASSERT_EQ(host::semaphore_open("KEEP", 9, later), host::shell_ok) << c.what;
        int value = -1, opens = -1;
        ASSERT_EQ(host::semaphore_examine(later, value, opens), host::shell_ok) << c.what;
        EXPECT_EQ(value, c.value) << c.what;
        EXPECT_EQ(opens, 1 + static_cast<int>(c.slots.size())) << c.what;
        EXPECT_EQ(host::semaphore_close(later), host::shell_ok) << c.what;
        for (int fd : others) close(fd);
    }
}

// The kernel reports other handles' locks in the order they were taken, not
// by position: a unit or open slot taken again after a lower one was given
// back must still be counted.
TEST_F(semaphore_test, ExamineCountsLocksTakenOutOfOrder) {
    std::uint32_t h[4] = {};
    for (auto& handle : h) ASSERT_EQ(host::semaphore_open("ORDER", 5, handle), host::shell_ok);
    ASSERT_EQ(host::semaphore_wait(h[1], 0), host::shell_ok);  // unit 0
    ASSERT_EQ(host::semaphore_wait(h[2], 0), host::shell_ok);  // unit 1
    ASSERT_EQ(host::semaphore_signal(h[1]), host::shell_ok);
    ASSERT_EQ(host::semaphore_wait(h[3], 0), host::shell_ok);  // unit 0 again, locked last
    int value = -1, opens = -1;
    ASSERT_EQ(host::semaphore_examine(h[0], value, opens), host::shell_ok);
    EXPECT_EQ(value, 3);
    EXPECT_EQ(opens, 4);

    // Open slot 0 given back and taken again by a later open.
    ASSERT_EQ(host::semaphore_close(h[0]), host::shell_ok);
    ASSERT_EQ(host::semaphore_open("ORDER", 5, h[0]), host::shell_ok);
    ASSERT_EQ(host::semaphore_examine(h[1], value, opens), host::shell_ok);
    EXPECT_EQ(value, 3);
    EXPECT_EQ(opens, 4);
    for (auto handle : h) EXPECT_EQ(host::semaphore_close(handle), host::shell_ok);
}

// Locks held by other descriptions of the semaphore's file, scattered over
// the unit and open ranges: each byte is counted once, whatever its place
// (first and last byte of a range, neighbours of this handle's own bytes).
TEST_F(semaphore_test, ExamineCountsScatteredLocksOfOtherHandles) {
    constexpr off_t unit_base = 0x100000, open_base = 0x1000, last_open_slot = 0xFFFF;
    struct lock_case {
        const char* what;
        std::vector<off_t> units;  // unit bytes locked by others
        std::vector<off_t> slots;  // open slots locked by others (this handle holds slot 0)
        int value, opens;          // seen by the handle, which then takes the lowest free unit
    };
    const lock_case cases[] = {
        {"none", {}, {}, 9, 1},
        {"first and last unit", {0, 9}, {}, 7, 1},
        {"both neighbours of the own unit", {0, 1, 2, 4}, {1}, 5, 2},
        {"every other unit", {0, 2, 4, 6, 8}, {1, 2}, 4, 3},
        {"far open slots", {}, {0x8000, last_open_slot}, 9, 3},
        {"a run of units", {5, 6, 7, 8, 9}, {2, 3, 4}, 4, 4},
    };
    const std::string file = folder() + "/53434154544552";  // SCATTER in hexadecimal
    for (const lock_case& c : cases) {
        std::uint32_t h = 0;
        ASSERT_EQ(host::semaphore_open("SCATTER", 10, h), host::shell_ok) << c.what;
        std::vector<int> others;
        auto lock_byte = [&](off_t at) {
            const int fd = open(file.c_str(), O_RDWR | O_CLOEXEC);
            ASSERT_GE(fd, 0) << c.what;
            others.push_back(fd);
            struct flock lock {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            lock.l_start = at;
            lock.l_len = 1;
            ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &lock), 0) << c.what << " at " << at;
        };
        for (off_t unit : c.units) lock_byte(unit_base + unit);
        for (off_t slot : c.slots) lock_byte(open_base + slot);
        ASSERT_EQ(host::semaphore_wait(h, 0), host::shell_ok) << c.what;

        int value = -1, opens = -1;
        ASSERT_EQ(host::semaphore_examine(h, value, opens), host::shell_ok) << c.what;
        EXPECT_EQ(value, c.value) << c.what;
        EXPECT_EQ(opens, c.opens) << c.what;
        for (int fd : others) close(fd);
        EXPECT_EQ(host::semaphore_close(h), host::shell_ok) << c.what;
    }
}

TEST_F(semaphore_test, BadRequestsAreRefused) {
    const std::string too_long(128, 'N');
    struct open_case {
        std::string name;
        int initial;
    };
    const open_case cases[] = {{"", 1}, {too_long, 1}, {"NEGATIVE", -1}, {"HUGE", 128}};
    for (const auto& c : cases) {
        std::uint32_t h = 0;
        EXPECT_EQ(host::semaphore_open(c.name, c.initial, h), host::shell_invalid)
            << "name length " << c.name.size() << ", initial " << c.initial;
    }
    std::uint32_t h = 0;
    ASSERT_EQ(host::semaphore_open(std::string(127, 'N'), 1, h), host::shell_ok);
    EXPECT_EQ(host::semaphore_signal(h), host::shell_invalid) << "signal without a unit";
    EXPECT_EQ(host::semaphore_close(h), host::shell_ok);
    int value = 0, opens = 0;
    EXPECT_EQ(host::semaphore_wait(h, 0), host::shell_invalid) << "closed handle";
    EXPECT_EQ(host::semaphore_examine(0, value, opens), host::shell_invalid) << "handle 0";
    EXPECT_EQ(host::semaphore_close(h), host::shell_invalid) << "closed twice";
}

std::set<std::string> files_below(const std::string& root) {
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file()) files.insert(entry.path().string());
    return files;
}

TEST_F(semaphore_test, NamesStayInsideTheFolder) {
    const auto before = files_below(net.root);
    const char* names[] = {"..",
                           "../../ESCAPE",
                           "/etc/passwd",
                           "A/B",
                           "SYS:\\LOGIN\\AUTOLOG\\ZEPSEC.LOG",
                           "..\\..\\..\\X",
                           "\x01\x7f\xff"};
    for (const char* name : names) {
        std::uint32_t h = 0;
        ASSERT_EQ(host::semaphore_open(name, 1, h), host::shell_ok) << name;
        EXPECT_EQ(host::semaphore_close(h), host::shell_ok);
    }
    const auto after = files_below(net.root);
    int created = 0;
    for (const std::string& file : after) {
        if (before.contains(file)) continue;
        ++created;
        EXPECT_EQ(fs::path(file).parent_path().string(), folder()) << file;
    }
    EXPECT_EQ(created, static_cast<int>(std::size(names)));
}

TEST_F(semaphore_test, NamesIgnoreTheCaseOfLetters) {
    std::uint32_t lower = 0, upper = 0, other = 0;
    ASSERT_EQ(host::semaphore_open("sys:\\login\\autolog\\zepsec.log", 1, lower), host::shell_ok);
    ASSERT_EQ(host::semaphore_wait(lower, 0), host::shell_ok);
    ASSERT_EQ(host::semaphore_open("SYS:\\LOGIN\\AUTOLOG\\ZEPSEC.LOG", 1, upper), host::shell_ok);
    EXPECT_EQ(host::semaphore_wait(upper, 0), host::shell_timeout);
    ASSERT_EQ(host::semaphore_open("SYS:\\LOGIN\\AUTOLOG\\LOGGED", 1, other), host::shell_ok);
    EXPECT_EQ(host::semaphore_wait(other, 0), host::shell_ok);
    for (auto h : {lower, upper, other}) EXPECT_EQ(host::semaphore_close(h), host::shell_ok);
}

// The folder is looked up once; one removed while the program runs is made
// again at the next open instead of failing every open after it.
TEST_F(semaphore_test, FolderRemovedWhileRunningIsMadeAgain) {
    std::uint32_t h = 0;
    ASSERT_EQ(host::semaphore_open("FIRST", 1, h), host::shell_ok);
    EXPECT_EQ(host::semaphore_close(h), host::shell_ok);
    std::filesystem::remove_all(folder());
    ASSERT_EQ(host::semaphore_open("SECOND", 1, h), host::shell_ok);
    EXPECT_TRUE(std::filesystem::is_directory(folder()));
    EXPECT_EQ(host::semaphore_close(h), host::shell_ok);
}

TEST_F(semaphore_test, ConfiguredFolderAndMissingVolume) {
    const std::string elsewhere = net.at("vol1/SEMS");
    net.reconfigure("[shell]\nsemaphores = \"" + elsewhere + "\"\n");
    std::uint32_t h = 0;
    ASSERT_EQ(host::semaphore_open("HOSTDIR", 1, h), host::shell_ok);
    EXPECT_EQ(host::semaphore_close(h), host::shell_ok);
    EXPECT_EQ(files_below(elsewhere).size(), 1u);

    net.reconfigure("[shell]\nsemaphores = 'VOL1:\\DOSSEMS'\n");
    ASSERT_EQ(host::semaphore_open("DOSDIR", 1, h), host::shell_ok);
    EXPECT_EQ(host::semaphore_close(h), host::shell_ok);
    EXPECT_EQ(files_below(net.at("vol1/DOSSEMS")).size(), 1u);

    host::set_config({});
    EXPECT_EQ(host::semaphore_open("NOWHERE", 1, h), host::shell_invalid);
}

TEST_F(semaphore_test, FolderIsMadeOnlyInsideTheVolume) {
    struct folder_case {
        const char* what;
        bool link_out;  // SYS:\SYSTEM leads out of the volume, else it is missing
        host::shell_code result;
    };
    const folder_case cases[] = {
        {"SYSTEM missing: made inside", false, host::shell_ok},
        {"SYSTEM a link leading out: refused", true, host::shell_invalid},
    };
    for (const auto& c : cases) {
        const std::string outside = net.at("outside");
        fs::remove_all(net.at("sys/SYSTEM"));
        fs::remove_all(outside);
        fs::create_directories(outside);
        if (c.link_out) fs::create_directory_symlink(outside, net.at("sys/SYSTEM"));
        std::uint32_t h = 0;
        EXPECT_EQ(host::semaphore_open("PLACED", 1, h), c.result) << c.what;
        if (c.result == host::shell_ok) {
            EXPECT_EQ(host::semaphore_close(h), host::shell_ok);
        }
        EXPECT_TRUE(files_below(outside).empty()) << c.what;
        EXPECT_FALSE(fs::exists(outside + "/SEMAPHOR")) << c.what;
        if (c.result == host::shell_ok) {
            EXPECT_EQ(files_below(folder()).size(), 1u) << c.what;
            EXPECT_EQ(fs::status(folder()).permissions() & fs::perms::sticky_bit,
                      fs::perms::sticky_bit)
                << c.what;
        }
    }
}

// Semaphore files were made 0666: a user outside the network who opened
// ZEPAPPL's file, held a unit byte and wrote a new value let two
// administrators in at once. Now a semaphore file takes the folder's group
// (the group the network's users share) and nobody else may write it; a
// file planted by an outsider in a folder open to all is refused, and an old
// file of one's own is put right.
TEST_F(semaphore_test, OnlyTheFoldersGroupMayUseASemaphore) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as other users";
    constexpr gid_t network = 4242;  // no group of the system
    constexpr uid_t other = 65534;
    constexpr gid_t outsider_group = 65534;
    for (const char* reachable : {"", "sys", "sys/SYSTEM"}) {
        fs::create_directories(net.at(reachable));
        fs::permissions(net.at(reachable), fs::perms(0755));
    }
    fs::create_directories(folder());
    ASSERT_EQ(chown(folder().c_str(), 0, network), 0);
    fs::permissions(folder(), fs::perms(01777));

    std::uint32_t held = 0;
    ASSERT_EQ(host::semaphore_open("ZEPAPPL", 1, held), host::shell_ok);
    ASSERT_EQ(host::semaphore_wait(held, 0), host::shell_ok);
    const std::string file = semaphore_file(folder(), "ZEPAPPL");
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0660u);
    EXPECT_EQ(st.st_gid, network);

    struct user_case {
        const char* who;
        gid_t group;
        bool network_user;
    };
    const user_case users[] = {
        {"one of the network's users", network, true},
        {"a user outside the network", outsider_group, false},
    };
    for (const auto& u : users) {
        SCOPED_TRACE(u.who);
        const pid_t child = spawn([&] {
            if (setgroups(1, &u.group) != 0 || setgid(u.group) != 0 || setuid(other) != 0)
                return 10;
            // The campaign's tampering: open the file, hold a unit byte and
            // write a value of 2.
            const int fd = open(file.c_str(), O_RDWR | O_CLOEXEC);
            if ((fd >= 0) != u.network_user) return 11;
            std::uint32_t h = 0;
            const host::shell_code opened = host::semaphore_open("ZEPAPPL", 1, h);
            if ((opened == host::shell_ok) != u.network_user) return 12;
            // A network user waits its turn like everyone else.
            if (u.network_user && host::semaphore_wait(h, 0) != host::shell_timeout) return 13;
            // A file for a new name, open to all, as a planted one would be.
            const int planted =
                open(semaphore_file(folder(), "PLANTED").c_str(), O_RDWR | O_CREAT, 0666);
            if (planted >= 0 && (fchmod(planted, 0666) != 0 || write(planted, "2\n", 2) != 2))
                return 14;
            return 0;
        });
        EXPECT_EQ(exit_code(child), 0);
        // Writable by others, it is refused whoever made it.
        std::uint32_t planted = 0;
        EXPECT_EQ(host::semaphore_open("PLANTED", 1, planted), host::shell_invalid)
            << "a planted file was taken";
        fs::remove(semaphore_file(folder(), "PLANTED"));
    }
    int value = -1, open_count = -1;
    ASSERT_EQ(host::semaphore_examine(held, value, open_count), host::shell_ok);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(host::semaphore_close(held), host::shell_ok);

    // A file made before these rules (0666, the creator's group) is put
    // right by its owner.
    const std::string old = semaphore_file(folder(), "OLD");
    write_host_file(old, "1\n");
    ASSERT_EQ(chmod(old.c_str(), 0666), 0);
    ASSERT_EQ(chown(old.c_str(), 0, 0), 0);
    ASSERT_EQ(host::semaphore_open("OLD", 1, held), host::shell_ok);
    EXPECT_EQ(host::semaphore_close(held), host::shell_ok);
    ASSERT_EQ(stat(old.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0660u);
    EXPECT_EQ(st.st_gid, network);
}

// A link or a second name planted as a semaphore's file is never used.
TEST_F(semaphore_test, PlantedLinksAreNotSemaphores) {
    std::uint32_t h = 0;
    ASSERT_EQ(host::semaphore_open("MADE", 1, h), host::shell_ok);
    ASSERT_EQ(host::semaphore_close(h), host::shell_ok);
    const std::string victim = net.at("sys/VICTIM.DAT");
    write_host_file(victim, "victim");
    fs::create_symlink(victim, semaphore_file(folder(), "LINKED"));
    fs::create_hard_link(victim, semaphore_file(folder(), "SECOND"));
    for (const char* name : {"LINKED", "SECOND"}) {
        EXPECT_EQ(host::semaphore_open(name, 1, h), host::shell_invalid) << name;
    }
    EXPECT_EQ(read_host_file(victim), "victim");
}

}  // namespace
