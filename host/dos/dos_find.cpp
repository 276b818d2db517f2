#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>

#include "host/dos/dos_error.h"
#include "host/dos/dos_file.h"
#include "host/dos/dos_internal.h"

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

// What a DOS name can never hold: its separators, the drive colon and
// control characters. A host name with one would be read as another path.
bool can_be_dos_name(std::string_view name) {
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\' || c == '/' || c == ':' || byte < 0x20 || byte == 0x7F) return false;
    }
    return true;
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

dos_error find_first(std::string_view dos_pattern, std::uint8_t search_attributes, find_area& area,
                     find_fields fields) {
    area = {};
    dos_path_parts parts;
    if (dos_error err = parse_dos_path(dos_pattern, parts); err != dos_ok) return err;
    if (parts.components.empty()) return dos_file_not_found;
    std::string pattern = parts.components.back();
    parts.components.pop_back();
    dos_location where;
    if (dos_error err = locate_dos_path(parts, where); err != dos_ok) return err;
    host_target folder;
    if (dos_error err = match_host_target(where, false, folder); err != dos_ok)
        return err == dos_file_not_found ? dos_path_not_found : err;
    if (int err = open_beneath(folder.root, folder.relative, O_RDONLY | O_DIRECTORY, 0, area.dir))
        return beneath_error(err);
    area.dir_on_smb = xattr_place{area.dir.get(), nullptr}.smb_mount();
    // The listing reads through a descriptor of its own; the search keeps
    // the folder's for what it does with the names found.
    unique_fd listing(dup(area.dir.get()));
    DIR* dir = listing ? fdopendir(listing.get()) : nullptr;
    if (!dir) return dos_error_from_errno(errno);
    listing.disown();  // the DIR closes it now
    // DOS lists "." and ".." first in a subdirectory, never at a root.
    if (!where.names.empty()) area.pending = {{".", DT_DIR}, {"..", DT_DIR}};
    while (dirent* entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != ".." && can_be_dos_name(name))
            area.pending.push_back({std::string(name), entry->d_type});
    }
    closedir(dir);
    area.root = std::move(folder.root);
    area.dir_relative = std::move(folder.relative);
    area.pattern = std::move(pattern);
    area.search_attributes = search_attributes;
    area.fields = fields;
    return find_next(area);
}

namespace {

smb_hint dir_hint(const find_area& area) {
    return area.dir_on_smb ? smb_hint::yes : smb_hint::no;
}

// The attributes of a pending entry, and its stat where it is needed: for the
// size and time, for an entry of a type the listing did not give, and for a
// link, which counts as what it leads to inside the drive; a link leading out
// or nowhere is like a missing file (false).
bool examine(find_area& area, const find_entry& entry, std::uint8_t& attributes, struct stat& st) {
    xattr_place place{area.dir.get(), entry.name.c_str(), nullptr, dir_hint(area)};
    if (area.fields == find_fields::names_and_attributes &&
        (entry.type == DT_REG || entry.type == DT_DIR)) {
        const mode_t type = entry.type == DT_DIR ? S_IFDIR : S_IFREG;
        return place_attributes_of_type(place, type, attributes) == dos_ok;
    }
    if (place.stat(st) != 0) return false;
    if (S_ISLNK(st.st_mode)) {
        const std::string relative =
            area.dir_relative.empty() ? entry.name : area.dir_relative + "/" + entry.name;
        if (open_beneath(area.root, relative, O_PATH, 0, area.found_target) != 0) return false;
        place = xattr_place{area.found_target.get(), nullptr};
        if (place.stat(st) != 0) return false;
    }
    return place_attributes(place, st, attributes) == dos_ok;
}

}  // namespace

dos_error find_next(find_area& area) {
    while (area.next < area.pending.size()) {
        const find_entry& entry = area.pending[area.next++];
        if (!dos_name_matches(area.pattern, entry.name)) continue;
        area.found_target.reset();
        std::uint8_t attributes = 0;
        struct stat st {};
        if (!examine(area, entry, attributes, st)) continue;
        if (!wanted(attributes, area.search_attributes)) continue;
        area.attribute = attributes;
        area.date = area.time = 0;
        area.size = 0;
        if (area.fields == find_fields::all) {
            pack_dos_time(st.st_mtime, area.date, area.time);
            if (!S_ISDIR(st.st_mode))
                area.size =
                    st.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<std::uint32_t>(st.st_size);
        }
        area.name = entry.name;
        return dos_ok;
    }
    area.found_target.reset();
    return dos_no_more_files;
}

dos_error open_found(const find_area& area, unique_fd& file) {
    if (!area.dir || area.name.empty()) return dos_file_not_found;
    // A link's target is held as a path descriptor; its /proc name opens
    // that same file for reading. Non-blocking, so that a FIFO (or a device
    // that waits for its other end) opens at once for the caller to refuse by
    // its type; a regular file's reads ignore the flag.
    constexpr int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
    file.reset(area.found_target
                   ? open(xattr_place{area.found_target.get()}.proc_path().c_str(), flags)
                   : openat(area.dir.get(), area.name.c_str(), flags | O_NOFOLLOW));
    if (file) return dos_ok;
    return errno == ELOOP ? dos_access_denied : dos_error_from_errno(errno);
}

dos_error set_found_attributes(const find_area& area, std::uint8_t attributes,
                               std::uint8_t& stored) {
    stored = area.attribute;
    if (!area.dir || area.name.empty()) return dos_file_not_found;
    const xattr_place place =
        area.found_target ? xattr_place{area.found_target.get(), nullptr}
                          : xattr_place{area.dir.get(), area.name.c_str(), nullptr, dir_hint(area)};
    return set_place_attributes(place, attributes, stored);
}

}  // namespace host
