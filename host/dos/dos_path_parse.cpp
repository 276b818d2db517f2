/*
 * Splits a DOS path into drive or volume, an absolute flag and names, by its text alone, without
 * touching the disk. apply_components then works the names into a directory list, where '.' and
 * '..' take effect.
 */
#include "host/dos/dos_error.h"
#include "host/dos/dos_internal.h"

namespace host {

namespace {

bool is_separator(char c) {
    return c == '\\' || c == '/';
}

}  // namespace

dos_error parse_dos_path(std::string_view path, dos_path_parts& parts) {
    parts = {};
    if (path.find('\0') != std::string_view::npos) return dos_path_not_found;
    // A prefix is what stands before a colon that no separator precedes: one
    // letter names a drive, more name a volume.
    const std::size_t colon = path.find(':');
    // A colon after a separator belongs to a name, so 'A\B:C' has no prefix.
    if (colon != std::string_view::npos &&
        path.substr(0, colon).find_first_of("\\/") == std::string_view::npos) {
        std::string_view prefix = path.substr(0, colon);
        if (prefix.empty()) return dos_path_not_found;
        if (prefix.size() == 1) {
            const char letter = dos_upper(prefix[0]);
            if (letter < 'A' || letter > 'Z') return dos_invalid_drive;
            parts.drive = letter;
        } else {
            for (char c : prefix) parts.volume += dos_upper(c);
        }
        path.remove_prefix(colon + 1);
    }
    // Judged after the prefix is gone: 'C:\X' is absolute, 'C:X' and a bare 'C:' are relative.
    parts.absolute = !path.empty() && is_separator(path[0]);
    while (!path.empty()) {
        const std::size_t end = path.find_first_of("\\/");
        std::string_view name = path.substr(0, end);
        if (!name.empty()) parts.components.emplace_back(name);
        if (end == std::string_view::npos) break;
        path.remove_prefix(end + 1);
    }
    return dos_ok;
}

// Changes `dir` in place; '..' on an empty list does nothing, so a path stays at its root.
void apply_components(std::vector<std::string>& dir, const std::vector<std::string>& components) {
    for (const std::string& name : components) {
        if (name == ".") continue;
        if (name == "..") {
            if (!dir.empty()) dir.pop_back();
            continue;
        }
        dir.push_back(name);
    }
}

}  // namespace host
