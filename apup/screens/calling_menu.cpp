#include "apup/screens/calling_menu.h"

#include <string>

#include "sys/replace_text.h"

namespace apup {

sys::data_result tell_calling_menu(std::string_view directory_file,
                                   std::string_view host_directory) {
    if (directory_file.empty()) return sys::data_ok;
    // A host path names a file below the host's root, which is drive C:.
    const std::string dos_path = "C:" + std::string(directory_file);
    return sys::replace_text_file(dos_path, std::string(host_directory) + "\n");
}

}  // namespace apup
