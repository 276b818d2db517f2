#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>

#include "host/dos_error.h"
#include "host/dos_file.h"
#include "host/dos_internal.h"

namespace host {

namespace {

// A name's two parts as DOS sees them: before and after its last dot ("."
// and ".." are all name).
struct name_parts {
    std::string_view base;
    std::string_view ext;
};

name_parts split_name(std::string_view name) {
    if (name == "." || name == "..") return {name, {}};
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return {name, {}};
    return {name.substr(0, dot), name.substr(dot + 1)};
}

// One part against its pattern, as DOS compares the blank-padded fields: "*"
// matches the rest of the part (what follows it in the pattern is ignored),
// "?" any one character, or nothing once the name's part has ended.
bool part_matches(std::string_view pattern, std::string_view name) {
    std::size_t i = 0;
    for (; i < pattern.size(); ++i) {
        const char p = pattern[i];
        if (p == '*') return true;
        if (i >= name.size()) {
            if (p != '?') return false;
            continue;
        }
        if (p != '?' && dos_upper(p) != dos_upper(name[i])) return false;
    }
    return i >= name.size();
}

// Hidden, system and directory entries only when the search asks for them.
bool wanted(std::uint8_t attributes, std::uint8_t search) {
    constexpr std::uint8_t special = attr_hidden | attr_system | attr_directory;
    return (attributes & special & static_cast<std::uint8_t>(~search)) == 0;
}

}  // namespace

bool dos_name_matches(std::string_view pattern, std::string_view name) {
    if (pattern == "." || pattern == "..") return pattern == name;
    const name_parts p = split_name(pattern);
    // "." and ".." are found by the patterns that take every name ("*.*",
    // "*"), not by a "?" that happens to fit their length.
    if ((name == "." || name == "..") && (p.base.empty() || p.base[0] != '*')) return false;
    const name_parts n = split_name(name);
    return part_matches(p.base, n.base) && part_matches(p.ext, n.ext);
}

int find_first(std::string_view dos_pattern, std::uint8_t search_attributes, find_area& area) {
    area = {};
    dos_path_parts parts;
    if (int err = parse_dos_path(dos_pattern, parts)) return err;
    if (parts.components.empty()) return dos_file_not_found;
    std::string pattern = parts.components.back();
    parts.components.pop_back();
    dos_location where;
    if (int err = locate_dos_path(parts, where)) return err;
    std::string host_dir;
    if (int err = match_host_path(where.root, where.names, false, host_dir))
        return err == dos_file_not_found ? dos_path_not_found : err;
    DIR* dir = opendir(host_dir.c_str());
    if (!dir) return dos_error_from_errno(errno);
    // DOS lists "." and ".." first in a subdirectory, never at a root.
    if (!where.names.empty()) area.pending = {".", ".."};
    while (dirent* entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") area.pending.emplace_back(name);
    }
    closedir(dir);
    area.host_dir = std::move(host_dir);
    area.pattern = std::move(pattern);
    area.search_attributes = search_attributes;
    return find_next(area);
}

int find_next(find_area& area) {
    while (area.next < area.pending.size()) {
        const std::string& name = area.pending[area.next++];
        if (!dos_name_matches(area.pattern, name)) continue;
        const std::string host_path = area.host_dir + (area.host_dir == "/" ? "" : "/") + name;
        struct stat st {};
        std::uint8_t attributes = 0;
        if (stat(host_path.c_str(), &st) != 0 || host_attributes(host_path, attributes) != dos_ok)
            continue;
        if (!wanted(attributes, area.search_attributes)) continue;
        area.attribute = attributes;
        pack_dos_time(st.st_mtime, area.date, area.time);
        area.size = S_ISDIR(st.st_mode)       ? 0
                    : st.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu
                                              : static_cast<std::uint32_t>(st.st_size);
        area.name = name;
        return dos_ok;
    }
    return dos_no_more_files;
}

}  // namespace host
