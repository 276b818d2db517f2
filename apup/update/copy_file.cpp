#include "apup/update/copy_file.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <random>
#include <span>
#include <string>

#include "host/dos/dos_error.h"
#include "host/dos/dos_file.h"
#include "host/dos/file_handle.h"

namespace apup {

namespace {

// Large chunks keep the calls per byte few; DOS's 64 KiB segment limit does
// not bind here.
constexpr std::size_t largest_buffer = std::size_t{1} << 20;
// Only a folder crowded with leftovers of earlier crashes uses them up.
constexpr int name_tries = 64;
constexpr std::uint8_t stored_attributes = host::attr_read_only | host::attr_hidden |
                                           host::attr_system | host::attr_archive |
                                           host::attr_shareable;

// The largest buffer that can be had, halving from the largest.
std::unique_ptr<std::byte[]> copy_buffer(std::size_t& size) {
    for (size = largest_buffer; size > 0; size /= 2) {
        std::unique_ptr<std::byte[]> buffer(new (std::nothrow) std::byte[size]);
        if (buffer) return buffer;
    }
    return nullptr;
}

// The folder part of a DOS path, with its final "\\", "/" or ":".
std::string_view folder_of(std::string_view dos_path) {
    const std::size_t end = dos_path.find_last_of("\\/:");
    return end == dos_path.npos ? std::string_view{} : dos_path.substr(0, end + 1);
}

// "ZC" and six hex digits with ".TMP": a DOS name no release file uses.
std::string temporary_name(std::string_view folder, std::uint32_t number) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string path(folder);
    path += "ZC";
    for (int shift = 20; shift >= 0; shift -= 4) path += hex[(number >> shift) & 0xF];
    path += ".TMP";
    return path;
}

// Creates the temporary file beside the destination under a name nobody holds.
int create_temporary(std::string_view destination, host::file_handle& file, std::string& path) {
    // Seeded once per process (forked ones too would share a sequence, but
    // a taken name only costs another try).
    static std::mt19937 numbers{std::random_device{}()};
    int rc = host::dos_file_exists;
    for (int attempt = 0; attempt < name_tries && rc == host::dos_file_exists; ++attempt) {
        path = temporary_name(folder_of(destination), static_cast<std::uint32_t>(numbers()));
        int handle = -1;
        rc = host::create_new_file(path, 0, handle);
        if (rc == 0) file = host::file_handle(handle);
    }
    return rc;
}

// The bytes of the source into the temporary file, then the source's date
// and time and a flush to the medium.
int copy_contents(const host::file_handle& source, const host::file_handle& target,
                  std::span<std::byte> buffer) {
    std::uint32_t length = 0;
    std::uint32_t position = 0;
    if (int rc = host::seek_file(source.get(), 0, host::seek_origin::end, length)) return rc;
    if (int rc = host::seek_file(source.get(), 0, host::seek_origin::start, position)) return rc;
    while (length > 0) {
        const std::size_t chunk = std::min<std::size_t>(buffer.size(), length);
        std::size_t got = 0;
        if (int rc = host::read_file(source.get(), buffer.first(chunk), got)) return rc;
        if (got != chunk) return host::dos_read_fault;
        std::size_t put = 0;
        if (int rc = host::write_file(target.get(), buffer.first(chunk), put)) return rc;
        if (put != chunk) return host::dos_write_fault;
        length -= static_cast<std::uint32_t>(chunk);
    }
    std::uint16_t date = 0;
    std::uint16_t time = 0;
    if (int rc = host::get_file_time(source.get(), date, time)) return rc;
    if (int rc = host::set_file_time(target.get(), date, time)) return rc;
    return host::flush_file(target.get());
}

// Writes the temporary file whole and moves it over the destination with
// `attributes`.
int copy_through(const host::file_handle& source, std::string_view destination,
                 std::uint8_t attributes, std::span<std::byte> buffer, std::string& temporary) {
    host::file_handle target;
    if (int rc = create_temporary(destination, target, temporary)) {
        temporary.clear();
        return rc;
    }
    int rc = copy_contents(source, target, buffer);
    const int close_rc = target.close();
    if (rc == 0) rc = close_rc;
    if (rc == 0) rc = host::set_file_attributes(temporary, attributes);
    if (rc == 0) rc = host::replace_file(temporary, destination);
    return rc;
}

}  // namespace

sys::data_result copy_file(std::string_view source, std::string_view destination, bool& replaced) {
    replaced = false;
    std::size_t size = 0;
    const std::unique_ptr<std::byte[]> buffer = copy_buffer(size);
    if (!buffer) return sys::data_no_memory;

    std::uint8_t attributes = 0;
    const int attributes_rc = host::get_file_attributes(destination, attributes);
    if (attributes_rc != host::dos_ok && attributes_rc != host::dos_file_not_found)
        return sys::from_dos(attributes_rc);
    replaced = attributes_rc == host::dos_ok;
    if ((attributes & (host::attr_directory | host::attr_read_only)) != 0)
        return sys::from_dos(host::dos_access_denied);

    int input = -1;
    if (int rc = host::open_file(source, host::open_access::read, input)) return sys::from_dos(rc);
    host::file_handle source_file(input);
    std::string temporary;
    int rc = copy_through(
        source_file, destination,
        static_cast<std::uint8_t>((attributes & stored_attributes) | host::attr_shareable),
        std::span(buffer.get(), size), temporary);
    const int close_rc = source_file.close();
    if (rc == 0) rc = close_rc;
    if (rc != 0 && !temporary.empty()) {
        static_cast<void>(  // a temporary file that lost its attributes is still deletable
            host::set_file_attributes(temporary, 0));
        static_cast<void>(  // nothing more can be done; the destination is whole
            host::delete_file(temporary));
    }
    return sys::from_dos(rc);
}

}  // namespace apup
