/*
 * Turns host paths back into DOS paths by comparing real paths as text. canonical_dos_path
 * resolves a DOS name to a host target, passes it to dos_path_of_host and upper-cases the answer.
 * Links are resolved in both the entry and the configured folders, so the prefix test in below
 * sees one spelling of each.
 */
#include "host/dos/dos_canonical.h"

#include <cstdlib>
#include <memory>

#include "host/config/config.h"
#include "host/dos/dos_error.h"
#include "host/dos/dos_internal.h"

namespace host {

namespace {

std::string real_path(const std::string& path) {
    // With a null buffer realpath allocates the result, which must go back through free.
    std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : std::string();
}

// The real path of an entry that may not exist yet: its folder's real path
// and its own name.
std::string real_entry_path(const std::string& path) {
    if (std::string real = real_path(path); !real.empty()) return real;
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    const std::string folder = real_path(slash == 0 ? "/" : path.substr(0, slash));
    if (folder.empty()) return {};
    // Under the host root the folder is dropped, giving "/new" rather than "//new".
    return (folder == "/" ? "" : folder) + path.substr(slash);
}

// The part of `path` below `root` with backslashes, or false when `root`
// does not hold it.
bool below(const std::string& root, const std::string& path, std::string& rest) {
    // An empty root is a folder real_path could not resolve; as a prefix it would match every
    // absolute path.
    if (root.empty()) return false;
    if (root != "/") {
        if (path.compare(0, root.size(), root) != 0) return false;
        // Keeps "/srv/sys" from claiming "/srv/system".
        if (path.size() > root.size() && path[root.size()] != '/') return false;
    }
    // Skips the separator too: "/srv/sys/LOGIN/A" gives "LOGIN/A". When path is the root itself,
    // min avoids substr throwing and rest is empty.
    rest = path.substr(root == "/" ? 1 : std::min(path.size(), root.size() + 1));
    for (char& c : rest)
        if (c == '/') c = '\\';
    return true;
}

}  // namespace

result<std::string, dos_error> dos_path_of_host(const std::string& host_path) {
    const std::string real = real_entry_path(host_path);
    if (real.empty()) return dos_path_not_found;
    std::string rest;
    for (const volume_config& volume : config().volumes) {
        if (below(real_path(volume.path), real, rest)) {
            return volume.name + ":\\" + rest;
        }
    }
    for (const auto& [letter, target] : config().drives) {
        if (!target.empty() && target[0] == '/' && below(real_path(target), real, rest)) {
            return std::string(1, letter) + ":\\" + rest;
        }
    }
    if (!config().drives.contains('C') && below("/", real, rest)) {
        return "C:\\" + rest;
    }
    return dos_path_not_found;
}

result<std::string, dos_error> canonical_dos_path(std::string_view dos_path) {
    host_target target;
    if (dos_error err = resolve_dos_target(dos_path, true, target); err != dos_ok) return err;
    const auto found = dos_path_of_host(target.root + "/" + target.relative);
    if (!found) return found;
    return dos_upper_case(*found);
}

}  // namespace host
