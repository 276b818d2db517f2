/*
 * Implements DOS file handles over host file descriptors, together with the path operations that
 * create, delete, rename and replace entries. A path is first resolved to a host path, then
 * checked against the DOS rules, and only then opened; adopt puts the descriptor into a shared
 * table and gives out its index as the handle. Reads, writes, seeks and closes go back through
 * lookup, which turns a handle into its table entry. Text mode translates line ends on the way,
 * while binary mode passes bytes through unchanged.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "host/dos_error.h"
#include "host/dos_file.h"
#include "host/dos_internal.h"

namespace host {

namespace {

// DOS keeps handles 0-4 for the standard devices; files get 5 and up.
constexpr int first_handle = 5;
constexpr int handle_count = 64;
constexpr char ctrl_z = 0x1a;

struct open_handle {
    // A negative fd marks a free entry; lookup and adopt both depend on it.
    int fd = -1;
    open_mode mode = open_mode::binary;
    bool at_end_mark = false;  // text mode: Ctrl-Z was read
};
std::array<open_handle, handle_count> handles;

// Null for the device handles 0-4, for numbers outside the table and for closed handles. The
// pointer leads into the table itself, so changes through it last.
open_handle* lookup(int handle) {
    if (handle < first_handle || handle >= handle_count) return nullptr;
    open_handle& h = handles[static_cast<std::size_t>(handle)];
    return h.fd >= 0 ? &h : nullptr;
}

// Call this straight after the failing call, before anything else can change errno.
int errno_error() {
    return dos_error_from_errno(errno);
}

// Takes a free handle for `fd`; the fd is closed when the table is full.
int adopt(int fd, open_mode mode, int& handle) {
    // The lowest free number wins. With 5 to 63 available, 59 files can be open at once.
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

// DOS opens only files: a directory is access denied.
int refuse_directory(const std::string& host_path) {
    struct stat st {};
    // A missing entry passes, so that the open that follows can create it or report the error
    // itself.
    if (stat(host_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return dos_access_denied;
    return dos_ok;
}

// A single write may take only part of the data, so this goes on from where it stopped until
// nothing is left.
int write_all(int fd, const char* data, std::size_t size) {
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
int read_text(open_handle& h, std::span<std::byte> buffer, std::size_t& count) {
    std::vector<char> raw(buffer.size());
    while (count < buffer.size() && !h.at_end_mark) {
        // Each raw byte gives at most one byte of output, so asking for no more than the free
        // space keeps the buffer from overflowing. CR LF shrinks to one byte: 4 raw bytes "A", CR,
        // LF, "B" give 3, and the outer loop then reads 1 more.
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
            // The byte after a CR decides whether it is dropped. When the CR is the last byte of
            // this block, one more byte is read from the file, and put back by seeking if it is
            // not LF.
            if (c == '\r') {
                char next = 0;
                if (i + 1 < n) {
                    next = raw[static_cast<std::size_t>(i + 1)];
                } else if (read(h.fd, &next, 1) == 1 && next != '\n') {
                    lseek(h.fd, -1, SEEK_CUR);
                }
                if (next == '\n') {
                    c = '\n';
                    // Skips the LF only when it lies in the raw block; one fetched by the extra
                    // read is already behind the file position.
                    if (i + 1 < n) ++i;
                }
            }
            buffer[count++] = static_cast<std::byte>(c);
        }
    }
    return dos_ok;
}

int write_text(open_handle& h, std::span<const std::byte> data, std::size_t& count) {
    std::string out;
    out.reserve(data.size() + data.size() / 8);
    for (std::byte b : data) {
        const char c = static_cast<char>(b);
        if (c == '\n') out += '\r';
        out += c;
    }
    if (int err = write_all(h.fd, out.data(), out.size())) return err;
    // Counts the caller's bytes, not the added CRs: "a", LF, "b" puts 4 bytes in the file and
    // reports 3.
    count = data.size();
    return dos_ok;
}

int open_resolved(const std::string& host_path, int flags, open_mode mode, int& handle) {
    const int fd = open(host_path.c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0) return errno_error();
    return adopt(fd, mode, handle);
}

}  // namespace

int open_file(std::string_view dos_path, open_access access, int& handle, open_mode mode) {
    std::string host_path;
    if (int err = resolve_dos_path(dos_path, false, host_path)) return err;
    // The host would open a directory for reading without complaint, so it has to be refused
    // beforehand.
    if (int err = refuse_directory(host_path)) return err;
    // Read only may exist just as an extended attribute, which the host does not enforce on open.
    if (access != open_access::read && host_read_only(host_path)) return dos_access_denied;
    return open_resolved(host_path, open_flags(access), mode, handle);
}

int create_file(std::string_view dos_path, std::uint8_t attributes, int& handle, open_mode mode) {
    std::string host_path;
    if (int err = resolve_dos_path(dos_path, true, host_path)) return err;
    if (int err = refuse_directory(host_path)) return err;
    if (host_read_only(host_path)) return dos_access_denied;
    if ((attributes & (attr_volume | attr_directory))) return dos_access_denied;
    // O_TRUNC empties an existing file at once, so the refusals above must come first to leave its
    // contents alone.
    if (int err = open_resolved(host_path, O_RDWR | O_CREAT | O_TRUNC, mode, handle)) return err;
    if (int err = store_attributes(host_path, attributes)) {
        close_file(handle);
        return err;
    }
    return dos_ok;
}

int create_new_file(std::string_view dos_path, std::uint8_t attributes, int& handle,
                    open_mode mode) {
    std::string host_path;
    if (int err = resolve_dos_path(dos_path, true, host_path)) return err;
    if ((attributes & (attr_volume | attr_directory))) return dos_access_denied;
    // O_EXCL makes the test for a taken name and the creation one step, so two callers cannot both
    // create the same file.
    const int fd = open(host_path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // DOS answers a taken name with its own number, which callers retry on.
    if (fd < 0) return errno == EEXIST ? dos_file_exists : errno_error();
    // On failure adopt has already closed the fd; only the new, empty file is left to remove.
    if (int err = adopt(fd, mode, handle)) {
        unlink(host_path.c_str());
        return err;
    }
    if (int err = store_attributes(host_path, attributes)) {
        close_file(handle);
        unlink(host_path.c_str());
        return err;
    }
    return dos_ok;
}

int open_append(std::string_view dos_path, int& handle, open_mode mode) {
    std::string host_path;
    if (int err = resolve_dos_path(dos_path, true, host_path)) return err;
    if (int err = refuse_directory(host_path)) return err;
    if (host_read_only(host_path)) return dos_access_denied;
    // O_APPEND sends each write to the current end of the file, whatever seeks came before. A
    // missing file is created.
    return open_resolved(host_path, O_WRONLY | O_CREAT | O_APPEND, mode, handle);
}

int read_file(int handle, std::span<std::byte> buffer, std::size_t& count) {
    count = 0;
    open_handle* h = lookup(handle);
    if (!h) return dos_invalid_handle;
    // Here a short count means the end of the file or a Ctrl-Z.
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

int write_file(int handle, std::span<const std::byte> data, std::size_t& count) {
    count = 0;
    open_handle* h = lookup(handle);
    if (!h) return dos_invalid_handle;
    if (h->mode == open_mode::text) return write_text(*h, data, count);
    if (data.empty()) {
        // DOS: a write of no bytes cuts the file at the current position.
        const off_t here = lseek(h->fd, 0, SEEK_CUR);
        // After a seek to 100, an empty write leaves a file of 100 bytes, cutting or extending it.
        // Text mode has returned above, so there an empty write changes nothing.
        if (here < 0 || ftruncate(h->fd, here) != 0) return errno_error();
        return dos_ok;
    }
    if (int err = write_all(h->fd, reinterpret_cast<const char*>(data.data()), data.size()))
        return err;
    // Set only once everything is written; after an error the count stays 0.
    count = data.size();
    return dos_ok;
}

int seek_file(int handle, std::int64_t offset, seek_origin origin, std::uint32_t& position) {
    open_handle* h = lookup(handle);
    if (!h) return dos_invalid_handle;
    const int whence = origin == seek_origin::start     ? SEEK_SET
                       : origin == seek_origin::current ? SEEK_CUR
                                                        : SEEK_END;
    const off_t at = lseek(h->fd, static_cast<off_t>(offset), whence);
    if (at < 0) return errno == EBADF ? dos_invalid_handle : dos_seek_error;
    // Moving the position lets text reads go on after a Ctrl-Z has stopped them.
    h->at_end_mark = false;
    position = static_cast<std::uint32_t>(at);
    return dos_ok;
}

int flush_file(int handle) {
    open_handle* h = lookup(handle);
    if (!h) return dos_invalid_handle;
    // fsync gives EINVAL for things that cannot be synced, such as a pipe; that counts as flushed.
    if (fsync(h->fd) != 0 && errno != EINVAL) return errno_error();
    return dos_ok;
}

int close_file(int handle) {
    open_handle* h = lookup(handle);
    if (!h) return dos_invalid_handle;
    // The entry is freed before the close, so the handle is gone even when the close reports an
    // error. An interrupted close is not repeated, because Linux has already released the fd by
    // then.
    const int fd = h->fd;
    *h = {};
    if (close(fd) != 0 && errno != EINTR) return errno_error();
    return dos_ok;
}

int get_file_time(int handle, std::uint16_t& date, std::uint16_t& time) {
    open_handle* h = lookup(handle);
    if (!h) return dos_invalid_handle;
    struct stat st {};
    if (fstat(h->fd, &st) != 0) return errno_error();
    pack_dos_time(st.st_mtime, date, time);
    return dos_ok;
}

int set_file_time(int handle, std::uint16_t date, std::uint16_t time) {
    open_handle* h = lookup(handle);
    if (!h) return dos_invalid_handle;
    const std::time_t when = unpack_dos_time(date, time);
    if (when == static_cast<std::time_t>(-1)) return dos_access_denied;
    // The first entry is the access time, left as it is; the second is the modification time. A
    // later write changes it again, so set the time after the last write.
    struct timespec times[2] = {{0, UTIME_OMIT}, {when, 0}};
    if (futimens(h->fd, times) != 0) return errno_error();
    return dos_ok;
}

int delete_file(std::string_view dos_path) {
    std::string host_path;
    if (int err = resolve_dos_path(dos_path, false, host_path)) return err;
    struct stat st {};
    if (lstat(host_path.c_str(), &st) != 0) return errno_error();
    // unlink asks for write permission on the folder, not on the file, so read only must be
    // checked here.
    if (S_ISDIR(st.st_mode) || host_read_only(host_path)) return dos_access_denied;
    if (unlink(host_path.c_str()) != 0) return errno_error();
    return dos_ok;
}

int rename_file(std::string_view from, std::string_view to) {
    std::string from_path, to_path;
    if (int err = resolve_dos_path(from, false, from_path)) return err;
    if (host_read_only(from_path)) return dos_access_denied;
    if (int err = resolve_dos_path(to, true, to_path)) return err;
    if (to_path == from_path) {
        // Only the case changes: take the new name as written.
        dos_path_parts parts;
        // The result can be ignored, since resolve_dos_path has already parsed the same text.
        parse_dos_path(to, parts);
        if (parts.components.empty()) return dos_access_denied;
        // Renaming FOO.TXT to foo.txt resolves both names to the existing entry; the folder part
        // is kept and the last name replaced by foo.txt as typed. If that changes nothing, the
        // rename is done.
        to_path = to_path.substr(0, to_path.rfind('/') + 1) + parts.components.back();
        if (to_path == from_path) return dos_ok;
    }
    // DOS never renames onto an existing entry.
    if (renameat2(AT_FDCWD, from_path.c_str(), AT_FDCWD, to_path.c_str(), RENAME_NOREPLACE) == 0)
        return dos_ok;
    // EINVAL or ENOSYS can mean that the file system or kernel lacks RENAME_NOREPLACE; the lstat
    // below then looks for an existing target instead.
    if (errno != EINVAL && errno != ENOSYS) return errno_error();
    struct stat st {};
    if (lstat(to_path.c_str(), &st) == 0) return dos_access_denied;
    if (rename(from_path.c_str(), to_path.c_str()) != 0) return errno_error();
    return dos_ok;
}

int replace_file(std::string_view from, std::string_view to) {
    std::string from_path, to_path;
    if (int err = resolve_dos_path(from, false, from_path)) return err;
    if (int err = resolve_dos_path(to, true, to_path)) return err;
    if (int err = refuse_directory(to_path)) return err;
    if (host_read_only(to_path)) return dos_access_denied;
    // Unlike rename_file, this takes the place of an existing target in one step, so the name
    // leads to either the old file or the new one. Only the target's read only bit is looked at,
    // not the source's.
    if (rename(from_path.c_str(), to_path.c_str()) != 0) return errno_error();
    return dos_ok;
}

int make_directory(std::string_view dos_path) {
    std::string host_path;
    if (int err = resolve_dos_path(dos_path, true, host_path)) return err;
    // A name already in use makes mkdir fail, so no separate check is needed.
    if (mkdir(host_path.c_str(), 0777) != 0) return errno_error();
    return dos_ok;
}

}  // namespace host
