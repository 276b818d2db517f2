/*
 * Checks byte-range locks between two open descriptions of one file: refusal at once, a wait that
 * ends when the holder unlocks, and a wait ended by SIGTERM. The locks belong to the description,
 * not the process, so first and second compete although one process opened both. Start 0 with
 * length 0 covers the whole file and so collides with the range of bytes 4 and 5.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "host/dos/dos_internal.h"
#include "host/proc/signals.h"
#include "kit/temp_network.h"

namespace {

struct dos_lock_test : ::testing::Test {
    temp_network net;
    std::string path = net.at("sys/LOCKED");
    int first = -1;
    int second = -1;

    void SetUp() override {
        write_host_file(path, "locked");
        // Two descriptions of one file, as two workstations hold it.
        first = open(path.c_str(), O_RDWR | O_CLOEXEC);
        second = open(path.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(first, 0);
        ASSERT_GE(second, 0);
    }
    void TearDown() override {
        close(first);
        close(second);
    }
};

TEST_F(dos_lock_test, a_lock_not_waited_for_is_refused_at_once) {
    ASSERT_TRUE(host::ofd_lock(first, F_WRLCK, 0, 0, false));
    EXPECT_FALSE(host::ofd_lock(second, F_WRLCK, 4, 2, false));
    EXPECT_TRUE(errno == EAGAIN || errno == EACCES);
}

TEST_F(dos_lock_test, a_waiting_lock_is_granted_once_the_holder_lets_go) {
    ASSERT_TRUE(host::ofd_lock(first, F_WRLCK, 0, 0, false));
    std::atomic<bool> released{false};
    std::thread holder([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // Set before the unlock, so a waiter that gets its lock properly finds it true; a lock
        // granted too early finds it false.
        released = true;
        ASSERT_TRUE(host::ofd_lock(first, F_UNLCK, 0, 0, false));
    });
    EXPECT_TRUE(host::ofd_lock(second, F_WRLCK, 4, 2, true));
    EXPECT_TRUE(released);
    holder.join();
    // Held now by the waiter: the first description is refused in turn.
    EXPECT_FALSE(host::ofd_lock(first, F_WRLCK, 5, 1, false));
}

TEST_F(dos_lock_test, a_termination_signal_ends_a_wait) {
    ASSERT_TRUE(host::ofd_lock(first, F_WRLCK, 0, 0, false));
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t waiter = fork();
    if (waiter == 0) {
        alarm(60);
        host::install_signal_handlers(nullptr, nullptr);
        const char byte = 1;
        // The byte tells the parent that the handlers are in place. A SIGTERM sent sooner would
        // end the child by default action.
        if (write(ready[1], &byte, 1) != 1) _exit(2);
        // After the fork the child shares both descriptions, but the lock belongs to first, so
        // second still has to wait.
        const bool taken = host::ofd_lock(second, F_WRLCK, 0, 0, true);
        _exit(!taken && errno == EINTR ? 0 : 3);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    kill(waiter, SIGTERM);
    int status = 0;
    waitpid(waiter, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    close(ready[0]);
    close(ready[1]);
}

}  // namespace
