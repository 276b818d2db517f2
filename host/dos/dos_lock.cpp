// Region locks on open handles: open-file-description locks, which the kernel
// hands to the file server of a network mount, so they hold between
// workstations, and which go with the descriptor when it is closed.

#include <fcntl.h>

#include <cerrno>
#include <cstdint>

#include "host/dos/dos_error.h"
#include "host/dos/dos_file.h"
#include "host/dos/dos_internal.h"
#include "host/proc/signals.h"

namespace host {

namespace {

dos_error set_region(int handle, short type, std::uint32_t offset, std::uint32_t length,
                     bool wait) {
    const int fd = handle_descriptor(handle);
    if (fd < 0) return dos_invalid_handle;
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(offset);
    lock.l_len = static_cast<off_t>(length);
    int rc;
    do {
        rc = fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock);
    } while (rc != 0 && errno == EINTR && wait && !termination_pending());
    if (rc == 0) return dos_ok;
    return dos_error_from_errno(errno);
}

}  // namespace

dos_error lock_region(int handle, std::uint32_t offset, std::uint32_t length, lock_wait wait) {
    return set_region(handle, F_WRLCK, offset, length, wait == lock_wait::wait);
}

// On NFS the unlock itself sends what was written in the region first.
dos_error unlock_region(int handle, std::uint32_t offset, std::uint32_t length) {
    return set_region(handle, F_UNLCK, offset, length, false);
}

}  // namespace host
