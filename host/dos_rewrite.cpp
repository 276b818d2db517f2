/*
 * Replaces the contents of an existing regular file, turning failed host calls into DOS error
 * numbers. The target is resolved and checked for type, read-only attribute and write permission
 * before anything is created. The normal path then fills a temporary file and ends in a rename,
 * while write_in_place serves as the fallback. Both paths share write_all and report the first
 * failure they meet.
 */
#include "host/dos_rewrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "host/dos_error.h"
#include "host/dos_file.h"
#include "host/dos_internal.h"

namespace host {

namespace {

// Reads errno at the moment of the call, so it has to run before a later close or unlink can
// overwrite the value.
int errno_error() {
    return dos_error_from_errno(errno);
}

// Writes everything from offset 0; short writes are continued.
int write_all(int fd, std::span<const std::byte> contents) {
    std::size_t done = 0;
    while (done < contents.size()) {
        const ssize_t n =
            pwrite(fd, contents.data() + done, contents.size() - done, static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno_error();
        }
        // A zero return sets no errno and would repeat forever, so it ends the loop as a write
        // fault.
        if (n == 0) return dos_write_fault;
        // With 10,000 bytes and a first write of 4,096, the next round writes 5,904 bytes at
        // offset 4,096.
        done += static_cast<std::size_t>(n);
    }
    return dos_ok;
}

int write_in_place(const std::string& path, std::span<const std::byte> contents) {
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return errno_error();
    int err = write_all(fd, contents);
    if (err == dos_ok && fsync(fd) != 0) err = errno_error();
    // The descriptor is closed whatever happened before, but a close error counts only when no
    // earlier step failed.
    if (close(fd) != 0 && err == dos_ok) err = errno_error();
    return err;
}

void sync_folder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    // The rename is already visible; flushing the folder only hurries it to
    // the medium, so a failure here changes nothing the caller could act on.
    static_cast<void>(fsync(fd));
    close(fd);
}

// The temporary file beside `path`, created exclusively; -1 with errno set
// when the folder takes no new file.
int create_temporary(const std::string& path, std::string& temporary) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    // mkostemp replaces the X characters in the buffer itself, so it needs a writable,
    // zero-terminated copy. The name stays in the target's folder because rename cannot cross file
    // systems.
    std::vector<char> name(folder.begin(), folder.end());
    const std::string pattern = "/.zep-rewrite-XXXXXX";
    name.insert(name.end(), pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) temporary = name.data();
    return fd;
}

}  // namespace

int rewrite_file_whole(std::string_view dos_path, std::span<const std::byte> contents,
                       rewrite_way* way) {
    std::string named;
    if (int err = resolve_dos_path(dos_path, false, named)) return err;
    // A link is followed, so the file it leads to is replaced, not the link.
    std::unique_ptr<char, decltype(&std::free)> real(realpath(named.c_str(), nullptr), &std::free);
    if (!real) return errno_error();
    const std::string path = real.get();
    struct stat old {};
    if (stat(path.c_str(), &old) != 0) return errno_error();
    if (!S_ISREG(old.st_mode)) return dos_access_denied;
    std::uint8_t attributes = 0;
    if (int err = host_attributes(path, attributes)) return err;
    if (attributes & attr_read_only) return dos_access_denied;
    if (access(path.c_str(), W_OK) != 0) return errno_error();

    // Set before the first attempt, so a failure from here on also reads as in_place. The early
    // returns above leave the caller's value untouched.
    if (way) *way = rewrite_way::in_place;
    std::string temporary;
    const int fd = create_temporary(path, temporary);
    if (fd < 0) {
        // Only a refused permission leads to the in-place write. Other failures, such as a full
        // disk, are returned with the old file untouched.
        if (errno == EACCES || errno == EPERM) return write_in_place(path, contents);
        return errno_error();
    }
    struct stat fresh {};
    // A file made by mkostemp is private to its owner, so the old permission bits are copied over.
    // The group is changed only when it differs, and the user id of -1 leaves the owner alone.
    const bool kept =
        fstat(fd, &fresh) == 0 && fchmod(fd, old.st_mode & 07777) == 0 &&
        (fresh.st_gid == old.st_gid || fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0);
    if (!kept) {
        close(fd);
        unlink(temporary.c_str());
        return write_in_place(path, contents);
    }
    // Each step runs only while err is still dos_ok. The data is flushed and the attributes are
    // stored before the rename, so the old name never leads to a half-prepared file.
    int err = write_all(fd, contents);
    if (err == dos_ok && fsync(fd) != 0) err = errno_error();
    if (close(fd) != 0 && err == dos_ok) err = errno_error();
    if (err == dos_ok) err = store_attributes(temporary, attributes & ~attr_directory);
    if (err == dos_ok && rename(temporary.c_str(), path.c_str()) != 0) err = errno_error();
    // err already holds the DOS number, so unlink may change errno without losing the cause.
    if (err != dos_ok) {
        unlink(temporary.c_str());
        return err;
    }
    sync_folder(path.substr(0, path.rfind('/')));
    if (way) *way = rewrite_way::replaced;
    return dos_ok;
}

}  // namespace host
