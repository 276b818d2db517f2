#include "lgout/logout.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "host/dos_file.h"
#include "host/dos_text.h"
#include "sys/netshell.h"
#include "sys/startup.h"

namespace {

constexpr const char* logged_file = "SYS:\\LOGIN\\AUTOLOG\\LOGGED";
constexpr std::size_t record_size = 16;

}  // namespace

void clear_logged_record() {
    int handle = 0;
    if (host::open_file(logged_file, host::open_access::read_write, handle) != 0) return;
    // Connection 0 is no valid record: the 16-bit arithmetic would address
    // byte 65520, which belongs to no workstation.
    const int connection = sys::connection_number();
    if (connection > 0) {
        const auto offset =
            static_cast<std::uint16_t>((connection & 0xFF) * record_size - record_size);
        std::uint32_t position = 0;
        if (host::seek_file(handle, offset, host::seek_origin::start, position) == 0) {
            static constexpr std::array<std::byte, record_size> zeros{};
            std::size_t written = 0;
            // The hook shows nothing and always ends with 0: a failed write
            // has nobody to be told to at logout.
            static_cast<void>(host::write_file(handle, zeros, written));
        }
    }
    static_cast<void>(host::close_file(handle));
}

int logout_main(int argc, char** argv, char**) {
    sys::ignore_break();
    const bool logout = argc >= 2 && host::dos_names_equal(argv[1], "LOGOUT");
    if (logout) clear_logged_record();
    return 0;
}
