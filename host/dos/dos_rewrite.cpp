#include "host/dos/dos_rewrite.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <random>
#include <string>

#include "host/base/unique_fd.h"
#include "host/dos/dos_error.h"
#include "host/dos/dos_file.h"
#include "host/dos/dos_internal.h"

namespace host {

namespace {

constexpr int temporary_attempts = 16;
constexpr char temporary_prefix[] = ".zep-rewrite-";
constexpr std::size_t temporary_digits = 8;
// A temporary file is locked from just after its creation until it is renamed
// or removed. One without a lock that has not been written to for this long
// was left by a writer that died: the wait covers the moment between the
// creation and the lock.
constexpr std::time_t leftover_age_seconds = 60;

dos_error errno_error() {
    return dos_error_from_errno(errno);
}

// Writes everything from offset 0; short writes are continued.
dos_error write_all(int fd, std::span<const std::byte> contents) {
    std::size_t done = 0;
    while (done < contents.size()) {
        const ssize_t n =
            pwrite(fd, contents.data() + done, contents.size() - done, static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno_error();
        }
        if (n == 0) return dos_write_fault;
        done += static_cast<std::size_t>(n);
    }
    return dos_ok;
}

// The whole contents written over the old file's, then `attributes` stored.
dos_error write_in_place(const host_target& target, std::span<const std::byte> contents,
                         std::uint8_t attributes) {
    unique_fd fd;
    if (int err = open_beneath(target.root, target.relative, O_WRONLY, 0, fd))
        return beneath_error(err);
    dos_error err = write_all(fd.get(), contents);
    // A shorter file must not keep the old tail.
    if (err == dos_ok && ftruncate(fd.get(), static_cast<off_t>(contents.size())) != 0)
        err = errno_error();
    struct stat st {};
    if (err == dos_ok && fstat(fd.get(), &st) != 0) err = errno_error();
    if (err == dos_ok) err = store_place_attributes(xattr_place{fd.get(), nullptr}, st, attributes);
    if (err == dos_ok && fsync(fd.get()) != 0) err = errno_error();
    if (::close(fd.release()) != 0 && err == dos_ok) err = errno_error();
    return err;
}

// The file a link inside the drive leads to, as a target of its own, so the
// file is replaced where it lies and the link stays.
dos_error followed_target(const host_target& named, host_target& real) {
    std::unique_ptr<char, decltype(&std::free)> root(realpath(named.root.c_str(), nullptr),
                                                     &std::free);
    const std::string path = named.root + "/" + named.relative;
    std::unique_ptr<char, decltype(&std::free)> file(realpath(path.c_str(), nullptr), &std::free);
    if (!root || !file) return errno_error();
    const std::string base = root.get();
    const std::string found = file.get();
    const std::size_t skip = base == "/" ? 1 : base.size() + 1;
    if (found.size() < skip || found.compare(0, base.size(), base) != 0) return dos_access_denied;
    real = {base, found.substr(skip)};
    return dos_ok;
}

// An open-file-description lock on the whole file, so that it belongs to this
// descriptor alone and goes when the descriptor is closed or its process dies.
// Where the file system keeps no locks the file stays unlocked;
// remove_dead_temporaries, unable to ask, then leaves it alone.
void lock_whole_file(int fd) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    static_cast<void>(fcntl(fd, F_OFD_SETLK, &lock));
}

// Is a lock held on the file by any other descriptor?
bool locked_elsewhere(int fd) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    // A file system without locks cannot tell; the file is then left alone.
    if (fcntl(fd, F_OFD_GETLK, &lock) != 0) return true;
    return lock.l_type != F_UNLCK;
}

bool is_temporary_name(const char* name) {
    const std::size_t prefix = sizeof temporary_prefix - 1;
    if (std::strncmp(name, temporary_prefix, prefix) != 0) return false;
    const char* digits = name + prefix;
    return std::strlen(digits) == temporary_digits &&
           std::strspn(digits, "0123456789abcdef") == temporary_digits;
}

// Removes the temporary files of writers that died in the folder `dir`: a
// regular file of the temporary name, unlocked and not written to lately.
// What this user cannot open is left to its owner.
void remove_dead_temporaries(int dir) {
    const int listing = openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return;
    const std::unique_ptr<DIR, int (*)(DIR*)> folder(fdopendir(listing), closedir);
    if (!folder) {
        close(listing);
        return;
    }
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = readdir(folder.get())) {
        if (!is_temporary_name(entry->d_name)) continue;
        unique_fd file(
            openat(dir, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat st {};
        if (!file || fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (now - st.st_mtime < leftover_age_seconds || locked_elsewhere(file.get())) continue;
        // Another writer may have removed it first; either way it is gone.
        remove_entry(dir, entry->d_name);
    }
}

// A new file of a name no other writer uses, in the folder `dir`, locked
// while this writer holds it.
int create_temporary(int dir, mode_t mode, std::string& name, unique_fd& fd) {
    std::random_device seed;
    for (int attempt = 0; attempt < temporary_attempts; ++attempt) {
        char text[32];
        std::snprintf(text, sizeof text, "%s%08x", temporary_prefix, static_cast<unsigned>(seed()));
        fd.reset(openat(dir, text, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (fd) {
            name = text;
            lock_whole_file(fd.get());
            return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

void sync_folder(int dir) {
    unique_fd folder(openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // The rename is already visible; flushing the folder only hurries it to
    // the medium, so a failure here changes nothing the caller could act on.
    if (folder) static_cast<void>(fsync(folder.get()));
}

}  // namespace

dos_error rewrite_file_whole(std::string_view dos_path, std::span<const std::byte> contents,
                             std::uint8_t added_attributes, rewrite_way* way) {
    if (added_attributes & (attr_volume | attr_directory)) return dos_access_denied;
    host_target named;
    if (dos_error err = resolve_dos_target(dos_path, true, named); err != dos_ok) return err;
    host_target target;
    const dos_error followed = followed_target(named, target);
    const bool exists = followed == dos_ok;
    if (!exists && followed != dos_file_not_found) return followed;
    if (!exists) target = named;

    struct stat old {};
    std::uint8_t attributes = 0;
    if (exists) {
        unique_fd file;
        if (int err = open_beneath(target.root, target.relative, O_RDONLY, 0, file))
            return beneath_error(err);
        if (fstat(file.get(), &old) != 0) return errno_error();
        if (!S_ISREG(old.st_mode)) return dos_access_denied;
        if (dos_error err = place_attributes(xattr_place{file.get(), nullptr}, old, attributes);
            err != dos_ok)
            return err;
        if (attributes & attr_read_only) return dos_access_denied;
        attributes &= static_cast<std::uint8_t>(~attr_directory);
    }
    attributes |= added_attributes;

    if (way) *way = rewrite_way::in_place;
    unique_fd dir;
    std::string name;
    if (int err = open_parent_beneath(target.root, target.relative, dir, name))
        return beneath_error(err);
    remove_dead_temporaries(dir.get());
    std::string temporary;
    unique_fd fd;
    // A new file gets the mode any new file gets (0666 less the umask); a
    // replacement starts private and takes the old file's mode below.
    if (int err = create_temporary(dir.get(), exists ? 0600 : 0666, temporary, fd)) {
        if (exists && (err == EACCES || err == EPERM))
            return write_in_place(target, contents, attributes);
        return dos_error_from_errno(err);
    }
    struct stat fresh {};
    const bool kept =
        !exists ||
        (fstat(fd.get(), &fresh) == 0 && fchmod(fd.get(), old.st_mode & 07777) == 0 &&
         (fresh.st_gid == old.st_gid || fchown(fd.get(), static_cast<uid_t>(-1), old.st_gid) == 0));
    auto discard_temporary = [&] {
        fd.reset();
        // The temporary file is ours alone; nothing else refers to it.
        remove_entry(dir.get(), temporary.c_str());
    };
    if (!kept) {
        discard_temporary();
        return write_in_place(target, contents, attributes);
    }
    dos_error err = write_all(fd.get(), contents);
    if (err == dos_ok && fsync(fd.get()) != 0) err = errno_error();
    if (err == dos_ok && fstat(fd.get(), &fresh) != 0) err = errno_error();
    if (err == dos_ok)
        err = store_place_attributes(xattr_place{fd.get(), nullptr}, fresh, attributes);
    // Renamed while still open, so the lock marks it live until it has its
    // final name.
    if (err == dos_ok && renameat(dir.get(), temporary.c_str(), dir.get(), name.c_str()) != 0)
        err = errno_error();
    if (err != dos_ok) {
        discard_temporary();
        return err;
    }
    fd.reset();  // the data is flushed already: a close has nothing left to report
    sync_folder(dir.get());
    if (way) *way = rewrite_way::replaced;
    return dos_ok;
}

}  // namespace host
