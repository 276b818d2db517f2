#include "host/dos/dos_rewrite.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <string>
#include <vector>

#include "host/base/unique_fd.h"
#include "host/dos/dos_error.h"
#include "host/dos/dos_file.h"
#include "host/proc/signals.h"
#include "kit/temp_network.h"

namespace {

using host::unique_fd;

std::span<const std::byte> bytes(std::string_view text) {
    return std::as_bytes(std::span<const char>(text.data(), text.size()));
}

struct rewrite_fixture : ::testing::Test {
    temp_network net;
    std::string folder = net.at("sys/CLASSES");
    std::string roster = folder + "/ROSTER.USE";

    void SetUp() override { write_host_file(roster, "old contents"); }

    // A temporary file as a writer leaves it, last written `age` seconds ago.
    unique_fd leave_temporary(const std::string& name, std::time_t age) const {
        const std::string path = folder + "/" + name;
        write_host_file(path, "half");
        const struct timespec times[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - age, 0}};
        EXPECT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        return unique_fd(open(path.c_str(), O_RDWR | O_CLOEXEC));
    }
};

void lock_whole(const unique_fd& fd) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(fcntl(fd.get(), F_OFD_SETLK, &lock), 0);
}

// A save killed half-way left its temporary file beside the roster for ever;
// the next save now removes it, and only it: a live writer's file is locked,
// a fresh one may not be locked yet, and other names are not ours.
TEST_F(rewrite_fixture, DeadWritersTemporaryFilesGoLiveOnesStay) {
    constexpr std::time_t hour = 3600;
    struct leftover_case {
        const char* name;
        std::time_t age;
        bool locked;
        bool stays;
    };
    const leftover_case cases[] = {
        {".zep-rewrite-0000dead", hour, false, false},
        {".zep-rewrite-0000a11e", hour, true, true},
        {".zep-rewrite-0000beef", hour, true, true},
        {".zep-rewrite-0000f00d", 0, false, true},
        {".zep-rewrite-notours", hour, false, true},
        {".zep-rewrite-0000abcd.bak", hour, false, true},
    };
    std::vector<unique_fd> held;
    for (const auto& c : cases) {
        unique_fd fd = leave_temporary(c.name, c.age);
        ASSERT_TRUE(fd) << c.name;
        if (c.locked) lock_whole(fd);
        held.push_back(std::move(fd));
    }
    ASSERT_EQ(host::rewrite_file_whole("SYS:\\CLASSES\\ROSTER.USE", bytes("new contents")),
              host::dos_ok);
    EXPECT_EQ(read_host_file(roster), "new contents");
    for (const auto& c : cases)
        EXPECT_EQ(host_file_exists(folder + "/" + c.name), c.stays) << c.name;
}

// A file-size limit ended the program with SIGXFSZ in the middle of the
// write (exit 153) and left the temporary file; now the write fails as on a
// full disk, the old file stays whole and nothing is left beside it. The
// same holds for a write through a handle.
TEST_F(rewrite_fixture, FileSizeLimitFailsLikeAFullDisk) {
    const std::string big(64 * 1024, 'x');
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        host::install_signal_handlers(nullptr, nullptr);
        const struct rlimit limit { 4096, 4096 };
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
        if (host::rewrite_file_whole("SYS:\\CLASSES\\ROSTER.USE", bytes(big)) !=
            host::dos_write_fault)
            _exit(3);
        int handle = -1;
        if (host::create_file("SYS:\\CLASSES\\LOG.DAT", 0, handle) != host::dos_ok) _exit(4);
        std::size_t written = 0;
        if (host::write_file(handle, bytes(big), written) != host::dos_write_fault) _exit(5);
        _exit(0);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(read_host_file(roster), "old contents");
    EXPECT_EQ(files_in(folder), (std::vector<std::string>{"LOG.DAT", "ROSTER.USE"}));
}

}  // namespace
