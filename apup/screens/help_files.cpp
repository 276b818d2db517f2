#include "apup/screens/help_files.h"

#include <cstdint>

#include "host/dos_canonical.h"
#include "host/dos_file.h"
#include "host/program_folder.h"
#include "sys/replace_text.h"

namespace apup {

namespace {

bool file_exists(const std::string& path) {
    std::uint8_t attributes = 0;
    return host::get_file_attributes(path, attributes) == 0 &&
           (attributes & host::attr_directory) == 0;
}

// The installed copy of a help file: in share/zep beside the program's bin
// folder, else in the folder the build was configured to install to.
std::string installed_copy(std::string_view name) {
    const std::string beside = host::program_folder();
    for (const std::string& folder : {beside.empty() ? std::string() : beside + "/../share/zep",
                                      std::string(ZEP_HELP_INSTALL_DIR)}) {
        std::string dos_path;
        if (!folder.empty() &&
            host::dos_path_of_host(folder + "/" + std::string(name), dos_path) == 0 &&
            file_exists(dos_path))
            return dos_path;
    }
    return {};
}

}  // namespace

std::string help_file(std::string_view help_directory, std::string_view name) {
    std::string given = sys::directory_file(help_directory, name);
    if (file_exists(given)) return given;
    std::string installed = installed_copy(name);
    return installed.empty() ? given : installed;
}

}  // namespace apup
