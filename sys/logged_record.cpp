#include "sys/logged_record.h"

#include <algorithm>
#include <cstring>

#include "host/dos/dos_file.h"
#include "host/dos/file_handle.h"

namespace sys {

namespace {

constexpr std::size_t session_offset = 10;
constexpr std::size_t flags_offset = 11;
constexpr std::size_t began_offset = 12;
constexpr unsigned char automatic_flag = 0x01;
constexpr unsigned char name_cut_flag = 0x02;
constexpr int highest_connection = 255;

}  // namespace

std::optional<std::uint32_t> logged_record_offset(int connection) {
    if (connection < 1 || connection > highest_connection) return std::nullopt;
    return static_cast<std::uint32_t>(connection - 1) * logged_record_size;
}

logged_bytes encode_logged_record(std::string_view login, int session, bool automatic,
                                  std::uint32_t began) {
    logged_bytes bytes{};
    const bool cut = login.size() > logged_name_width;
    const std::string_view name = login.substr(0, logged_name_width);
    std::fill(bytes.begin(), bytes.begin() + logged_name_width, ' ');
    std::copy(name.begin(), name.end(), bytes.begin());
    bytes[session_offset] = static_cast<char>(session >= 0 && session <= 2 ? session : 0);
    bytes[flags_offset] =
        static_cast<char>((automatic ? automatic_flag : 0) | (cut ? name_cut_flag : 0));
    for (std::size_t i = 0; i < 4; ++i)
        bytes[began_offset + i] = static_cast<char>((began >> (8 * i)) & 0xFF);
    return bytes;
}

std::optional<logged_record> decode_logged_record(std::span<const char, logged_record_size> bytes) {
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == 0; })) return std::nullopt;
    logged_record record;
    std::string_view name(bytes.data(), logged_name_width);
    const std::size_t last = name.find_last_not_of(' ');
    record.login =
        std::string(last == std::string_view::npos ? std::string_view{} : name.substr(0, last + 1));
    record.session = static_cast<unsigned char>(bytes[session_offset]);
    const auto flags = static_cast<unsigned char>(bytes[flags_offset]);
    record.automatic = (flags & automatic_flag) != 0;
    record.name_cut = (flags & name_cut_flag) != 0;
    for (std::size_t i = 0; i < 4; ++i)
        record.began |=
            static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[began_offset + i]))
            << (8 * i);
    return record;
}

namespace {

// Opens the state file, locks connection's record and seeks to it, then
// runs `work` on the handle; the lock and the handle are given back on every
// path. Every workstation writes this folder: a link planted as the state
// file would lead the record into another user's file, so none is followed.
// Other workstations write their records of the same file at the same
// moment, and an NFS client that holds the file's page in its cache sends
// the whole page around this record, stale neighbours included. While a
// lock on the record alone is held it sends the 16 bytes alone; taking the
// lock also makes it drop what it cached (so a reader gets the server's
// bytes), and the unlock returns only once the write is on the server. That
// costs two calls on a local disk and a lock, an unlock and a commit with
// the NFS server. An uncached write (O_DIRECT) would do without the lock
// server but must be aligned to the disk's blocks on local disks, which a
// 16-byte record is not. A file system without a lock service still gets
// the access.
template <typename Work>
host::dos_error at_locked_record(int connection, Work work) {
    const std::optional<std::uint32_t> offset = logged_record_offset(connection);
    if (!offset) return host::dos_invalid_handle;
    int handle = 0;
    if (const host::dos_error rc =
            host::open_file(logged_path, host::open_access::read_write, handle,
                            host::open_mode::binary, host::last_name::no_link);
        rc != host::dos_ok)
        return rc;
    // Closed on the way out; what it could report of a write nobody is told
    // (see write_logged_record), and a read has left nothing to flush.
    const host::file_handle file(handle);
    const bool locked = host::lock_region(handle, *offset, logged_record_size,
                                          host::lock_wait::wait) == host::dos_ok;
    std::uint32_t position = 0;
    host::dos_error rc = host::seek_file(handle, *offset, host::seek_origin::start, position);
    if (rc == host::dos_ok) rc = work(handle);
    if (locked) host::unlock_region(handle, *offset, logged_record_size);
    return rc;
}

}  // namespace

void write_logged_record(int connection, std::span<const char, logged_record_size> bytes) {
    // The one place a record's failed write is dropped: see the declaration.
    static_cast<void>(at_locked_record(connection, [&](int handle) {
        std::size_t written = 0;
        return host::write_file(handle, std::as_bytes(bytes), written);
    }));
}

void clear_logged_record(int connection) {
    static constexpr logged_bytes zeros{};
    write_logged_record(connection, zeros);
}

host::dos_error read_logged_record(int connection, logged_bytes& bytes) {
    bytes.fill('\0');
    return at_locked_record(connection, [&](int handle) {
        std::size_t got = 0;
        return host::read_file(handle, std::as_writable_bytes(std::span(bytes)), got);
    });
}

}  // namespace sys
