#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "host/base/open_regular.h"
#include "host/dos/dos_error.h"
#include "host/dos/dos_file.h"
#include "host/dos/dos_internal.h"

namespace host {

namespace {

// DOS keeps handles 0-4 for the standard devices; files get 5 and up.
constexpr int first_handle = 5;
constexpr int handle_count = 64;
constexpr char ctrl_z = 0x1a;

struct open_handle {
    int fd = -1;
    open_mode mode = open_mode::binary;
    bool at_end_mark = false;  // text mode: Ctrl-Z was read
};
std::array<open_handle, handle_count> handles;

open_handle* lookup(int handle) {
    if (handle < first_handle || handle >= handle_count) return nullptr;
    open_handle& h = handles[static_cast<std::size_t>(handle)];
    return h.fd >= 0 ? &h : nullptr;
}

dos_error errno_error() {
    return dos_error_from_errno(errno);
}

// Takes a free handle for `fd`; the fd is closed when the table is full.
dos_error adopt(int fd, open_mode mode, int& handle) {
    for (int i = first_handle; i < handle_count; ++i) {
        open_handle& h = handles[static_cast<std::size_t>(i)];
        if (h.fd < 0) {
            h = {fd, mode, false};
            handle = i;
            return dos_ok;
        }
    }
    close(fd);
    return dos_too_many_open_files;
}

int open_flags(open_access access) {
    switch (access) {
        case open_access::read:
            return O_RDONLY;
        case open_access::write:
            return O_WRONLY;
        case open_access::read_write:
            return O_RDWR;
    }
    return O_RDONLY;
}

dos_error write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno_error();
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return dos_ok;
}

// Text mode read: CR LF becomes LF, Ctrl-Z ends the file. The buffer is
// filled unless the file ends, so a short count means the end.
dos_error read_text(open_handle& h, std::span<std::byte> buffer, std::size_t& count) {
    std::vector<char> raw(buffer.size());
    while (count < buffer.size() && !h.at_end_mark) {
        const ssize_t n = read(h.fd, raw.data(), buffer.size() - count);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno_error();
        }
        if (n == 0) break;
        for (ssize_t i = 0; i < n; ++i) {
            char c = raw[static_cast<std::size_t>(i)];
            if (c == ctrl_z) {
                h.at_end_mark = true;
                break;
            }
            if (c == '\r') {
                char next = 0;
                if (i + 1 < n) {
                    next = raw[static_cast<std::size_t>(i + 1)];
                } else if (read(h.fd, &next, 1) == 1 && next != '\n') {
                    lseek(h.fd, -1, SEEK_CUR);
                }
                if (next == '\n') {
                    c = '\n';
                    if (i + 1 < n) ++i;
                }
            }
            buffer[count++] = static_cast<std::byte>(c);
        }
    }
    return dos_ok;
}

dos_error write_text(open_handle& h, std::span<const std::byte> data, std::size_t& count) {
    std::string out;
    out.reserve(data.size() + data.size() / 8);
    for (std::byte b : data) {
        const char c = static_cast<char>(b);
        if (c == '\n') out += '\r';
        out += c;
    }
    if (dos_error err = write_all(h.fd, out.data(), out.size()); err != dos_ok) return err;
    count = data.size();
    return dos_ok;
}

// Is the open entry the only name of its file? A second name is a hard link
// to a file that may lie anywhere on the file system.
bool sole_name(int fd) {
    struct stat st {};
    return fstat(fd, &st) == 0 && st.st_nlink == 1;
}

// Opens a resolved path beneath its drive's folder; DOS opens only files, so
// a folder is access denied.
dos_error open_target(const host_target& target, int flags, unique_fd& fd,
                      last_name rule = last_name::follow) {
    const bool no_link = rule == last_name::no_link;
    // Opened without waiting and kept only as a regular file: a FIFO or a
    // device planted where a data or help file belongs would otherwise hold
    // the open for ever.
    if (int err =
            open_beneath(target.root, target.relative,
                         flags | O_NONBLOCK | O_NOCTTY | (no_link ? O_NOFOLLOW : 0), 0666, fd))
        // A link, or a FIFO opened for writing without a reader (ENXIO).
        return no_link && (err == ELOOP || err == ENXIO) ? dos_access_denied : beneath_error(err);
    int err = keep_if_regular(fd.get(), flags);
    if (err == 0 && no_link && !sole_name(fd.get())) err = EMLINK;
    if (err == 0) return dos_ok;
    fd.reset();
    return err == EISDIR || err == ENXIO || err == EMLINK ? dos_access_denied
                                                          : dos_error_from_errno(err);
}

// Read only as the entry's link target, if it is one, has it; an entry that
// leads nowhere is not read only.
bool target_read_only(const host_target& target) {
    unique_fd fd;
    if (open_beneath(target.root, target.relative, O_PATH, 0, fd) != 0) return false;
    return place_read_only(xattr_place{fd.get(), nullptr});
}

// The folder holding a resolved path's last name, and that name.
struct parent_entry {
    unique_fd dir;
    std::string name;
};

dos_error open_parent(const host_target& target, parent_entry& entry) {
    return beneath_error(open_parent_beneath(target.root, target.relative, entry.dir, entry.name));
}

}  // namespace

dos_error open_file(std::string_view dos_path, open_access access, int& handle, open_mode mode,
                    last_name rule) {
    host_target target;
    if (dos_error err = resolve_dos_target(dos_path, false, target); err != dos_ok) return err;
    unique_fd fd;
    if (dos_error err = open_target(target, open_flags(access), fd, rule); err != dos_ok)
        return err;
    if (access != open_access::read && place_read_only(xattr_place{fd.get(), nullptr}))
        return dos_access_denied;
    return adopt(fd.release(), mode, handle);
}

dos_error create_file(std::string_view dos_path, std::uint8_t attributes, int& handle,
                      open_mode mode, last_name rule) {
    if ((attributes & (attr_volume | attr_directory))) return dos_access_denied;
    host_target target;
    if (dos_error err = resolve_dos_target(dos_path, true, target); err != dos_ok) return err;
    unique_fd fd;
    // Truncated only once it is known not to be read only.
    if (dos_error err = open_target(target, O_RDWR | O_CREAT, fd, rule); err != dos_ok) return err;
    const xattr_place place{fd.get(), nullptr};
    if (place_read_only(place)) return dos_access_denied;
    struct stat st {};
    if (ftruncate(fd.get(), 0) != 0 || fstat(fd.get(), &st) != 0) return errno_error();
    if (dos_error err = store_place_attributes(place, st, attributes); err != dos_ok) return err;
    return adopt(fd.release(), mode, handle);
}

dos_error create_new_file(std::string_view dos_path, std::uint8_t attributes, int& handle,
                          open_mode mode) {
    if ((attributes & (attr_volume | attr_directory))) return dos_access_denied;
    host_target target;
    if (dos_error err = resolve_dos_target(dos_path, true, target); err != dos_ok) return err;
    parent_entry entry;
    if (dos_error err = open_parent(target, entry); err != dos_ok) return err;
    // Exclusive and without following a link: a name that is taken, even by
    // a link leading nowhere, is taken.
    unique_fd fd(openat(entry.dir.get(), entry.name.c_str(),
                        O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    // DOS answers a taken name with its own number, which callers retry on.
    if (!fd) return errno == EEXIST ? dos_file_exists : errno_error();
    struct stat st {};
    dos_error err = fstat(fd.get(), &st) != 0
                        ? errno_error()
                        : store_place_attributes(xattr_place{fd.get(), nullptr}, st, attributes);
    if (err == dos_ok) err = adopt(fd.release(), mode, handle);
    // The file this call made goes again when it cannot be handed over; if
    // even that fails, it is an empty file under a temporary name.
    if (err != dos_ok) remove_entry(entry.dir.get(), entry.name.c_str());
    return err;
}

dos_error open_append(std::string_view dos_path, int& handle, open_mode mode, last_name rule) {
    host_target target;
    if (dos_error err = resolve_dos_target(dos_path, true, target); err != dos_ok) return err;
    unique_fd fd;
    if (dos_error err = open_target(target, O_WRONLY | O_CREAT | O_APPEND, fd, rule); err != dos_ok)
        return err;
    if (place_read_only(xattr_place{fd.get(), nullptr})) return dos_access_denied;
    return adopt(fd.release(), mode, handle);
}

dos_error read_file(int handle, std::span<std::byte> buffer, std::size_t& count) {
    count = 0;
    open_handle* h = lookup(handle);
    if (!h) return dos_invalid_handle;
    if (h->mode == open_mode::text) return read_text(*h, buffer, count);
    while (true) {
        const ssize_t n = read(h->fd, buffer.data(), buffer.size());
        if (n >= 0) {
            count = static_cast<std::size_t>(n);
            return dos_ok;
        }
        if (errno != EINTR) return errno_error();
    }
}

dos_error write_file(int handle, std::span<const std::byte> data, std::size_t& count) {
    count = 0;
    open_handle* h = lookup(handle);
    if (!h) return dos_invalid_handle;
    if (h->mode == open_mode::text) return write_text(*h, data, count);
    if (data.empty()) {
        // DOS: a write of no bytes cuts the file at the current position.
        const off_t here = lseek(h->fd, 0, SEEK_CUR);
        if (here < 0 || ftruncate(h->fd, here) != 0) return errno_error();
        return dos_ok;
    }
    if (dos_error err = write_all(h->fd, reinterpret_cast<const char*>(data.data()), data.size());
        err != dos_ok)
        return err;
    count = data.size();
    return dos_ok;
}

dos_error seek_file(int handle, std::int64_t offset, seek_origin origin, std::uint32_t& position) {
    open_handle* h = lookup(handle);
    if (!h) return dos_invalid_handle;
    const int whence = origin == seek_origin::start     ? SEEK_SET
                       : origin == seek_origin::current ? SEEK_CUR
                                                        : SEEK_END;
    const off_t at = lseek(h->fd, static_cast<off_t>(offset), whence);
    if (at < 0) return errno == EBADF ? dos_invalid_handle : dos_seek_error;
    h->at_end_mark = false;
    position = static_cast<std::uint32_t>(at);
    return dos_ok;
}

dos_error flush_file(int handle) {
    open_handle* h = lookup(handle);
    if (!h) return dos_invalid_handle;
    if (fsync(h->fd) != 0 && errno != EINVAL) return errno_error();
    return dos_ok;
}

dos_error close_file(int handle) {
    open_handle* h = lookup(handle);
    if (!h) return dos_invalid_handle;
    const int fd = h->fd;
    *h = {};
    if (close(fd) != 0 && errno != EINTR) return errno_error();
    return dos_ok;
}

int handle_descriptor(int handle) {
    const open_handle* h = lookup(handle);
    return h ? h->fd : -1;
}

dos_error get_file_time(int handle, std::uint16_t& date, std::uint16_t& time) {
    open_handle* h = lookup(handle);
    if (!h) return dos_invalid_handle;
    struct stat st {};
    if (fstat(h->fd, &st) != 0) return errno_error();
    pack_dos_time(st.st_mtime, date, time);
    return dos_ok;
}

dos_error set_file_time(int handle, std::uint16_t date, std::uint16_t time) {
    open_handle* h = lookup(handle);
    if (!h) return dos_invalid_handle;
    const std::time_t when = unpack_dos_time(date, time);
    if (when == static_cast<std::time_t>(-1)) return dos_access_denied;
    struct timespec times[2] = {{0, UTIME_OMIT}, {when, 0}};
    if (futimens(h->fd, times) != 0) return errno_error();
    return dos_ok;
}

dos_error delete_file(std::string_view dos_path) {
    host_target target;
    if (dos_error err = resolve_dos_target(dos_path, false, target); err != dos_ok) return err;
    parent_entry entry;
    if (dos_error err = open_parent(target, entry); err != dos_ok) return err;
    struct stat st {};
    if (fstatat(entry.dir.get(), entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno_error();
    if (S_ISDIR(st.st_mode) || target_read_only(target)) return dos_access_denied;
    if (unlinkat(entry.dir.get(), entry.name.c_str(), 0) != 0) return errno_error();
    return dos_ok;
}

dos_error rename_file(std::string_view from, std::string_view to) {
    host_target from_target, to_target;
    if (dos_error err = resolve_dos_target(from, false, from_target); err != dos_ok) return err;
    if (target_read_only(from_target)) return dos_access_denied;
    if (dos_error err = resolve_dos_target(to, true, to_target); err != dos_ok) return err;
    if (to_target.root == from_target.root && to_target.relative == from_target.relative) {
        // Only the case changes: take the new name as written.
        dos_path_parts parts;
        if (parse_dos_path(to, parts) != dos_ok || parts.components.empty())
            return dos_access_denied;
        std::string& relative = to_target.relative;
        relative = relative.substr(0, relative.rfind('/') + 1) + parts.components.back();
        if (relative == from_target.relative) return dos_ok;
    }
    parent_entry source, destination;
    if (dos_error err = open_parent(from_target, source); err != dos_ok) return err;
    if (dos_error err = open_parent(to_target, destination); err != dos_ok) return err;
    // DOS never renames onto an existing entry.
    if (renameat2(source.dir.get(), source.name.c_str(), destination.dir.get(),
                  destination.name.c_str(), RENAME_NOREPLACE) == 0)
        return dos_ok;
    if (errno != EINVAL && errno != ENOSYS) return errno_error();
    struct stat st {};
    if (fstatat(destination.dir.get(), destination.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return dos_access_denied;
    if (renameat(source.dir.get(), source.name.c_str(), destination.dir.get(),
                 destination.name.c_str()) != 0)
        return errno_error();
    return dos_ok;
}

dos_error replace_file(std::string_view from, std::string_view to) {
    host_target from_target, to_target;
    if (dos_error err = resolve_dos_target(from, false, from_target); err != dos_ok) return err;
    if (dos_error err = resolve_dos_target(to, true, to_target); err != dos_ok) return err;
    parent_entry source, destination;
    if (dos_error err = open_parent(from_target, source); err != dos_ok) return err;
    if (dos_error err = open_parent(to_target, destination); err != dos_ok) return err;
    struct stat st {};
    if (fstatat(destination.dir.get(), destination.name.c_str(), &st, 0) == 0 &&
        S_ISDIR(st.st_mode))
        return dos_access_denied;
    if (target_read_only(to_target)) return dos_access_denied;
    if (renameat(source.dir.get(), source.name.c_str(), destination.dir.get(),
                 destination.name.c_str()) != 0)
        return errno_error();
    return dos_ok;
}

dos_error make_directory(std::string_view dos_path) {
    host_target target;
    if (dos_error err = resolve_dos_target(dos_path, true, target); err != dos_ok) return err;
    parent_entry entry;
    if (dos_error err = open_parent(target, entry); err != dos_ok) return err;
    if (mkdirat(entry.dir.get(), entry.name.c_str(), 0777) != 0) return errno_error();
    return dos_ok;
}

void remove_entry(int dir, const char* name) {
    static_cast<void>(unlinkat(dir, name, 0));  // see the declaration
}

}  // namespace host
