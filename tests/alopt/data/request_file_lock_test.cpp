// The request file is locked whole while a teacher changes it: the lock makes
// an NFS client drop pages it cached before the semaphore was taken.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "alopt/data/autolog_files.h"
#include "host/base/unique_fd.h"
#include "kit/temp_network.h"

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
    alopt::request_file file;
    ASSERT_EQ(file.open(alopt::request_file_path("SYS:\\LOGIN\\AUTOLOG")), alopt::autolog_ok);
    EXPECT_EQ(lock_found(host_path), F_WRLCK);
    EXPECT_EQ(file.close(), alopt::autolog_ok);
    EXPECT_EQ(lock_found(host_path), F_UNLCK);
}

}  // namespace
