#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "host/base/unique_fd.h"
#include "host/config/config.h"
#include "host/dos/dos_error.h"
#include "host/dos/dos_file.h"
#include "host/dos/dos_internal.h"

namespace host {

namespace {

// The current drive and the current directory of every drive, derived from
// the host working directory and the configuration, and derived again when
// either changes under us.
struct drive_state {
    std::string config_key;
    // The working directory this state belongs to. change_directory stores the new one after its
    // own move; otherwise the next refresh_state would see a change and forget the directories of
    // the other drives.
    std::string host_cwd;
    char current = 'C';
    std::map<char, std::vector<std::string>> dirs;  // host names below the drive's root
};
drive_state state;

std::string join_host(const std::string& root, const std::vector<std::string>& names) {
    std::string path = root;
    for (const std::string& name : names) {
        if (path.empty() || path.back() != '/') path += '/';
        path += name;
    }
    return path.empty() ? "/" : path;
}

// The path with every link on it resolved, the path itself when it leads
// nowhere. realpath reads every prefix of a path as a link, each a walk from
// the root; a deeper path is opened once instead and named as the kernel
// names what it opened.
std::string canonical(const std::string& path) {
    constexpr std::size_t walked_once_from = 4;  // names on the path
    if (static_cast<std::size_t>(std::count(path.begin(), path.end(), '/')) >= walked_once_from) {
        const unique_fd opened(::open(path.c_str(), O_PATH | O_CLOEXEC));
        char name[PATH_MAX];
        const ssize_t n = opened
                              ? readlink(("/proc/self/fd/" + std::to_string(opened.get())).c_str(),
                                         name, sizeof name)
                              : -1;
        const std::string_view named(name, n > 0 ? static_cast<std::size_t>(n) : 0);
        // Without /proc, or for a file removed meanwhile, realpath answers.
        if (n > 0 && static_cast<std::size_t>(n) < sizeof name && named.front() == '/' &&
            !named.ends_with(" (deleted)"))
            return std::string(named);
    }
    std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : path;
}

// The resolved paths and drive folders of one pass over every drive: the
// drives mapped to one volume share its folder, which is resolved once.
struct resolve_memo {
    std::map<std::string, std::string> real;
    std::map<std::string, std::pair<dos_error, std::string>> drive_roots;

    const std::string& canonical_of(const std::string& path) {
        auto it = real.find(path);
        if (it == real.end()) it = real.emplace(path, canonical(path)).first;
        return it->second;
    }
};

std::string canonical(const std::string& path, resolve_memo* memo) {
    return memo ? memo->canonical_of(path) : canonical(path);
}

dos_error match_host_path(const std::string& root, const std::vector<std::string>& names,
                          bool last_may_be_new, std::string& host_path, resolve_memo* memo);

// The slash test keeps the match on whole names: '/srv/sys' holds '/srv/sys/login' but not
// '/srv/system'.
bool is_inside(const std::string& root, const std::string& path) {
    if (root == "/") return true;
    return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                            path[root.size()] == '/');
}

const volume_config* find_volume(std::string_view name) {
    for (const auto& vol : config().volumes)
        if (dos_names_equal(vol.name, name)) return &vol;
    return nullptr;
}

// The host folder of a volume path such as 'SYS:\LOGIN' (names matched).
dos_error volume_folder(std::string_view volume, const std::vector<std::string>& names,
                        std::string& folder, resolve_memo* memo) {
    const volume_config* vol = find_volume(volume);
    if (!vol) return dos_invalid_drive;
    std::vector<std::string> dir;
    apply_components(dir, names);
    return match_host_path(vol->path, dir, false, folder, memo);
}

// The host folder a drive letter stands for: C: is the host root unless the
// configuration maps it.
dos_error drive_root(char drive, std::string& root, resolve_memo* memo = nullptr) {
    const auto& drives = config().drives;
    auto it = drives.find(drive);
    if (it == drives.end()) {
        if (drive != 'C') return dos_invalid_drive;
        root = "/";
        return dos_ok;
    }
    const std::string& target = it->second;
    if (!target.empty() && target[0] == '/') {
        root = target;
        return dos_ok;
    }
    if (memo) {
        if (auto known = memo->drive_roots.find(target); known != memo->drive_roots.end()) {
            root = known->second.second;
            return known->second.first;
        }
    }
    dos_path_parts parts;
    dos_error err = dos_invalid_drive;
    if (parse_dos_path(target, parts) == dos_ok && !parts.volume.empty())
        err = volume_folder(parts.volume, parts.components, root, memo);
    if (memo) memo->drive_roots[target] = {err, root};
    return err;
}

std::string config_key() {
    std::string key = config().source;
    for (const auto& [letter, target] : config().drives)
        key += '\n' + std::string(1, letter) + target;
    for (const auto& vol : config().volumes) key += '\n' + vol.name + '=' + vol.path;
    return key;
}

std::string working_directory() {
    std::unique_ptr<char, decltype(&std::free)> cwd(getcwd(nullptr, 0), &std::free);
    return cwd ? std::string(cwd.get()) : std::string("/");
}

// Brings the state up to date: the mapped drive whose folder holds the host
// working directory most closely is current, else C:.
void refresh_state() {
    std::string key = config_key();
    std::string cwd = working_directory();
    if (key == state.config_key && cwd == state.host_cwd) return;
    state = {};
    state.config_key = std::move(key);
    state.host_cwd = cwd;
    std::vector<char> letters{'C'};
    for (const auto& entry : config().drives)
        if (entry.first != 'C') letters.push_back(entry.first);
    std::size_t best = 0;
    resolve_memo memo;
    for (char letter : letters) {
        std::string root;
        if (drive_root(letter, root, &memo) != dos_ok) continue;
        root = canonical(root, &memo);
        if (!is_inside(root, cwd)) continue;
        if (root.size() > best || state.dirs.empty()) {
            best = root.size();
            state.current = letter;
            state.dirs.clear();
            state.dirs[letter] = split_host_path(root == "/" ? cwd : cwd.substr(root.size()));
        }
    }
    if (state.dirs.empty()) state.current = 'C';
}

// A letter not yet in the map gets an empty list, which stands for the drive's root.
std::vector<std::string>& dir_of(char drive) {
    return state.dirs[drive];
}

}  // namespace

// Empty names are skipped, so leading, doubled and trailing slashes do not matter: '/srv//sys/'
// gives {srv, sys}.
std::vector<std::string> split_host_path(std::string_view path) {
    std::vector<std::string> names;
    while (!path.empty()) {
        const std::size_t end = path.find('/');
        if (end != 0) names.emplace_back(path.substr(0, end));
        if (end == std::string_view::npos) break;
        path.remove_prefix(end + 1);
    }
    return names;
}

dos_error locate_dos_path(const dos_path_parts& parts, dos_location& where) {
    where = {};
    if (!parts.volume.empty()) {
        const volume_config* vol = find_volume(parts.volume);
        if (!vol) return dos_invalid_drive;
        where.root = vol->path;
        apply_components(where.names, parts.components);
        return dos_ok;
    }
    // Only a path that leaves out its drive or its root needs the current
    // drive and directories; deriving them resolves every mapped drive.
    if (!parts.drive || !parts.absolute) refresh_state();
    where.drive = parts.drive ? parts.drive : state.current;
    if (dos_error err = drive_root(where.drive, where.root); err != dos_ok) return err;
    if (!parts.absolute) where.names = dir_of(where.drive);
    apply_components(where.names, parts.components);
    return dos_ok;
}

dos_error match_host_path(const std::string& root, const std::vector<std::string>& names,
                          bool last_may_be_new, std::string& host_path) {
    return match_host_path(root, names, last_may_be_new, host_path, nullptr);
}

namespace {

dos_error match_host_path(const std::string& root, const std::vector<std::string>& names,
                          bool last_may_be_new, std::string& host_path, resolve_memo* memo) {
    std::string path = root.empty() ? "/" : root;
    struct stat st {};
    // A missing drive folder is a medium that is not there (an unmounted
    // diskette or server volume), a critical error on DOS.
    if (stat(path.c_str(), &st) != 0) return dos_drive_not_ready;
    if (!S_ISDIR(st.st_mode)) return dos_path_not_found;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const bool last = i + 1 == names.size();
        std::string exact = join_host(path, {names[i]});
        std::string found;
        if (lstat(exact.c_str(), &st) == 0) {
            found = exact;
        } else if (DIR* dir = opendir(path.c_str())) {
            while (dirent* entry = readdir(dir)) {
                if (dos_names_equal(entry->d_name, names[i])) {
                    found = join_host(path, {entry->d_name});
                    break;
                }
            }
            closedir(dir);
        }
        if (found.empty()) {
            if (!(last && last_may_be_new)) return last ? dos_file_not_found : dos_path_not_found;
            found = exact;
        } else if (!last && (stat(found.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) {
            return dos_path_not_found;
        }
        path = std::move(found);
    }
    // A symbolic link on the way must not lead out of the drive's folder.
    const std::string real_root = canonical(root.empty() ? "/" : root, memo);
    std::string real = canonical(path, memo);
    // A link whose target cannot be resolved (missing, a loop) could still
    // lead out: creating a file through it would create its target.
    if (real == path && lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        return dos_access_denied;
    if (real == path && lstat(path.c_str(), &st) != 0) {
        const std::size_t slash = path.rfind('/');
        real = canonical(slash == 0 ? "/" : path.substr(0, slash), memo);
    }
    if (!is_inside(real_root, real)) return dos_access_denied;
    host_path = std::move(path);
    return dos_ok;
}

}  // namespace

dos_error match_host_target(const dos_location& where, bool last_may_be_new, host_target& target) {
    std::string host_path;
    if (dos_error err = match_host_path(where.root, where.names, last_may_be_new, host_path);
        err != dos_ok)
        return err;
    target.root = where.root.empty() ? "/" : where.root;
    // The host path is the root followed by the names matched below it.
    std::string_view rest(host_path);
    rest.remove_prefix(std::min(rest.size(), target.root.size()));
    while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
    target.relative = std::string(rest);
    return dos_ok;
}

dos_error resolve_dos_target(std::string_view dos_path, bool last_may_be_new, host_target& target) {
    dos_path_parts parts;
    if (dos_error err = parse_dos_path(dos_path, parts); err != dos_ok) return err;
    dos_location where;
    if (dos_error err = locate_dos_path(parts, where); err != dos_ok) return err;
    return match_host_target(where, last_may_be_new, target);
}

// These two values get the same answer that match_host_path gives for a path leading out of its
// root.
dos_error beneath_error(int err) {
    return err == EXDEV || err == ELOOP ? dos_access_denied : dos_error_from_errno(err);
}

dos_error resolve_path(std::string_view dos_path, std::string& host_path) {
    dos_path_parts parts;
    if (dos_error err = parse_dos_path(dos_path, parts); err != dos_ok) return err;
    dos_location where;
    if (dos_error err = locate_dos_path(parts, where); err != dos_ok) return err;
    return match_host_path(where.root, where.names, true, host_path);
}

// Counts from 0 for A:, so C: is 2. get_drive_data counts differently: there 0 is the current
// drive and A: is 1.
int current_drive() {
    refresh_state();
    return state.current - 'A';
}

result<std::string, dos_error> current_directory(int drive) {
    refresh_state();
    if (drive < 0 || drive > 25) return dos_invalid_drive;
    const char letter = static_cast<char>('A' + drive);
    std::string root;
    if (dos_error err = drive_root(letter, root); err != dos_ok) return err;
    std::string dir;
    for (const std::string& name : dir_of(letter)) {
        if (!dir.empty()) dir += '\\';
        dir += name;
    }
    return dir;
}

dos_error change_directory(std::string_view dos_path) {
    refresh_state();
    dos_path_parts parts;
    if (dos_error err = parse_dos_path(dos_path, parts); err != dos_ok) return err;
    dos_location where;
    if (dos_error err = locate_dos_path(parts, where); err != dos_ok) return err;
    if (where.drive == 0) {
        // A volume prefix changes the directory of a drive mapped to the
        // volume's root: the current drive when it is one, else the first.
        std::vector<char> candidates{state.current};
        for (const auto& entry : config().drives) candidates.push_back(entry.first);
        for (char letter : candidates) {
            std::string root;
            if (drive_root(letter, root) == dos_ok && canonical(root) == canonical(where.root)) {
                where.drive = letter;
                break;
            }
        }
        if (where.drive == 0) return dos_invalid_drive;
    }
    host_target target;
    if (dos_error err = match_host_target(where, false, target); err != dos_ok)
        return err == dos_file_not_found ? dos_path_not_found : err;
    unique_fd folder;
    if (int err = open_beneath(target.root, target.relative, O_PATH | O_DIRECTORY, 0, folder))
        return err == ENOENT || err == ENOTDIR ? dos_path_not_found : beneath_error(err);
    if (where.drive == state.current) {
        if (fchdir(folder.get()) != 0) return dos_error_from_errno(errno);
        state.host_cwd = working_directory();
    }
    const std::string host_path =
        target.relative.empty() ? target.root : target.root + "/" + target.relative;
    // Keep the host spelling of every name.
    const std::string real_root = canonical(where.root);
    const std::string real = canonical(host_path);
    dir_of(where.drive) = split_host_path(real_root == "/" ? real : real.substr(real_root.size()));
    return dos_ok;
}

result<drive_data, dos_error> get_drive_data(int drive) {
    refresh_state();
    const char letter = drive == 0 ? state.current : static_cast<char>('A' + drive - 1);
    if (drive < 0 || drive > 26) return dos_invalid_drive;
    std::string root;
    if (dos_error err = drive_root(letter, root); err != dos_ok) return err;
    struct statvfs vfs {};
    if (statvfs(root.c_str(), &vfs) != 0)
        return errno == ENOENT ? dos_drive_not_ready : dos_error_from_errno(errno);
    constexpr std::uint32_t sector = 512;
    const std::uint64_t block = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    const std::uint64_t per_cluster = block >= sector ? block / sector : 1;
    const std::uint64_t cluster_bytes = per_cluster * sector;
    auto clusters = [&](std::uint64_t blocks) {
        const std::uint64_t n = blocks * block / cluster_bytes;
        return static_cast<std::uint32_t>(n > UINT32_MAX ? UINT32_MAX : n);
    };
    drive_data data;
    data.bytes_per_sector = sector;
    data.sectors_per_cluster = static_cast<std::uint32_t>(per_cluster);
    data.free_clusters = clusters(vfs.f_bavail);
    data.total_clusters = clusters(vfs.f_blocks);
    return data;
}

}  // namespace host
