/*
 * Replaces, reads, renames, removes and stamps files, with failures reported as errno values. A
 * write goes to a new file beside the target, and the rename comes only after every earlier step
 * has succeeded, so whoever opens the path finds the old text or the new one, not a part.
 */
#include "host/proc/local_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "host/base/open_regular.h"
#include "host/base/unique_fd.h"

namespace host {

namespace {

// "/a/b" gives "/a", "/b" gives "/" and a bare "b" gives ".".
std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// write may take fewer bytes than asked, so the loop goes on from where the last call stopped.
int write_all(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

}  // namespace

int write_local_file(const std::string& path, const std::string& text, mode_t mode) {
    const std::string folder = folder_of(path);
    if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) return errno;
    std::random_device random;
    const std::string temporary = path + ".new" + std::to_string(random());
    // O_EXCL makes the open fail if the name already exists, so no other file is written into.
    unique_fd fd(
        open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!fd) return errno;
    int rc = write_all(fd.get(), text);
    // The umask cuts the mode given to open: under 077, 0644 would become 0600. fchmod sets it
    // exactly.
    if (rc == 0 && fchmod(fd.get(), mode) != 0) rc = errno;
    if (rc == 0 && fsync(fd.get()) != 0) rc = errno;
    // release() gives up ownership first, so the descriptor is not closed a second time by
    // unique_fd.
    if (rc == 0 && ::close(fd.release()) != 0) rc = errno;
    if (rc == 0 && rename(temporary.c_str(), path.c_str()) != 0) rc = errno;
    // The failure told is the write's; a temporary left behind is only litter.
    if (rc != 0) unlink(temporary.c_str());
    return rc;
}

int read_local_file(const std::string& path, std::size_t limit, std::string& text) {
    text.clear();
    unique_fd fd(open_regular(path.c_str(), O_RDONLY | O_NOFOLLOW));
    if (!fd) return errno == ELOOP ? EACCES : errno;
    // One byte more than allowed shows a longer file without reading it all: with a limit of 100,
    // used reaches 101 and the result is EFBIG.
    text.resize(limit + 1);
    std::size_t used = 0;
    while (used < text.size()) {
        const ssize_t n = read(fd.get(), text.data() + used, text.size() - used);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    text.resize(used);
    return used > limit ? EFBIG : 0;
}

int rename_local_file(const std::string& from, const std::string& to) {
    return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int remove_local_file(const std::string& path) {
    return unlink(path.c_str()) == 0 || errno == ENOENT ? 0 : errno;
}

std::optional<file_stamp> stamp_of(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return std::nullopt;
    constexpr std::int64_t ns = 1000000000;
    return file_stamp{st.st_dev, st.st_ino, st.st_size,
                      static_cast<std::int64_t>(st.st_mtim.tv_sec) * ns + st.st_mtim.tv_nsec,
                      static_cast<std::int64_t>(st.st_ctim.tv_sec) * ns + st.st_ctim.tv_nsec};
}

}  // namespace host
