#include "kit/safe_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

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
    if (getuid() != 0) return;
    std::error_code ec;
    // The build tree first; a clone under a sticky /tmp does not qualify, so
    // then root's own folders, which do on a usual system.
    std::vector<fs::path> candidates;
    if (const fs::path here = fs::current_path(ec); !ec) candidates.push_back(here);
    candidates.insert(candidates.end(), {"/run", "/root"});
    for (const fs::path& base : candidates) {
        if (!only_root_may_change(base)) continue;
        std::string pattern = (base / "zep-safe-XXXXXX").string();
        if (!mkdtemp(pattern.data())) continue;
        path = pattern;
        usable = chmod(path.c_str(), 0755) == 0;
        return;
    }
}

safe_folder::~safe_folder() {
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
}
