/*
 * Turns two files of fixed-size binary records into table rows. read_network_status takes the
 * number of workstations first, because that number decides both how much of the request file is
 * read and how a slot's position splits into station and session. Each file then passes through
 * read_file_start as raw bytes, which are cut into records or slots; the empty ones are skipped
 * and their text goes from code page 437 to UTF-8. A missing file gives no rows, while another DOS
 * error ends the call with a refusal.
 */
#include "adm/procedures/network_status.h"

#include <algorithm>
#include <span>

#include "adm/procedures/layout.h"
#include "host/base/cp437.h"
#include "host/dos/dos_file.h"
#include "host/dos/file_handle.h"
#include "sys/autolog_files.h"

namespace adm {

namespace {

// Reads at most `size` bytes of a file from offset 0; a missing file reads
// as none. Where this account may write the file, the whole-file lock its
// writers take is waited for, so a rewrite in progress is never read half
// done (a lock needs a handle open for writing); else it is read as it is.
host::dos_error read_file_start(std::string_view path, std::size_t size, std::string& bytes) {
    bytes.assign(size, '\0');
    int handle = -1;
    bool writable = true;
    host::dos_error rc = host::open_file(path, host::open_access::read_write, handle,
                                         host::open_mode::binary, host::last_name::no_link);
    // Only a denied access is tried again for reading alone; another error, a missing file among
    // them, goes straight to the tests below.
    if (rc == host::dos_access_denied) {
        writable = false;
        rc = host::open_file(path, host::open_access::read, handle, host::open_mode::binary,
                             host::last_name::no_link);
    }
    if (rc == host::dos_file_not_found || rc == host::dos_path_not_found) {
        bytes.clear();
        return host::dos_ok;
    }
    if (rc != host::dos_ok) return rc;
    host::file_handle file(handle);
    // A lock that cannot be had leaves the reading as it would be without.
    if (writable) static_cast<void>(host::lock_region(file.get(), 0, 0, host::lock_wait::wait));
    std::size_t got = 0;
    std::size_t count = 0;
    // One read may bring less than was asked for, so reading goes on behind what has arrived until
    // the buffer is full, the file ends (a count of 0) or an error comes.
    do {
        rc = host::read_file(file.get(),
                             std::as_writable_bytes(std::span<char>(bytes).subspan(got)), count);
        got += count;
    } while (rc == host::dos_ok && count > 0 && got < size);
    // The buffer began at full size, filled with NULs. Cutting it to what was read keeps callers
    // from taking that filling for records.
    bytes.resize(got);
    return rc;
}

// Drops the padding at the end, spaces and NULs alike, before converting; a field of padding alone
// gives an empty string. The set of padding characters carries its length 2 because a plain C
// string would end at its NUL. The slot must reach at least to `offset`, or substr throws.
std::string text_field(std::string_view slot, std::size_t offset, std::size_t width) {
    std::string_view field = slot.substr(offset, width);
    const std::size_t last = field.find_last_not_of(std::string_view(" \0", 2));
    field = last == field.npos ? std::string_view{} : field.substr(0, last + 1);
    return host::cp437_text_to_utf8(field);
}

bool holds_request(std::string_view slot) {
    return std::any_of(slot.begin(), slot.end(), [](char c) { return c != ' ' && c != '\0'; });
}

// The cast keeps bytes from 128 up positive where char is signed: 0x9A gives 154, not -102.
int byte_at(std::string_view slot, std::size_t offset) {
    return static_cast<unsigned char>(slot[offset]);
}

}  // namespace

adm_result read_network_status(network_status& status) {
    status = {};
    status.stations = sys::read_station_count();
    std::string bytes;
    host::dos_error rc =
        read_file_start(sys::logged_path, connection_count * sys::logged_record_size, bytes);
    if (rc != host::dos_ok) {
        return adm_result::refused("cannot read " + std::string(sys::logged_path) + " (DOS error " +
                                   std::to_string(static_cast<int>(rc)) + ")");
    }
    // The condition leaves out an incomplete record at the end of the file.
    for (std::size_t at = 0; at + sys::logged_record_size <= bytes.size();
         at += sys::logged_record_size) {
        const std::optional<sys::logged_record> record =
            sys::decode_logged_record(std::span<const char, sys::logged_record_size>(
                bytes.data() + at, sys::logged_record_size));
        if (!record) continue;
        // Connections count from 1 and have no number in this loop but their place: with 16-byte
        // records, the one at offset 32 is connection 3.
        session_row row{static_cast<int>(at / sys::logged_record_size) + 1, *record};
        row.record.login = host::cp437_text_to_utf8(row.record.login);
        status.sessions.push_back(std::move(row));
    }
    rc = read_file_start(request_file, sys::request_file_size(status.stations), bytes);
    if (rc != host::dos_ok) {
        return adm_result::refused("cannot read " + std::string(request_file) + " (DOS error " +
                                   std::to_string(static_cast<int>(rc)) + ")");
    }
    const std::string_view all = bytes;
    for (std::size_t at = 0; at + sys::request_slot_size <= all.size();
         at += sys::request_slot_size) {
        const std::string_view slot = all.substr(at, sys::request_slot_size);
        if (!holds_request(slot)) continue;
        const int index = static_cast<int>(at / sys::request_slot_size);
        request_row row;
        // The slots hold all stations of the first session, then all of the second. With 50
        // stations, index 3 is station 4 in session 1, and index 53 is station 4 in session 2.
        row.station = index % status.stations + 1;
        row.session = index / status.stations + 1;
        row.teacher = text_field(slot, sys::request_teacher_offset, sys::request_word_width);
        row.class_name = text_field(slot, sys::request_class_offset, 8);
        row.login = text_field(slot, sys::request_login_offset, sys::request_word_width);
        row.first_name = text_field(slot, sys::request_first_name_offset, sys::request_word_width);
        row.last_name = text_field(slot, sys::request_last_name_offset, sys::request_word_width);
        row.day = byte_at(slot, sys::request_day_offset);
        row.month = byte_at(slot, sys::request_month_offset);
        row.end_minute = byte_at(slot, sys::request_end_minute_offset);
        row.end_hour = byte_at(slot, sys::request_end_hour_offset);
        status.requests.push_back(std::move(row));
    }
    return adm_result::done();
}

}  // namespace adm
