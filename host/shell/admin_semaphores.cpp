#include "host/shell/admin_semaphores.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "host/base/dos_text.h"

namespace host {
namespace {

// Semaphores that only the administrators' programs open: the update
// utility's one copy on the network. In the shared folder any network user
// could open it with a larger value, letting two administrators in at once,
// or hold its unit and keep every administrator out.
constexpr std::array<std::string_view, 1> admin_names = {"ZEPAPPL"};

bool is_admin_semaphore(std::string_view name) {
    for (const std::string_view admin : admin_names) {
        if (dos_names_equal(name, admin)) return true;
    }
    return false;
}

// Only root or this user can have made it: nobody else can lend it a group
// or a mode that lets others in, nor make one that keeps administrators out.
bool guards(const struct stat& folder) {
    return S_ISDIR(folder.st_mode) && (folder.st_mode & S_IWOTH) == 0 &&
           (folder.st_uid == 0 || folder.st_uid == geteuid());
}

}  // namespace

bool semaphore_place(std::string_view name, const unique_fd& shared, unique_fd& admin,
                     const unique_fd*& place) {
    place = &shared;
    if (!is_admin_semaphore(name)) return true;
    admin.reset(openat(shared.get(), "ADMIN", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!admin) return errno == ENOENT;
    struct stat st {};
    if (fstat(admin.get(), &st) != 0 || !guards(st)) return false;
    place = &admin;
    return true;
}

}  // namespace host
