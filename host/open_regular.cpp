#include "host/open_regular.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace host {

int open_regular(const char* path, int flags, mode_t mode) {
    // O_NONBLOCK makes the open of a FIFO return at once (or fail with
    // ENXIO when opened for writing without a reader).
    const int fd = open(path, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    if (fd < 0) return -1;
    struct stat st {};
    int fault = 0;
    if (fstat(fd, &st) != 0) {
        fault = errno;
    } else if (!S_ISREG(st.st_mode)) {
        fault = S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
    } else if ((flags & O_NONBLOCK) == 0) {
        const int status = fcntl(fd, F_GETFL);
        if (status < 0 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) fault = errno;
    }
    if (fault == 0) return fd;
    close(fd);
    errno = fault;
    return -1;
}

}  // namespace host
