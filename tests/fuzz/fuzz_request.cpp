// The request file over any bytes, as a class login fills it: the file's
// bytes read into its 2N slots, the roster's records put in the slots of
// their stations. Every slot is either as read or the template completed
// by one student; a record with a station outside 1..2N is reported.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "alopt/assign/requests.h"
#include "sys/autolog_files.h"

using namespace alopt;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    // Byte 0: N (0 for the default); byte 1: the roster's record count.
    const int station_count = data[0] == 0 ? sys::default_station_count : data[0];
    const std::size_t wanted = data[1];
    const char* rest = reinterpret_cast<const char*>(data) + 2;
    std::size_t left = size - 2;
    std::vector<raw_record> records(std::min(wanted, left / sys::roster_record_size));
    for (raw_record& record : records) {
        std::memcpy(record.data(), rest, sys::roster_record_size);
        rest += sys::roster_record_size;
        left -= sys::roster_record_size;
    }
    // The request file as read: what it holds, the rest of the slots 0.
    std::vector<char> slots(sys::request_file_size(station_count), '\0');
    std::memcpy(slots.data(), rest, std::min(left, slots.size()));
    const std::vector<char> read = slots;

    std::array<char, sys::request_slot_size> request{};
    if (sys::fill_request_template(request, "TEACHER", "CLASS", 24, 12, 23 * 60 + 59) !=
        sys::autolog_ok)
        std::abort();
    std::vector<std::size_t> skipped;
    fill_requests(records, station_count, request, slots, skipped);
    if (slots.size() != read.size()) std::abort();
    for (std::size_t i = 0; i < records.size(); ++i) {
        const int station = sys::roster_station(records[i]);
        const bool outside = station < 0 || station > 2 * station_count;
        if (outside != std::binary_search(skipped.begin(), skipped.end(), i)) std::abort();
    }
    for (std::size_t offset = 0; offset < slots.size(); offset += sys::request_slot_size) {
        const char* slot = slots.data() + offset;
        if (std::equal(slot, slot + sys::request_slot_size, read.data() + offset)) continue;
        // A slot written holds the template but for the student's part.
        if (!std::equal(slot, slot + sys::request_login_offset, request.data()) ||
            !std::equal(slot + sys::request_day_offset, slot + sys::request_slot_size,
                        request.data() + sys::request_day_offset))
            std::abort();
    }
    return 0;
}
