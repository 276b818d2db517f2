// The request file is locked whole while a teacher changes it: the lock makes
// an NFS client drop pages it cached before the semaphore was taken.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "host/base/unique_fd.h"
#include "kit/temp_network.h"
#include "sys/autolog_files.h"

namespace {

// The type of a lock that another open of the file finds over all of it.
short lock_found(const std::string& path) {
    const host::unique_fd fd(open(path.c_str(), O_RDWR | O_CLOEXEC));
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    if (!fd || fcntl(fd.get(), F_OFD_GETLK, &probe) != 0) return -1;
    return probe.l_type;
}

TEST(request_file_lock, HeldWholeFromOpenToClose) {
    temp_network net;
    const std::string host_path = net.at("sys/LOGIN/AUTOLOG/autolog");
    sys::request_file file;
    ASSERT_EQ(file.open(sys::request_file_path("SYS:\\LOGIN\\AUTOLOG")), sys::autolog_ok);
    EXPECT_EQ(lock_found(host_path), F_WRLCK);
    EXPECT_EQ(file.close(), sys::autolog_ok);
    EXPECT_EQ(lock_found(host_path), F_UNLCK);
}

// A writer that still holds the file when the semaphore is had (its close not
// yet through, or a unit given twice) is waited for, and what it wrote is
// what the next teacher reads.
TEST(request_file_lock, WaitsForAWriterStillHoldingTheFile) {
    temp_network net;
    const std::string host_path = net.at("sys/LOGIN/AUTOLOG/autolog");
    write_host_file(host_path, std::string(8, 'o'));
    const host::unique_fd writer(open(host_path.c_str(), O_RDWR | O_CLOEXEC));
    ASSERT_TRUE(writer);
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    ASSERT_EQ(fcntl(writer.get(), F_OFD_SETLK, &whole), 0);
    std::thread finish([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(pwrite(writer.get(), "nnnnnnnn", 8, 0), 8);
        whole.l_type = F_UNLCK;
        EXPECT_EQ(fcntl(writer.get(), F_OFD_SETLK, &whole), 0);
    });
    sys::request_file file;
    const sys::autolog_result opened = file.open(sys::request_file_path("SYS:\\LOGIN\\AUTOLOG"));
    std::string slots(8, '\0');
    const sys::autolog_result read = file.read_slots(slots);
    finish.join();
    ASSERT_EQ(opened, sys::autolog_ok);
    EXPECT_EQ(read, sys::autolog_ok);
    EXPECT_EQ(slots, "nnnnnnnn");
}

}  // namespace
