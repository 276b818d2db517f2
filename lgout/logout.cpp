#include "lgout/logout.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "host/base/dos_text.h"
#include "host/dos/dos_file.h"
#include "host/dos/file_handle.h"
#include "sys/netshell.h"
#include "sys/startup.h"

namespace {

constexpr const char* logged_file = "SYS:\\LOGIN\\AUTOLOG\\LOGGED";
constexpr std::size_t record_size = 16;

}  // namespace

void clear_logged_record() {
    int opened = 0;
    // Every workstation writes this folder: a link planted as the state file
    // would lead the zeros into another user's file.
    if (host::open_file(logged_file, host::open_access::read_write, opened, host::open_mode::binary,
                        host::last_name::no_link) != 0)
        return;
    // The hook shows nothing and always ends with 0: a failed close has
    // nobody to be told to at logout.
    const host::file_handle file(opened);
    const int handle = file.get();
    // Connection 0 is no valid record: the 16-bit arithmetic would address
    // byte 65520, which belongs to no workstation.
    const int connection = sys::connection_number();
    if (connection > 0) {
        const auto offset =
            static_cast<std::uint16_t>((connection & 0xFF) * record_size - record_size);
        // Other workstations clear their records of the same file at the same
        // moment, and an NFS client that holds the file's page in its cache
        // sends the whole page around this record, stale neighbours
        // included. While a lock on the record alone is held it sends the
        // 16 bytes alone; taking the lock also makes it drop what it cached,
        // and the unlock returns only once the write is on the server. That
        // costs two calls on a local disk and a lock, an unlock and a commit
        // with the NFS server. An uncached write (O_DIRECT) would do without
        // the lock server but must be aligned to the disk's blocks on local
        // disks, which a 16-byte record is not. A file system without a lock
        // service still gets the write, as before.
        const bool locked =
            host::lock_region(handle, offset, record_size, host::lock_wait::wait) == host::dos_ok;
        std::uint32_t position = 0;
        if (host::seek_file(handle, offset, host::seek_origin::start, position) == 0) {
            static constexpr std::array<std::byte, record_size> zeros{};
            std::size_t written = 0;
            // The hook shows nothing and always ends with 0: a failed write
            // has nobody to be told to at logout.
            static_cast<void>(host::write_file(handle, zeros, written));
        }
        if (locked) static_cast<void>(host::unlock_region(handle, offset, record_size));
    }
}

int logout_main(int argc, char** argv, char**) {
    sys::ignore_break();
    const bool logout = argc >= 2 && host::dos_names_equal(argv[1], "LOGOUT");
    if (logout) clear_logged_record();
    return 0;
}
