#include "sys/replace_text.h"

#include <array>
#include <random>
#include <span>

#include "host/dos_error.h"
#include "host/dos_file.h"
#include "host/file_handle.h"

namespace sys {

namespace {

// Tries before giving up on finding a free temporary name: only a folder
// crowded with leftovers of earlier crashes can use them up.
constexpr int name_tries = 64;

std::string temporary_name(std::string_view folder, std::uint32_t number) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string path(folder);
    path += "ZT";
    for (int shift = 20; shift >= 0; shift -= 4) path += hex[(number >> shift) & 0xF];
    path += ".TMP";
    return path;
}

// Creates a temporary file beside the final one under a name nobody holds.
int create_temporary(std::string_view folder, std::uint8_t attributes, host::file_handle& file,
                     std::string& path) {
    std::random_device numbers;  // fresh in every process, forked ones too
    int rc = host::dos_file_exists;
    for (int attempt = 0; attempt < name_tries && rc == host::dos_file_exists; ++attempt) {
        path = temporary_name(folder, static_cast<std::uint32_t>(numbers()));
        int handle = -1;
        rc = host::create_new_file(path, attributes, handle);
        if (rc == 0) file = host::file_handle(handle);
    }
    return rc;
}

int write_whole(const host::file_handle& file, std::string_view contents) {
    std::size_t written = 0;
    const int rc = host::write_file(
        file.get(), std::as_bytes(std::span(contents.data(), contents.size())), written);
    if (rc != 0) return rc;
    return written == contents.size() ? 0 : host::dos_write_fault;
}

}  // namespace

std::string directory_file(std::string_view directory, std::string_view name) {
    std::string path(directory);
    if (path.empty() || (path.back() != '\\' && path.back() != '/')) path += '\\';
    path += name;
    return path;
}

std::string_view folder_of(std::string_view dos_path) {
    const std::size_t end = dos_path.find_last_of("\\/:");
    return end == dos_path.npos ? std::string_view{} : dos_path.substr(0, end + 1);
}

data_result replace_text_file(std::string_view final_path, std::string_view contents,
                              std::uint8_t attributes) {
    host::file_handle file;
    std::string temporary;
    // Read only goes on after the contents: the temporary file is written
    // through its handle, and read only would refuse nothing there, but the
    // bit must not be on a file that may yet be removed on a failure.
    const auto writable = static_cast<std::uint8_t>(attributes & ~host::attr_read_only);
    int rc = create_temporary(folder_of(final_path), writable, file, temporary);
    if (rc != 0) return from_dos(rc);
    rc = write_whole(file, contents);
    if (rc == 0) rc = host::flush_file(file.get());
    const int close_rc = file.close();
    if (rc == 0) rc = close_rc;
    if (rc == 0 && attributes != writable) rc = host::set_file_attributes(temporary, attributes);
    if (rc == 0) rc = host::replace_file(temporary, final_path);
    if (rc != 0) {
        // The temporary file is ours alone; what matters is the first failure.
        if (attributes != writable)
            static_cast<void>(host::set_file_attributes(temporary, writable));
        static_cast<void>(host::delete_file(temporary));
    }
    return from_dos(rc);
}

}  // namespace sys
