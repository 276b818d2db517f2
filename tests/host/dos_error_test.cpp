/*
 * Checks which DOS error number a program gets when the host refuses a request. The fixture's
 * tests provoke real faults in a temporary network, through missing names, a closed handle or a
 * folder without write access, and compare what the DOS calls return. The last test hands error
 * numbers straight to the conversion function.
 */
#include "host/dos/dos_error.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

#include "host/dos/dos_file.h"
#include "kit/temp_network.h"

namespace {

struct dos_error_fixture : ::testing::Test {
    temp_network net;
};

// Drops the handle, so it suits only paths that are expected to fail; a successful open would
// never be closed.
host::dos_error open_for_reading(const std::string& path) {
    int handle = -1;
    return host::open_file(path, host::open_access::read, handle);
}

// What a DOS program is told when the host's file system refuses a request:
// the number DOS itself gives for that kind of fault.
TEST_F(dos_error_fixture, HostFaultsReachTheProgramAsDosNumbers) {
    write_host_file(net.at("sys/DATA.ZEP"), "x");
    // Opened and closed again, so the last case uses a handle that was once valid, not a made-up
    // number.
    int closed = -1;
    ASSERT_EQ(host::open_file("F:\\DATA.ZEP", host::open_access::read, closed), host::dos_ok);
    ASSERT_EQ(host::close_file(closed), host::dos_ok);
    struct fault_case {
        const char* what;
        // Runs only when the loop below calls it, not while the table is built.
        std::function<host::dos_error()> request;
        host::dos_error dos;
    };
    // A 300-letter name is beyond the 255 bytes Linux file systems commonly take, and as a folder
    // on the way it must count as a path not found.
    const fault_case cases[] = {
        {"missing file", [] { return open_for_reading("F:\\MISSING.ZEP"); },
         host::dos_file_not_found},
        {"missing folder", [] { return open_for_reading("F:\\NODIR\\DATA.ZEP"); },
         host::dos_path_not_found},
        {"a file taken for a folder", [] { return open_for_reading("F:\\DATA.ZEP\\X.ZEP"); },
         host::dos_path_not_found},
        {"a folder name longer than the host takes",
         [] { return open_for_reading("F:\\" + std::string(300, 'N') + "\\DATA.ZEP"); },
         host::dos_path_not_found},
        {"unmapped drive", [] { return open_for_reading("Q:\\DATA.ZEP"); },
         host::dos_invalid_drive},
        {"folder over a file", [] { return host::make_directory("F:\\DATA.ZEP"); },
         host::dos_access_denied},
        {"closed handle", [closed] { return host::close_file(closed); }, host::dos_invalid_handle},
    };
    for (const auto& c : cases) EXPECT_EQ(c.request(), c.dos) << c.what;
}

TEST_F(dos_error_fixture, FolderWithoutWriteAccessRefusesNewFiles) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes every folder";
    write_host_file(net.at("sys/LOCKED/OLD.ZEP"), "x");
    ASSERT_EQ(chmod(net.at("sys/LOCKED").c_str(), 0555), 0);
    int handle = -1;
    // Making and deleting a name both change the folder, so its mode decides, not that of the
    // file.
    EXPECT_EQ(host::create_file("F:\\LOCKED\\NEW.ZEP", 0, handle), host::dos_access_denied);
    EXPECT_EQ(host::delete_file("F:\\LOCKED\\OLD.ZEP"), host::dos_access_denied);
    // Restored so that the folder's contents can be removed again.
    ASSERT_EQ(chmod(net.at("sys/LOCKED").c_str(), 0755), 0);
}

TEST(dos_error_from_errno, FaultsDosHasNoNumberForAreGeneralFailures) {
    for (const int err : {EPROTO, EOVERFLOW, EILSEQ})
        EXPECT_EQ(host::dos_error_from_errno(err), host::dos_general_failure) << err;
    // Zero means no fault and must not fall in with the unknown numbers.
    EXPECT_EQ(host::dos_error_from_errno(0), host::dos_ok);
}

}  // namespace
