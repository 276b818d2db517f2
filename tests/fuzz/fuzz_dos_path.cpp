// The DOS path parser over any text: the parts hold no separator and no
// empty name, put back together they parse to the same parts, and applying
// them to a folder never leaves a "." or ".." behind.
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/dos/dos_error.h"
#include "host/dos/dos_internal.h"

namespace {

// Writes the prefix first, then the root, then the names with a backslash between them only: drive
// 'C', absolute, names A and B give C:\A\B.
std::string joined(const host::dos_path_parts& parts) {
    std::string path;
    if (parts.drive != 0) path += std::string(1, parts.drive) + ":";
    if (!parts.volume.empty()) path += parts.volume + ":";
    if (parts.absolute) path += '\\';
    for (std::size_t i = 0; i < parts.components.size(); ++i) {
        if (i > 0) path += '\\';
        path += parts.components[i];
    }
    return path;
}

bool same(const host::dos_path_parts& a, const host::dos_path_parts& b) {
    return a.drive == b.drive && a.volume == b.volume && a.absolute == b.absolute &&
           a.components == b.components;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view path(reinterpret_cast<const char*>(data), size);
    host::dos_path_parts parts;
    const host::dos_error rc = host::parse_dos_path(path, parts);
    if (rc != host::dos_ok) {
        // Refusing a path is a valid outcome, but only with one of these two errors; the parts are
        // not looked at then.
        if (rc != host::dos_path_not_found && rc != host::dos_invalid_drive) std::abort();
        return 0;
    }
    // Drive 0 means none was given. A drive and a volume exclude each other, or joined() would
    // write two prefixes.
    if (parts.drive != 0 && (parts.drive < 'A' || parts.drive > 'Z' || !parts.volume.empty()))
        std::abort();
    // A volume of one letter would be written by joined() just like a drive, "X:".
    if (!parts.volume.empty() &&
        (parts.volume.size() < 2 || parts.volume.find_first_of(":\\/") != std::string::npos ||
         parts.volume != host::dos_upper_case(parts.volume)))
        std::abort();
    for (const std::string& name : parts.components) {
        // The explicit length 3 keeps the NUL in the set; a plain literal would end before it.
        if (name.empty() || name.find_first_of(std::string_view("\\/\0", 3)) != std::string::npos)
            std::abort();
    }
    host::dos_path_parts again;
    if (host::parse_dos_path(joined(parts), again) != host::dos_ok || !same(parts, again))
        std::abort();

    // Two folders to start from, so that ".." has something to remove.
    std::vector<std::string> dir{"BELOW", "ROOT"};
    host::apply_components(dir, parts.components);
    // Each component may add at most one folder: three components give at most five.
    if (dir.size() > 2 + parts.components.size()) std::abort();
    for (const std::string& name : dir) {
        if (name == "." || name == ".." || name.empty()) std::abort();
    }
    return 0;
}
