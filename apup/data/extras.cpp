#include "apup/data/extras.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "host/dos_text.h"
#include "sys/data_result.h"
#include "sys/line_file.h"
#include "sys/replace_text.h"

namespace apup {

namespace {

constexpr std::int16_t count_maximum = std::numeric_limits<std::int16_t>::max();
constexpr std::int16_t count_minimum = std::numeric_limits<std::int16_t>::min();

std::size_t used_slots(std::span<extras_entry* const> table, int count) {
    return std::min(static_cast<std::size_t>(std::max(count, 0)), table.size());
}

// Leading blanks, an optional sign and digits, as a 16-bit count: text that
// is not a number is 0, one beyond the range is held at the nearest limit.
std::int16_t parse_count(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == text.npos) return 0;
    text.remove_prefix(first);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range) {
        return text.front() == '-' ? count_minimum : count_maximum;
    }
    if (error != std::errc{}) return 0;
    return static_cast<std::int16_t>(std::clamp<long>(value, count_minimum, count_maximum));
}

extras_entry* new_entry(std::string_view name, std::int16_t use_count) {
    auto* entry = new (std::nothrow) extras_entry{};
    if (entry == nullptr) return nullptr;
    std::copy_n(name.data(), name.size(), entry->file_name);
    entry->file_name[name.size()] = '\0';
    entry->use_count = use_count;
    return entry;
}

std::string_view name_of(const extras_entry& entry) {
    return {entry.file_name, strnlen(entry.file_name, extras_name_maximum)};
}

}  // namespace

int read_extras(std::string_view path, std::span<extras_entry*> table, int& count) {
    count = 0;
    std::fill(table.begin(), table.end(), nullptr);
    sys::line_file file;
    std::uint32_t remaining = 0;
    int rc = sys::open_line_file(path, file, remaining);
    if (rc != 0) return rc;
    char name[sys::line_maximum + 1];
    char number[sys::line_maximum + 1];
    while (rc == 0 && remaining > 0 && static_cast<std::size_t>(count) < table.size()) {
        rc = sys::read_line(file, name, sys::line_maximum, remaining);
        if (rc == 0) rc = read_line(file, number, sys::line_maximum, remaining);
        if (rc != 0) break;
        const std::size_t length = std::strlen(name);
        if (length == 0 || length > extras_name_maximum) {
            rc = sys::data_invalid;
            break;
        }
        extras_entry* entry = new_entry(name, parse_count(number));
        if (entry == nullptr) {
            rc = sys::data_no_memory;
            break;
        }
        table[static_cast<std::size_t>(count++)] = entry;
    }
    const int close_rc = sys::close_line_file(file);
    return rc != 0 ? rc : close_rc;
}

int write_extras(std::string_view directory, std::span<extras_entry* const> table, int count) {
    std::string text;
    const std::size_t n = used_slots(table, count);
    for (std::size_t i = 0; i < n; ++i) {
        text += name_of(*table[i]);
        text += "\r\n";
        text += std::to_string(table[i]->use_count);
        text += "\r\n";
    }
    return sys::replace_text_file(sys::directory_file(directory, "EXTRAS.ZEP"), text);
}

int update_extras(std::span<extras_entry*> table, int& count, char mode, std::string_view file_name,
                  bool& not_listed) {
    const std::size_t n = used_slots(table, count);
    const bool counting_up = mode == 'I' || mode == 'i';
    const auto found = std::find_if(table.begin(), table.begin() + static_cast<std::ptrdiff_t>(n),
                                    [&](const extras_entry* entry) {
                                        return host::dos_names_equal(name_of(*entry), file_name);
                                    });
    const bool listed = found != table.begin() + static_cast<std::ptrdiff_t>(n);
    not_listed = !listed;
    if (listed) {
        extras_entry& entry = **found;
        if (counting_up) {
            if (entry.use_count < count_maximum) ++entry.use_count;
        } else if (entry.use_count > 1) {
            --entry.use_count;
        } else {
            delete *found;
            std::move(found + 1, table.begin() + static_cast<std::ptrdiff_t>(n), found);
            table[n - 1] = nullptr;
            count = static_cast<int>(n - 1);
        }
        return sys::data_ok;
    }
    if (!counting_up) return sys::data_ok;
    if (n >= table.size()) return sys::data_table_full;
    if (file_name.empty() || file_name.size() > extras_name_maximum ||
        file_name.find_first_of("\r\n") != file_name.npos) {
        return sys::data_invalid;
    }
    extras_entry* entry = new_entry(host::dos_upper_case(file_name), 1);
    if (entry == nullptr) return sys::data_no_memory;
    table[n] = entry;
    count = static_cast<int>(n + 1);
    return sys::data_ok;
}

void free_extras(std::span<extras_entry*> table, int count) {
    const std::size_t n = used_slots(table, count);
    for (std::size_t i = 0; i < n; ++i) {
        delete table[i];
        table[i] = nullptr;
    }
}

}  // namespace apup
