#include "sys/replace_text.h"

#include <span>

#include "host/dos_error.h"
#include "host/dos_file.h"

namespace sys {

std::string directory_file(std::string_view directory, std::string_view name) {
    std::string path(directory);
    if (path.empty() || (path.back() != '\\' && path.back() != '/')) path += '\\';
    path += name;
    return path;
}

int replace_text_file(const std::string& bak_path, const std::string& final_path,
                      std::string_view contents) {
    int handle = -1;
    int rc = host::create_file(bak_path, 0, handle);
    if (rc != 0) return rc;
    std::size_t written = 0;
    rc = host::write_file(handle, std::as_bytes(std::span(contents.data(), contents.size())),
                          written);
    if (rc == 0 && written != contents.size()) rc = host::dos_write_fault;
    if (rc == 0) rc = host::flush_file(handle);
    const int close_rc = host::close_file(handle);
    if (rc == 0) rc = close_rc;
    if (rc == 0) rc = host::replace_file(bak_path, final_path);
    return rc;
}

}  // namespace sys
