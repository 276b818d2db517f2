/*
 * Joins a folder and a file name, and hands whole-file replacement to the host's rewrite call.
 */
#include "sys/replace_text.h"

#include <span>

#include "host/dos/dos_rewrite.h"

namespace sys {

std::string directory_file(std::string_view directory, std::string_view name) {
    std::string path(directory);
    // An empty directory also gets the backslash; testing for it first keeps back() off an empty
    // string.
    if (path.empty() || (path.back() != '\\' && path.back() != '/')) path += '\\';
    path += name;
    return path;
}

data_result replace_text_file(std::string_view final_path, std::string_view contents,
                              std::uint8_t attributes) {
    return from_dos(host::rewrite_file_whole(
        final_path, std::as_bytes(std::span(contents.data(), contents.size())), attributes));
}

}  // namespace sys
