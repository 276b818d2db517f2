// Volume statistics from statvfs of the volume's folder, and the connection
// number of this workstation from the configuration.

#include <sys/statvfs.h>

#include <algorithm>
#include <limits>

#include "host/config/config.h"
#include "host/shell/shell.h"

namespace host {
namespace {

constexpr unsigned long sector_size = 512;

// Saturates instead of wrapping: a count of exactly 2^32 would become 0 in a plain cast, but is
// reported as 4,294,967,295.
std::uint32_t clamp32(unsigned long long value) {
    return static_cast<std::uint32_t>(
        std::min<unsigned long long>(value, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace

result<volume_info, shell_code> volume_statistics(int volume) {
    const auto& volumes = config().volumes;
    if (volume < 0 || static_cast<std::size_t>(volume) >= volumes.size()) return shell_invalid;
    struct statvfs fs {};
    if (statvfs(volumes[static_cast<std::size_t>(volume)].path.c_str(), &fs) != 0)
        return shell_invalid;
    // statvfs counts blocks in units of f_frsize; f_bsize only steps in where the file system
    // reports that as zero.
    const unsigned long block = fs.f_frsize ? fs.f_frsize : fs.f_bsize;
    volume_info info;
    // A 4096-byte block gives 8 sectors. One under 512 bytes divides to 0 and is raised to 1, and
    // one of 32 MiB would give 65536, so it is held at 65535.
    info.sectors_per_block = static_cast<std::uint16_t>(std::clamp<unsigned long>(
        block / sector_size, 1, std::numeric_limits<std::uint16_t>::max()));
    info.total_blocks = clamp32(fs.f_blocks);
    // f_bavail leaves out the blocks reserved for privileged processes.
    info.free_blocks = clamp32(fs.f_bavail);
    info.total_entries = clamp32(fs.f_files);
    info.free_entries = clamp32(fs.f_favail);
    info.name = volumes[static_cast<std::size_t>(volume)].name;
    info.removable = false;
    return info;
}

result<int, shell_code> connection_number() {
    if (!config().connection) return shell_no_connection;
    return *config().connection;
}

}  // namespace host
