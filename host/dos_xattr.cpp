// Extended attributes of an entry held by descriptor, never by a name looked
// up again: a file held open, or a name in a folder held open (the name is not
// followed). A file held open uses the f* calls, or its /proc/self/fd link
// when it is held by O_PATH, which they refuse (EBADF). Names in a folder use
// the kernel's *xattrat calls where it has them (Linux 6.13), else the
// folder's /proc/self/fd link.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <string>

#include "host/dos_internal.h"

namespace host {

namespace {

// Numbers of the *xattrat calls: new calls share one number on every
// architecture.
constexpr long setxattrat_call = 463;
constexpr long getxattrat_call = 464;
constexpr long removexattrat_call = 466;

struct xattr_args {
    std::uint64_t value;
    std::uint32_t size;
    std::uint32_t flags;
};

bool kernel_lacks_xattrat = false;

// The answer of an *xattrat call is final unless the kernel lacks the call
// (ENOSYS) or a sandbox that does not know it refuses it (EPERM); then the
// /proc link answers, which gives a genuine EPERM again.
bool at_call_answered(long rc) {
    if (rc >= 0) return true;
    if (errno == ENOSYS) kernel_lacks_xattrat = true;
    return errno != ENOSYS && errno != EPERM;
}

std::string fd_link(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

}  // namespace

int xattr_place::stat(struct stat& st) const {
    return name ? fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) : fstat(fd, &st);
}

std::string xattr_place::proc_path() const {
    return name ? fd_link(fd) + "/" + name : fd_link(fd);
}

ssize_t xattr_place::get(const char* attr, void* buf, std::size_t size) const {
    if (!name) {
        const ssize_t n = fgetxattr(fd, attr, buf, size);
        if (n >= 0 || errno != EBADF) return n;
    } else if (!kernel_lacks_xattrat) {
        xattr_args args{reinterpret_cast<std::uintptr_t>(buf), static_cast<std::uint32_t>(size), 0};
        const long n =
            syscall(getxattrat_call, fd, name, AT_SYMLINK_NOFOLLOW, attr, &args, sizeof args);
        if (at_call_answered(n)) return n;
    }
    const std::string path = proc_path();
    return name ? lgetxattr(path.c_str(), attr, buf, size)
                : getxattr(path.c_str(), attr, buf, size);
}

int xattr_place::set(const char* attr, std::string_view value) const {
    if (!name) {
        if (fsetxattr(fd, attr, value.data(), value.size(), 0) == 0) return 0;
        if (errno != EBADF) return errno;
    } else if (!kernel_lacks_xattrat) {
        xattr_args args{reinterpret_cast<std::uintptr_t>(value.data()),
                        static_cast<std::uint32_t>(value.size()), 0};
        const long rc =
            syscall(setxattrat_call, fd, name, AT_SYMLINK_NOFOLLOW, attr, &args, sizeof args);
        if (at_call_answered(rc)) return rc == 0 ? 0 : errno;
    }
    const std::string path = proc_path();
    const int rc = name ? lsetxattr(path.c_str(), attr, value.data(), value.size(), 0)
                        : setxattr(path.c_str(), attr, value.data(), value.size(), 0);
    return rc == 0 ? 0 : errno;
}

int xattr_place::remove(const char* attr) const {
    auto result = [](long rc) { return rc == 0 || errno == ENODATA ? 0 : errno; };
    if (!name) {
        const int rc = fremovexattr(fd, attr);
        if (rc == 0 || errno != EBADF) return result(rc);
    } else if (!kernel_lacks_xattrat) {
        const long rc = syscall(removexattrat_call, fd, name, AT_SYMLINK_NOFOLLOW, attr);
        if (at_call_answered(rc)) return result(rc);
    }
    const std::string path = proc_path();
    return result(name ? lremovexattr(path.c_str(), attr) : removexattr(path.c_str(), attr));
}

std::string xattr_place::host_path() const {
    char buf[PATH_MAX];
    const ssize_t n = readlink(fd_link(fd).c_str(), buf, sizeof buf - 1);
    const std::string folder = n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : "?";
    return name ? folder + "/" + name : folder;
}

int xattr_place::change_mode(mode_t mode) const {
    if (name) return fchmodat(fd, name, mode, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
    if (fchmod(fd, mode) == 0) return 0;
    if (errno != EBADF) return errno;
    return chmod(proc_path().c_str(), mode) == 0 ? 0 : errno;
}

}  // namespace host
