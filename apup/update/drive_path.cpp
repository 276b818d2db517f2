/*
 * Turns a typed drive and path into a prefix for file names, testing letter, drive, colon and
 * directory in turn, so the first test that fails decides the answer.
 */
#include "apup/update/drive_path.h"

#include "host/base/dos_text.h"
#include "host/dos/dos_error.h"
#include "host/dos/dos_file.h"

namespace apup {

namespace {

// A drive the network configuration maps, mounted or not.
bool drive_known(char letter) {
    return host::get_drive_data(letter - 'A' + 1).code() != host::dos_invalid_drive;
}

bool directory_found(const std::string& path) {
    host::find_area area;
    return host::find_first(path, host::attr_directory, area) == host::dos_ok;
}

}  // namespace

drive_path_check check_drive_path(std::string_view entry, std::string& path) {
    path = host::dos_upper_case(entry);
    if (path.empty() || path[0] < 'A' || path[0] > 'Z' || !drive_known(path[0]))
        return drive_path_check::invalid_drive;
    if (path.size() < 2 || path[1] != ':' || (path.size() > 2 && !directory_found(path)))
        return drive_path_check::improper_path;
    // "a:\new" ends as "A:\NEW\", while "A:" stays as it is, since a name can follow the colon
    // directly.
    if (path.back() != '\\' && path.back() != ':') path += '\\';
    return drive_path_check::ok;
}

}  // namespace apup
