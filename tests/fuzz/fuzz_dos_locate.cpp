// The resolver's drive and volume step over any path, against a drive table
// held in memory: a path that is found leads to the folder of its drive or
// volume and to names below it that hold no separator, "." or "..".
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/config/config.h"
#include "host/dos/dos_error.h"
#include "host/dos/dos_internal.h"

namespace {

// Folders that do not exist: the step looks only at the table.
const host::network_config& drive_table() {
    static const host::network_config table = [] {
        host::network_config cfg;
        cfg.source = "fuzz";
        cfg.volumes = {{"SYS", "/nonexistent/zepfuzz/sys"}, {"DATA", "/nonexistent/zepfuzz/data"}};
        cfg.drives = {{'F', "/nonexistent/zepfuzz/f"},
                      {'H', "/nonexistent/zepfuzz/home/"},
                      {'G', "SYS:\\PUBLIC"}};
        host::set_config(cfg);
        return cfg;
    }();
    return table;
}

bool known_root(const host::network_config& table, const std::string& root) {
    if (root == "/") return true;
    for (const auto& vol : table.volumes)
        if (vol.path == root) return true;
    for (const auto& [letter, target] : table.drives)
        if (target == root) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const host::network_config& table = drive_table();
    const std::string_view path(reinterpret_cast<const char*>(data), size);
    host::dos_path_parts parts;
    if (host::parse_dos_path(path, parts) != host::dos_ok) return 0;
    host::dos_location where;
    const host::dos_error rc = host::locate_dos_path(parts, where);
    if (rc != host::dos_ok) {
        if (rc != host::dos_invalid_drive && rc != host::dos_drive_not_ready &&
            rc != host::dos_path_not_found)
            std::abort();
        return 0;
    }
    if (!known_root(table, where.root)) std::abort();
    if (!parts.volume.empty() && where.drive != 0) std::abort();
    if (parts.drive != 0 && where.drive != parts.drive) std::abort();
    if (parts.absolute && where.names.size() > parts.components.size()) std::abort();
    for (const std::string& name : where.names) {
        if (name.empty() || name == "." || name == ".." ||
            name.find_first_of("\\/") != std::string::npos)
            std::abort();
    }
    return 0;
}
