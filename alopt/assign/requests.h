#pragma once
// The requests of one class login: the end time, the default numbering of a
// class without stations, and the slots of the request file filled from the
// roster records.

#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "sys/autolog_files.h"

namespace alopt {

using raw_record = std::array<char, sys::roster_record_size>;

// The number a field's text starts with (blanks before it allowed; an empty
// or blank text is 0): the duration in minutes, a station typed.
int leading_number(std::string_view text);
// Minutes since midnight of the request's time plus the duration; 24:00 and
// later when it falls after midnight.
constexpr int login_end_minutes(int hour, int minute, int duration) {
    return hour * 60 + minute + duration;
}

// When the first and the last record have no station, gives the records
// the stations 1, 2, 3, ... in file order (this request only); otherwise
// leaves them as they are.
void number_by_default(std::span<raw_record> records);

// The student's part of a request: the login name (record bytes 26 to 35)
// at 18, the first word of the name (bytes 0 to 23, up to a 0 byte; words
// separated by blanks and commas) at 38 and the second at 28, at most 10
// characters each; the rest of 18..47 blank.
void fill_student(sys::request_slot slot, const raw_record& record);

// Copies the template, completed per student, into the slot of each record
// with a station 1..2N. The indexes of records whose station lies outside
// 1..2N (or is no number) go to `skipped`.
void fill_requests(std::span<const raw_record> records, int station_count,
                   std::span<const char, sys::request_slot_size> request_template,
                   std::span<char> slots, std::vector<std::size_t>& skipped);

}  // namespace alopt
