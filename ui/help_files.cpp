// Finding a help file: the given path, then the installed copies.
#include "ui/help_files.h"

#include <cstdint>

#include "host/dos/dos_canonical.h"
#include "host/dos/dos_file.h"
#include "host/proc/program_folder.h"

namespace ui {

namespace {

// A directory of that name does not count, nor does a path whose attributes cannot be read.
bool file_exists(const std::string& dos_path) {
    std::uint8_t attributes = 0;
    return host::get_file_attributes(dos_path, attributes) == host::dos_ok &&
           (attributes & host::attr_directory) == 0;
}

}  // namespace

std::vector<std::string> installed_help_folders(std::string_view configured_folder) {
    std::vector<std::string> folders;
    const std::string beside = host::program_folder();
    // With a program folder of /opt/x/bin this adds /opt/x/bin/../share/zep. The configured folder
    // follows even when empty; find_help_file skips it.
    if (!beside.empty()) folders.push_back(beside + "/../share/zep");
    folders.emplace_back(configured_folder);
    return folders;
}

std::string find_help_file(const std::string& given, std::string_view name,
                           std::span<const std::string> folders) {
    if (file_exists(given)) return given;
    for (const std::string& folder : folders) {
        if (folder.empty()) continue;
        // The folders are host paths but the result must be a DOS path, so a folder whose file has
        // no DOS path is passed over.
        const auto dos_path = host::dos_path_of_host(folder + "/" + std::string(name));
        if (dos_path && file_exists(*dos_path)) return *dos_path;
    }
    return given;
}

}  // namespace ui
