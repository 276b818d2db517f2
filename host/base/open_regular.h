#pragma once
// Opening a file that must be a regular file (configuration, help and data
// files) so that the open itself can never wait: a FIFO or a device planted
// where a file is expected would otherwise block the open for ever.

#include <sys/types.h>

namespace host {

// Opens `path` with `flags` (O_CLOEXEC and O_NOCTTY added) and `mode`, and
// keeps the descriptor only when it is a regular file. Returns it, or -1
// with errno set: EISDIR for a directory, ENXIO for a FIFO, socket or
// device, else what open() or fstat() gave. The descriptor blocks as usual
// once it is returned.
[[nodiscard]] int open_regular(const char* path, int flags, mode_t mode = 0666);

// The second half of open_regular, for a descriptor opened by other means
// (openat2, say) with O_NONBLOCK added to `flags`: 0 when it is a regular
// file, which then blocks again unless `flags` asked for O_NONBLOCK; else
// EISDIR, ENXIO or the errno of fstat. The caller closes it on failure.
[[nodiscard]] int keep_if_regular(int fd, int flags);

}  // namespace host
