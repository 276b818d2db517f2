/*
 * Splits a host file name into folder and name and has the line written there through the folder's
 * DOS path.
 */
#include "apup/screens/calling_menu.h"

#include <string>

#include "host/dos/dos_canonical.h"
#include "sys/replace_text.h"

namespace apup {

sys::data_result tell_calling_menu(std::string_view directory_file,
                                   std::string_view host_directory) {
    if (directory_file.empty()) return sys::data_ok;
    const std::string file(directory_file);
    const std::size_t slash = file.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : file.substr(0, slash + 1);
    const auto dos_folder = host::dos_path_of_host(folder);
    if (!dos_folder) return sys::from_dos(dos_folder.code());
    // Without a slash, npos + 1 wraps to 0, so "dir" stays whole beside folder "."; "/tmp/dir"
    // gives "/tmp/" and "dir".
    return sys::replace_text_file(sys::directory_file(*dos_folder, file.substr(slash + 1)),
                                  std::string(host_directory) + "\n");
}

}  // namespace apup
