#pragma once
// The automatic-login state file "SYS:\LOGIN\AUTOLOG\LOGGED": one 16-byte
// record per connection number (connection n at (n - 1) * 16). A record of
// zeros means nobody is logged in at that workstation. A session's record:
//   bytes  0..9   the login name, blank-padded (a longer name is cut and
//                 flagged)
//   byte   10     the session, 1 or 2 (the request slot it came from), or 0
//                 for a login that no request started
//   byte   11     flags: bit 0 automatic login, bit 1 name cut to 10 bytes
//   bytes 12..15  when the session began: seconds since 1970-01-01 UTC,
//                 unsigned, least significant byte first

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "host/dos/dos_error.h"

namespace sys {

inline constexpr char logged_path[] = "SYS:\\LOGIN\\AUTOLOG\\LOGGED";
inline constexpr std::size_t logged_record_size = 16;
inline constexpr std::size_t logged_name_width = 10;

using logged_bytes = std::array<char, logged_record_size>;

struct logged_record {
    std::string login;  // as stored: at most 10 bytes, no padding
    int session = 0;    // 1 or 2, 0 when no request started it
    bool automatic = false;
    bool name_cut = false;
    std::uint32_t began = 0;  // seconds since 1970-01-01 UTC

    friend bool operator==(const logged_record&, const logged_record&) = default;
};

// Offset of connection n's record (n from 1); nullopt for a connection
// number outside 1..255, which names no record.
std::optional<std::uint32_t> logged_record_offset(int connection);

// The record's bytes. A login longer than 10 bytes is cut and flagged; a
// session outside 0..2 is stored as 0.
logged_bytes encode_logged_record(std::string_view login, int session, bool automatic,
                                  std::uint32_t began);

// A record read back: nullopt for 16 zeros (nobody logged in). Bytes that no
// writer makes (an unknown flag, a session above 2) are kept as read: the
// reader reports, it does not judge.
std::optional<logged_record> decode_logged_record(std::span<const char, logged_record_size> bytes);

// Writes connection n's record of the state file in place: the file opened
// for reading and writing (never created, a link in its place refused), a
// write lock on the record alone waited for, the record written, the lock
// given back once the bytes are on the file server; a connection outside
// 1..255 opens nothing. Nothing is returned: the session hooks and the
// logout have nobody to tell a failed open, seek or write to.
void write_logged_record(int connection, std::span<const char, logged_record_size> bytes);
// Writes 16 zeros as connection n's record: nobody logged in there.
void clear_logged_record(int connection);
// Reads connection n's record under the writers' record lock; a record past
// the end of the file reads as zeros.
host::dos_error read_logged_record(int connection, logged_bytes& bytes);

}  // namespace sys
