/*
 * Turns the roster records of a class login into filled slots of the request file.
 * number_by_default has to run before fill_requests, which passes over records without a station;
 * fill_student then writes each student's part into one request buffer that is copied to the slot
 * of the station.
 */
#include "alopt/assign/requests.h"

#include <algorithm>

namespace alopt {

namespace {

constexpr std::size_t name_word_bytes = 24;
constexpr std::size_t student_begin = sys::request_login_offset;
constexpr std::size_t student_end = sys::request_day_offset;

bool separates(char c) {
    return c == ' ' || c == ',';
}

}  // namespace

// Stops at the first character that is not a digit: "  45 min" gives 45, and "-5" gives 0.
int leading_number(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    int value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

void number_by_default(std::span<raw_record> records) {
    // front() and back() below need at least one record.
    if (records.empty()) return;
    if (sys::roster_station(records.front()) != 0 || sys::roster_station(records.back()) != 0)
        return;
    int next = 1;
    for (raw_record& record : records) sys::set_roster_station(record, next++);
}

void fill_student(sys::request_slot slot, const raw_record& record) {
    // The caller reuses one buffer for all students, so without this a short name would keep
    // letters of the student before.
    std::fill(slot.begin() + student_begin, slot.begin() + student_end, ' ');
    std::copy_n(record.begin() + sys::roster_login_offset, sys::roster_login_width,
                slot.begin() + sys::request_login_offset);
    std::string_view name(record.data(), name_word_bytes);
    name = name.substr(0, name.find('\0'));
    const std::size_t word_offsets[] = {sys::request_last_name_offset,
                                        sys::request_first_name_offset};
    std::size_t at = 0;
    for (const std::size_t offset : word_offsets) {
        while (at < name.size() && separates(name[at])) ++at;
        // A name of one word leaves the first-name field blank.
        if (at == name.size()) return;
        std::size_t end = at;
        while (end < name.size() && !separates(name[end])) ++end;
        const std::size_t n = std::min(end - at, sys::request_word_width);
        std::copy_n(name.begin() + static_cast<std::ptrdiff_t>(at), n, slot.begin() + offset);
        // Continues after the whole word, even if it was cut: of a 12-letter last name 10 letters
        // are kept, and the other two are not taken for the first name.
        at = end;
    }
}

// slots must reach to the end of the slot for station 2N, as the copy does not check its size. Of
// two records with the same station the later one stays, and skipped is added to, not cleared.
void fill_requests(std::span<const raw_record> records, int station_count,
                   std::span<const char, sys::request_slot_size> request_template,
                   std::span<char> slots, std::vector<std::size_t>& skipped) {
    std::array<char, sys::request_slot_size> request{};
    std::copy(request_template.begin(), request_template.end(), request.begin());
    for (std::size_t i = 0; i < records.size(); ++i) {
        const int station = sys::roster_station(records[i]);
        if (station == 0) continue;
        // With 30 stations, 1 to 60 are accepted and 61 is skipped.
        if (station < 0 || station > 2 * station_count) {
            skipped.push_back(i);
            continue;
        }
        fill_student(request, records[i]);
        std::copy(request.begin(), request.end(),
                  slots.begin() + static_cast<std::ptrdiff_t>(sys::request_slot_offset(station)));
    }
}

}  // namespace alopt
