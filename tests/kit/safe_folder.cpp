/*
 * Makes a scratch folder in the working directory when running as root, after checking each folder
 * up to the top, and removes it at the end.
 */
#include "kit/safe_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

bool only_root_may_change(const fs::path& folder) {
    for (fs::path at = folder;; at = at.parent_path()) {
        struct stat st {};
        if (stat(at.c_str(), &st) != 0 || st.st_uid != 0 || (st.st_mode & 022) != 0) return false;
        // The root folder is its own parent, which ends the climb.
        if (at == at.parent_path()) return true;
    }
}

}  // namespace

safe_folder::safe_folder() {
    std::error_code ec;
    const fs::path here = fs::current_path(ec);
    if (ec || getuid() != 0 || !only_root_may_change(here)) return;
    std::string pattern = (here / "zep-safe-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return;
    path = pattern;
    // mkdtemp gives mode 0700; 0755 lets other users read the folder, not change it.
    usable = chmod(path.c_str(), 0755) == 0;
}

safe_folder::~safe_folder() {
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
}
