#include "apup/screens/help_files.h"

#include <cstdint>

#include "host/dos_file.h"
#include "sys/replace_text.h"

namespace apup {

namespace {

bool file_exists(const std::string& path) {
    std::uint8_t attributes = 0;
    return host::get_file_attributes(path, attributes) == 0 &&
           (attributes & host::attr_directory) == 0;
}

}  // namespace

std::string help_file(std::string_view help_directory, std::string_view name) {
    std::string given = sys::directory_file(help_directory, name);
    if (!file_exists(given)) {
        // The installed folder is a host folder: drive C: is the host's root.
        std::string installed = "C:" + sys::directory_file(ZEP_HELP_INSTALL_DIR, name);
        if (file_exists(installed)) return installed;
    }
    return given;
}

}  // namespace apup
