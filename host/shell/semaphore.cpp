// Counting semaphores on open-file-description byte-range locks. Each
// semaphore is one file in the semaphore folder; every handle is its own
// open file description, so the kernel (or the file server) drops its locks
// when the handle is closed or the process dies.
//
// File layout (the locks are advisory and lie beyond the data):
//   data      the value set by the first open, as decimal text
//   init_lock one byte, held while an open reads or sets the value
//   open range one byte per open handle (examine counts them)
//   unit range one byte per unit taken (initial value bytes)

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "host/base/dos_text.h"
#include "host/base/pc_constants.h"
#include "host/base/unique_fd.h"
#include "host/config/config.h"
#include "host/dos/dos_error.h"
#include "host/dos/dos_file.h"
#include "host/dos/dos_internal.h"
#include "host/proc/signals.h"
#include "host/shell/admin_semaphores.h"
#include "host/shell/shell.h"

namespace host {
namespace {

constexpr std::size_t max_name_length = 127;
constexpr int max_value = 127;
constexpr off_t init_lock = 0;
constexpr off_t open_base = 0x1000;
constexpr off_t open_slots = 0x10000;
constexpr off_t unit_base = 0x100000;

// BIOS clock: 1,573,040 ticks a day.
constexpr long long ticks_per_day = bios_ticks_per_day;
constexpr long long ms_per_day = 86400000;
// Waits retry with a growing pause up to about one tick.
constexpr int first_pause_ms = 1;
constexpr int longest_pause_ms = 50;

struct semaphore {
    int fd = -1;
    int initial = 0;
    std::vector<int> units;  // unit bytes this handle holds, in taking order
    off_t open_slot = 0;     // the open byte this handle holds
    std::string name;        // the semaphore's name, to open it again where it belongs
    std::string file_name;   // its file's name in that folder
};

std::map<std::uint32_t, semaphore> open_semaphores;
std::uint32_t last_handle = 0;

// Whether a failed lock call says the file server no longer knows the open
// (it restarted, or ended the workstation's session): its locks are gone
// and the descriptor is of no more use. The SMB client answers EBADF for an
// open of a session that was made again, and an I/O error while the server
// is away.
bool open_lost(int error) {
    return error == EBADF || error == EIO || error == ESTALE || error == ENOTCONN ||
           error == EHOSTDOWN || error == ECONNRESET || error == ECONNABORTED;
}

// Whether another handle holds a lock in [start, start + length): a lock
// taken and given back at once. It is taken, not tested: the cifs client
// tests (F_OFD_GETLK) only against this workstation's own locks and reports
// the range asked about, and it grants a shared lock over another
// workstation's exclusive one; only an exclusive lock meets them. The caller
// never asks about this handle's own bytes, which the lock would replace.
// `lost` is set when the server no longer knows the open.
bool range_locked(int fd, off_t start, off_t length, bool& lost) {
    if (!ofd_lock(fd, F_WRLCK, start, length, false)) {
        if (open_lost(errno)) lost = true;
        return errno == EAGAIN || errno == EACCES;
    }
    ofd_unlock(fd, start, length);
    return false;
}

// Number of bytes of [start, end) locked by other handles: a range holding
// a lock is halved until single bytes are left. The bytes in `own` (sorted)
// are this handle's own locks and are never probed.
int count_locked(int fd, off_t start, off_t end, const std::vector<off_t>& own, bool& lost) {
    if (start >= end || lost) return 0;
    const auto inside = std::lower_bound(own.begin(), own.end(), start);
    if (inside != own.end() && *inside < end)
        return count_locked(fd, start, *inside, own, lost) +
               count_locked(fd, *inside + 1, end, own, lost);
    if (!range_locked(fd, start, end - start, lost)) return 0;
    if (end - start == 1) return 1;
    const off_t middle = start + (end - start) / 2;
    return count_locked(fd, start, middle, own, lost) + count_locked(fd, middle, end, own, lost);
}

bool is_absolute_host_path(const std::string& path) {
    return !path.empty() && path[0] == '/';
}

bool is_folder(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

// Makes the missing folders of a DOS folder path one at a time through the
// file services, so that none is made where a link on the way leads out.
bool make_dos_folders(std::string_view dos_dir) {
    dos_path_parts parts;
    if (parse_dos_path(dos_dir, parts) != dos_ok) return false;
    std::string prefix = !parts.volume.empty() ? parts.volume + ":"
                         : parts.drive         ? std::string(1, parts.drive) + ":"
                                               : std::string();
    bool first = true;
    for (const std::string& name : parts.components) {
        if (parts.absolute || !first) prefix += '\\';
        prefix += name;
        first = false;
        if (make_directory(prefix) == dos_ok) continue;
        std::string made;
        if (resolve_path(prefix, made) != dos_ok) return false;
        if (!is_folder(made)) {
            errno = ENOTDIR;  // for the caller's message: a file stands there
            return false;
        }
    }
    return true;
}

// The semaphore folder, created on first use: the configured one (host
// folder or DOS path), else SYSTEM\SEMAPHOR on volume 0. A DOS path that the
// resolver refuses (a link leading out of the volume) is refused here too;
// only a folder that does not exist is made, through the resolver. Created
// folders belong to the group the network's users share (the creator's, or
// the parent's where it passes its group on) and are open to that group
// alone: sticky, so nobody removes another's file, and set-group-ID, so new
// files take the folder's group.
bool semaphore_folder(unique_fd& folder, std::string& where) {
    const network_config& cfg = config();
    constexpr mode_t shared_folder = S_IRWXU | S_IRWXG | S_ISGID | S_ISVTX;
    // A folder that cannot be made shared still serves whoever made it; the
    // administrator's own permissions then decide who else may lock.
    auto share = [&](const unique_fd& made) {
        static_cast<void>(xattr_place{made.get(), nullptr}.change_mode(shared_folder));
    };
    if (is_absolute_host_path(cfg.semaphore_dir)) {
        const std::string& path = cfg.semaphore_dir;
        where = path;
        std::error_code ec;
        const bool made = !is_folder(path) && std::filesystem::create_directories(path, ec);
        folder.reset(open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (folder && made) share(folder);
        return static_cast<bool>(folder);
    }
    std::string dos_dir = cfg.semaphore_dir;
    if (dos_dir.empty()) {
        if (cfg.volumes.empty()) return false;
        dos_dir = cfg.volumes[0].name + ":\\SYSTEM\\SEMAPHOR";
    }
    where = dos_dir;
    std::string path;
    const dos_error err = resolve_path(dos_dir, path);
    if (err == dos_ok) where = path;
    if (err != dos_ok && err != dos_path_not_found) return false;
    const bool made = err != dos_ok || !is_folder(path);
    if (made && !make_dos_folders(dos_dir)) return false;
    host_target target;
    if (resolve_dos_target(dos_dir, false, target) != dos_ok ||
        open_beneath(target.root, target.relative, O_PATH | O_DIRECTORY, 0, folder) != 0)
        return false;
    if (made) share(folder);
    return true;
}

// A file name that stays inside the folder whatever the name holds: the
// name's bytes in hexadecimal, A-Z case folded (127 bytes give 254 digits).
std::string file_name_of(std::string_view name) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(name.size() * 2);
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(dos_upper(c));
        out += digits[byte >> 4];
        out += digits[byte & 0x0F];
    }
    return out;
}

// Semaphore files are readable and writable by the semaphore folder's group,
// the group the network's users share, and by nobody else: whoever could
// write the file could hold units or change the stored value.
constexpr mode_t semaphore_mode = S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP;

// Gives a semaphore file this process owns the folder's group and the mode
// of semaphore files, whatever the umask; false where the group cannot be
// given (the user is not one of the network's users).
bool take_folder_group(int fd, const struct stat& file, const struct stat& dir) {
    if (file.st_gid != dir.st_gid && fchown(fd, static_cast<uid_t>(-1), dir.st_gid) != 0)
        return false;
    return fchmod(fd, semaphore_mode) == 0;
}

// Is an existing semaphore file as the network's users make it: a regular
// file of one name (not a link, not a second name of another file), of the
// folder's group and not writable by others? A file of this user's own that
// is not (one made before these rules) is put right.
bool as_expected(int fd, const struct stat& dir) {
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) return false;
    if (st.st_gid == dir.st_gid && (st.st_mode & S_IWOTH) == 0) return true;
    return st.st_uid == geteuid() && take_folder_group(fd, st, dir);
}

// Opens the semaphore's file, creating it only when it is missing: most opens
// find the file there, and a create that fails first would cost a call. A
// link, or a file that is not as expected, is refused (EACCES).
int open_semaphore_file(const unique_fd& folder, const std::string& name) {
    constexpr int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    struct stat dir {};
    if (fstat(folder.get(), &dir) != 0) return -1;
    unique_fd fd(openat(folder.get(), name.c_str(), flags));
    if (!fd && errno == ENOENT) {
        fd.reset(openat(folder.get(), name.c_str(), flags | O_CREAT | O_EXCL, semaphore_mode));
        struct stat made {};
        if (fd) {
            if (fstat(fd.get(), &made) == 0 && take_folder_group(fd.get(), made, dir))
                return fd.release();
            // Nobody else may use a file of another group: it goes again.
            fd.reset();
            remove_entry(folder.get(), name.c_str());
            errno = EACCES;
            return -1;
        }
        // Another process created it in between.
        if (errno != EEXIST) return -1;
        fd.reset(openat(folder.get(), name.c_str(), flags));
    }
    if (!fd) return -1;
    if (!as_expected(fd.get(), dir)) {
        errno = EACCES;
        return -1;
    }
    return fd.release();
}

// The semaphore folder as resolved for the configuration in force: it is
// looked up once, not at every open, since each lookup walks the volume.
struct folder_cache {
    std::string key;  // what the folder was resolved from
    unique_fd folder;
    std::string where;  // its host path, or the DOS path where none was found
};
folder_cache cached_folder;

std::string folder_key(const network_config& cfg) {
    std::string key = cfg.semaphore_dir;
    if (!cfg.volumes.empty()) key += '\n' + cfg.volumes[0].name + '\n' + cfg.volumes[0].path;
    return key;
}

const unique_fd* current_semaphore_folder(bool fresh) {
    const std::string key = folder_key(config());
    if (fresh || !cached_folder.folder || cached_folder.key != key) {
        cached_folder = {};
        if (!semaphore_folder(cached_folder.folder, cached_folder.where)) return nullptr;
        cached_folder.key = key;
    }
    return &cached_folder.folder;
}

// Opens the semaphore's file in the folder it belongs in (admin_semaphores.h).
int open_named(const unique_fd* folder, std::string_view name, const std::string& file_name) {
    if (!folder) return -1;
    unique_fd admin;
    const unique_fd* place = nullptr;
    if (!semaphore_place(name, *folder, admin, place)) {
        errno = EACCES;
        return -1;
    }
    return open_semaphore_file(*place, file_name);
}

bool read_value(int fd, int& value) {
    char text[16] = {};
    const ssize_t n = pread(fd, text, sizeof text - 1, 0);
    if (n <= 0) return false;
    int parsed = 0;
    if (std::sscanf(text, "%d", &parsed) != 1 || parsed < 0 || parsed > max_value) return false;
    value = parsed;
    return true;
}

bool write_value(int fd, int value) {
    const std::string text = std::to_string(value) + "\n";
    if (ftruncate(fd, 0) != 0) return false;
    return pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size());
}

// Under the init lock: the value stays when the semaphore is open elsewhere,
// otherwise this open is the first and sets it. Then takes an open byte.
// Other opens are found by probing the open range with a lock, as examine
// counts them: this handle holds no open byte yet.
bool join(int fd, int initial, int& value, off_t& slot_taken) {
    if (!ofd_lock(fd, F_WRLCK, init_lock, 1, true)) return false;
    bool lost = false;
    const bool open_elsewhere = range_locked(fd, open_base, open_slots, lost);
    bool ok = !lost;
    int stored = -1;
    const bool readable = read_value(fd, stored);
    if (open_elsewhere && readable) {
        value = stored;
    } else {
        value = initial;
        // The first open rewrites the value only when it differs: most opens
        // find the value their predecessors left, and a rewrite costs a
        // truncate on the file server.
        if (ok && (!readable || stored != initial)) ok = write_value(fd, value);
    }
    bool have_slot = false;
    for (off_t slot = 0; ok && !have_slot && slot < open_slots; ++slot) {
        have_slot = ofd_lock(fd, F_WRLCK, open_base + slot, 1, false);
        if (have_slot) slot_taken = open_base + slot;
    }
    ofd_unlock(fd, init_lock, 1);
    return ok && have_slot;
}

semaphore* find(std::uint32_t handle) {
    const auto it = open_semaphores.find(handle);
    return it == open_semaphores.end() ? nullptr : &it->second;
}

bool holds(const semaphore& sem, int unit) {
    for (int held : sem.units)
        if (held == unit) return true;
    return false;
}

int open_in_folder(std::string_view name, const std::string& file_name, bool& folder_found);

// Opens the semaphore's file again after its open was lost and joins it as
// a new open, keeping the value in force. The units the handle held are
// lost: while the server was without them another handle may have taken
// and given them back, so a later lock of the same bytes would not mean the
// holder had them alone. The handle's holder learns it when it gives a unit
// back. False when the file cannot be had (the server still away): the
// lost open stays until a later call makes it again.
bool rejoin(semaphore& sem) {
    sem.units.clear();
    bool folder_found = false;
    const int fd = open_in_folder(sem.name, sem.file_name, folder_found);
    if (fd < 0) return false;
    int value = 0;
    off_t slot = 0;
    if (!join(fd, sem.initial, value, slot)) {
        close(fd);
        return false;
    }
    // The lost descriptor is still this process's own (only the server
    // forgot it), unless it was closed already and its number given again.
    if (sem.fd != fd) close(sem.fd);
    sem.fd = fd;
    sem.open_slot = slot;
    return true;
}

// One try at every free unit. 0 taken, shell_timeout none free (or the
// server away), shell_invalid when the file system refuses locks.
shell_code try_take(semaphore& sem) {
    for (int unit = 0; unit < sem.initial; ++unit) {
        if (holds(sem, unit)) continue;
        if (ofd_lock(sem.fd, F_WRLCK, unit_base + unit, 1, false)) {
            sem.units.push_back(unit);
            return shell_ok;
        }
        if (errno == EAGAIN || errno == EACCES) continue;
        if (!open_lost(errno)) return shell_invalid;
        // The next try, after the pause, uses the open made again.
        static_cast<void>(rejoin(sem));
        return shell_timeout;
    }
    return shell_timeout;
}

// Sleeps up to `ms` or until a signal arrives; false when the program is
// asked to end, so the wait gives up at once.
bool pause_for(int ms) {
    if (termination_signal() != 0) return false;
    pollfd wake{wakeup_fd(), POLLIN, 0};
    if (poll(&wake, 1, ms) > 0) {
        drain_wakeup();
        // Ctrl-Break only sets its flag for the program's own check.
        if (termination_signal() != 0) return false;
    }
    return true;
}

// Opens the semaphore's file in the folder it belongs in; `folder_found`
// tells whether the semaphore folder itself could be had.
int open_in_folder(std::string_view name, const std::string& file_name, bool& folder_found) {
    const unique_fd* folder = current_semaphore_folder(false);
    int fd = open_named(folder, name, file_name);
    if (fd < 0 && (errno == ENOENT || open_lost(errno))) {
        // The folder held was removed or replaced, or its server forgot it:
        // look it up again.
        errno = 0;
        folder = current_semaphore_folder(true);
        fd = open_named(folder, name, file_name);
    }
    folder_found = folder != nullptr;
    return fd;
}

}  // namespace

std::string semaphore_failure::text() const {
    std::string told = folder.empty() ? std::string("no semaphore folder") : folder;
    if (!file.empty()) told += "/" + file;
    return told + ": " + (os_error != 0 ? std::strerror(os_error) : "not usable");
}

shell_code semaphore_open(std::string_view name, int initial, std::uint32_t& handle) {
    semaphore_failure unused;
    return semaphore_open(name, initial, handle, unused);
}

shell_code semaphore_open(std::string_view name, int initial, std::uint32_t& handle,
                          semaphore_failure& failure) {
    failure = {};
    if (name.empty() || name.size() > max_name_length || initial < 0 || initial > max_value) {
        failure.os_error = EINVAL;
        return shell_invalid;
    }
    const std::string file_name = file_name_of(name);
    errno = 0;
    bool folder_found = false;
    const int fd = open_in_folder(name, file_name, folder_found);
    const auto note_failure = [&](bool at_file) {
        failure.os_error = errno;
        failure.folder = cached_folder.where;
        if (at_file) failure.file = file_name;
    };
    if (fd < 0) {
        note_failure(folder_found);
        return shell_invalid;
    }
    int value = 0;
    off_t slot = 0;
    if (!join(fd, initial, value, slot)) {
        note_failure(true);
        close(fd);
        return shell_invalid;
    }
    do {
        ++last_handle;
    } while (last_handle == 0 || open_semaphores.contains(last_handle));
    handle = last_handle;
    open_semaphores[handle] = semaphore{fd, value, {}, slot, std::string(name), file_name};
    return shell_ok;
}

shell_code semaphore_examine(std::uint32_t handle, int& value, int& open_count) {
    semaphore* sem = find(handle);
    if (!sem) return shell_invalid;
    std::vector<off_t> own_units;
    for (int unit : sem->units) own_units.push_back(unit_base + unit);
    std::sort(own_units.begin(), own_units.end());
    // A look whose open the server lost is made again on the open made anew.
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool lost = false;
        const int others_units =
            count_locked(sem->fd, unit_base, unit_base + sem->initial, own_units, lost);
        const int others_opens =
            count_locked(sem->fd, open_base, open_base + open_slots, {sem->open_slot}, lost);
        if (!lost) {
            value = sem->initial - others_units - static_cast<int>(sem->units.size());
            open_count = 1 + others_opens;
            return shell_ok;
        }
        // The open made anew holds no units.
        if (attempt > 0 || !rejoin(*sem)) break;
        own_units.clear();
    }
    return shell_invalid;
}

shell_code semaphore_wait(std::uint32_t handle, std::uint16_t timeout_ticks) {
    semaphore* sem = find(handle);
    if (!sem) return shell_invalid;
    using clock = std::chrono::steady_clock;
    const auto deadline =
        clock::now() + std::chrono::milliseconds(timeout_ticks * ms_per_day / ticks_per_day);
    int pause = first_pause_ms;
    for (;;) {
        const shell_code rc = try_take(*sem);
        if (rc != shell_timeout) return rc;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
        if (left <= 0) return shell_timeout;
        if (!pause_for(static_cast<int>(std::min<long long>(left, pause)))) return shell_timeout;
        pause = std::min(pause * 2, longest_pause_ms);
    }
}

shell_code semaphore_signal(std::uint32_t handle) {
    semaphore* sem = find(handle);
    if (!sem || sem->units.empty()) return shell_invalid;
    if (!ofd_lock(sem->fd, F_UNLCK, unit_base + sem->units.back(), 1, false)) {
        // A held byte fails to unlock only when the server forgot the open,
        // whatever error the client gives while it connects again. The unit
        // is lost and the caller told; the handle goes on with an open made
        // anew.
        static_cast<void>(rejoin(*sem));
        return shell_invalid;
    }
    sem->units.pop_back();
    return shell_ok;
}

shell_code semaphore_close(std::uint32_t handle) {
    semaphore* sem = find(handle);
    if (!sem) return shell_invalid;
    // Unlocked explicitly, since a forked child may share the description:
    // only the bytes this handle holds. Unlocking the whole file from one
    // handle makes the cifs client give up, on the server, the locks of the
    // workstation's other handles of the file too.
    for (int unit : sem->units) ofd_unlock(sem->fd, unit_base + unit, 1);
    ofd_unlock(sem->fd, sem->open_slot, 1);
    close(sem->fd);
    open_semaphores.erase(handle);
    return shell_ok;
}

}  // namespace host
