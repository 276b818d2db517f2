#pragma once
// The automatic-login files, shared by the programs that request logins and
// those that act on them: the system defaults file with the number of
// workstations N, the class title and roster files under
// "\CLASSES\", and the request file "autolog" of 2N slots of 54 bytes
// (first sessions of stations 1..N, then second sessions).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/dos/dos_error.h"
#include "host/dos/file_handle.h"
#include "sys/file_result.h"
#include "sys/semaphore_guard.h"

namespace sys {

inline constexpr char defaults_path[] = "sys:\\login\\autolog\\sysdeflt.zep";
inline constexpr int default_station_count = 50;

inline constexpr std::size_t class_name_maximum = 8;
inline constexpr std::size_t teacher_id_maximum = 10;
inline constexpr std::size_t roster_path_maximum = 45;
inline constexpr std::size_t class_title_maximum = 38;
inline constexpr std::size_t title_read_maximum = 40;

// Results of the automatic-login files: success, the DOS error number of a
// failed file call passed through unchanged, or one of the faults below.
enum class autolog_fault : int {
    none = 0,
    short_record = 30,           // a roster record ends before its 70 bytes
    class_name_too_long = 241,   // C does not fit its 8-character field (or holds CR, LF, ...)
    teacher_id_too_long = 242,   // ID does not fit its 10-character field (or holds CR, LF, ...)
    roster_path_too_long = 243,  // the roster path does not fit its 45 characters
    not_a_roster = 244,          // no roster record ends in CR LF at its offset 68
    busy = 253,                  // the request file's semaphore is busy or unavailable
};

using autolog_result = file_result<autolog_fault>;

inline constexpr autolog_result autolog_ok{};
inline constexpr autolog_result autolog_short_record{autolog_fault::short_record};
inline constexpr autolog_result autolog_class_name_too_long{autolog_fault::class_name_too_long};
inline constexpr autolog_result autolog_teacher_id_too_long{autolog_fault::teacher_id_too_long};
inline constexpr autolog_result autolog_roster_path_too_long{autolog_fault::roster_path_too_long};
inline constexpr autolog_result autolog_not_a_roster{autolog_fault::not_a_roster};
inline constexpr autolog_result autolog_busy{autolog_fault::busy};

// The error of a failed file call (or dos_ok) as a result.
constexpr autolog_result autolog_from_dos(host::dos_error error) {
    return autolog_result::from_dos(error);
}

// ---- Defaults, paths, title ---------------------------------------------------

// N from byte 1 of the defaults file; 50 when the file cannot be opened,
// holds fewer than 2 bytes, or byte 1 is 0.
int read_station_count();
// N of the defaults file's first bytes, as read_station_count reads them.
int station_count_of(std::span<const char> bytes);

// The request directory followed by "\autolog".
std::string request_file_path(std::string_view request_directory);

// "\CLASSES\" D "\" C "\" C ".ITM" and the same with ".USE". The paths stay
// empty when C or the roster path is too long, or C holds a control
// character.
autolog_result class_file_paths(std::string_view d, std::string_view c, std::string& title_path,
                                std::string& roster_path);

// Reads at most 40 bytes of the title file in text mode and puts the text
// from byte 2 up to the first "^" or line end into `title` (at most 38
// characters and the NUL; empty for a file shorter than 3 bytes). Returns 0
// or the error number of the failed open, read or close.
autolog_result read_title_file(std::string_view title_path, std::span<char> title);
// The title in the text read from a title file, as read_title_file puts it.
void class_title_of(std::string_view text, std::span<char> title);

// ---- Roster: 70-byte records ---------------------------------------------------

inline constexpr std::size_t roster_record_size = 70;
inline constexpr std::size_t roster_name_offset = 0;  // 25 bytes, last name first
inline constexpr std::size_t roster_name_width = 25;
inline constexpr std::size_t roster_login_offset = 26;  // 10 bytes
inline constexpr std::size_t roster_login_width = 10;
inline constexpr std::size_t roster_station_offset = 65;  // 3 digits or 3 blanks
inline constexpr std::size_t roster_station_width = 3;
inline constexpr std::size_t roster_line_end_offset = 68;  // CR LF

using roster_record = std::span<char, roster_record_size>;
using const_roster_record = std::span<const char, roster_record_size>;

// The roster opened read-only in raw mode; closed by its destructor.
class roster_reader {
  public:
    // Opens the file; `record_count()` is then its length / 70 and
    // `length()` its length.
    autolog_result open(std::string_view roster_path);
    std::uint32_t record_count() const { return length_ / roster_record_size; }
    std::uint32_t length() const { return length_; }
    // Reads the next record: 0, 30 when fewer than 70 bytes were left, 244
    // when the file is no roster (no whole record, this one and those after
    // it included, ends in CR LF), or the error number of the failed read. A
    // record of a roster without its CR LF is read as any other.
    autolog_result read(roster_record record);
    // Reads the whole file from where the reader stands, in one request:
    // 0, 30 when the file ended before its length, 244 when whole records
    // were read and none ends in CR LF (bytes after the last whole record
    // are not looked at), or the read's error.
    autolog_result read_all(std::vector<char>& bytes);

  private:
    host::file_handle file_;
    std::uint32_t length_ = 0;
    bool known_roster_ = false;  // a record of the file is known to end in CR LF
};

// Replaces the roster's contents whole: through a temporary file renamed
// over it (mode, group and attributes kept), or in place with one write
// where only the file is writable. The roster must exist.
autolog_result save_roster_file(std::string_view roster_path, std::span<const char> contents);

// Station value of a record: 1..N first session, N+1..2N second; 0 for
// three blanks, -1 for anything else.
int roster_station(const_roster_record record);
// Three digits with leading zeros for 1..999, three blanks for anything else.
void set_roster_station(roster_record record, int station);

// ---- Request file ---------------------------------------------------------------

inline constexpr std::size_t request_slot_size = 54;
inline constexpr std::size_t request_teacher_offset = 0;      // 10 bytes
inline constexpr std::size_t request_class_offset = 10;       // 8 bytes
inline constexpr std::size_t request_login_offset = 18;       // 10 bytes
inline constexpr std::size_t request_first_name_offset = 28;  // 10 bytes
inline constexpr std::size_t request_last_name_offset = 38;   // 10 bytes
inline constexpr std::size_t request_word_width = 10;
inline constexpr std::size_t request_day_offset = 48;
inline constexpr std::size_t request_month_offset = 49;
inline constexpr std::size_t request_end_minute_offset = 50;
inline constexpr std::size_t request_end_hour_offset = 51;
inline constexpr std::size_t request_line_end_offset = 52;

using request_slot = std::span<char, request_slot_size>;

// Size of the request file: 2N slots.
constexpr std::size_t request_file_size(int station_count) {
    return static_cast<std::size_t>(station_count) * 2 * request_slot_size;
}
// Offset of the slot of a station value 1..2N (station value - 1 slots in).
constexpr std::size_t request_slot_offset(int station) {
    return static_cast<std::size_t>(station - 1) * request_slot_size;
}

// A request template: 54 blanks, the teacher identifier at 0, the class at
// 10, day and month at 48 and 49, the end time (minutes since midnight of
// the request's time plus the duration) as minute at 50 and hour at 51, and
// CR LF at 52. Returns 0, or 242 / 241 (slot untouched) for an identifier or
// class name that does not fit or holds a control character.
autolog_result fill_request_template(request_slot slot, std::string_view teacher_id,
                                     std::string_view class_name, int day, int month,
                                     int end_minutes);

// The request file during one read-modify-write: the open handle and the
// semaphore (initial value 1) named by the file's canonical volume path, so
// that every spelling of the same file takes the same semaphore. The
// destructor closes the file, makes it shareable and gives the semaphore
// back, on every path.
class request_file {
  public:
    request_file() = default;
    ~request_file();
    request_file(const request_file&) = delete;
    request_file& operator=(const request_file&) = delete;
    request_file(request_file&&) = delete;
    request_file& operator=(request_file&&) = delete;

    // Opens the file for reading and writing in raw mode, creating it when
    // it is missing (unless `missing` says not to: file not found), then
    // opens and takes its semaphore without waiting. Returns 0, the error
    // number of the failed open (nothing else done), or 253 when the
    // semaphore cannot be opened or is busy (the file closed again).
    enum class when_missing { create, fail };
    autolog_result open(std::string_view path, when_missing missing = when_missing::create);
    bool is_open() const { return file_.is_open(); }
    // The semaphore's name: the canonical path of the file.
    const std::string& semaphore_name() const { return semaphore_name_; }

    // Reads the whole buffer from offset 0; what the file does not hold
    // stays 0.
    autolog_result read_slots(std::span<char> slots);
    // Writes the whole buffer at offset 0.
    autolog_result write_slots(std::span<const char> slots);
    // Closes the file, makes it shareable, signals and closes the semaphore.
    // Returns the close's result.
    autolog_result close();

  private:
    // Closes where no caller is left to tell of a failed close: the handle's
    // owner drops the close's result.
    void release() noexcept;
    // What follows the file's close: the file made shareable, the semaphore
    // signalled and closed.
    void finish_close() noexcept;

    host::file_handle file_;
    sys::open_semaphore_guard semaphore_;
    std::string path_;
    std::string semaphore_name_;
};

}  // namespace sys
