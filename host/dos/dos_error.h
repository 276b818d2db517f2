#pragma once
// DOS error numbers: every failing host request returns one of these, never a
// bare bool, so callers can report the reason DOS would have given.

namespace host {

enum class [[nodiscard]] dos_error : int{
    dos_ok = 0,
    dos_file_not_found = 2,
    dos_path_not_found = 3,
    dos_too_many_open_files = 4,
    dos_access_denied = 5,
    dos_invalid_handle = 6,
    dos_not_enough_memory = 8,
    dos_invalid_drive = 15,
    dos_not_same_device = 17,
    dos_no_more_files = 18,
    // Critical errors (19 + the critical-error number): media faults that DOS
    // would have asked the user about; here the request simply fails.
    dos_write_protected = 19,
    dos_drive_not_ready = 21,
    dos_seek_error = 25,
    dos_write_fault = 29,
    dos_read_fault = 30,
    dos_general_failure = 31,
    dos_file_exists = 80,
};
using enum dos_error;

// Maps a POSIX errno value to the DOS error number a DOS program expects.
dos_error dos_error_from_errno(int err);

}  // namespace host
