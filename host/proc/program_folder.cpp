/*
 * Follows the /proc/self/exe link to the executable's path and cuts it before the last slash,
 * returning an empty string if readlink fails.
 */
#include "host/proc/program_folder.h"

#include <unistd.h>

#include <array>

namespace host {

std::string program_folder() {
    std::array<char, 4096> path{};
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (n <= 0) return {};
    const std::string exe(path.data(), static_cast<std::size_t>(n));
    const std::size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

}  // namespace host
