/*
 * Finds the symbolic links in a DOS folder that cannot be opened beneath the drive's root. It
 * resolves the folder to a host directory, reads its entries and tries to open each link under the
 * same confinement.
 */
#include "host/update/links_out.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "host/dos/dos_internal.h"

namespace host {

dos_error links_leading_out(std::string_view dos_folder, std::vector<std::string>& names) {
    names.clear();
    // Stops at two characters, so "A:\" becomes "A:" and the drive itself is kept.
    std::string folder(dos_folder);
    while (folder.size() > 2 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
    host_target target;
    if (dos_error err = resolve_dos_target(folder, false, target); err != dos_ok) return err;
    unique_fd dir;
    if (int err =
            open_beneath(target.root, target.relative, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0, dir))
        return beneath_error(err);
    // If fdopendir fails, the descriptor still belongs to `dir`, which closes it; hence ownership
    // is given up only after the check.
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(fdopendir(dir.get()), closedir);
    if (!listing) return dos_error_from_errno(errno);
    dir.disown();  // the listing owns it now
    const std::string prefix = target.relative.empty() ? "" : target.relative + "/";
    while (const dirent* entry = readdir(listing.get())) {
        // The listing's own type tells most entries apart without a stat.
        if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) continue;
        struct stat st {};
        if (fstatat(dirfd(listing.get()), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISLNK(st.st_mode))
            continue;
        unique_fd reached;
        // O_PATH needs no read permission on the file reached, so an unreadable target inside the
        // drive is not listed.
        if (open_beneath(target.root, prefix + entry->d_name, O_PATH | O_CLOEXEC, 0, reached) != 0)
            names.emplace_back(entry->d_name);
    }
    std::sort(names.begin(), names.end());
    return dos_ok;
}

}  // namespace host
