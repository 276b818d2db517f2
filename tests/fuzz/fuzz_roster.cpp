// The roster's records over any bytes, as the assignment list loads them,
// then the station work on them: the range fitted, stations given and
// released as the bytes say, and the stations stored. A record goes back to
// disk as it was read but for its station and line end; every station
// shown lies in the range, every station stored in 1..2N.
#include <cstdlib>
#include <vector>

#include "alopt/assign/roster_entries.h"
#include "alopt/assign/stations.h"
#include "sys/autolog_files.h"

namespace {

using namespace alopt;

void check_shown(const std::vector<roster_entry>& entries, station_range range) {
    for (const roster_entry& entry : entries) {
        const char mark = entry.line[line_mark_offset];
        if (mark != ' ' && mark != second_session_mark) std::abort();
        if (!has_station(entry)) {
            if (mark != ' ') std::abort();
            continue;
        }
        const int number = station_number(entry);
        if (number < range.first || number > range.last) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    // Bytes 0-2: N (0 for the default) and the range's first and last station.
    const int station_count = data[0] == 0 ? sys::default_station_count : data[0];
    const int first = 1 + data[1] % station_count;
    const int last = first + data[2] % (station_count - first + 1);
    const station_range range{first, last};
    const char* bytes = reinterpret_cast<const char*>(data) + 3;
    const std::size_t count = (size - 3) / sys::roster_record_size;

    std::vector<roster_entry> entries;
    for (std::size_t i = 0; i < count; ++i) {
        const sys::const_roster_record record(bytes + i * sys::roster_record_size,
                                              sys::roster_record_size);
        entries.push_back(arrange_for_display(record));
        std::array<char, sys::roster_record_size> back{};
        restore_for_disk(entries.back(), back);
        if (!std::equal(back.begin(), back.begin() + sys::roster_line_end_offset, record.begin()) ||
            back[sys::roster_line_end_offset] != '\r' ||
            back[sys::roster_line_end_offset + 1] != '\n')
            std::abort();
        const int station = sys::roster_station(record);
        if (station < -1 || station > 999) std::abort();
    }
    if (entries.empty()) return 0;

    fit_to_range(entries, station_count, range);
    check_shown(entries, range);
    // The bytes after the records: pairs of (entry, station) to give, a
    // station byte of 0 releasing the entry's station instead.
    const std::size_t tail = 3 + count * sys::roster_record_size;
    for (std::size_t at = tail; at + 1 < size; at += 2) {
        const std::size_t index = data[at] % entries.size();
        const int number = range.first + data[at + 1] % (range.last - range.first + 1);
        if (data[at + 1] == 0) {
            release_station(entries, index);
        } else {
            int before = 0;
            for (std::size_t i = 0; i < entries.size(); ++i)
                before +=
                    i != index && has_station(entries[i]) && station_number(entries[i]) == number;
            const assign_outcome outcome = assign_station(entries, index, number);
            if (outcome != assign_outcome::refused &&
                (!has_station(entries[index]) || station_number(entries[index]) != number))
                std::abort();
            if (outcome == assign_outcome::refused && before < 2) std::abort();
        }
        check_shown(entries, range);
    }
    stations_for_disk(entries, station_count);
    for (const roster_entry& entry : entries) {
        std::array<char, sys::roster_record_size> record{};
        restore_for_disk(entry, record);
        const int station = sys::roster_station(record);
        if (station < 0 || station > 2 * station_count) std::abort();
    }
    return 0;
}
