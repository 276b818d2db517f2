/*
 * Decides whether the loaded configuration and files shared by a group of writers may be relied
 * on, judging by the owners and mode bits of the file and its folders. The checks pass their
 * verdict up as a string: empty means no fault, and the first fault found is the one reported. The
 * configuration's verdict uses the origin stored with it, while a shared file is opened, judged on
 * the origin which that open filled in, and only then read.
 */
#include "host/config/config_trust.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "host/base/unique_fd.h"
#include "host/config/config_open.h"
#include "host/proc/account.h"
#include "host/proc/login_account.h"

namespace host {

namespace {

constexpr mode_t others_may_write = S_IWGRP | S_IWOTH;

// Empty when `entry` is owned by root or by `owner` and writable by its owner
// alone. A sticky folder writable by others counts as writable: others may
// still add names to it.
std::string fault_of(const held_entry& entry, const char* what, uid_t owner) {
    // With owner 0 both tests ask for root. With owner 1000, entries of root and of 1000 pass, so
    // a home folder below a root-owned "/" is accepted.
    if (entry.owner != 0 && entry.owner != owner)
        return std::string(what) + " " + entry.path +
               (owner == 0 ? " is not owned by root" : " is owned by neither root nor the user");
    if ((entry.mode & others_may_write) != 0)
        return std::string(what) + " " + entry.path + " is writable by group or others";
    return {};
}

// Empty when the file is `owner`'s (or root's when owner is 0), and it and
// every folder up to "/" can be changed by nobody but `owner` and root.
std::string origin_fault(const config_origin& origin, uid_t owner) {
    // Stricter than fault_of, which would also let a root-owned file through when `owner` is a
    // user.
    if (origin.file.owner != owner)
        return "configuration " + origin.file.path +
               (owner == 0 ? " is not owned by root" : " is not owned by the user");
    std::string fault = fault_of(origin.file, "configuration", owner);
    // Once a fault is set the remaining folders are skipped, so the file's own fault takes
    // precedence over a folder's.
    for (const held_entry& folder : origin.folders)
        if (fault.empty()) fault = fault_of(folder, "its folder", owner);
    return fault;
}

std::string own_folder_fault(const std::string& path, const char* what, uid_t user) {
    struct stat st {};
    // stat follows links, so the owner examined is that of the folder a link leads to. A folder
    // that does not exist is a fault too.
    if (stat(path.c_str(), &st) != 0) return std::string(what) + " " + path + " cannot be examined";
    if (owner_outside(st.st_uid) != user)
        return std::string(what) + " " + path + " is not the user's own";
    return {};
}

// Empty when every volume and every drive mapped to a host folder is a
// folder of `user`'s own.
std::string named_folders_fault(const network_config& cfg, uid_t user) {
    for (const volume_config& volume : cfg.volumes)
        if (std::string fault = own_folder_fault(volume.path, "volume folder", user);
            !fault.empty())
            return fault;
    for (const auto& [letter, target] : cfg.drives) {
        // Only a target starting with "/" names a host folder; other mappings have no owner to
        // check here.
        if (target.empty() || target[0] != '/') continue;
        if (std::string fault = own_folder_fault(target, "drive folder", user); !fault.empty())
            return fault;
    }
    return {};
}

}  // namespace

std::string trust_fault(const network_config& cfg, uid_t user, bool root) {
    if (cfg.source.empty() || root) return {};
    // A named source without an origin leaves no owners or modes to judge, so it does not count.
    if (!cfg.origin) return "configuration " + cfg.source + " was not read from a file";
    const config_origin& origin = *cfg.origin;
    // A file that is not the user's own must pass as root's. User ID 0 without `root` set also
    // takes this path, so the folders the configuration names are not examined for it.
    if (user == 0 || origin.file.owner != user) return origin_fault(origin, 0);
    if (std::string fault = origin_fault(origin, user); !fault.empty()) return fault;
    return named_folders_fault(cfg, user);
}

std::string shared_file_fault(const config_origin& origin, uid_t self,
                              std::optional<gid_t> writers) {
    std::vector<const held_entry*> entries{&origin.file};
    for (const held_entry& folder : origin.folders) entries.push_back(&folder);
    for (const held_entry* entry : entries) {
        const char* what = entry == &origin.file ? "request file" : "its folder";
        const bool group_writes = (entry->mode & S_IWGRP) != 0;
        if ((entry->mode & S_IWOTH) != 0)
            return std::string(what) + " " + entry->path + " is writable by others";
        // An empty `writers` makes any group write bit a fault. With writers 50, mode 0664 passes
        // for group 50 and fails for group 51.
        if (group_writes && !(writers && entry->group == *writers))
            return std::string(what) + " " + entry->path +
                   " is writable by a group that is not the teachers' group";
        // Group membership is looked up only when the owner is neither root nor `self`.
        const bool owner_trusted = entry->owner == 0 || entry->owner == self ||
                                   (writers && uid_in_group(entry->owner, *writers));
        if (!owner_trusted)
            return std::string(what) + " " + entry->path +
                   " is owned by someone who is neither root nor a teacher";
    }
    return {};
}

shared_read read_shared_file(const std::string& path, std::size_t limit,
                             std::optional<gid_t> writers, std::string& bytes, std::string& why) {
    bytes.clear();
    why.clear();
    config_origin origin;
    const unique_fd fd(open_shared_file(path, origin));
    if (!fd) {
        // Saved at once, because building the message below may change errno.
        const int err = errno;
        // `why` stays empty here: an absent file is an ordinary outcome, not a fault.
        if (err == ENOENT || err == ENOTDIR) return shared_read::missing;
        why = path + (err == ELOOP    ? " is a link"
                      : err == EISDIR ? " is a directory"
                      : err == ENXIO  ? " is not a regular file"
                                      : std::string(": ") + std::strerror(err));
        return err == ELOOP || err == EISDIR || err == ENXIO ? shared_read::refused
                                                             : shared_read::failed;
    }
    why = shared_file_fault(origin, this_account().uid, writers);
    if (!why.empty()) return shared_read::refused;
    // One byte beyond the limit tells a full file from one too long. With limit 100, a file of 100
    // bytes ends at used 100 and is read; one of 5000 stops at 101 and is too_long, without
    // reading the rest.
    bytes.resize(limit + 1);
    std::size_t used = 0;
    while (used < bytes.size()) {
        const ssize_t n = read(fd.get(), bytes.data() + used, bytes.size() - used);
        // A signal interrupted the read before any byte arrived; `used` is unchanged, so the same
        // read is repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = path + ": " + std::strerror(errno);
            return shared_read::failed;
        }
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    // Cuts off the zero bytes that the first resize put after the data.
    bytes.resize(used);
    return used > limit ? shared_read::too_long : shared_read::read;
}

bool configuration_trusted(std::string& reason) {
    const account& who = this_account();
    reason = trust_fault(config(), who.uid, who.root);
    return reason.empty();
}

void drop_configured_bindery() {
    // Works on a copy, so everything but the supervisor and the groups is handed back to
    // set_config as it was.
    network_config cfg = config();
    cfg.supervisor.clear();
    cfg.groups.clear();
    set_config(std::move(cfg));
}

}  // namespace host
