/*
 * Folds many errno values into few DOS numbers with one switch, so a caller that needs the exact
 * cause must look at errno itself.
 */
#include "host/dos/dos_error.h"

#include <cerrno>

namespace host {

dos_error dos_error_from_errno(int err) {
    switch (err) {
        case 0:
            return dos_ok;
        // A missing folder on the way gives ENOENT too, so callers that must report path not found
        // convert this result themselves.
        case ENOENT:
            return dos_file_not_found;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return dos_path_not_found;
        case EMFILE:
        case ENFILE:
            return dos_too_many_open_files;
        case EACCES:
        case EPERM:
        // An existing entry gives access denied here, never dos_file_exists.
        case EEXIST:
        case ENOTEMPTY:
        case EISDIR:
        case EBUSY:
        case ETXTBSY:
        case EAGAIN:
            return dos_access_denied;
        case EBADF:
            return dos_invalid_handle;
        case ENOMEM:
            return dos_not_enough_memory;
        case ENODEV:
        case ENXIO:
            return dos_invalid_drive;
        case EXDEV:
            return dos_not_same_device;
        case EROFS:
            return dos_write_protected;
        case ENOMEDIUM:
        // A network mount whose server is gone reads like a drive without a disk.
        case ESTALE:
        case ENOTCONN:
        case EHOSTDOWN:
        case ETIMEDOUT:
            return dos_drive_not_ready;
        case ESPIPE:
            return dos_seek_error;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return dos_write_fault;
        case EIO:
            return dos_general_failure;
        // Unlisted values still count as failures, never as dos_ok.
        default:
            return dos_general_failure;
    }
}

}  // namespace host
