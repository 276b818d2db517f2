#include "host/base/open_regular.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace host {

int keep_if_regular(int fd, int flags) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return errno;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (!S_ISREG(st.st_mode)) return ENXIO;
    if ((flags & O_NONBLOCK) != 0) return 0;
    const int status = fcntl(fd, F_GETFL);
    if (status < 0 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) return errno;
    return 0;
}

int open_regular(const char* path, int flags, mode_t mode) {
    // O_NONBLOCK makes the open of a FIFO return at once (or fail with
    // ENXIO when opened for writing without a reader).
    const int fd = open(path, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    if (fd < 0) return -1;
    if (const int fault = keep_if_regular(fd, flags)) {
        close(fd);
        errno = fault;
        return -1;
    }
    return fd;
}

}  // namespace host
