/*
 * Reads the list of file names that must not be copied, and answers whether a given file may be
 * removed or copied. The list comes from the lines after the marker; a program's own item file is
 * refused by name, whatever the list holds.
 */
#include "apup/data/item_filter.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "apup/data/line_reading.h"
#include "host/base/dos_text.h"
#include "sys/line_file.h"

namespace apup {

namespace {

bool is_item_file(std::string_view file_name, std::string_view program_id) {
    return host::dos_names_equal(file_name, std::string(program_id) + ".ITM");
}

sys::data_result read_names(sys::line_file& file, std::uint32_t remaining, filter_list& names) {
    char line[sys::line_maximum + 1];
    bool marker_seen = false;
    while (remaining > 0 && names.size() < filter_capacity) {
        sys::data_result rc = sys::read_line(file, line, sys::line_maximum, remaining);
        if (rc != sys::data_ok) return rc;
        // Only a group's first line is compared with the marker; the two lines after it are
        // skipped unseen, so "FILTER" as a second or third line does not start the list. The
        // marker itself is not stored. A file without one gives an empty list and data_ok.
        if (!marker_seen) {
            marker_seen = host::dos_names_equal(line, "FILTER");
            for (int skip = 0; !marker_seen && skip < 2 && rc == sys::data_ok; ++skip) {
                rc = read_line(file, line, sys::line_maximum, remaining);
            }
            if (rc != sys::data_ok) return rc;
            continue;
        }
        names.emplace_back(line);
    }
    return sys::data_ok;
}

}  // namespace

sys::data_result read_filter_names(sys::line_file& file, std::uint32_t remaining,
                                   filter_list& names) {
    return fill_table(file, remaining, names, read_names);
}

sys::data_result read_filter(std::string_view path, filter_list& names) {
    return read_table_file(path, names, read_names);
}

bool may_remove(std::string_view file_name, std::string_view program_id) {
    return !is_item_file(file_name, program_id);
}

bool may_copy(std::string_view file_name, std::string_view program_id,
              std::span<const std::string> names) {
    if (is_item_file(file_name, program_id)) return false;
    // An empty list refuses nothing, leaving the item file as the only one held back.
    return std::none_of(names.begin(), names.end(), [&](const std::string& name) {
        return host::dos_names_equal(file_name, name);
    });
}

}  // namespace apup
