#include "apup/data/item_filter.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "host/dos_text.h"
#include "sys/data_result.h"
#include "sys/line_file.h"

namespace apup {

namespace {

bool is_item_file(std::string_view file_name, std::string_view program_id) {
    return host::dos_names_equal(file_name, std::string(program_id) + ".ITM");
}

std::size_t used_slots(std::span<char* const> names, int count) {
    return std::min(static_cast<std::size_t>(std::max(count, 0)), names.size());
}

}  // namespace

int read_filter(std::string_view path, std::span<char*> names, int& count) {
    std::fill(names.begin(), names.end(), nullptr);
    count = 0;
    sys::line_file file;
    std::uint32_t remaining = 0;
    int rc = sys::open_line_file(path, file, remaining);
    if (rc != 0) return rc;
    char line[sys::line_maximum + 1];
    bool marker_seen = false;
    while (remaining > 0 && rc == 0 && static_cast<std::size_t>(count) < names.size()) {
        rc = sys::read_line(file, line, sys::line_maximum, remaining);
        if (rc != 0) break;
        if (!marker_seen) {
            marker_seen = host::dos_names_equal(line, "FILTER");
            for (int skip = 0; !marker_seen && skip < 2 && rc == 0; ++skip) {
                rc = read_line(file, line, sys::line_maximum, remaining);
            }
            continue;
        }
        char* name = sys::copy_text(line);
        if (name == nullptr) {
            rc = sys::data_no_memory;
            break;
        }
        names[static_cast<std::size_t>(count++)] = name;
    }
    const int close_rc = sys::close_line_file(file);
    return rc != 0 ? rc : close_rc;
}

void free_filter(std::span<char*> names, int count) {
    const std::size_t n = used_slots(names, count);
    for (std::size_t i = 0; i < n; ++i) {
        delete[] names[i];
        names[i] = nullptr;
    }
}

bool may_remove(std::string_view file_name, std::string_view program_id) {
    return !is_item_file(file_name, program_id);
}

bool may_copy(std::string_view file_name, std::string_view program_id, std::span<char* const> names,
              int count) {
    if (is_item_file(file_name, program_id)) return false;
    const std::size_t n = used_slots(names, count);
    return std::none_of(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(n),
                        [&](const char* name) {
                            return name != nullptr && host::dos_names_equal(file_name, name);
                        });
}

}  // namespace apup
