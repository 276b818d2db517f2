#include "sys/line_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "host/dos/dos_file.h"
#include "sys/data_result.h"

namespace sys {

namespace {

// Block size: many short lines per read, and always room for one window.
constexpr std::size_t block_minimum = 8192;

bool is_line_end(char c) {
    return c == '\r' || c == '\n';
}

// Reads at most dest.size() bytes from the handle, or from the bytes in
// memory when there is no handle.
data_result read_source(line_file& file, std::span<char> dest, std::size_t& got) {
    if (file.handle.is_open()) {
        return from_dos(host::read_file(file.handle.get(), std::as_writable_bytes(dest), got));
    }
    // Used-up memory gives a count of 0, which fill_block takes as the end just as it does for a
    // file.
    got = std::min(dest.size(), file.unread.size());
    std::copy_n(file.unread.data(), got, dest.data());
    file.unread = file.unread.subspan(got);
    return data_ok;
}

// Makes the block hold at least `wanted` unconsumed bytes, or all that the
// file still has. Reads never go beyond `remaining`.
data_result fill_block(line_file& file, std::size_t wanted, std::uint32_t remaining) {
    std::size_t held = file.end - file.begin;
    if (held >= wanted) return data_ok;
    // The unconsumed tail moves to the front so that the free room is one piece; the ranges may
    // overlap, hence memmove.
    if (file.begin > 0) {
        std::memmove(file.block.get(), file.block.get() + file.begin, held);
        file.begin = 0;
        file.end = held;
    }
    // `remaining` counts the held bytes too, so it caps the total in the block and not the next
    // read.
    const std::size_t limit = std::min(file.block_size, static_cast<std::size_t>(remaining));
    // A short read is repeated until the window is covered, while each read asks for all the room
    // left.
    while (held < wanted && held < limit) {
        const std::size_t room = limit - held;
        std::size_t got = 0;
        const data_result rc = read_source(file, std::span(file.block.get() + held, room), got);
        if (rc != data_ok) return rc;
        if (got == 0) break;
        held += got;
        file.end = held;
    }
    return data_ok;
}

}  // namespace

data_result open_line_file(std::string_view path, line_file& file, std::uint32_t& remaining) {
    file = line_file{};
    remaining = 0;
    int handle = -1;
    host::dos_error rc = host::open_file(path, host::open_access::read, handle);
    if (rc != host::dos_ok) return from_dos(rc);
    file.handle = host::file_handle(handle);
    std::uint32_t position = 0;
    rc = host::seek_file(file.handle.get(), 0, host::seek_origin::end, remaining);
    if (rc == host::dos_ok)
        rc = host::seek_file(file.handle.get(), 0, host::seek_origin::start, position);
    if (rc != host::dos_ok) {
        remaining = 0;
        file = line_file{};
    }
    return from_dos(rc);
}

data_result open_line_bytes(std::span<const char> bytes, line_file& file,
                            std::uint32_t& remaining) {
    file = line_file{};
    remaining = 0;
    // The count handed back has 32 bits, so a larger span is refused before the cast could cut it.
    if (bytes.size() > UINT32_MAX) return data_invalid;
    file.unread = bytes;
    remaining = static_cast<std::uint32_t>(bytes.size());
    return data_ok;
}

data_result close_line_file(line_file& file) {
    const host::dos_error rc = file.handle.close();
    file = line_file{};
    return from_dos(rc);
}

data_result read_line(line_file& file, std::span<char> buffer, std::size_t maximum,
                      std::uint32_t& remaining) {
    if (buffer.empty()) return data_invalid;
    maximum = std::min(maximum, buffer.size() - 1);
    if (!file.block) {
        // The first call fixes the block size for as long as the file stays open.
        file.block_size = std::max(block_minimum, maximum + 1);
        file.block.reset(new (std::nothrow) char[file.block_size]);
        if (!file.block) return data_no_memory;
        file.begin = file.end = 0;
    }
    const std::size_t window = std::min(maximum, static_cast<std::size_t>(remaining));
    buffer[0] = '\0';
    if (const data_result rc = fill_block(file, window, remaining); rc != data_ok) return rc;
    const char* bytes = file.block.get() + file.begin;
    const std::size_t got = std::min(window, file.end - file.begin);
    if (got == 0) {
        // The file ended before its length said: nothing more to read.
        if (window > 0) remaining = 0;
        return data_ok;
    }
    // With "AB\r\n\r\nCD" and a maximum of 255 the first call gives "AB", consumes 6 bytes and
    // leaves 2. With a maximum of 3 it consumes "AB\r", and the next call finds only line ends and
    // gives an empty line, so empty text does not mean the end.
    std::size_t used = 0;
    while (used < got && !is_line_end(bytes[used])) {
        buffer[used] = bytes[used];
        ++used;
    }
    buffer[used] = '\0';
    while (used < got && is_line_end(bytes[used])) ++used;
    file.begin += used;
    remaining -= static_cast<std::uint32_t>(used);
    return data_ok;
}

}  // namespace sys
