// Extended attributes of an entry held by descriptor, never by a name looked
// up again: a file held open, or a name in a folder held open (the name is not
// followed), through the kernel's calls or a backend a test gives. A file held open uses the f*
// calls, or its /proc/self/fd link when it is held by O_PATH, which they refuse (EBADF). Names in a
// folder use the kernel's *xattrat calls where it has them (Linux 6.13), else the folder's
// /proc/self/fd link.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>

#include "host/config/config.h"
#include "host/dos/dos_internal.h"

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

// statfs magic numbers of the kernel's SMB client: cifs, and SMB2 and later.
constexpr std::uint32_t cifs_magic = 0xFF534D42;
constexpr std::uint32_t smb2_magic = 0xFE534D42;

// The kernel's calls. The f* calls take a file held open; the *xattrat
// calls a name in a folder held open.
class system_xattr_backend final : public xattr_backend {
  public:
    ssize_t get(const xattr_place& place, const char* attr, void* buf,
                std::size_t size) const override;
    int set(const xattr_place& place, const char* attr, std::string_view value) const override;
    int remove(const xattr_place& place, const char* attr) const override;
    bool smb_mount(const xattr_place& place) const override;
    void tell(const std::string& message, bool once) const override;

  private:
    mutable std::set<std::string> told_;
};

ssize_t system_xattr_backend::get(const xattr_place& place, const char* attr, void* buf,
                                  std::size_t size) const {
    if (!place.name) {
        const ssize_t n = fgetxattr(place.fd, attr, buf, size);
        if (n >= 0 || errno != EBADF) return n;
    } else if (!kernel_lacks_xattrat) {
        xattr_args args{reinterpret_cast<std::uintptr_t>(buf), static_cast<std::uint32_t>(size), 0};
        const long n = syscall(getxattrat_call, place.fd, place.name, AT_SYMLINK_NOFOLLOW, attr,
                               &args, sizeof args);
        if (at_call_answered(n)) return n;
    }
    const std::string path = place.proc_path();
    return place.name ? lgetxattr(path.c_str(), attr, buf, size)
                      : getxattr(path.c_str(), attr, buf, size);
}

int system_xattr_backend::set(const xattr_place& place, const char* attr,
                              std::string_view value) const {
    if (!place.name) {
        if (fsetxattr(place.fd, attr, value.data(), value.size(), 0) == 0) return 0;
        if (errno != EBADF) return errno;
    } else if (!kernel_lacks_xattrat) {
        xattr_args args{reinterpret_cast<std::uintptr_t>(value.data()),
                        static_cast<std::uint32_t>(value.size()), 0};
        const long rc = syscall(setxattrat_call, place.fd, place.name, AT_SYMLINK_NOFOLLOW, attr,
                                &args, sizeof args);
        if (at_call_answered(rc)) return rc == 0 ? 0 : errno;
    }
    const std::string path = place.proc_path();
    const int rc = place.name ? lsetxattr(path.c_str(), attr, value.data(), value.size(), 0)
                              : setxattr(path.c_str(), attr, value.data(), value.size(), 0);
    return rc == 0 ? 0 : errno;
}

int system_xattr_backend::remove(const xattr_place& place, const char* attr) const {
    auto result = [](long rc) { return rc == 0 || errno == ENODATA ? 0 : errno; };
    if (!place.name) {
        const int rc = fremovexattr(place.fd, attr);
        if (rc == 0 || errno != EBADF) return result(rc);
    } else if (!kernel_lacks_xattrat) {
        const long rc =
            syscall(removexattrat_call, place.fd, place.name, AT_SYMLINK_NOFOLLOW, attr);
        if (at_call_answered(rc)) return result(rc);
    }
    const std::string path = place.proc_path();
    return result(place.name ? lremovexattr(path.c_str(), attr) : removexattr(path.c_str(), attr));
}

// A name in a folder is on the folder's file system unless a mount covers
// it, which the volumes' files never are.
bool system_xattr_backend::smb_mount(const xattr_place& place) const {
    struct statfs fs {};
    if (fstatfs(place.fd, &fs) != 0) return false;
    const auto magic = static_cast<std::uint32_t>(fs.f_type);
    return magic == cifs_magic || magic == smb2_magic;
}

void system_xattr_backend::tell(const std::string& message, bool once) const {
    if (once && !told_.insert(message).second) return;
    std::fprintf(stderr, "zep: %s\n", message.c_str());
}

}  // namespace

const xattr_backend& system_xattrs() {
    static const system_xattr_backend calls;
    return calls;
}

const xattr_backend& xattr_place::calls() const {
    return backend ? *backend : system_xattrs();
}

int xattr_place::stat(struct stat& st) const {
    return name ? fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) : fstat(fd, &st);
}

std::string xattr_place::proc_path() const {
    return name ? fd_link(fd) + "/" + name : fd_link(fd);
}

ssize_t xattr_place::get(const char* attr, void* buf, std::size_t size) const {
    return calls().get(*this, attr, buf, size);
}

int xattr_place::set(const char* attr, std::string_view value) const {
    return calls().set(*this, attr, value);
}

int xattr_place::remove(const char* attr) const {
    return calls().remove(*this, attr);
}

bool xattr_place::smb_mount() const {
    if (on_smb != smb_hint::ask) return on_smb == smb_hint::yes;
    return calls().smb_mount(*this);
}

void xattr_place::tell(const std::string& message, bool once) const {
    calls().tell(message, once);
}

std::string xattr_place::host_path() const {
    char buf[PATH_MAX];
    const ssize_t n = readlink(fd_link(fd).c_str(), buf, sizeof buf - 1);
    const std::string folder = n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : "?";
    return name ? folder + "/" + name : folder;
}

namespace {

// The mount point of the file system that holds `path` (stat `st`): the
// last folder up the path on the same device.
std::string mount_point(std::string path, const struct stat& st) {
    while (true) {
        const std::size_t slash = path.rfind('/');
        if (slash == std::string::npos) return path;
        const std::string parent = slash == 0 ? "/" : path.substr(0, slash);
        struct stat up {};
        if (parent == path || ::stat(parent.c_str(), &up) != 0 || up.st_dev != st.st_dev)
            return path;
        path = parent;
    }
}

// The configured volume whose folder holds `path`, "" when none does.
std::string volume_holding(const std::string& path) {
    for (const volume_config& volume : config().volumes) {
        char resolved[PATH_MAX];
        if (!realpath(volume.path.c_str(), resolved)) continue;
        const std::string folder = resolved;
        if (path == folder || path.rfind(folder == "/" ? folder : folder + "/", 0) == 0)
            return volume.name;
    }
    return "";
}

}  // namespace

std::string xattr_place::volume_path() const {
    struct stat st {};
    const std::string path = host_path();
    if (stat(st) != 0) return path;
    const std::string mount = mount_point(path, st);
    const std::string volume = volume_holding(path);
    // The user knows the volume by its name, the administrator the mount.
    return volume.empty() ? mount : "volume " + volume + " (" + mount + ")";
}

int xattr_place::change_mode(mode_t mode) const {
    if (name) return fchmodat(fd, name, mode, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
    if (fchmod(fd, mode) == 0) return 0;
    if (errno != EBADF) return errno;
    return chmod(proc_path().c_str(), mode) == 0 ? 0 : errno;
}

}  // namespace host
