#include "sys/autolog_files.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "host/dos/dos_canonical.h"
#include "host/dos/dos_error.h"
#include "host/dos/dos_file.h"
#include "host/dos/dos_rewrite.h"
#include "sys/netshell.h"

namespace sys {

namespace {

constexpr std::size_t title_skip = 2;
constexpr host::last_name own_file = host::last_name::no_link;

// Reads until `buffer` is full or the file ends.
host::dos_error read_fully(int handle, std::span<char> buffer, std::size_t& total) {
    total = 0;
    while (total < buffer.size()) {
        std::size_t got = 0;
        const host::dos_error rc =
            host::read_file(handle, std::as_writable_bytes(buffer.subspan(total)), got);
        if (rc != host::dos_ok) return rc;
        if (got == 0) break;
        total += got;
    }
    return host::dos_ok;
}

host::dos_error write_at(int handle, std::uint32_t offset, std::span<const char> data) {
    std::uint32_t position = 0;
    host::dos_error rc = host::seek_file(handle, offset, host::seek_origin::start, position);
    if (rc != host::dos_ok) return rc;
    std::size_t written = 0;
    rc = host::write_file(handle, std::as_bytes(data), written);
    if (rc == host::dos_ok && written != data.size()) rc = host::dos_write_fault;
    return rc;
}

// A control character (CR, LF, ...) would break the fixed records it is
// written into, so a field holding one is refused as one too long is.
bool holds_control_character(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f;
    });
}

bool fits_field(std::string_view text, std::size_t width) {
    return text.size() <= width && !holds_control_character(text);
}

void put_field(request_slot slot, std::size_t offset, std::string_view text) {
    std::copy_n(text.data(), text.size(), slot.data() + offset);
}

}  // namespace

int read_station_count() {
    int handle = -1;
    if (host::open_file(defaults_path, host::open_access::read, handle) != host::dos_ok) {
        return default_station_count;
    }
    const host::file_handle file(handle);
    std::array<char, 2> bytes{};
    std::size_t got = 0;
    if (read_fully(file.get(), bytes, got) != host::dos_ok) return default_station_count;
    return station_count_of(std::span(bytes).first(got));
}

int station_count_of(std::span<const char> bytes) {
    if (bytes.size() < 2 || bytes[1] == 0) return default_station_count;
    return static_cast<unsigned char>(bytes[1]);
}

std::string request_file_path(std::string_view request_directory) {
    return std::string(request_directory) + "\\autolog";
}

autolog_result class_file_paths(std::string_view d, std::string_view c, std::string& title_path,
                                std::string& roster_path) {
    title_path.clear();
    roster_path.clear();
    if (!fits_field(c, class_name_maximum)) return autolog_class_name_too_long;
    std::string base = "\\CLASSES\\";
    base.append(d).append("\\").append(c).append("\\").append(c);
    if (base.size() + 4 > roster_path_maximum) return autolog_roster_path_too_long;
    title_path = base + ".ITM";
    roster_path = base + ".USE";
    return autolog_ok;
}

autolog_result read_title_file(std::string_view title_path, std::span<char> title) {
    if (!title.empty()) title[0] = '\0';
    int handle = -1;
    host::dos_error rc =
        host::open_file(title_path, host::open_access::read, handle, host::open_mode::text);
    if (rc != host::dos_ok) return autolog_from_dos(rc);
    std::array<char, title_read_maximum> bytes{};
    std::size_t got = 0;
    rc = read_fully(handle, bytes, got);
    const host::dos_error close_rc = host::close_file(handle);
    if (rc != host::dos_ok) return autolog_from_dos(rc);
    if (close_rc != host::dos_ok) return autolog_from_dos(close_rc);
    class_title_of(std::string_view(bytes.data(), got), title);
    return autolog_ok;
}

void class_title_of(std::string_view text, std::span<char> title) {
    text.remove_prefix(std::min(title_skip, text.size()));
    text = text.substr(0, text.find_first_of("^\r\n"));
    if (title.empty()) return;
    const std::size_t n = std::min({text.size(), class_title_maximum, title.size() - 1});
    std::copy_n(text.data(), n, title.data());
    title[n] = '\0';
}

// ---- Roster ---------------------------------------------------------------------

namespace {

// A roster's records end in CR LF. A file none of whose records does is no
// roster, and rewriting it would spoil whatever it is; a record of a roster
// that lost its line end is still a student, and the rewrite puts it back.
bool ends_record(const_roster_record record) {
    return record[roster_line_end_offset] == '\r' && record[roster_line_end_offset + 1] == '\n';
}

bool any_record_ends(std::span<const char> bytes) {
    for (std::size_t at = 0; at + roster_record_size <= bytes.size(); at += roster_record_size) {
        if (ends_record(const_roster_record(bytes.data() + at, roster_record_size))) return true;
    }
    return false;
}

// Whether a whole record from the file's position on ends in CR LF; the
// position is put back where it was.
host::dos_error rest_holds_a_record_end(int handle, bool& found) {
    found = false;
    std::uint32_t start = 0;
    host::dos_error rc = host::seek_file(handle, 0, host::seek_origin::current, start);
    if (rc != host::dos_ok) return rc;
    std::vector<char> chunk(roster_record_size * 256);
    std::size_t got = chunk.size();
    while (!found && got == chunk.size()) {
        rc = read_fully(handle, chunk, got);
        if (rc != host::dos_ok) return rc;
        found = any_record_ends(std::span(chunk).first(got));
    }
    std::uint32_t back = 0;
    return host::seek_file(handle, start, host::seek_origin::start, back);
}

}  // namespace

autolog_result roster_reader::open(std::string_view roster_path) {
    length_ = 0;
    known_roster_ = false;
    int handle = -1;
    host::dos_error rc = host::open_file(roster_path, host::open_access::read, handle);
    if (rc != host::dos_ok) return autolog_from_dos(rc);
    host::file_handle file(handle);
    std::uint32_t length = 0;
    std::uint32_t position = 0;
    rc = host::seek_file(file.get(), 0, host::seek_origin::end, length);
    if (rc == host::dos_ok) rc = host::seek_file(file.get(), 0, host::seek_origin::start, position);
    if (rc != host::dos_ok) return autolog_from_dos(rc);
    file_ = std::move(file);
    length_ = length;
    return autolog_ok;
}

autolog_result roster_reader::read(roster_record record) {
    std::size_t got = 0;
    const host::dos_error rc = read_fully(file_.get(), record, got);
    if (rc != host::dos_ok) return autolog_from_dos(rc);
    if (got != record.size()) return autolog_short_record;
    if (known_roster_ || ends_record(record)) {
        known_roster_ = true;
        return autolog_ok;
    }
    bool found = false;
    const host::dos_error rest = rest_holds_a_record_end(file_.get(), found);
    if (rest != host::dos_ok) return autolog_from_dos(rest);
    known_roster_ = found;
    return found ? autolog_ok : autolog_not_a_roster;
}

autolog_result roster_reader::read_all(std::vector<char>& bytes) {
    bytes.resize(length_);
    std::size_t got = 0;
    const host::dos_error rc = read_fully(file_.get(), bytes, got);
    if (rc != host::dos_ok) return autolog_from_dos(rc);
    if (got != bytes.size()) return autolog_short_record;
    if (bytes.size() < roster_record_size) return autolog_ok;
    known_roster_ = known_roster_ || any_record_ends(bytes);
    return known_roster_ ? autolog_ok : autolog_not_a_roster;
}

autolog_result save_roster_file(std::string_view roster_path, std::span<const char> contents) {
    return autolog_from_dos(host::rewrite_file_whole(roster_path, std::as_bytes(contents)));
}

int roster_station(const_roster_record record) {
    const auto field = record.subspan<roster_station_offset, roster_station_width>();
    if (std::all_of(field.begin(), field.end(), [](char c) { return c == ' '; })) return 0;
    int value = 0;
    for (const char c : field) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

void set_roster_station(roster_record record, int station) {
    char* field = record.data() + roster_station_offset;
    if (station < 1 || station > 999) {
        std::memset(field, ' ', roster_station_width);
        return;
    }
    field[0] = static_cast<char>('0' + station / 100);
    field[1] = static_cast<char>('0' + station / 10 % 10);
    field[2] = static_cast<char>('0' + station % 10);
}

// ---- Request file -----------------------------------------------------------------

autolog_result fill_request_template(request_slot slot, std::string_view teacher_id,
                                     std::string_view class_name, int day, int month,
                                     int end_minutes) {
    if (!fits_field(teacher_id, teacher_id_maximum)) return autolog_teacher_id_too_long;
    if (!fits_field(class_name, class_name_maximum)) return autolog_class_name_too_long;
    std::fill(slot.begin(), slot.end(), ' ');
    put_field(slot, request_teacher_offset, teacher_id);
    put_field(slot, request_class_offset, class_name);
    slot[request_day_offset] = static_cast<char>(day);
    slot[request_month_offset] = static_cast<char>(month);
    slot[request_end_minute_offset] = static_cast<char>(end_minutes % 60);
    slot[request_end_hour_offset] = static_cast<char>(end_minutes / 60);
    slot[request_line_end_offset] = '\r';
    slot[request_line_end_offset + 1] = '\n';
    return autolog_ok;
}

request_file::~request_file() {
    release();
}

// Callers that care close explicitly and look at the result.
void request_file::release() noexcept {
    if (!file_.is_open()) return;
    file_ = host::file_handle{};
    finish_close();
}

autolog_result request_file::open(std::string_view path, when_missing missing) {
    release();
    // The request folder is written by every teacher: a link planted in the
    // file's place would lead the requests into another user's file.
    int handle = -1;
    host::dos_error rc = host::open_file(path, host::open_access::read_write, handle,
                                         host::open_mode::binary, own_file);
    if (rc == host::dos_file_not_found && missing == when_missing::create)
        rc = host::create_file(path, 0, handle, host::open_mode::binary, own_file);
    if (rc != host::dos_ok) return autolog_from_dos(rc);
    host::file_handle file(handle);
    const auto canonical = host::canonical_dos_path(path);
    semaphore_name_ = canonical ? *canonical : std::string(path);
    if (semaphore_.open(semaphore_name_, 1) != host::shell_ok) return autolog_busy;
    // Not taken at once: the guard closes the semaphore, and the file goes
    // with its handle, nothing written.
    if (semaphore_.wait(0) != host::shell_ok) {
        semaphore_.release();
        return autolog_busy;
    }
    // The file was opened before the semaphore was taken, so a network
    // client may hold pages of it from before the last writer's close; a lock
    // of the whole file makes it drop them. It is waited for: a writer still
    // holding the file (its close not yet through to the server, or a unit
    // the semaphore gave twice) has then closed it, and what it wrote is what
    // is read. The lock goes with the file's close; a file system that keeps
    // no locks leaves the semaphore alone to guard the file.
    static_cast<void>(host::lock_region(file.get(), 0, 0, host::lock_wait::wait));
    file_ = std::move(file);
    path_ = path;
    return autolog_ok;
}

autolog_result request_file::read_slots(std::span<char> slots) {
    std::uint32_t position = 0;
    host::dos_error rc = host::seek_file(file_.get(), 0, host::seek_origin::start, position);
    if (rc != host::dos_ok) return autolog_from_dos(rc);
    std::size_t got = 0;
    rc = read_fully(file_.get(), slots, got);
    std::fill(slots.begin() + static_cast<std::ptrdiff_t>(got), slots.end(), '\0');
    return autolog_from_dos(rc);
}

autolog_result request_file::write_slots(std::span<const char> slots) {
    return autolog_from_dos(write_at(file_.get(), 0, slots));
}

autolog_result request_file::close() {
    if (!file_.is_open()) return autolog_ok;
    const host::dos_error rc = file_.close();
    finish_close();
    return autolog_from_dos(rc);
}

void request_file::finish_close() noexcept {
    // Shareable is a courtesy to the other workstations; the requests are
    // written either way, so its failure is not the action's failure.
    static_cast<void>(sys::make_shareable(path_.c_str(), own_file));
    semaphore_.give_back();
    semaphore_.release();
}

}  // namespace sys
