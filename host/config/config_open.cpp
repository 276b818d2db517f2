/*
 * Resolves a path by hand, with a stack of names still to visit and a stack of folders already
 * open. Each name is opened relative to the innermost open folder; a link puts the names of its
 * target back on the first stack, a directory is added to the second. When the last name opens as
 * a file, its details and those of the open folders go into the origin. The shared-file variant
 * adds a look at the path before that walk and compares identities after it.
 */
#include "host/config/config_open.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <vector>

#include "host/base/open_regular.h"
#include "host/base/unique_fd.h"
#include "host/proc/account.h"

namespace host {

namespace {

// As many links as the kernel follows in one path.
constexpr int most_links = 40;

struct open_folder {
    unique_fd fd;
    std::string path;
};

// The root already ends in a slash, so "/" and "etc" give "/etc", not "//etc".
std::string joined(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// Pushes the names of `path` so that the first is taken first.
void push_names(std::string_view path, std::vector<std::string>& pending) {
    std::vector<std::string> names;
    // Empty names are dropped: "etc//zep" yields "etc" and "zep", pushed in reverse so that "etc"
    // is at the back, where the walk pops.
    for (std::size_t at = 0; at <= path.size();) {
        const std::size_t slash = std::min(path.find('/', at), path.size());
        if (slash > at) names.emplace_back(path.substr(at, slash - at));
        at = slash + 1;
    }
    pending.insert(pending.end(), names.rbegin(), names.rend());
}

// Leaves `entry` untouched when fstat fails, with errno from that call.
[[nodiscard]] bool hold(int fd, std::string path, held_entry& entry) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return false;
    entry = {std::move(path), owner_outside(st.st_uid), st.st_mode, st.st_dev, st.st_ino,
             st.st_gid};
    return true;
}

}  // namespace

int open_config_file(const std::string& path, config_origin& origin) {
    origin = {};
    if (path.empty()) {
        errno = ENOENT;
        return -1;
    }
    std::vector<std::string> pending;
    if (path[0] != '/') {
        char here[PATH_MAX];
        if (!getcwd(here, sizeof here)) return -1;
        // The working directory goes on top of the relative path, so its names are walked first.
        push_names(path, pending);
        push_names(here, pending);
    } else {
        push_names(path, pending);
    }
    std::vector<open_folder> folders;
    folders.push_back({unique_fd(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)), "/"});
    if (!folders.back().fd) return -1;
    int links = 0;
    while (!pending.empty()) {
        const std::string name = std::move(pending.back());
        pending.pop_back();
        if (name == ".") continue;
        if (name == "..") {
            // The root entry is never popped, so ".." at "/" stays there and folders.back() is
            // always valid.
            if (folders.size() > 1) folders.pop_back();
            continue;
        }
        const int folder = folders.back().fd.get();
        const bool last = pending.empty();
        const int flags = last ? O_RDONLY | O_NONBLOCK | O_NOCTTY : O_PATH;
        unique_fd fd(openat(folder, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC));
        struct stat st {};
        if (fd && fstat(fd.get(), &st) != 0) return -1;
        // The last name opened for reading fails on a link; one on the way
        // is opened as the link itself.
        const bool link = fd ? S_ISLNK(st.st_mode) : last && errno == ELOOP;
        if (!fd && !link) return -1;
        if (link) {
            // The count spans the whole walk, so links that point at each other end here: the 40th
            // is followed, the 41st fails.
            if (++links > most_links) {
                errno = ELOOP;
                return -1;
            }
            char target[PATH_MAX];
            const ssize_t n = readlinkat(folder, name.c_str(), target, sizeof target);
            if (n < 0) return -1;
            // readlinkat cuts a long target without an error, so a full buffer may hold only part
            // of it.
            if (static_cast<std::size_t>(n) == sizeof target) {
                errno = ENAMETOOLONG;
                return -1;
            }
            const std::string_view text(target, static_cast<std::size_t>(n));
            // An absolute target restarts at the root; a relative one continues from the folder
            // holding the link.
            if (!text.empty() && text[0] == '/') folders.resize(1);
            push_names(text, pending);
            continue;
        }
        if (last) {
            // Recorded before the regular-file check, so the caller has the mode even when that
            // check fails.
            if (!hold(fd.get(), joined(folders.back().path, name), origin.file)) return -1;
            if (const int fault = keep_if_regular(fd.get(), O_RDONLY)) {
                errno = fault;
                return -1;
            }
            for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
                held_entry entry;
                if (!hold(it->fd.get(), it->path, entry)) return -1;
                origin.folders.push_back(std::move(entry));
            }
            return fd.release();
        }
        if (!S_ISDIR(st.st_mode)) {
            errno = ENOTDIR;
            return -1;
        }
        folders.push_back({std::move(fd), joined(folders.back().path, name)});
    }
    // The path ends at a folder.
    if (!hold(folders.back().fd.get(), folders.back().path, origin.file)) return -1;
    errno = EISDIR;
    return -1;
}

int open_shared_file(const std::string& path, config_origin& origin) {
    // A failure here or on a link returns before `origin` is reset, leaving its earlier contents.
    struct stat named {};
    if (lstat(path.c_str(), &named) != 0) return -1;
    if (S_ISLNK(named.st_mode)) {
        errno = ELOOP;
        return -1;
    }
    unique_fd fd(open_config_file(path, origin));
    if (!fd) return -1;
    // Swapped between the look and the walk: judged as a link would be.
    if (origin.file.device != named.st_dev || origin.file.inode != named.st_ino) {
        errno = ELOOP;
        return -1;
    }
    return fd.release();
}

}  // namespace host
