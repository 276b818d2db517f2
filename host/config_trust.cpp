/*
 * Judges from owner and mode bits whether root alone can write the loaded configuration's file and
 * the folder holding it, and can strip the supervisor and groups from that configuration. The
 * verdict changes nothing itself: the caller must act on false.
 */
#include "host/config_trust.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "host/config.h"

namespace host {

namespace {

constexpr mode_t others_may_write = S_IWGRP | S_IWOTH;

// Empty when `path` is owned by root and writable by root alone.
std::string fault_of(const std::string& path, const char* what) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return std::string(what) + " " + path + " cannot be examined";
    if (st.st_uid != 0) return std::string(what) + " " + path + " is not owned by root";
    if ((st.st_mode & others_may_write) != 0)
        return std::string(what) + " " + path + " is writable by group or others";
    return {};
}

}  // namespace

bool configuration_trusted(std::string& reason) {
    reason.clear();
    const std::string& source = config().source;
    if (source.empty() || getuid() == 0) return true;
    // Links are resolved first, so the folder examined is the one holding the real file; if that
    // fails, the path is used as configured.
    std::unique_ptr<char, decltype(&std::free)> real(realpath(source.c_str(), nullptr), &std::free);
    const std::string file = real ? std::string(real.get()) : source;
    const std::size_t slash = file.rfind('/');
    // "/etc/a.toml" gives "/etc"; "/a.toml" needs its own case, as substr(0, 0) would be empty.
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : file.substr(0, slash);
    reason = fault_of(file, "configuration");
    if (reason.empty()) reason = fault_of(folder, "its folder");
    return reason.empty();
}

void drop_configured_bindery() {
    // Edits a copy, so the other settings survive set_config.
    network_config cfg = config();
    cfg.supervisor.clear();
    cfg.groups.clear();
    set_config(std::move(cfg));
}

}  // namespace host
