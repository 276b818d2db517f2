/*
 * Runs a table of errno values through dos_error_from_errno and compares each result with the DOS
 * error number expected for it.
 */
#include "host/dos/dos_error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

TEST(dos_error_from_errno, MapsHostFaultsToDosNumbers) {
    struct error_case {
        int err;
        int dos;
    };
    // Several faults share one number: EACCES and EPERM both give access denied, EIO and EPROTO
    // both a general failure, so the errno cannot be recovered from the result.
    const error_case cases[] = {
        {0, host::dos_ok},
        {ENOENT, host::dos_file_not_found},
        {ENOTDIR, host::dos_path_not_found},
        {EMFILE, host::dos_too_many_open_files},
        {EACCES, host::dos_access_denied},
        {EPERM, host::dos_access_denied},
        {EBADF, host::dos_invalid_handle},
        {ENOMEM, host::dos_not_enough_memory},
        {EXDEV, host::dos_not_same_device},
        {EROFS, host::dos_write_protected},
        {ENOMEDIUM, host::dos_drive_not_ready},
        {ENOSPC, host::dos_write_fault},
        {EIO, host::dos_general_failure},
        {EPROTO, host::dos_general_failure},
    };
    for (const auto& c : cases) EXPECT_EQ(host::dos_error_from_errno(c.err), c.dos) << c.err;
}

}  // namespace
