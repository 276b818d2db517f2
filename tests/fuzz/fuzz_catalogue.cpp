// The catalogue reader over any bytes in memory, and the field pickers over
// every description read: at most the table's capacity of entries, lines
// that hold no line end and fit a line, fields that fit their maximum (and
// say when they were cut).
#include <cstdlib>
#include <string>
#include <string_view>

#include "apup/data/catalogue.h"
#include "sys/line_file.h"

namespace {

void check_field(sys::data_result rc, const std::string& field, std::size_t maximum) {
    if (field.size() > maximum) std::abort();
    if (rc != sys::data_ok && (rc != sys::data_invalid || field.size() != maximum)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // A small capacity now and then, so that a full table is met too.
    const std::size_t capacity = data[0] < 16 ? data[0] : apup::catalogue_capacity;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    sys::line_file file;
    std::uint32_t remaining = 0;
    if (sys::open_line_bytes(bytes, file, remaining) != sys::data_ok) std::abort();
    apup::catalogue entries;
    if (apup::read_catalogue_entries(file, remaining, capacity, entries) != sys::data_ok)
        std::abort();
    if (entries.size() > capacity) std::abort();
    for (const apup::catalogue_entry& entry : entries) {
        for (const std::string* line : {&entry.id, &entry.description}) {
            if (line->size() > sys::line_maximum ||
                line->find_first_of("\r\n") != std::string::npos)
                std::abort();
        }
        std::string field;
        check_field(apup::entry_title(entry.description, field), field, apup::entry_title_maximum);
        check_field(apup::entry_drive(entry.description, field), field, apup::entry_drive_maximum);
        if (!field.empty() && field.back() != ':') std::abort();
        check_field(apup::entry_directory(entry.description, field), field,
                    apup::entry_directory_maximum);
        if (!field.empty() && field.front() != '\\') std::abort();
    }
    return 0;
}
