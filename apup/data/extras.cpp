/*
 * Reads, writes and updates the list of extra files and their use counts. The reader turns pairs
 * of lines into entries and refuses names and table sizes outside the limits, and the writer turns
 * the entries back into such pairs. An update works on the table in memory only, so the caller has
 * to write the table afterwards for the change to reach the file.
 */
#include "apup/data/extras.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <string>

#include "apup/data/line_reading.h"
#include "host/base/dos_text.h"
#include "sys/line_file.h"
#include "sys/replace_text.h"

namespace apup {

namespace {

constexpr std::int16_t count_maximum = std::numeric_limits<std::int16_t>::max();
constexpr std::int16_t count_minimum = std::numeric_limits<std::int16_t>::min();

// Leading blanks, an optional sign and digits, as a 16-bit count: text that
// is not a number is 0, one beyond the range is held at the nearest limit.
std::int16_t parse_count(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == text.npos) return 0;
    text.remove_prefix(first);
    // std::from_chars accepts a minus sign but not a plus sign, so the plus is taken off by hand.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Two steps hold the limits: "40000" fits a long and is clamped to 32767 below, while a number
    // too long even for a long ends here. The value is then not set, so the sign is taken from the
    // text.
    if (error == std::errc::result_out_of_range) {
        return text.front() == '-' ? count_minimum : count_maximum;
    }
    if (error != std::errc{}) return 0;
    return static_cast<std::int16_t>(std::clamp<long>(value, count_minimum, count_maximum));
}

sys::data_result read_entries(sys::line_file& file, std::uint32_t remaining, extras_table& table) {
    char name[sys::line_maximum + 1];
    char number[sys::line_maximum + 1];
    while (remaining > 0) {
        // Tested only while bytes are left: a file of exactly 50 entries is read whole, and a 51st
        // gives data_table_full.
        if (table.size() == extras_capacity) return sys::data_table_full;
        sys::data_result rc = sys::read_line(file, name, sys::line_maximum, remaining);
        if (rc == sys::data_ok) rc = read_line(file, number, sys::line_maximum, remaining);
        if (rc != sys::data_ok) return rc;
        const std::size_t length = std::strlen(name);
        if (length == 0 || length > extras_name_maximum) return sys::data_invalid;
        table.push_back({name, parse_count(number)});
    }
    return sys::data_ok;
}

}  // namespace

sys::data_result read_extras_entries(sys::line_file& file, std::uint32_t remaining,
                                     extras_table& table) {
    return fill_table(file, remaining, table, read_entries);
}

sys::data_result read_extras(std::string_view path, extras_table& table) {
    return read_table_file(path, table, read_entries);
}

std::string extras_text(std::span<const extras_entry> table) {
    std::string text;
    for (const extras_entry& entry : table) {
        text += entry.file_name;
        text += "\r\n";
        text += std::to_string(entry.use_count);
        text += "\r\n";
    }
    return text;
}

sys::data_result write_extras(std::string_view directory, std::span<const extras_entry> table) {
    return sys::replace_text_file(sys::directory_file(directory, extras_file_name),
                                  extras_text(table));
}

sys::data_result update_extras(extras_table& table, char mode, std::string_view file_name,
                               bool& not_listed) {
    const bool counting_up = mode == 'I' || mode == 'i';
    const auto found = std::find_if(table.begin(), table.end(), [&](const extras_entry& entry) {
        return host::dos_names_equal(entry.file_name, file_name);
    });
    const bool listed = found != table.end();
    not_listed = !listed;
    if (listed) {
        if (counting_up) {
            // At 32767 the count stays where it is, as one more would not fit 16 bits.
            if (found->use_count < count_maximum) ++found->use_count;
        } else if (found->use_count > 1) {
            --found->use_count;
        } else {
            table.erase(found);
        }
        return sys::data_ok;
    }
    // Removing a name that is not listed changes nothing and is no error.
    if (!counting_up) return sys::data_ok;
    if (table.size() >= extras_capacity) return sys::data_table_full;
    // The same name limits as in read_entries, so that an added entry can be read back from the
    // file.
    if (file_name.empty() || file_name.size() > extras_name_maximum ||
        file_name.find_first_of("\r\n") != file_name.npos) {
        return sys::data_invalid;
    }
    // When memory runs out, push_back leaves the table as it was, so the caller keeps a usable
    // list.
    return without_throwing([&] {
        table.push_back({host::dos_upper_case(file_name), 1});
        return sys::data_ok;
    });
}

}  // namespace apup
