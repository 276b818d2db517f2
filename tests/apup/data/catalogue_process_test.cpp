// Readers and writers of a catalogue as real processes: the readers-writer
// lock across processes, and crashes of a writer at random moments.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "apup/data/catalogue.h"
#include "apup/data/extras.h"
#include "host/dos/dos_file.h"
#include "kit/temp_network.h"
#include "sys/netshell.h"

using namespace apup;
using namespace sys;

namespace {

using namespace std::chrono_literals;

// Generous bound for one group of processes: passing it means a deadlock.
constexpr auto deadlock_bound = 120s;

// One version of the catalogue: `entries` entries whose IDs carry `tag`.
struct version {
    // Built in the same loop as file_text, so the table and the bytes expected on disk describe
    // the same catalogue.
    catalogue entries;
    std::string file_text;

    // With tag 'A', entry 0 has the ID A0 and the description "  Program 0 of A^x^W:\APPS\A0". The
    // tag is in both lines, so a mixture of two versions matches neither of them.
    version(char tag, int count) {
        for (int i = 0; i < count; ++i) {
            catalogue_entry entry{std::string(1, tag) + std::to_string(i),
                                  "  Program " + std::to_string(i) + " of " + tag +
                                      "^x^W:\\APPS\\" + tag + std::to_string(i)};
            file_text += entry.id + "\r\n" + entry.description + "\r\n";
            entries.push_back(std::move(entry));
        }
    }
    sys::data_result write() const { return write_catalogue("SYS:", entries); }
    // The sizes are compared first, which keeps the index into `read` within bounds and also
    // catches a catalogue that was cut short.
    bool matches(const catalogue& read) const {
        if (read.size() != entries.size()) return false;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].id != read[i].id || entries[i].description != read[i].description)
                return false;
        }
        return true;
    }
};

// Exit codes of the children.
constexpr int child_ok = 0;
// The read call itself succeeded, but the entries were not a whole expected version; this is kept
// apart from a call that returned an error.
constexpr int child_saw_partial = 1;
constexpr int child_failed_call = 2;

// The child works on copies of the test's objects as they were at the fork, so results come back
// only through exit codes, pipes and files. _exit ends it without running the test's destructors
// or the rest of gtest a second time.
pid_t spawn(const std::function<int()>& body) {
    const pid_t pid = fork();
    if (pid == 0) _exit(body());
    return pid;
}

// Waits for every child; kills them all and reports false past the bound.
bool wait_all(const std::vector<pid_t>& pids, std::vector<int>& statuses) {
    const auto deadline = std::chrono::steady_clock::now() + deadlock_bound;
    // -1 marks a child that has not been reaped yet. Children killed at the deadline keep that
    // value.
    statuses.assign(pids.size(), -1);
    std::size_t done = 0;
    while (done < pids.size()) {
        for (std::size_t i = 0; i < pids.size(); ++i) {
            int status = 0;
            // Reaped children are skipped, as their process IDs are no longer ours to wait for.
            // WNOHANG lets the loop go round all the children, so one that is stuck does not hide
            // the end of another.
            if (statuses[i] == -1 && waitpid(pids[i], &status, WNOHANG) == pids[i]) {
                statuses[i] = status;
                ++done;
            }
        }
        if (std::chrono::steady_clock::now() > deadline) {
            for (std::size_t i = 0; i < pids.size(); ++i) {
                if (statuses[i] == -1) {
                    // After the kill a blocking wait is fine, and it leaves no process behind that
                    // could hold semaphores during the next test.
                    kill(pids[i], SIGKILL);
                    waitpid(pids[i], nullptr, 0);
                }
            }
            return false;
        }
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// True while the child has not ended; an ended child stays unreaped.
bool still_running(pid_t pid) {
    // With WNOHANG, waitid also returns 0 when no child has ended, and si_pid then stays 0; that
    // is why the structure is zeroed first. WNOWAIT leaves an ended child for wait_all to collect.
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
}

// The versions differ in tag and in length, so neither is a beginning of the other. 400 entries is
// also as many as a read with catalogue_capacity takes.
struct catalogue_processes : ::testing::Test {
    temp_network net;
    version a{'A', 400};
    version b{'B', 250};
};

TEST_F(catalogue_processes, ReadersNeverSeeAPartialCatalogue) {
    // Written before the first fork, because a reader that finds no file would get an empty
    // catalogue and report it as partial.
    ASSERT_EQ(a.write(), sys::data_ok);
    constexpr int readers = 4;
    constexpr int reads_each = 60;
    constexpr int writes = 40;
    std::vector<pid_t> pids;
    for (int r = 0; r < readers; ++r) {
        pids.push_back(spawn([&] {
            for (int i = 0; i < reads_each; ++i) {
                catalogue read;
                if (read_catalogue("SYS:\\ALLITEMS.ZEP", catalogue_capacity, read) !=
                    sys::data_ok) {
                    return child_failed_call;
                }
                // Either version is right, depending on how the reads and writes interleave; only
                // a mixture or a cut one is an error.
                const bool whole = a.matches(read) || b.matches(read);
                if (!whole) return child_saw_partial;
            }
            return child_ok;
        }));
    }
    pids.push_back(spawn([&] {
        for (int i = 0; i < writes; ++i) {
            // Even rounds write b and odd rounds write a. The last round is i = 39, so the file
            // must end as version a, which the final check relies on.
            if ((i % 2 == 0 ? b : a).write() != sys::data_ok) return child_failed_call;
        }
        return child_ok;
    }));
    std::vector<int> statuses;
    ASSERT_TRUE(wait_all(pids, statuses)) << "readers or writer deadlocked";
    for (std::size_t i = 0; i < pids.size(); ++i) {
        // The exit code has a meaning only if the child ended by itself, so this is asserted
        // before WEXITSTATUS is used.
        ASSERT_TRUE(WIFEXITED(statuses[i])) << "process " << i;
        EXPECT_EQ(WEXITSTATUS(statuses[i]), child_ok) << "process " << i;
    }
    EXPECT_EQ(read_host_file(net.at("sys/ALLITEMS.ZEP")), a.file_text);
}

TEST_F(catalogue_processes, KilledReaderDoesNotBlockTheWriter) {
    ASSERT_EQ(a.write(), sys::data_ok);
    // The pipe tells the parent that the unit is held. Without it the writer could start first and
    // finish without meeting a reader.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    // A reader that registers in "READCOUNT2" and stays there until killed.
    const pid_t reader = spawn([&] {
        char name[16] = "READCOUNT2";
        semaphore_handle readcount;
        if (open_semaphore(name, 127, readcount) != host::shell_ok ||
            wait_semaphore(readcount, 0) != host::shell_ok) {
            return child_failed_call;
        }
        const char byte = 1;
        if (write(ready[1], &byte, 1) != 1) return child_failed_call;
        // The child stays alive holding its unit and is ended by SIGKILL, so no code of its own
        // can give the unit back. The writer can go on only if a dead process's unit is recovered.
        pause();
        return child_ok;
    });
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    close(ready[1]);

    const pid_t writer =
        spawn([&] { return b.write() == sys::data_ok ? child_ok : child_failed_call; });
    // Gives an unblocked writer time to finish; waitpid returning 0 afterwards means that it is
    // still waiting.
    std::this_thread::sleep_for(300ms);
    int status = 0;
    EXPECT_EQ(waitpid(writer, &status, WNOHANG), 0) << "the writer did not wait for the reader";

    kill(reader, SIGKILL);
    waitpid(reader, nullptr, 0);
    std::vector<int> statuses;
    ASSERT_TRUE(wait_all({writer}, statuses)) << "the writer waits for a dead reader";
    ASSERT_TRUE(WIFEXITED(statuses[0]));
    EXPECT_EQ(WEXITSTATUS(statuses[0]), child_ok);
    EXPECT_EQ(read_host_file(net.at("sys/ALLITEMS.ZEP")), b.file_text);
}

TEST_F(catalogue_processes, HeldLockoutKeepsReaderAndWriterOut) {
    ASSERT_EQ(a.write(), sys::data_ok);
    int ready[2];
    // Two pipes, one for each direction: `ready` reports that LOCKOUT2 is held, `release` tells
    // the holder to let it go.
    int release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    // Another workstation's writer: holds "LOCKOUT2" until told to let go.
    const pid_t holder = spawn([&] {
        char name[16] = "LOCKOUT2";
        semaphore_handle lockout;
        if (open_semaphore(name, 1, lockout) != host::shell_ok ||
            wait_semaphore(lockout, 0) != host::shell_ok) {
            return child_failed_call;
        }
        char byte = 1;
        // The read blocks until the parent has checked that both other processes are waiting, so
        // the lock is held throughout that check.
        if (write(ready[1], &byte, 1) != 1 || read(release[0], &byte, 1) != 1) {
            return child_failed_call;
        }
        if (signal_semaphore(lockout) != host::shell_ok ||
            close_semaphore(lockout) != host::shell_ok) {
            return child_failed_call;
        }
        return child_ok;
    });
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);

    const pid_t reader = spawn([&] {
        catalogue read;
        if (read_catalogue("SYS:\\ALLITEMS.ZEP", catalogue_capacity, read) != sys::data_ok) {
            return child_failed_call;
        }
        // The writer rewrites the same version a, so the result is the same whichever of the two
        // gets in first after the release.
        const bool whole = a.matches(read);
        return whole ? child_ok : child_saw_partial;
    });
    const pid_t writer =
        spawn([&] { return a.write() == sys::data_ok ? child_ok : child_failed_call; });
    std::this_thread::sleep_for(300ms);
    // The check must not reap the children, since wait_all collects these same processes below.
    EXPECT_TRUE(still_running(reader)) << "the reader did not wait for LOCKOUT2";
    EXPECT_TRUE(still_running(writer)) << "the writer did not wait for LOCKOUT2";

    ASSERT_EQ(write(release[1], &byte, 1), 1);
    std::vector<int> statuses;
    ASSERT_TRUE(wait_all({holder, reader, writer}, statuses)) << "deadlock after the release";
    for (std::size_t i = 0; i < statuses.size(); ++i) {
        ASSERT_TRUE(WIFEXITED(statuses[i])) << "process " << i;
        EXPECT_EQ(WEXITSTATUS(statuses[i]), child_ok) << "process " << i;
    }
    for (const int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
}

// A reader takes a unit of "READCOUNT2" to read, and gives it back: with
// every unit held by readers inside, a new one waits, and one unit given
// back lets it read.
TEST_F(catalogue_processes, ReaderCountsInReadcountWhileItReads) {
    ASSERT_EQ(a.write(), sys::data_ok);
    semaphore_handle readcount;
    ASSERT_EQ(open_semaphore("READCOUNT2", 127, readcount), host::shell_ok);
    // The semaphore starts at 127, so taking 127 units brings it to 0 and leaves none for the
    // reader.
    for (int unit = 0; unit < 127; ++unit) ASSERT_EQ(wait_semaphore(readcount, 0), host::shell_ok);
    const pid_t reader = spawn([&] {
        catalogue read;
        if (read_catalogue("SYS:\\ALLITEMS.ZEP", catalogue_capacity, read) != sys::data_ok) {
            return child_failed_call;
        }
        return a.matches(read) ? child_ok : child_saw_partial;
    });
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(still_running(reader)) << "the reader read without a READCOUNT2 unit";
    ASSERT_EQ(signal_semaphore(readcount), host::shell_ok);
    std::vector<int> statuses;
    ASSERT_TRUE(wait_all({reader}, statuses)) << "the reader did not end";
    EXPECT_TRUE(WIFEXITED(statuses[0]) && WEXITSTATUS(statuses[0]) == child_ok);
    int value = -1;
    int open_count = 0;
    ASSERT_EQ(examine_semaphore(readcount, value, open_count), host::shell_ok);
    // The parent gave back one unit, the reader took it (1 to 0) and returned it (0 to 1). A value
    // of 0 would mean that the reader kept it.
    EXPECT_EQ(value, 1) << "the reader left its READCOUNT2 unit taken";
    EXPECT_EQ(close_semaphore(readcount), host::shell_ok);
}

// Kills a writer that rewrites the file over and over at random moments
// (after its first whole write) and checks that the file is always one of
// the two versions, whole, and still shareable when `shareable_path` names it.
void crash_writer_repeatedly(const std::function<sys::data_result(int)>& write_version,
                             const std::string& host_path, const std::string& text0,
                             const std::string& text1, std::string_view shareable_path = {}) {
    // The fixed seed repeats the same delays of 0 to 5000 microseconds on each run, though the
    // point reached in the writer still depends on scheduling.
    std::mt19937 random(20261222);
    std::uniform_int_distribution<int> delay_us(0, 5000);
    constexpr int crashes = 40;
    for (int crash = 0; crash < crashes; ++crash) {
        int started[2];
        ASSERT_EQ(pipe(started), 0);
        const pid_t writer = spawn([&] {
            // The loop has no normal end: the child leaves it only when a call fails, and
            // otherwise runs until it is killed. Counting from 1 makes version 1 the first one
            // written.
            for (int i = 1;; ++i) {
                if (write_version(i % 2) != sys::data_ok) return child_failed_call;
                const char byte = 1;
                if (i == 1 && write(started[1], &byte, 1) != 1) return child_failed_call;
            }
        });
        // The parent's copy of the write end has to be closed before the read. If the writer exits
        // early, the read then returns 0 instead of blocking for ever.
        close(started[1]);
        char byte = 0;
        const bool wrote_once = read(started[0], &byte, 1) == 1;
        close(started[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
        kill(writer, SIGKILL);
        int status = 0;
        waitpid(writer, &status, 0);
        // Death by signal shows that the writer was still rewriting when killed; an ordinary exit
        // means that one of its calls failed. A failed ASSERT leaves only this helper, which must
        // therefore return void.
        ASSERT_TRUE(wrote_once && WIFSIGNALED(status)) << "the writer failed, crash " << crash;
        const std::string now = read_host_file(host_path);
        ASSERT_TRUE(now == text0 || now == text1)
            << "crash " << crash << " left " << now.size() << " bytes";
        if (!shareable_path.empty()) {
            std::uint8_t attributes = 0;
            ASSERT_EQ(host::get_file_attributes(shareable_path, attributes), host::dos_ok);
            ASSERT_TRUE(attributes & host::attr_shareable) << "crash " << crash;
        }
    }
}

// The whole file must be a or b after each kill, and it must still carry the shareable attribute,
// so a replacement may not become visible before it is marked.
TEST_F(catalogue_processes, CrashedCatalogueWriterLeavesOldOrNew) {
    ASSERT_EQ(a.write(), sys::data_ok);
    crash_writer_repeatedly([&](int which) { return which == 0 ? a.write() : b.write(); },
                            net.at("sys/ALLITEMS.ZEP"), a.file_text, b.file_text,
                            "SYS:\\ALLITEMS.ZEP");
}

TEST_F(catalogue_processes, CrashedExtrasWriterLeavesOldOrNew) {
    extras_table tables[2];
    std::string texts[2];
    for (int v = 0; v < 2; ++v) {
        // Fills the table to its capacity. Entry 0 of version 0 becomes the lines "A0.DLL" and
        // "1"; version 1 differs only in the first letter, so both files have the same length and
        // only the contents tell them apart.
        for (std::size_t i = 0; i < extras_capacity; ++i) {
            const std::string name =
                std::string(1, static_cast<char>('A' + v)) + std::to_string(i) + ".DLL";
            tables[v].push_back({name, static_cast<std::int16_t>(i + 1)});
            texts[v] += name + "\r\n" + std::to_string(i + 1) + "\r\n";
        }
    }
    const auto write_version = [&](int which) -> sys::data_result {
        return write_extras("VOL1:", tables[which]);
    };
    ASSERT_EQ(write_version(0), sys::data_ok);
    crash_writer_repeatedly(write_version, net.at("vol1/EXTRAS.ZEP"), texts[0], texts[1]);
}

}  // namespace
