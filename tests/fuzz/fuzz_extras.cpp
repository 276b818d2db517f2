// The extras reader over any bytes in memory, then the events of an update
// applied to the table read: names stay 1 to 13 characters without a line
// end, the table within its capacity, and a name counted up is listed.
#include <cstdlib>
#include <string>
#include <string_view>

#include "apup/data/extras.h"
#include "host/base/dos_text.h"
#include "sys/line_file.h"

namespace {

void check_table(const apup::extras_table& table) {
    if (table.size() > apup::extras_capacity) std::abort();
    for (const apup::extras_entry& entry : table) {
        if (entry.file_name.empty() || entry.file_name.size() > apup::extras_name_maximum ||
            entry.file_name.find_first_of("\r\n") != std::string::npos)
            std::abort();
    }
}

bool listed(const apup::extras_table& table, std::string_view name) {
    for (const apup::extras_entry& entry : table)
        if (host::dos_names_equal(entry.file_name, name)) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // Byte 0: which of the first eight entries count up (bit set) or down.
    const std::uint8_t modes = data[0];
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    sys::line_file file;
    std::uint32_t remaining = 0;
    if (sys::open_line_bytes(bytes, file, remaining) != sys::data_ok) std::abort();
    apup::extras_table table;
    const sys::data_result rc = apup::read_extras_entries(file, remaining, table);
    if (rc != sys::data_ok && rc != sys::data_invalid && rc != sys::data_table_full) std::abort();
    check_table(table);
    if (rc != sys::data_ok) return 0;
    for (std::size_t i = 0; i < table.size() && i < 8; ++i) {
        const char mode = (modes >> i) & 1 ? 'I' : 'D';
        const std::string name = table[i].file_name;
        bool not_listed = true;
        if (apup::update_extras(table, mode, name, not_listed) != sys::data_ok || not_listed)
            std::abort();
        if (mode == 'I' && !listed(table, name)) std::abort();
        check_table(table);
    }
    bool not_listed = false;
    const sys::data_result added = apup::update_extras(table, 'i', "new.dat", not_listed);
    if (added == sys::data_ok && !listed(table, "NEW.DAT")) std::abort();
    if (added != sys::data_ok && added != sys::data_table_full) std::abort();
    check_table(table);
    return 0;
}
