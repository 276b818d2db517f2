/*
 * Examines and changes entries of the server's disk for administration code, and reads plain host
 * files. Calls that take a DOS path first resolve it to a host path and use POSIX calls on that. A
 * failing errno comes back as a dos_error, while the account and group lookups answer with nullopt
 * or the bare number. Nothing is kept between calls: each lookup brings its own buffer to the
 * reentrant library functions.
 */
#include "host/admin/server_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>

#include "host/base/open_regular.h"
#include "host/base/unique_fd.h"
#include "host/dos/dos_file.h"

namespace host {

namespace {

// The resolved host path of a DOS path; a missing folder on the way is
// reported as a missing entry by the callers.
dos_error host_path_of(std::string_view dos_path, std::string& host_path) {
    return resolve_path(dos_path, host_path);
}

}  // namespace

// lstat looks at the name itself; for a symbolic link stat then refills st, so kind, size, owner
// and permissions are those of the target while link stays true. A link whose target cannot be
// examined is kind other with the remaining fields zero, and still dos_ok.
dos_error stat_entry(std::string_view dos_path, entry_status& status) {
    status = {};
    std::string path;
    const dos_error rc = host_path_of(dos_path, path);
    if (rc == dos_path_not_found || rc == dos_file_not_found) return dos_ok;
    if (rc != dos_ok) return rc;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        return errno == ENOENT || errno == ENOTDIR ? dos_ok : dos_error_from_errno(errno);
    }
    status.link = S_ISLNK(st.st_mode);
    if (status.link && ::stat(path.c_str(), &st) != 0) {
        status.kind = entry_kind::other;
        return dos_ok;
    }
    status.kind = S_ISREG(st.st_mode)   ? entry_kind::file
                  : S_ISDIR(st.st_mode) ? entry_kind::folder
                                        : entry_kind::other;
    status.size = static_cast<std::uint64_t>(st.st_size);
    status.owner = st.st_uid;
    status.group = st.st_gid;
    // The mask drops the file type bits: 0100644 becomes 0644.
    status.permissions = st.st_mode & 07777;
    status.links = st.st_nlink;
    return dos_ok;
}

dos_error set_owner_mode(std::string_view dos_path, std::optional<gid_t> group,
                         mode_t permissions) {
    std::string path;
    dos_error rc = host_path_of(dos_path, path);
    if (rc != dos_ok) return rc;
    // With O_NOFOLLOW a link as last name fails the open, and O_NONBLOCK keeps a FIFO from holding
    // it up. Both changes below go through this descriptor, so they reach the same entry even if
    // the name is replaced meanwhile.
    const unique_fd fd(
        ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd) return dos_error_from_errno(errno);
    // An owner of -1 tells fchown to leave the owner as it is.
    if (group && ::fchown(fd.get(), static_cast<uid_t>(-1), *group) != 0) {
        return dos_error_from_errno(errno);
    }
    if (::fchmod(fd.get(), permissions) != 0) return dos_error_from_errno(errno);
    return dos_ok;
}

std::optional<gid_t> group_id(std::string_view name) {
    const std::string wanted(name);
    std::vector<char> buffer(16384);
    group entry{};
    group* found = nullptr;
    // The call returns 0 for an unknown name too and only leaves found null, so both are tested.
    if (::getgrnam_r(wanted.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) {
        return std::nullopt;
    }
    return found->gr_gid;
}

std::string group_name(gid_t number) {
    std::vector<char> buffer(16384);
    group entry{};
    group* found = nullptr;
    if (::getgrgid_r(number, &entry, buffer.data(), buffer.size(), &found) != 0 || !found) {
        return std::to_string(number);
    }
    // gr_name points into buffer; the returned string is a copy made before the buffer goes.
    return found->gr_name;
}

std::string account_name(uid_t owner) {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(owner, &entry, buffer.data(), buffer.size(), &found) != 0 || !found) {
        return std::to_string(owner);
    }
    return found->pw_name;
}

std::optional<uid_t> account_id(std::string_view name) {
    const std::string wanted(name);
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwnam_r(wanted.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) {
        return std::nullopt;
    }
    return found->pw_uid;
}

gid_t own_group() {
    return ::getegid();
}

uid_t own_account() {
    return ::geteuid();
}

bool may_give_group(gid_t number) {
    if (::geteuid() == 0 || ::getegid() == number) return true;
    const int count = ::getgroups(0, nullptr);
    if (count <= 0) return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    // If the list has grown since it was counted, this gives -1, the loop does not run and the
    // answer is false.
    const int got = ::getgroups(count, groups.data());
    for (int i = 0; i < got; ++i) {
        if (groups[static_cast<std::size_t>(i)] == number) return true;
    }
    return false;
}

dos_error prepare_empty_folder(const std::string& path, std::string& absolute, bool& empty) {
    empty = false;
    // Each folder on the way, from the top: one already there is left as it is.
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        // For /srv/a/b the slashes at 4 and 6 give /srv and /srv/a, and npos then gives the whole
        // path. The search starts at 1 so that the leading slash makes no empty prefix.
        const std::string folder = path.substr(0, slash);
        if (!folder.empty() && ::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
            return dos_error_from_errno(errno);
        if (slash == std::string::npos) break;
    }
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr),
                                                           &std::free);
    if (!real) return dos_error_from_errno(errno);
    absolute = real.get();
    const unique_fd fd(::open(absolute.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) return dos_error_from_errno(errno);
    // closedir closes the descriptor its DIR holds, so the DIR gets a duplicate and fd keeps its
    // own to close.
    DIR* dir = ::fdopendir(::dup(fd.get()));
    if (!dir) return dos_error_from_errno(errno);
    empty = true;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") empty = false;
    }
    ::closedir(dir);
    return dos_ok;
}

namespace {

dos_error read_to_end(int fd, std::string& contents, std::size_t maximum) {
    contents.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return dos_error_from_errno(errno);
        }
        if (got == 0) return dos_ok;
        contents.append(buffer, static_cast<std::size_t>(got));
        // Exactly maximum bytes pass. The test comes after the append, so a refused read leaves
        // contents longer than maximum.
        if (contents.size() > maximum) return dos_access_denied;
    }
}

}  // namespace

dos_error read_host_file(const std::string& path, std::string& contents, std::size_t maximum) {
    contents.clear();
    const unique_fd fd(open_regular(path.c_str(), O_RDONLY));
    if (!fd) return dos_error_from_errno(errno);
    return read_to_end(fd.get(), contents, maximum);
}

dos_error read_standard_input(std::string& contents, std::size_t maximum) {
    return read_to_end(STDIN_FILENO, contents, maximum);
}

}  // namespace host
