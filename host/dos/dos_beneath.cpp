// Opens beneath a drive's folder in one step: the kernel's openat2 with
// RESOLVE_BENEATH where it has it, else a walk of one name at a time with
// O_NOFOLLOW that follows the links inside the folder by hand. Either way a
// link swapped in after the names were matched cannot lead the open out.

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <deque>
#include <memory>
#include <vector>

#include "host/dos/dos_internal.h"

namespace host {

namespace {

// The kernel follows at most 40 links in one path; so does the walk.
constexpr int max_links = 40;
// openat2 answers EAGAIN when a rename raced with the look-up.
constexpr int kernel_retries = 8;

bool kernel_lacks_openat2 = false;

int open_by_kernel(int root_fd, const std::string& relative, int flags, mode_t mode,
                   unique_fd& out) {
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
    how.mode = (flags & O_CREAT) ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const char* path = relative.empty() ? "." : relative.c_str();
    for (int attempt = 0; attempt < kernel_retries; ++attempt) {
        const long fd = syscall(SYS_openat2, root_fd, path, &how, sizeof how);
        if (fd >= 0) {
            out.reset(static_cast<int>(fd));
            return 0;
        }
        if (errno != EAGAIN && errno != EINTR) return errno;
    }
    return EAGAIN;
}

bool read_link_at(int dir_fd, const std::string& name, std::string& target) {
    char buf[PATH_MAX];
    const ssize_t n = readlinkat(dir_fd, name.c_str(), buf, sizeof buf);
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof buf) return false;
    target.assign(buf, static_cast<std::size_t>(n));
    return true;
}

std::string real_path(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : std::string();
}

// The walk keeps its own stack of folders, so ".." never climbs above the
// root, even when a folder held open has been moved elsewhere meanwhile.
class walk {
  public:
    walk(const std::string& root, int root_fd) : root_(root), root_fd_(root_fd) {}

    int open(std::string_view relative, int flags, mode_t mode, unique_fd& out) {
        const std::vector<std::string> names = split_host_path(relative);
        todo_.assign(names.begin(), names.end());
        while (!todo_.empty()) {
            const std::string name = std::move(todo_.front());
            todo_.pop_front();
            if (name == ".") continue;
            if (name == "..") {
                if (dirs_.empty()) return EXDEV;
                dirs_.pop_back();
                continue;
            }
            const bool last = todo_.empty();
            const int fd =
                last ? openat(here(), name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode)
                     : openat(here(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            const int open_error = fd < 0 ? errno : 0;
            // O_NOFOLLOW asked by the caller: a link as the last name is not
            // followed, as the kernel's own resolution does it.
            const bool link_kept = last && (flags & O_NOFOLLOW);
            if (link_kept && fd < 0) return open_error;
            // Only an O_PATH open of the last name can give the link itself.
            if (fd >= 0 && (link_kept || !(last && (flags & O_PATH) && is_link(fd)))) {
                if (!last) {
                    dirs_.emplace_back(fd);
                    continue;
                }
                out.reset(fd);
                return 0;
            }
            if (fd >= 0) close(fd);
            std::string target;
            if (!read_link_at(here(), name, target)) return open_error ? open_error : ELOOP;
            if (++links_ > max_links) return ELOOP;
            if (int err = follow(target)) return err;
        }
        // The path ended on a folder already walked (the root, "." or "..").
        const int fd = openat(here(), ".", flags | O_CLOEXEC, mode);
        if (fd < 0) return errno;
        out.reset(fd);
        return 0;
    }

  private:
    int here() const { return dirs_.empty() ? root_fd_ : dirs_.back().get(); }

    static bool is_link(int fd) {
        struct stat st {};
        return fstat(fd, &st) == 0 && S_ISLNK(st.st_mode);
    }

    // Puts a link's target in front of the names still to walk. An absolute
    // target counts only when it lies inside the root; it restarts there.
    int follow(const std::string& target) {
        std::vector<std::string> names = split_host_path(target);
        if (!target.empty() && target[0] == '/') {
            if (real_root_.empty()) real_root_ = real_path(root_);
            const std::string real = real_root_ == "/" ? "" : real_root_;
            if (real_root_.empty() ||
                (target != real && target.compare(0, real.size() + 1, real + "/") != 0))
                return EXDEV;
            names = split_host_path(std::string_view(target).substr(real.size()));
            dirs_.clear();
        }
        todo_.insert(todo_.begin(), names.begin(), names.end());
        return 0;
    }

    const std::string& root_;
    int root_fd_;
    std::string real_root_;
    std::vector<unique_fd> dirs_;
    std::deque<std::string> todo_;
    int links_ = 0;
};

}  // namespace

int open_beneath(const std::string& root, std::string_view relative, int flags, mode_t mode,
                 unique_fd& out, beneath_walk how) {
    unique_fd root_fd(::open(root.empty() ? "/" : root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!root_fd) return errno;
    if (how == beneath_walk::kernel && !kernel_lacks_openat2) {
        const int err = open_by_kernel(root_fd.get(), std::string(relative), flags, mode, out);
        if (err == ENOSYS) kernel_lacks_openat2 = true;
        // The kernel refuses every absolute link, even one that stays inside;
        // the walk tells those from the links that lead out. A sandbox that
        // does not know openat2 refuses it with EPERM; the walk then gives
        // any genuine EPERM again.
        if (err != ENOSYS && err != EXDEV && err != EPERM) return err;
    }
    return walk(root, root_fd.get()).open(relative, flags, mode, out);
}

int open_parent_beneath(const std::string& root, std::string_view relative, unique_fd& dir,
                        std::string& name) {
    const std::size_t slash = relative.rfind('/');
    const std::string_view parent =
        slash == std::string_view::npos ? std::string_view() : relative.substr(0, slash);
    name = slash == std::string_view::npos ? std::string(relative)
                                           : std::string(relative.substr(slash + 1));
    if (name.empty() || name == "." || name == "..") {
        // The path names a folder itself: "." in it stands for it.
        name = ".";
        return open_beneath(root, relative, O_PATH | O_DIRECTORY, 0, dir);
    }
    return open_beneath(root, parent, O_PATH | O_DIRECTORY, 0, dir);
}

}  // namespace host
