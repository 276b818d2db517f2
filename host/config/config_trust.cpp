#include "host/config/config_trust.h"

#include <sys/stat.h>

#include <utility>

#include "host/proc/account.h"

namespace host {

namespace {

constexpr mode_t others_may_write = S_IWGRP | S_IWOTH;

// Empty when `entry` is owned by root or by `owner` and writable by its owner
// alone. A sticky folder writable by others counts as writable: others may
// still add names to it.
std::string fault_of(const held_entry& entry, const char* what, uid_t owner) {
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
    if (origin.file.owner != owner)
        return "configuration " + origin.file.path +
               (owner == 0 ? " is not owned by root" : " is not owned by the user");
    std::string fault = fault_of(origin.file, "configuration", owner);
    for (const held_entry& folder : origin.folders)
        if (fault.empty()) fault = fault_of(folder, "its folder", owner);
    return fault;
}

std::string own_folder_fault(const std::string& path, const char* what, uid_t user) {
    struct stat st {};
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
        if (target.empty() || target[0] != '/') continue;
        if (std::string fault = own_folder_fault(target, "drive folder", user); !fault.empty())
            return fault;
    }
    return {};
}

}  // namespace

std::string trust_fault(const network_config& cfg, uid_t user, bool root) {
    if (cfg.source.empty() || root) return {};
    if (!cfg.origin) return "configuration " + cfg.source + " was not read from a file";
    const config_origin& origin = *cfg.origin;
    if (user == 0 || origin.file.owner != user) return origin_fault(origin, 0);
    if (std::string fault = origin_fault(origin, user); !fault.empty()) return fault;
    return named_folders_fault(cfg, user);
}

bool configuration_trusted(std::string& reason) {
    const account& who = this_account();
    reason = trust_fault(config(), who.uid, who.root);
    return reason.empty();
}

void drop_configured_bindery() {
    network_config cfg = config();
    cfg.supervisor.clear();
    cfg.groups.clear();
    set_config(std::move(cfg));
}

}  // namespace host
