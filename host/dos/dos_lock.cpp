// Region locks on open handles: open-file-description locks, which the kernel
// hands to the file server of a network mount, so they hold between
// workstations, and which go with the descriptor when it is closed.
//
// A lock is also where a reader starts trusting the file's contents, so it
// must not be served from a stale client cache. The NFS client drops its
// cache when a lock is taken. The SMB client does not: it keeps pages while
// it holds a read lease, and the server tells it of another workstation's
// write by a lease break it does not wait for, which the client handles in
// the background. A read just after the lock can then return the pages, and
// stop at the length, from before that write, so on an SMB mount the lock
// asks the server for the length and drops the pages itself.

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>

#include <algorithm>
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
    if (ofd_lock(fd, type, static_cast<off_t>(offset), static_cast<off_t>(length), wait))
        return dos_ok;
    return dos_error_from_errno(errno);
}

// Makes the next read of an SMB mount's file ask the server: the length
// fetched again (a forced stat), the clean cached pages dropped. Dirty pages
// are this workstation's own writes and stay.
void drop_smb_cache(int handle) {
    const int fd = handle_descriptor(handle);
    if (fd < 0 || !xattr_place{fd, nullptr}.smb_mount()) return;
    // Neither call changes the file; one that fails leaves the cache as it
    // was, and the lock stands either way.
    struct statx length {};
    static_cast<void>(statx(fd, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_SIZE, &length));
    static_cast<void>(posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED));
}

}  // namespace

// An unlock is never refused: on a descriptor of this process it can only
// fail for a lock the file system never kept, and a close takes the
// descriptor's locks anyway.
void ofd_unlock(int fd, off_t start, off_t length) {
    struct flock lock {};
    lock.l_type = F_UNLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    static_cast<void>(fcntl(fd, F_OFD_SETLK, &lock));
}

// A waiting lock is tried again and again here rather than left to the
// kernel's waiting form: for a lock the server refuses, the NFS client asks
// again only after 1 s, then after twice as long each time up to 30 s, so
// a workstation that met a lock held for milliseconds lay still for seconds
// (with thirty workstations opening one semaphore at once, for minutes).
// The pauses here grow from 1 to 50 ms, as a semaphore wait's do.
bool ofd_lock(int fd, short type, off_t start, off_t length, bool wait) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    constexpr int longest_pause_ms = 50;
    int pause_ms = 1;
    for (;;) {
        if (fcntl(fd, F_OFD_SETLK, &lock) == 0) return true;
        const int refused = errno;
        if (!wait || (refused != EAGAIN && refused != EACCES && refused != EINTR)) return false;
        if (termination_pending()) {
            errno = EINTR;
            return false;
        }
        pollfd wake{wakeup_fd(), POLLIN, 0};
        if (poll(&wake, 1, pause_ms) > 0) {
            // Ctrl-Break only sets its flag, for the program's own check.
            drain_wakeup();
            if (termination_pending()) {
                errno = EINTR;
                return false;
            }
        }
        pause_ms = std::min(pause_ms * 2, longest_pause_ms);
    }
}

dos_error lock_region(int handle, std::uint32_t offset, std::uint32_t length, lock_wait wait) {
    const dos_error rc = set_region(handle, F_WRLCK, offset, length, wait == lock_wait::wait);
    if (rc == dos_ok) drop_smb_cache(handle);
    return rc;
}

// On NFS the unlock itself sends what was written in the region first.
void unlock_region(int handle, std::uint32_t offset, std::uint32_t length) {
    if (const int fd = handle_descriptor(handle); fd >= 0)
        ofd_unlock(fd, static_cast<off_t>(offset), static_cast<off_t>(length));
}

}  // namespace host
