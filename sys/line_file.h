#pragma once
// The line reader of the update utility's text data files. Any run of CR and
// LF ends a line, so blank lines are skipped; a line longer than the maximum
// comes back in pieces of the maximum. `remaining` counts the bytes of the
// file not yet consumed.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "host/dos/file_handle.h"
#include "sys/data_result.h"

namespace sys {

// An open text data file, closed by its destructor. A block of the file is
// held in memory, so most lines cost no system call; the handle's own
// position runs ahead of the lines consumed, so a line file is read only
// through read_line. A line file opened over bytes in memory reads them
// instead of a handle, through the same block.
struct line_file {
    host::file_handle handle;
    std::span<const char> unread;  // bytes in memory not yet taken into the block
    std::unique_ptr<char[]> block;
    std::size_t block_size = 0;
    std::size_t begin = 0;  // first byte of the block not yet consumed
    std::size_t end = 0;    // bytes held in the block
};

// Line length of every data file of the update utility.
inline constexpr std::size_t line_maximum = 255;

// Opens read-only in binary mode and sets `remaining` to the file length.
data_result open_line_file(std::string_view path, line_file& file, std::uint32_t& remaining);
// Opens over `bytes` (which must outlive the line file): read_line then
// reads them as it reads a file of these contents. `remaining` is their
// count; 13 for more than 4 GiB.
data_result open_line_bytes(std::span<const char> bytes, line_file& file, std::uint32_t& remaining);
// Closes the handle and frees the block; returns the close's result.
data_result close_line_file(line_file& file);

// Reads one line of at most `maximum` characters (and at most
// buffer.size() - 1) into `buffer`, NUL-terminated. Each call looks at the
// next min(maximum, remaining) bytes only: the line ends at a CR or LF or
// where those bytes end, and the line ends that follow are skipped only while
// inside them. Returns 0, 255 when the block cannot be allocated, or the
// error number of a failed read. A file that ends before `remaining` says
// sets `remaining` to 0.
data_result read_line(line_file& file, std::span<char> buffer, std::size_t maximum,
                      std::uint32_t& remaining);

}  // namespace sys
